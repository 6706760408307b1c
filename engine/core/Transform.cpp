/*
 * Keeps an object's local pose and derives its world pose on demand. A setter writes the local
 * fields and calls touch, which takes a new version number from the world and marks the subtree
 * stale; a later read goes through refreshWorld, which rebuilds the matrix, rotation and version
 * from the parent down. World-space setters convert into the parent's space first, so the local
 * pose stays the one source of truth. Changes to the tree itself go through the World, which owns
 * the list of roots.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"

namespace engine {

namespace {
glm::quat sanitize(const glm::quat& q) { return quat::normalizeSafe(q); }
}  // namespace

void Transform::touch() {
    version_ = owner_->world().nextTransformVersion();
    markWorldDirty();
}

void Transform::markWorldDirty() {
    if (worldDirty_) return;
    worldDirty_ = true;
    // A transform that is already stale returned above, so a watched one is listed again only
    // after something has refreshed it; takeTransformChanges does that refresh.
    if (watchers_ > 0) queueChange();
    for (Transform* c : children_) c->markWorldDirty();
}

void Transform::queueChange() {
    if (queued_) return;
    queued_ = true;
    owner_->world().queueTransformChange(*owner_);
}

void Transform::watch() {
    ++watchers_;
    // Lists the transform at once, so a new watcher gets the current pose without waiting for a
    // write.
    queueChange();
}

void Transform::unwatch() {
    if (watchers_ > 0) --watchers_;
}

void Transform::refreshWorld() const {
    glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                      glm::scale(glm::mat4(1.0f), localScale_);
    if (parent_) {
        // Recursion climbs until it meets a clean parent, which by the cache invariant has clean
        // ancestors, so siblings are left stale.
        if (parent_->worldDirty_) parent_->refreshWorld();
        worldMatrix_ = parent_->worldMatrix_ * local;
        worldRotation_ = parent_->worldRotation_ * localRotation_;
        // The newest write on the chain wins: own version 5 under a parent at 9 gives 9.
        worldVersion_ = std::max(version_, parent_->worldVersion_);
    } else {
        worldMatrix_ = local;
        worldRotation_ = localRotation_;
        worldVersion_ = version_;
    }
    worldDirty_ = false;
}

void Transform::setLocalPosition(const glm::vec3& p) {
    localPosition_ = p;
    touch();
}

void Transform::setLocalRotation(const glm::quat& q) {
    localRotation_ = sanitize(q);
    touch();
}

void Transform::setLocalScale(const glm::vec3& s) {
    localScale_ = s;
    touch();
}

void Transform::setLocalPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
    localPosition_ = p;
    localRotation_ = sanitize(q);
    touch();
}

glm::vec3 Transform::localEulerAngles() const { return quat::eulerAngles(localRotation_); }
void Transform::setLocalEulerAngles(const glm::vec3& d) { setLocalRotation(quat::euler(d)); }

glm::mat4 Transform::localToWorldMatrix() const {
    if (worldDirty_) refreshWorld();
    return worldMatrix_;
}

glm::mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

glm::vec3 Transform::position() const {
    if (!parent_) return localPosition_;
    // Needs the parent's matrix only, so this transform's own cache may stay stale.
    return parent_->transformPoint(localPosition_);
}

glm::quat Transform::rotation() const {
    if (worldDirty_) refreshWorld();
    return worldRotation_;
}

glm::vec3 Transform::lossyScale() const {
    glm::vec3 s = localScale_;
    // Multiplies component by component and ignores rotation: (2,1,1) under (1,3,1) gives (2,3,1).
    for (Transform* p = parent_; p; p = p->parent_) s *= p->localScale_;
    return s;
}

void Transform::setPosition(const glm::vec3& p) {
    localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
    touch();
}

void Transform::setRotation(const glm::quat& q) {
    glm::quat world = sanitize(q);
    // Solves parent * local = world for local; the second normalisation removes drift from the
    // product.
    localRotation_ = parent_ ? sanitize(glm::inverse(parent_->rotation()) * world) : world;
    touch();
}

void Transform::setPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
    setPosition(p);
    setRotation(q);
}

glm::vec3 Transform::eulerAngles() const { return quat::eulerAngles(rotation()); }
void Transform::setEulerAngles(const glm::vec3& d) { setRotation(quat::euler(d)); }

glm::vec3 Transform::right() const { return rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Transform::up() const { return rotation() * glm::vec3(0, 1, 0); }
glm::vec3 Transform::forward() const { return rotation() * glm::vec3(0, 0, 1); }
void Transform::setForward(const glm::vec3& f) { setRotation(quat::lookRotation(f, glm::vec3(0, 1, 0))); }
void Transform::setUp(const glm::vec3& u) { setRotation(quat::fromToRotation(glm::vec3(0, 1, 0), u)); }
void Transform::setRight(const glm::vec3& r) { setRotation(quat::fromToRotation(glm::vec3(1, 0, 0), r)); }

glm::vec3 Transform::transformPoint(const glm::vec3& p) const {
    if (worldDirty_) refreshWorld();
    return glm::vec3(worldMatrix_ * glm::vec4(p, 1.0f));
}
glm::vec3 Transform::inverseTransformPoint(const glm::vec3& p) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(p, 1.0f));
}
glm::vec3 Transform::transformDirection(const glm::vec3& d) const { return rotation() * d; }
glm::vec3 Transform::inverseTransformDirection(const glm::vec3& d) const { return glm::inverse(rotation()) * d; }
glm::vec3 Transform::transformVector(const glm::vec3& v) const {
    // A w of 0 drops the translation column, where transformPoint uses 1 to keep it.
    return glm::vec3(localToWorldMatrix() * glm::vec4(v, 0.0f));
}
glm::vec3 Transform::inverseTransformVector(const glm::vec3& v) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(v, 0.0f));
}

void Transform::translate(const glm::vec3& delta, Space space) {
    setPosition(position() + (space == Space::Self ? transformDirection(delta) : delta));
}

// Self multiplies on the right, which turns about the object's own axes; World multiplies on the
// left, which turns about the world axes.
void Transform::rotate(const glm::vec3& eulerDegrees, Space space) {
    glm::quat q = quat::euler(eulerDegrees);
    if (space == Space::Self) {
        setLocalRotation(localRotation_ * q);
    } else {
        setRotation(q * rotation());
    }
}

void Transform::rotate(const glm::vec3& axis, float degrees, Space space) {
    glm::quat q = quat::angleAxis(degrees, axis);
    if (space == Space::Self) {
        setLocalRotation(localRotation_ * q);
    } else {
        setRotation(q * rotation());
    }
}

void Transform::rotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees) {
    glm::quat q = quat::angleAxis(degrees, axis);
    glm::vec3 p = position();
    // Turns the offset from the pivot, then adds the pivot back: 180 degrees about y around
    // (1,0,0) takes (3,0,0) to (-1,0,0).
    setPosition(point + q * (p - point));
    setRotation(q * rotation());
}

void Transform::lookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    setRotation(quat::lookRotation(target - position(), worldUp));
}

bool Transform::setParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return true;
    // isChildOf also counts the transform itself, so parenting to oneself is refused along with
    // parenting to a descendant.
    if (newParent && newParent->isChildOf(*this)) return false;
    glm::vec3 wp{};
    glm::quat wr{};
    glm::vec3 ws{};
    // The world pose must be read before the reparent call, because these getters follow parent_.
    if (worldPositionStays) {
        wp = position();
        wr = rotation();
        ws = lossyScale();
    }
    owner_->world().reparent(*owner_, newParent);
    if (worldPositionStays) {
        localPosition_ = parent_ ? parent_->inverseTransformPoint(wp) : wp;
        localRotation_ = parent_ ? sanitize(glm::inverse(parent_->rotation()) * wr) : wr;
        glm::vec3 ps = parent_ ? parent_->lossyScale() : glm::vec3(1.0f);
        // Divides per axis: world scale 6 under a parent scale of 2 becomes local 3. A zero parent
        // axis cannot be divided out, so the world value is kept as the local one.
        for (int i = 0; i < 3; ++i) localScale_[i] = ps[i] != 0.0f ? ws[i] / ps[i] : ws[i];
    }
    // Gives the transform a new version even when its pose is unchanged; otherwise moving from a
    // parent at version 9 to one at 4 could make worldVersion go backwards.
    touch();
    return true;
}

Transform* Transform::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

int Transform::siblingIndex() const { return owner_->world().siblingIndexOf(*owner_); }

void Transform::setSiblingIndex(int index) { owner_->world().setSiblingIndexOf(*owner_, index); }

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

bool Transform::isChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

std::string Transform::path() const {
    std::string out = owner_->name();
    for (Transform* p = parent_; p; p = p->parent_) out = p->owner_->name() + "/" + out;
    return out;
}

// Consumes one name per round: "a/b" looks for child "a", then for "b" below it. An empty path
// returns this transform, and "a/" returns "a". The first child with a matching name is taken
// without backtracking, so a second "a" that does hold "b" is not tried.
Transform* Transform::find(std::string_view relativePath) const {
    const Transform* current = this;
    while (!relativePath.empty()) {
        size_t slash = relativePath.find('/');
        std::string_view part = relativePath.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : current->children_) {
            if (c->owner_->name() == part) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        current = next;
        if (slash == std::string_view::npos) break;
        relativePath.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(current);
}

Transform* Transform::findDeep(std::string_view name, bool caseInsensitive) const {
    const std::string& mine = owner_->name();
    // Equal lengths are required first, which keeps std::equal from reading past the end of name.
    bool match = mine.size() == name.size() &&
                 std::equal(mine.begin(), mine.end(), name.begin(), [&](char a, char b) {
                     if (!caseInsensitive) return a == b;
                     // The unsigned char casts are required, since tolower is undefined for
                     // negative char values; bytes are compared one at a time.
                     return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                 });
    if (match) return const_cast<Transform*>(this);
    for (Transform* c : children_)
        if (Transform* t = c->findDeep(name, caseInsensitive)) return t;
    return nullptr;
}


}  // namespace engine
