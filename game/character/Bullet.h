#pragma once
// The kit's projectile, seen only on the peer that fired it. A continuous-detection body whose
// contact filter cancels, before the solver, its shooter's colliders, other bullets and every
// character capsule (a layer-9 collider with body parts below: the bones behind it take the hit).
// With high precision a line check ahead of each physics step stops it at a surface's face.
// A hit becomes a damage request through the body part, the character or the KQHealth it met.
//
// Lifecycle:
//   start        continuous detection, the filter, the start velocity.
//   fixedUpdate  the line check and the movement of the step (until the first hit).
//   onCollisionEnter  a contact the line check missed is a hit too.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class TypeRegistry;
class World;
}  // namespace engine

namespace physics {
class Collider;
class Rigidbody;
struct Hit;
}  // namespace physics

namespace game::character {

enum class BulletMovementType : std::int32_t { Physics = 0, Calculated = 1, Teleport = 2 };

struct BulletImpactFX {
    std::string Tag;
    std::string Effect;  // template spawned at the hit for 5 s
};

class Bullet : public engine::Component {
public:
    engine::Ref<engine::GameObject> Owner;
    glm::vec3 OldPosition{0.0f};
    engine::Ref<physics::Rigidbody> rb;
    float BulletVelocity = 300.0f;
    float BulletDamage = 20.0f;
    float DestroyTime = 0.0f;
    bool HightPrecisionCollisionDetection = true, ImpactAddForce = true, Ricochet = false;
    float RicochetAngle = 45.0f;
    int MaxRicochets = 1, RicochetsCount = 0;
    BulletMovementType MovementType = BulletMovementType::Physics;
    glm::vec3 FinalPoint{0.0f}, FinalPointNormal{0.0f};
    std::string CollidedGameObjectTag;
    std::vector<BulletImpactFX> ImpactFX;

    void start() override;
    void fixedUpdate() override;
    void onCollisionEnter(const engine::Collision& c) override;

    void Ignore(const std::vector<engine::Ref<physics::Collider>>& colliders);
    engine::GameObject* GetOwner() const;
    void SetOwner(engine::GameObject* owner) { Owner = owner; }
    void DestroyBullet(float seconds);
    void RicochetBullet(glm::vec3 normal);

    bool hasHit() const { return hit_; }
    float damageDealt() const { return dealt_; }

    // Whether a bullet of `shooter` passes `c` untouched: the shooter's own colliders, bullets and
    // character capsules.
    static bool passesThrough(const physics::Collider& c, const engine::GameObject* shooter);
    // The nearest hit along a ray that a bullet of `shooter` would stop at (triggers never).
    static bool firstHit(engine::World& world, glm::vec3 from, glm::vec3 dir, float distance, std::uint32_t mask,
                         const engine::GameObject* shooter, physics::Hit& out);
    // Sends the damage request for a hit on `c` and returns the damage dealt after multipliers.
    static float routeDamage(physics::Collider& c, float damage, bool* aliveTarget);

private:
    void onHit(physics::Collider& c, glm::vec3 point, glm::vec3 normal);
    bool ignored(const physics::Collider& c) const;
    glm::vec3 forward() const;

    std::vector<engine::Ref<physics::Collider>> ignore_;
    bool hit_ = false, started_ = false;
    float dealt_ = 0.0f;
};

void registerBulletTypes(engine::TypeRegistry& reg);

}  // namespace game::character
