/*
 * Moves a bullet, finds what it strikes and applies the results of the hit. Start settles the
 * movement mode and launches the body; fixedUpdate then steers it and, in high-precision mode,
 * casts along the coming step. That cast and onCollisionEnter both end in onHit, with hit_
 * ensuring that one impact is handled once. onHit deals damage, pushes the struck body, spawns the
 * effect and shows the hit marker, then either ricochets, which clears hit_ for another flight, or
 * schedules destruction.
 */
#include "game/character/Bullet.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"
#include "game/character/DamageableBody.h"
#include "game/character/DamageableBodyPart.h"
#include "game/character/HitMarkerEffect.h"
#include "game/character/KQCharacterBrain.h"
#include "game/character/KQHealth.h"
#include "physics/Physics.h"

namespace game::character {

namespace {
constexpr int kCharacterLayer = 9;
constexpr float kImpactFxLife = 5.0f;

// Tells the capsule around a whole character from its body parts. Bullets pass through it so that
// the part colliders inside decide the hit and its damage.
bool isCharacterCapsule(const engine::GameObject& go) {
    return go.layer() == kCharacterLayer && go.getComponentInChildren<DamageableBodyPart>(true) != nullptr;
}
}  // namespace

bool Bullet::passesThrough(const physics::Collider& c, const engine::GameObject* shooter) {
    const engine::GameObject& go = c.gameObject();
    if (go.compareTag("Bullet")) return true;
    if (shooter && c.transform().isChildOf(shooter->transform())) return true;
    return isCharacterCapsule(go);
}

// Takes the first result that does not pass through, in the order raycastAll returns them.
// Triggers are left out, and out is untouched when nothing qualifies.
bool Bullet::firstHit(engine::World& world, glm::vec3 from, glm::vec3 dir, float distance, std::uint32_t mask,
                      const engine::GameObject* shooter, physics::Hit& out) {
    for (const physics::Hit& h : physics::raycastAll(world, from, dir, distance, mask, physics::QueryTriggers::Ignore))
        if (h.collider && !passesThrough(*h.collider, shooter)) {
            out = h;
            return true;
        }
    return false;
}

// Sends damage to whatever the collider stands for and returns the amount dealt. On the bone and
// character layers a body part comes first and reports its own figure; failing that, the brain
// above takes the plain damage. On other layers a KQHealth on the struck object itself is needed,
// otherwise the result is 0.
float Bullet::routeDamage(physics::Collider& c, float damage, bool* aliveTarget) {
    engine::GameObject& go = c.gameObject();
    const int layer = go.layer();
    KQHealth* target = nullptr;
    float dealt = 0.0f;
    if (layer == kBonesLayer || layer == kCharacterLayer) {
        // This return leaves aliveTarget as the caller set it, so callers must initialise it.
        if (isCharacterCapsule(go)) return 0.0f;
        if (auto* part = go.getComponent<DamageableBodyPart>()) {
            target = part->health();
            dealt = part->DoDamage(damage);
        } else if (auto* brain = go.getComponentInParent<KQCharacterBrain>(true)) {
            target = brain->getComponent<KQHealth>();
            brain->TakeDamage(damage, glm::vec3(0.0f));
            dealt = damage;
        }
    } else if (auto* h = go.getComponent<KQHealth>()) {
        target = h;
        h->DoDamage(damage, glm::vec3(0.0f));
        dealt = damage;
    }
    // Read after the damage, so a target already marked dead by this hit counts as not alive.
    if (aliveTarget) *aliveTarget = target && !target->IsDead();
    return dealt;
}

// Falls back to the bullet itself, so the result is never null.
engine::GameObject* Bullet::GetOwner() const {
    engine::GameObject* o = Owner.get();
    return o ? o : &gameObject();
}

glm::vec3 Bullet::forward() const { return transform().forward(); }

// Adds to passesThrough the bullet's own colliders and those registered through Ignore.
bool Bullet::ignored(const physics::Collider& c) const {
    if (&c.gameObject() == &gameObject()) return true;
    for (const auto& r : ignore_)
        if (r.get() == &c) return true;
    return passesThrough(c, Owner.get());
}

void Bullet::Ignore(const std::vector<engine::Ref<physics::Collider>>& colliders) {
    for (const auto& c : colliders)
        if (c) ignore_.push_back(c);
}

void Bullet::start() {
    if (!rb) rb = getComponent<physics::Rigidbody>();
    started_ = true;
    const engine::Ref<engine::Component> self = ref();
    // The filter holds a ref rather than this, because the collider may call it when the bullet
    // can no longer be resolved; the contact is then let through.
    for (physics::Collider* c : gameObject().getComponents<physics::Collider>())
        c->setContactFilter([self](physics::Collider&, physics::Collider& other) {
            auto* b = dynamic_cast<Bullet*>(self.get());
            return !b || !b->ignored(other);
        });
    const glm::vec3 f = forward();
    // A zero FinalPoint stands for no target.
    const bool hasFinal = glm::dot(FinalPoint, FinalPoint) > 0.0f;
    const glm::vec3 toFinal = FinalPoint - transform().position();
    // The target must lie within about 72 degrees of the bullet's forward, where the cosine
    // exceeds 0.3. Otherwise the bullet drops to Physics and flies straight instead of turning
    // sharply or going backwards.
    const bool ahead = !hasFinal || MovementType == BulletMovementType::Physics ||
                       (glm::length(toFinal) > 1e-6f && glm::dot(glm::normalize(toFinal), f) > 0.3f);
    if (!ahead) MovementType = BulletMovementType::Physics;
    physics::Rigidbody* body = rb.get();
    if (body) {
        body->setCollisionDetectionMode(physics::CollisionDetection::Continuous);
        // The steered modes have their velocity set by code, and gravity would pull them off the
        // line to the target. Physics mode keeps the body's own gravity setting.
        if (MovementType != BulletMovementType::Physics) body->setUseGravity(false);
        if (MovementType == BulletMovementType::Physics) body->setVelocity(f * BulletVelocity);
    }
    OldPosition = transform().position();
    if (MovementType == BulletMovementType::Teleport && hasFinal) {
        if (body) body->setPosition(FinalPoint);
        else transform().setPosition(FinalPoint);
    }
}

void Bullet::fixedUpdate() {
    if (hit_ || !started_ || MovementType == BulletMovementType::Teleport) return;
    physics::Rigidbody* body = rb.get();
    const float dt = world().time().fixedDeltaTime;
    const glm::vec3 at = body ? body->position() : transform().position();
    const bool hasFinal = glm::dot(FinalPoint, FinalPoint) > 0.0f;
    glm::vec3 velocity = forward() * BulletVelocity;
    if (MovementType == BulletMovementType::Calculated && hasFinal) {
        const glm::vec3 to = FinalPoint - at;
        const float dist = glm::length(to);
        // At the target there is no direction left to normalise, so the bullet switches to Physics
        // and continues under its body's velocity.
        if (dist * dist < 1e-10f) {
            MovementType = BulletMovementType::Physics;
        } else {
            // The speed is capped so that the last step lands on the target. At velocity 100 with
            // 1 unit left and a 0.02 s step, 1 / 0.02 = 50 is used instead of 100.
            velocity = to / dist * std::min(BulletVelocity, dist / dt);
        }
    } else if (MovementType == BulletMovementType::Physics && body) {
        velocity = body->velocity();
    }
    const float travel = glm::length(velocity) * dt;
    // Checks the distance the next step will cover, 2 units at velocity 100 and 0.02 s, so a fast
    // bullet can't jump over a thin collider between steps.
    if (HightPrecisionCollisionDetection && travel > 0.0f) {
        physics::Hit h;
        if (firstHit(world(), at, velocity, travel + 1e-3f, physics::kDefaultQueryMask, Owner.get(), h) &&
            !ignored(*h.collider)) {
            // Storing the real impact point matters because onHit passes FinalPoint to the hit
            // marker.
            FinalPoint = h.point;
            FinalPointNormal = h.normal;
            onHit(*h.collider, h.point, h.normal);
            return;
        }
    }
    OldPosition = at;
    if (body && MovementType != BulletMovementType::Physics) body->setVelocity(velocity);
}

void Bullet::onCollisionEnter(const engine::Collision& c) {
    if (hit_) return;
    auto* other = dynamic_cast<physics::Collider*>(c.collider.get());
    if (!other || ignored(*other)) return;
    // A collision reported without contacts falls back to the bullet's position and the reverse of
    // its flight direction.
    const glm::vec3 point = c.contacts.empty() ? transform().position() : c.contacts[0].point;
    const glm::vec3 normal = c.contacts.empty() ? -forward() : c.contacts[0].normal;
    onHit(*other, point, normal);
}

void Bullet::onHit(physics::Collider& c, glm::vec3 point, glm::vec3 normal) {
    // Set before anything else, so a contact reported during the handling below is ignored. The
    // body is then halted and made kinematic to hold it at the impact point.
    hit_ = true;
    physics::Rigidbody* body = rb.get();
    const float mass = body ? body->mass() : 0.0f;
    if (body) {
        body->setPosition(point);
        body->setVelocity(glm::vec3(0.0f));
        body->setIsKinematic(true);
    } else {
        transform().setPosition(point);
    }
    engine::GameObject& target = c.gameObject();
    CollidedGameObjectTag = target.tag();
    bool alive = false;
    // A bullet without damage skips the routing, which leaves alive false, so it shows no marker
    // on a character.
    if (BulletDamage > 0.0f) dealt_ = routeDamage(c, BulletDamage, &alive);
    if (ImpactAddForce)
        if (physics::Rigidbody* other = c.attachedRigidbody(); other && !other->isKinematic())
            other->addForceAtPosition(forward() * BulletVelocity * mass, point, physics::ForceMode::Impulse);
    // The first entry with the struck tag and a non-empty effect wins. The effect faces along the
    // surface normal and is parented to the target, so it moves with it until its 5 seconds are
    // over.
    for (const BulletImpactFX& fx : ImpactFX)
        if (fx.Tag == target.tag() && !fx.Effect.empty()) {
            const glm::quat turn = engine::quat::lookRotation(glm::length(normal) > 0.0f ? normal : -forward());
            if (engine::GameObject* e = world().instantiate(fx.Effect, {.position = point, .rotation = turn,
                                                                         .parent = &target.transform(),
                                                                         .worldSpace = true}))
                world().destroy(*e, kImpactFxLife);
            break;
        }
    const engine::GameObject* owner = GetOwner();
    if (owner && owner->compareTag("Player")) {
        const int layer = target.layer();
        // Hits on a character need a living target and report the point and damage dealt; other
        // surfaces get a marker with a zero point and no damage.
        if (layer == kBonesLayer || layer == kCharacterLayer) {
            if (alive) HitMarkerEffect::HitCheck(world(), target.tag(), FinalPoint, dealt_);
        } else {
            HitMarkerEffect::HitCheck(world(), target.tag(), glm::vec3(0.0f), 0.0f);
        }
    }
    // A head-on hit has a dot near -1 and a grazing one near 0. With RicochetAngle 90 the limit is
    // -0.25, so a graze at -0.1 bounces while a hit at -0.9 ends the flight.
    if (Ricochet && RicochetsCount <= MaxRicochets && glm::dot(forward(), normal) >= RicochetAngle / -360.0f) {
        RicochetBullet(normal);
        return;
    }
    DestroyBullet(DestroyTime);
}

// Relaunches the bullet along the mirrored direction. Physics mode keeps it from being steered
// back to the old FinalPoint, and clearing hit_ lets the next impact count. The normal must not be
// zero, as it is normalised here.
void Bullet::RicochetBullet(glm::vec3 normal) {
    ++RicochetsCount;
    MovementType = BulletMovementType::Physics;
    const glm::vec3 reflected = glm::reflect(forward(), glm::normalize(normal));
    transform().setRotation(engine::quat::lookRotation(reflected));
    hit_ = false;
    if (physics::Rigidbody* body = rb.get()) {
        // onHit made the body kinematic, so that has to be undone before the new velocity can
        // carry it.
        body->setIsKinematic(false);
        body->setRotation(transform().rotation());
        body->setVelocity(reflected * BulletVelocity);
    }
}

// A negative delay is treated as zero.
void Bullet::DestroyBullet(float seconds) { world().destroy(gameObject(), std::max(seconds, 0.0f)); }

void registerBulletTypes(engine::TypeRegistry& reg) {
    reg.enumeration<BulletMovementType>("BulletMovementType", {{"Physics", BulletMovementType::Physics},
                                                               {"Calculated", BulletMovementType::Calculated},
                                                               {"Teleport", BulletMovementType::Teleport}});
    reg.record<BulletImpactFX>("BulletImpactFX").field("Tag", &BulletImpactFX::Tag).field("Effect", &BulletImpactFX::Effect);
    using B = Bullet;
    // Exposes the settings and target data under their names; flight state such as hit_,
    // OldPosition and the ignore list is left out.
    reg.add<B>("Bullet", "KQTPS.Weapons.Bullet")
        .field("Owner", &B::Owner)
        .field("rb", &B::rb)
        .field("BulletVelocity", &B::BulletVelocity)
        .field("BulletDamage", &B::BulletDamage)
        .field("DestroyTime", &B::DestroyTime)
        .field("HightPrecisionCollisionDetection", &B::HightPrecisionCollisionDetection)
        .field("ImpactAddForce", &B::ImpactAddForce)
        .field("Ricochet", &B::Ricochet)
        .field("RicochetAngle", &B::RicochetAngle)
        .field("MaxRicochets", &B::MaxRicochets)
        .field("MovementType", &B::MovementType)
        .field("FinalPoint", &B::FinalPoint)
        .field("FinalPointNormal", &B::FinalPointNormal)
        .field("ImpactFX", &B::ImpactFX);
}

}  // namespace game::character
