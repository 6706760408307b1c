#pragma once
// Engine components over PhysicsWorld: Rigidbody, the colliders and the joints. They reach the
// world's physics through PhysicsSystem::of(world) (created on first use).
//
// Lifecycle:
//   Rigidbody  awake: creates its body at the object's pose and takes the colliders below it
//              (those without a nearer body). onDestroy: the body goes; its colliders pass to
//              the next body above or become static.
//   Collider   its physics collider exists from awake (or from the first call that needs it,
//              such as an ignore set on an inactive collider) to onDestroy; it takes part in
//              the simulation while the component is enabled and its object active.
//   Transform writes by game code reach the physics before the next step or query; after each
//   step dynamic bodies write their pose back to their transforms.

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/math/Bounds.h"
#include "physics/PhysicsWorld.h"

namespace engine {
class World;
}

namespace physics {

class PhysicsSystem;
class Collider;

class Rigidbody : public engine::Component {
public:
    // Designer-set values, read at awake; change them at run time through the setters.
    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    Interpolation interpolation_ = Interpolation::None;
    CollisionDetection collisionDetectionMode_ = CollisionDetection::Discrete;
    int constraints_ = FreezeNone;

    void awake() override;
    void onDestroy() override;

    BodyHandle handle() const { return body_; }
    PhysicsWorld* physicsWorld() const;

    float mass() const;
    void setMass(float m);
    float drag() const;
    void setDrag(float d);
    float angularDrag() const;
    void setAngularDrag(float d);
    bool useGravity() const;
    void setUseGravity(bool on);
    bool isKinematic() const;
    void setIsKinematic(bool on);
    bool detectCollisions() const;
    void setDetectCollisions(bool on);
    int constraints() const;
    void setConstraints(int bits);
    float maxAngularVelocity() const;
    void setMaxAngularVelocity(float w);
    Interpolation interpolation() const { return interpolation_; }
    void setInterpolation(Interpolation m);
    CollisionDetection collisionDetectionMode() const { return collisionDetectionMode_; }
    void setCollisionDetectionMode(CollisionDetection m);

    glm::vec3 velocity() const;
    void setVelocity(glm::vec3 v);
    glm::vec3 angularVelocity() const;
    void setAngularVelocity(glm::vec3 w);
    glm::vec3 getPointVelocity(glm::vec3 worldPoint) const;
    glm::vec3 getRelativePointVelocity(glm::vec3 localPoint) const;

    // Pose of the body, written straight to the physics (and the transform).
    glm::vec3 position() const;
    void setPosition(glm::vec3 p);
    glm::quat rotation() const;
    void setRotation(glm::quat q);
    void movePosition(glm::vec3 p);
    void moveRotation(glm::quat q);

    glm::vec3 centerOfMass() const;
    void setCenterOfMass(glm::vec3 local);
    void resetCenterOfMass();
    glm::vec3 worldCenterOfMass() const;
    glm::vec3 inertiaTensor() const;

    void addForce(glm::vec3 f, ForceMode mode = ForceMode::Force);
    void addRelativeForce(glm::vec3 f, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(glm::vec3 f, glm::vec3 worldPoint, ForceMode mode = ForceMode::Force);
    void addTorque(glm::vec3 t, ForceMode mode = ForceMode::Force);
    void addRelativeTorque(glm::vec3 t, ForceMode mode = ForceMode::Force);

    void sleep();
    void wakeUp();
    bool isSleeping() const;

private:
    friend class PhysicsSystem;
    PhysicsSystem* system_ = nullptr;
    BodyHandle body_;
    uint64_t seenVersion_ = 0;
    int depth_ = 0;
    bool watching_ = false;  // its transform is on the world's change list
};

// Base of every collider type; the wheel collider is one too (it casts instead of touching).
class Collider : public engine::Component {
public:
    bool isTrigger_ = false;
    glm::vec3 center_{0.0f};
    int materialIndex_ = -1;  // unused by designers; materials are set through setMaterial

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // Creates the physics collider on first use.
    ColliderHandle handle();
    bool isTrigger() const { return isTrigger_; }
    void setIsTrigger(bool on);
    glm::vec3 center() const { return center_; }
    void setCenter(glm::vec3 c);
    Rigidbody* attachedRigidbody() const;
    engine::Bounds bounds();
    glm::vec3 closestPoint(glm::vec3 p);
    MaterialHandle material();
    void setMaterial(MaterialHandle m);
    // Called inside the step for each candidate pair: false cancels the contact.
    void setContactFilter(std::function<bool(Collider& self, Collider& other)> filter);

