/*
 * Replicates the pose, wheels and riding state of a bike from its owner to its followers. On the
 * owner, update advances the wheel spins and writeAll publishes everything; on a follower, follow
 * eases the same transforms towards the replicated values while keepKinematic stops physics from
 * moving the body. Both sides accumulate wheel spin in frontSpin_ and rearSpin_ and share the
 * angle helpers. awake must run first, as it collects the nodes and the wheels' rest rotations
 * that the rest relies on.
 */
#include "game/bike/BikeSync.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "game/bike/MototrixControllerPro.h"
#include "physics/Components.h"

namespace game::bike {

namespace {

namespace math = engine::math;

constexpr float kRadToDeg = 57.29578f;
// Below this speed a follower settles its wheels on the owner's spin instead of rolling them.
constexpr float kRollingSpeed = 0.5f;

engine::Transform* node(const engine::Ref<engine::GameObject>& r) {
    engine::GameObject* go = r.get();
    return go ? &go->transform() : nullptr;
}

// Exact for any finite angle (a float product of the quotient loses the remainder past ~1e7).
float wrap360(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    // std::fmod keeps the sign of its argument, so -90 stays -90 and becomes 270 here. A tiny
    // negative such as -1e-9 rounds to exactly 360 in the addition; the last line turns that into
    // 0, keeping the result below 360.
    if (r < 0.0f) r += 360.0f;
    return r >= 360.0f ? 0.0f : r;
}

// Takes the short way round: from 350 to 10 with a = 0.5 the difference is +20 and the result 360,
// not 180. The result can leave 0 to 360, so the wheel code wraps it again.
float eased(float current, float target, float a) {
    return current + a * math::deltaAngle(current, target);
}

// Normalised interpolation that never heads for a zero (unwritten) target.
glm::quat guardedNlerp(const glm::quat& from, const glm::quat& to, float t) {
    const float len2 = glm::dot(to, to);
    // Written as a negated comparison so that a NaN length also keeps the current rotation.
    if (!(len2 > 1e-6f)) return from;
    return engine::quat::lerp(from, to / std::sqrt(len2), t);
}

bool unit(float v) {
    return v >= 0.0f && v <= 1.0f;
}

}  // namespace

// Installs the range checks for incoming values. NaN fails the float comparisons and is refused
// too. writeAll and UpdateSyncedTrickIndex keep their values inside the same ranges.
BikeSync::BikeSync() {
    const auto unitRange = [](const float&, const float& v, bool) { return unit(v); };
    netInputAccelerate.accept = unitRange;
    netInputWheelie.accept = unitRange;
    netCurrentSteerInput.accept = [](const std::int32_t&, const std::int32_t& v, bool) { return v >= -1 && v <= 1; };
    netLocalVelocityMagnitude.accept = [](const float&, const float& v, bool) { return v >= 0.0f; };
    netSelectedTrickIndex.accept = [](const std::int32_t&, const std::int32_t& v, bool) { return v >= -1; };
}

float BikeSync::GetSyncedInputAccelerate() const {
    return math::clamp01(netInputAccelerate.value());
}

float BikeSync::GetSyncedInputWheelie() const {
    return math::clamp01(netInputWheelie.value());
}

// Limited to the controller's own maximum lean; without a controller that limit is 0, and so is
// the result.
float BikeSync::GetSyncedCurrentLeanAngle() const {
    const float m = maxLean();
    return math::clamp(netCurrentLeanAngle.value(), -m, m);
}

int BikeSync::GetSyncedCurrentSteerInput() const {
    return std::clamp(netCurrentSteerInput.value(), -1, 1);
}

float BikeSync::maxLean() const {
    const MototrixControllerPro* c = mototrixController.get();
    return c ? std::fabs(c->bikeSettings.maxLeanAngle) : 0.0f;
}

float BikeSync::wheelTravel(bool front) const {
    const MototrixControllerPro* c = mototrixController.get();
    if (!c) return 0.0f;
    const float r = front ? c->bikeGeometry.FrontWheelRadius : c->bikeGeometry.RearWheelRadius;
    const float rake = front ? c->bikeGeometry.FrontWheelAngle : c->bikeGeometry.RearWheelAngle;
    // For a radius of 0.3 and a rake of 60 degrees this gives 0.3 + 0.3 / 0.5 = 0.9. The rake is
    // held within 80 degrees because the cosine nears zero towards 90 and the travel would grow
    // without bound.
    return r + r / std::cos(math::clamp(rake, -80.0f, 80.0f) / kRadToDeg);
}

// An unspawned bike has no owner to defer to, so it may write its own values.
bool BikeSync::writes() const {
    return !isSpawned() || isOwner();
}

void BikeSync::UpdateSyncedTrickIndex(int trickIndex) {
    if (isSpawned() && !isOwner()) return;
    // -1 is the lowest index stored; anything below it becomes -1, which the range check accepts.
    netSelectedTrickIndex.set(std::max(trickIndex, -1));
}

// On a follower only the local node is reset, and follow then eases it back towards the owner's
// angle.
void BikeSync::ResetWheelieAngle() {
    engine::Transform* t = node(wheelieTransform);
    if (!t) return;
    t->setLocalEulerAngles(glm::vec3(0.0f));
    if (writes()) netWheelieAngle.set(0.0f);
}

void BikeSync::ResetLeanAngle() {
    engine::Transform* t = node(leanTransform);
    if (!t) return;
    t->setLocalEulerAngles(glm::vec3(0.0f));
    if (writes()) netLeanAngle.set(0.0f);
}

void BikeSync::awake() {
    MototrixControllerPro* c = getComponent<MototrixControllerPro>();
    mototrixController = c;
    if (c) {
        const BikeReferences& r = c->bikeReferences;
        rotator = r.Rotator;
        leanTransform = r.LeanTransform;
        wheelieTransform = r.WheelieTransform;
        frontWheel = r.FrontWheel;
        rearWheel = r.RearWheel;
        bikeSteering = r.BikeSteering;
    }
    // The rest rotations are read before any spin is applied. follow builds each wheel rotation
    // from them, so reading them later would count earlier spin twice.
    if (engine::Transform* f = node(frontWheel)) frontBase_ = f->localRotation();
    if (engine::Transform* b = node(rearWheel)) rearBase_ = b->localRotation();
    writeAll();
    netSelectedTrickIndex.set(-1);
}

void BikeSync::onNetworkSpawn() {
    // Runs before the owner check so that a follower's body is kinematic from the moment of
    // spawning.
    keepKinematic();
    if (!isOwner()) return;
    writeAll();
    netSelectedTrickIndex.set(-1);
}

void BikeSync::writeAll() {
    netPosition.set(transform().position());
    if (engine::Transform* t = node(rotator)) netRotation.set(t->rotation());
    if (engine::Transform* t = node(leanTransform)) netLeanAngle.set(t->localEulerAngles().z);
    if (engine::Transform* t = node(wheelieTransform)) netWheelieAngle.set(t->localEulerAngles().x);
    if (engine::Transform* t = node(frontWheel)) {
        netFrontWheelYPos.set(t->localPosition().y);
        // Publishes the accumulated spin rather than an angle read back from the node.
        netFrontWheelXRot.set(frontSpin_);
    }
    if (engine::Transform* t = node(rearWheel)) {
        netRearWheelYPos.set(t->localPosition().y);
        netRearWheelXRot.set(rearSpin_);
    }
    if (engine::Transform* t = node(bikeSteering)) netBikeSteeringYRot.set(t->localEulerAngles().y);

    const MototrixControllerPro* c = mototrixController.get();
    if (!c) return;
    const BikeInput& in = c->bikeInput;
    // Clamped here so that an honest owner's value never meets the receivers' range checks.
    netInputAccelerate.set(math::clamp01(in.Accelerate));
    netInputWheelie.set(math::clamp01(in.Wheelie));
    const glm::vec3 v = c->localBikeVelocity();
    const float magnitude = glm::length(v);
    // The speed takes its sign from the forward axis but its size from the whole velocity: (3, 0,
    // -4) gives a magnitude of 5 and a speed of -5.
    netCurrentSpeed.set(v.z < 0.0f ? -magnitude : magnitude);
    netCurrentLeanAngle.set(c->currentLeanAngle());
    netCurrentSteerInput.set(std::clamp(c->CurrentSteerInput(), -1, 1));
    netLocalVelocityMagnitude.set(magnitude);
    netWheelieAngleForAnimation.set(c->wheelieAngle());
    netBikeIsGrounded.set(c->bikeIsGrounded);
    netIsDoingBurnout.set(c->isDoingBurnout());
}

// Called every frame, so a change of ownership takes effect without a separate event.
// madeKinematic_ makes the original setting be saved once; saving it again would record the forced
// value and the body would stay kinematic after becoming the owner's.
void BikeSync::keepKinematic() {
    physics::Rigidbody* rb = nullptr;
    if (MototrixControllerPro* c = mototrixController.get()) rb = c->bikeReferences.BikeRb.get();
    if (!rb) rb = getComponent<physics::Rigidbody>();
    if (!rb) return;
    const bool follower = isSpawned() && !isOwner();
    if (follower && !madeKinematic_) {
        wasKinematic_ = rb->isKinematic();
        rb->setIsKinematic(true);
        madeKinematic_ = true;
    } else if (!follower && madeKinematic_) {
        rb->setIsKinematic(wasKinematic_);
        madeKinematic_ = false;
    }
}

void BikeSync::update() {
    if (!isSpawned()) return;
    keepKinematic();
    const float dt = world().time().deltaTime;
    if (isOwner()) {
        if (const MototrixControllerPro* c = mototrixController.get()) {
            // This is the speed stored by the last writeAll, since the new one is written below.
            // At speed 10 and radius 0.5 the wheel turns 20 rad/s, about 22.9 degrees in a 0.02 s
            // frame.
            const float speed = netCurrentSpeed.value();
            const BikeGeometry& g = c->bikeGeometry;
            if (g.FrontWheelRadius > 0.0f)
                frontSpin_ = wrap360(frontSpin_ + speed / g.FrontWheelRadius * kRadToDeg * dt);
            if (g.RearWheelRadius > 0.0f)
                rearSpin_ = wrap360(rearSpin_ + speed / g.RearWheelRadius * kRadToDeg * dt);
        }
        writeAll();
        return;
    }
    follow(dt);
}

void BikeSync::follow(float dt) {
    // The share of the remaining distance covered this frame: dt 0.02 with an interpolationSpeed
    // of 10 gives 0.2. Clamping to 1 makes a long frame land on the target instead of overshooting
    // it.
    const float a = math::clamp01(dt * interpolationSpeed);
    const glm::vec3 p = transform().position();
    transform().setPosition(p + (netPosition.value() - p) * a);

    if (engine::Transform* t = node(rotator)) t->setRotation(guardedNlerp(t->rotation(), netRotation.value(), a));
    if (engine::Transform* t = node(leanTransform))
        t->setLocalEulerAngles({0.0f, 0.0f, eased(t->localEulerAngles().z, wrap360(netLeanAngle.value()), a)});
    if (engine::Transform* t = node(wheelieTransform))
        t->setLocalEulerAngles(
            {eased(t->localEulerAngles().x, wrap360(netWheelieAngle.value()), a), 0.0f, 0.0f});

    const MototrixControllerPro* c = mototrixController.get();
    const float speed = netCurrentSpeed.value();
    const auto wheel = [&](engine::Transform* t, bool front, float netY, float netSpin, float& spin,
                           const glm::quat& base) {
        if (!t) return;
        glm::vec3 lp = t->localPosition();
        // Holds the received height within the wheel's travel. Without a controller the travel is
        // 0, so the wheel eases to height 0.
        const float y = math::clamp(netY, 0.0f, wheelTravel(front));
        lp.y += (y - lp.y) * a;
        t->setLocalPosition(lp);
        // A radius of 0, also used when there is no controller, selects the settling branch below
        // and so avoids a division by zero.
        const float radius = c ? (front ? c->bikeGeometry.FrontWheelRadius : c->bikeGeometry.RearWheelRadius) : 0.0f;
        // Rolling wheels turn with the owner's speed (a shortest-angle chase runs backward once a
        // tick's turn passes 180 degrees); a wheel at rest settles on the owner's angle.
        if (radius > 0.0f && std::fabs(speed) >= kRollingSpeed)
            spin = wrap360(spin + speed / radius * kRadToDeg * dt);
        else
            spin = wrap360(eased(spin, wrap360(netSpin), a));
        // Rebuilt from the rest rotation each frame, so rounding errors don't pile up in the node
        // and the wheel's mounting angle is kept.
        t->setLocalRotation(base * engine::quat::euler(spin, 0.0f, 0.0f));
    };
    wheel(node(frontWheel), true, netFrontWheelYPos.value(), netFrontWheelXRot.value(), frontSpin_, frontBase_);
    wheel(node(rearWheel), false, netRearWheelYPos.value(), netRearWheelXRot.value(), rearSpin_, rearBase_);

    if (engine::Transform* t = node(bikeSteering)) {
        const glm::vec3 e = t->localEulerAngles();
        // Only the y angle is eased; x and z keep the node's own values, unlike the lean and
        // wheelie nodes, whose other axes are set to zero.
        t->setLocalEulerAngles({e.x, eased(e.y, wrap360(netBikeSteeringYRot.value()), a), e.z});
    }
}

void registerSyncTypes(engine::TypeRegistry& reg) {
    reg.add<BikeSync>("BikeSync", "Rodaflex_Pro.BikeSync")
        .base<net::NetworkBehaviour>()
        .priority(engine::ExecOrder::Default)
        .networkName("BikeSync")
        .field("mototrixController", &BikeSync::mototrixController)
        .field("rotator", &BikeSync::rotator)
        .field("leanTransform", &BikeSync::leanTransform)
        .field("wheelieTransform", &BikeSync::wheelieTransform)
        .field("frontWheel", &BikeSync::frontWheel)
        .field("rearWheel", &BikeSync::rearWheel)
        .field("bikeSteering", &BikeSync::bikeSteering)
        .field("interpolationSpeed", &BikeSync::interpolationSpeed)
        .method("ResetWheelieAngle", &BikeSync::ResetWheelieAngle)
        .method("ResetLeanAngle", &BikeSync::ResetLeanAngle);
}

}  // namespace game::bike
