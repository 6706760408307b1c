#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class GameObject;
class World;

enum class Space { World, Self };

// Position, rotation and scale of one GameObject in a parent/child tree. Left-handed: x right,
// y up, z forward. World values are derived from the chain of local values and cached: a write
// marks the transform and its subtree stale (stopping at parts already stale), a read refreshes
// the stale part of its own parent chain only.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner_; }

    // Local pose.
    const glm::vec3& localPosition() const { return localPosition_; }
    const glm::quat& localRotation() const { return localRotation_; }
    const glm::vec3& localScale() const { return localScale_; }
    void setLocalPosition(const glm::vec3& p);
    void setLocalRotation(const glm::quat& q);  // normalised; a zero quaternion becomes identity
    void setLocalScale(const glm::vec3& s);
    void setLocalPositionAndRotation(const glm::vec3& p, const glm::quat& q);
    glm::vec3 localEulerAngles() const;  // each in [0, 360)
    void setLocalEulerAngles(const glm::vec3& degrees);

    // World pose.
    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 lossyScale() const;
    void setPosition(const glm::vec3& p);
    void setRotation(const glm::quat& q);
    void setPositionAndRotation(const glm::vec3& p, const glm::quat& q);
    glm::vec3 eulerAngles() const;
    void setEulerAngles(const glm::vec3& degrees);

    glm::vec3 right() const;
    glm::vec3 up() const;
    glm::vec3 forward() const;
    void setForward(const glm::vec3& f);
    void setUp(const glm::vec3& u);
    void setRight(const glm::vec3& r);

    glm::mat4 localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const;

    glm::vec3 transformPoint(const glm::vec3& p) const;
    glm::vec3 inverseTransformPoint(const glm::vec3& p) const;
    glm::vec3 transformDirection(const glm::vec3& d) const;  // rotation only
    glm::vec3 inverseTransformDirection(const glm::vec3& d) const;
    glm::vec3 transformVector(const glm::vec3& v) const;  // rotation and scale
    glm::vec3 inverseTransformVector(const glm::vec3& v) const;

    void translate(const glm::vec3& delta, Space space = Space::Self);
    void rotate(const glm::vec3& eulerDegrees, Space space = Space::Self);
    void rotate(const glm::vec3& axis, float degrees, Space space = Space::Self);
    void rotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees);
    void lookAt(const glm::vec3& target, const glm::vec3& worldUp = {0, 1, 0});

    // Hierarchy.
    Transform* parent() const { return parent_; }
    // Re-parents; worldPositionStays keeps the world pose, otherwise the local pose is kept.
    // nullptr detaches to the scene root. Refuses cycles.
    bool setParent(Transform* newParent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* child(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsFirstSibling() { setSiblingIndex(0); }
    void setAsLastSibling() { setSiblingIndex(1 << 30); }
    Transform& root();
    bool isChildOf(const Transform& other) const;  // true for itself too
    std::string path() const;                      // "root/child/grandchild"
    // Descendant by relative path "a/b" (direct child names at each level), inactive included.
    Transform* find(std::string_view relativePath) const;
    // First descendant (self first, depth-first, sibling order, inactive included) named `name`.
    Transform* findDeep(std::string_view name, bool caseInsensitive = false) const;

    // Grows whenever this transform's world pose may have changed (own write, an ancestor's
    // write or a re-parent). Compare with a stored value to detect writes by other code.
    uint64_t worldVersion() const {
        if (worldDirty_) refreshWorld();
        return worldVersion_;
    }
    uint64_t localVersion() const { return version_; }

    // Watched transforms are listed in the world's change list (World::takeTransformChanges)
    // when their world pose may have changed or their object's layer changed. Counted: each
    // watcher calls watch() and unwatch() once.
    void watch();
    void unwatch();
    bool watched() const { return watchers_ > 0; }

private:
    friend class World;
    friend class GameObject;
    void touch();
    // Marks this transform and its subtree stale; a stale part's subtree is stale already.
    void markWorldDirty();
    void refreshWorld() const;
    void queueChange();

    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    uint64_t version_ = 1;
    // World cache, valid while !worldDirty_ (a clean transform has clean ancestors).
    mutable glm::mat4 worldMatrix_{1.0f};
    mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable uint64_t worldVersion_ = 1;
    mutable bool worldDirty_ = true;
    bool queued_ = false;  // in the world's change list
    int watchers_ = 0;
};

}  // namespace engine