    // Shape in world units (the transform's scale applied).
    virtual ShapeDesc shapeDesc() const = 0;
    // False for colliders that are not Bullet colliders (the wheel collider).
    virtual bool simulated() const { return true; }

protected:
    void shapeChanged();

private:
    friend class PhysicsSystem;
    PhysicsSystem* system_ = nullptr;
    ColliderHandle collider_;
    Rigidbody* body_ = nullptr;
    uint64_t seenVersion_ = 0;
    bool watching_ = false;  // its transform is on the world's change list
    ShapeDesc lastShape_;
};

class BoxCollider : public Collider {
public:
    glm::vec3 size_{1.0f};
    glm::vec3 size() const { return size_; }
    void setSize(glm::vec3 s);
    ShapeDesc shapeDesc() const override;
};

class SphereCollider : public Collider {
public:
    float radius_ = 0.5f;
    float radius() const { return radius_; }
    void setRadius(float r);
    ShapeDesc shapeDesc() const override;
};

class CapsuleCollider : public Collider {
public:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;  // 0 x, 1 y, 2 z
    float radius() const { return radius_; }
    void setRadius(float r);
    float height() const { return height_; }
    void setHeight(float h);
    int direction() const { return direction_; }
    void setDirection(int d);
    ShapeDesc shapeDesc() const override;
};

class MeshCollider : public Collider {
public:
    bool convex_ = false;
    void setMesh(MeshData mesh);
    const MeshData& mesh() const { return mesh_; }
    bool convex() const { return convex_; }
    void setConvex(bool on);
    ShapeDesc shapeDesc() const override;

private:
    MeshData mesh_;
};

// Joint from this object's body to `connectedBody_` (none: the world), anchored in this
// object's frame. Created at start, destroyed with the component.
class Joint : public engine::Component {
public:
    engine::Ref<Rigidbody> connectedBody_;
    glm::vec3 anchor_{0.0f};
    glm::vec3 axis_{1.0f, 0.0f, 0.0f};
    bool enableCollision_ = false;
    float breakForce_ = 0.0f;

    void start() override;
    void onDestroy() override;
    JointHandle handle() const { return joint_; }
    // Rebuilds the joint from the current fields (after connecting another body, say).
    void rebuild();

protected:
    virtual JointDesc desc() const = 0;

private:
    JointHandle joint_;
};

class FixedJoint : public Joint {
protected:
    JointDesc desc() const override;
};

// Twist about the axis, swing about the swing axis and the third axis.
class CharacterJoint : public Joint {
public:
    glm::vec3 swingAxis_{0.0f, 1.0f, 0.0f};
    float lowTwistLimit_ = -20.0f;
    float highTwistLimit_ = 70.0f;
    float swing1Limit_ = 40.0f;
    float swing2Limit_ = 40.0f;
    bool enableProjection_ = false;

protected:
    JointDesc desc() const override;
};

// Six degrees with per-axis motion: 0 locked, 1 limited, 2 free.
class ConfigurableJoint : public CharacterJoint {
public:
    int xMotion_ = 0, yMotion_ = 0, zMotion_ = 0;
    int angularXMotion_ = 1, angularYMotion_ = 1, angularZMotion_ = 1;
    float linearLimit_ = 0.0f;

protected:
    JointDesc desc() const override;
};

}  // namespace physics
