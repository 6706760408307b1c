#include "game/bike/MototrixControllerPro.h"

#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "engine/particles/ParticleSystem.h"
#include "game/bike/BikeParts.h"
#include "physics/Physics.h"

namespace game::bike {

namespace {

using engine::math::clamp01;
namespace vec = engine::vec;
namespace quat = engine::quat;

constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};
constexpr float kDegToRad = 0.017453292f;

engine::Transform* node(const engine::Ref<engine::GameObject>& r) {
    engine::GameObject* go = r.get();
    return go ? &go->transform() : nullptr;
}

float finiteOr0(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

// Cosine of a suspension rake; rakes are held short of 90° so ray lengths stay finite.
float rakeCos(float degrees) {
    return std::cos(engine::math::clamp(degrees, -80.0f, 80.0f) * kDegToRad);
}

}  // namespace

void MototrixControllerPro::provideInput(float accelerate, float reverse, float handBrake, float steerLeft,
                                         float steerRight, float wheelieIn, float rearBrake) {
    // Copied as given; only non-finite values are refused (they would reach the body's forces).
    bikeInput = BikeInput{.Accelerate = finiteOr0(accelerate),
                          .Reverse = finiteOr0(reverse),
                          .HandBrake = finiteOr0(handBrake),
                          .SteeringLeft = finiteOr0(steerLeft),
                          .SteeringRight = finiteOr0(steerRight),
                          .Wheelie = finiteOr0(wheelieIn),
                          .RearBrake = finiteOr0(rearBrake)};
}

void MototrixControllerPro::StartBike() {
    canAccelerate = canTurn = true;
    if (engine::AudioSource* s = bikeAudio.engineSound.get()) s->mute = false;
}

void MototrixControllerPro::StopBike() {
    canAccelerate = canTurn = false;
    if (engine::AudioSource* s = bikeAudio.engineSound.get()) s->mute = true;
}

void MototrixControllerPro::ResetWheelieAngle() {
    wheelie.isDoingWheelie = false;
    wheelie.wheelieAngle = 0.0f;
    wheelie.wheelieTimer = 0.0f;
    wheelie.wheelieTrigger = false;
}

SkidmarkController* MototrixControllerPro::skidmarkController() const {
    return dynamic_cast<SkidmarkController*>(skidmarkController_.get());
}

void MototrixControllerPro::setSkidmarkController(SkidmarkController* s) {
    skidmarkController_ = s;
}

bool MototrixControllerPro::simulates() const {
    return isSpawned() && isOwner();
}

bool MototrixControllerPro::partsPresent() const {
    const BikeReferences& r = bikeReferences;
    return r.Rotator && r.WheelieTransform && r.LeanTransform && r.FrontWheelParent && r.RearWheelParent &&
           r.FrontWheel && r.RearWheel && r.BikeSteering && r.BikeRb;
}

void MototrixControllerPro::awake() {
    engine::World& w = world();
    if (bikeReferences.skidmarksPrefab.empty()) {
        w.log().warning("No Skidmarks Prefab has been assigned");
    } else if (engine::GameObject* trail = w.instantiate(bikeReferences.skidmarksPrefab)) {
        if (auto* s = trail->getComponent<SkidmarkController>())
            skidmarkController_ = s;
        else
            w.log().warning("No Skidmarks Controller found in the prefab");
    }
    if (bikeReferences.tireSmokePrefab.empty()) {
        w.log().warning("No Tire Smoke Prefab has been assigned");
    } else if (engine::Transform* rear = node(bikeReferences.RearWheel)) {
        engine::InstantiateDesc where{.parent = rear};
        if (engine::GameObject* smoke = w.instantiate(bikeReferences.tireSmokePrefab, where)) {
            smoke->transform().setLocalPosition({0.0f, bikeGeometry.RearWheelRadius, 0.0f});
            if (auto* ps = smoke->getComponentInChildren<engine::ParticleSystem>(true)) {
                tireSmoke_ps = ps;
                ps->stop();
            } else {
                w.log().warning("No ParticleSystem found in the Tire Smoke prefab");
            }
        }
    }
}

void MototrixControllerPro::start() {
    if (physics::Rigidbody* rb = bikeReferences.BikeRb.get()) rb->setUseGravity(false);
    wasGrounded = bikeIsGrounded;
    const BikeGeometry& g = bikeGeometry;
    maxFrontRaycastDistance = g.FrontWheelRadius * (1.0f + 1.0f / rakeCos(g.FrontWheelAngle));
    maxRearRaycastDistance = g.RearWheelRadius * (1.0f + 1.0f / rakeCos(g.RearWheelAngle));
    engine::Transform* front = node(bikeReferences.FrontWheel);
    engine::Transform* rear = node(bikeReferences.RearWheel);
    if (front && rear) wheelbase = vec::distance(front->position(), rear->position());
    if (engine::Transform* rot = node(bikeReferences.Rotator)) {
        projectedBikeForward = rot->forward();
        projectedBikeUp = rot->up();
        engine::Transform* fp = node(bikeReferences.FrontWheelParent);
        engine::Transform* rp = node(bikeReferences.RearWheelParent);
        if (fp && rp)
            projectedForwardOffsetAngle =
                vec::angle(rot->forward(), vec::normalized(fp->position() - rp->position()));
    }
    if (SkidmarkController* s = skidmarkController()) s->SkidmarkWidth = g.RearWheelWidth;
}

// ---- every frame ----

void MototrixControllerPro::update() {
    if (!simulates() || !partsPresent()) return;
    const float dt = world().time().deltaTime;
    const BikeReferences& r = bikeReferences;
    placeWheelOnGround(*node(r.FrontWheelParent), *node(r.FrontWheel), bikeGeometry.FrontWheelRadius,
                       bikeGeometry.FrontWheelAngle, maxFrontRaycastDistance, frontWheelHit,
                       frontWheelIsGrounded, groundNormal_front, dt);
    placeWheelOnGround(*node(r.RearWheelParent), *node(r.RearWheel), bikeGeometry.RearWheelRadius,
                       bikeGeometry.RearWheelAngle, maxRearRaycastDistance, rearWheelHit, rearWheelIsGrounded,
                       groundNormal_rear, dt);
    calculateSurfaceParams();
    alignRotator(dt);
    currentSteerInput_ = dyn::digitalSteer(bikeInput);
    steeringAnimation(currentSteerInput_, dt);
    addTurning(currentSteerInput_, dt);
    if (currentSteerInput_ == 0)
        leaningAnimation(0.0f, dt);
    else if (bikeIsGrounded || bikeSettings.canLeanInAir)
        leaningAnimation(static_cast<float>(currentSteerInput_), dt);
    applyBurnoutRotation(dt);
    wheelieAnimation(dt);
}

void MototrixControllerPro::placeWheelOnGround(engine::Transform& parent, engine::Transform& wheel,
                                               float radius, float angle, float maxDistance, WheelHit& hit,
                                               bool& grounded, glm::vec3& normal, float dt) {
    const glm::vec3 up = parent.up();
    const glm::vec3 origin = parent.position() + up * radius;
    physics::Hit h;
    const auto mask = static_cast<uint32_t>(bikeSettings.drivableLayerMask);
    if (physics::raycast(world(), origin, -up, &h, maxDistance, mask, physics::QueryTriggers::Ignore)) {
        hit = WheelHit{.point = h.point, .normal = h.normal, .distance = h.distance};
        wheel.setLocalPosition({0.0f, radius + radius / rakeCos(angle) - h.distance, 0.0f});
        grounded = true;
        normal = h.normal;
    } else {
        const glm::vec3 p = wheel.localPosition();
        wheel.setLocalPosition(p + (glm::vec3(0.0f) - p) * clamp01(20.0f * dt));
        grounded = false;
        normal = kUp;
    }
}

void MototrixControllerPro::calculateSurfaceParams() {
    engine::Transform& rot = *node(bikeReferences.Rotator);
    bikeIsGrounded = frontWheelIsGrounded || rearWheelIsGrounded;
    if (frontWheelIsGrounded && rearWheelIsGrounded)
        groundNormal = vec::normalized(groundNormal_front + groundNormal_rear);
    else if (frontWheelIsGrounded)
        groundNormal = groundNormal_front;
    else if (rearWheelIsGrounded)
        groundNormal = groundNormal_rear;
    else
        groundNormal = kUp;

    if (bikeIsGrounded) {
        const glm::vec3 axle =
            node(bikeReferences.FrontWheel)->position() - node(bikeReferences.RearWheel)->position();
        const glm::vec3 right = rot.right();
        const glm::vec3 forward = vec::normalized(vec::projectOnPlane(vec::normalized(axle), right));
        if (forward != glm::vec3(0.0f)) projectedBikeForward = forward;
        const glm::vec3 flatRight = vec::normalized(vec::projectOnPlane(right, kUp));
        const glm::vec3 n = vec::normalized(vec::projectOnPlane(groundNormal, flatRight));
        const glm::vec3 candidate = vec::normalized(vec::projectOnPlane(n, projectedBikeForward));
        // A surface more than 45° off the current up (a wall) is not followed in one frame;
        // an undefined angle (a zero vector) counts as followable, but a zero up is never taken.
        if (candidate != glm::vec3(0.0f) && vec::angle(projectedBikeUp, candidate) < 45.0f)
            projectedBikeUp = candidate;
    }
    if (rearWheelIsGrounded && wheelie.isDoingWheelie) {
        const glm::vec3 f = vec::normalized(vec::projectOnPlane(rot.forward(), kUp));
        if (f != glm::vec3(0.0f)) projectedBikeForward = f;
        projectedBikeUp = kUp;
    } else if (!bikeIsGrounded) {
        const glm::vec3 f = vec::normalized(vec::projectOnPlane(rot.forward(), groundNormal));
        if (f != glm::vec3(0.0f)) projectedBikeForward = f;
        projectedBikeUp = groundNormal;
    }
    if (bikeIsGrounded != wasGrounded) {
        if (bikeIsGrounded)
            bikeEvents.OnGrounded.invoke();
        else
            bikeEvents.OnTakeOff.invoke();
    }
    wasGrounded = bikeIsGrounded;
}

void MototrixControllerPro::alignRotator(float dt) {
    engine::Transform& rot = *node(bikeReferences.Rotator);
    const glm::vec3 look =
        quat::rotate(quat::angleAxis(projectedForwardOffsetAngle, -rot.right()), projectedBikeForward);
    // Degenerate frames (zero forward or up, or the two parallel) leave the heading as it is.
    if (vec::sqrLength(look) < 1e-10f || vec::sqrLength(projectedBikeUp) < 1e-10f) return;
    if (vec::sqrLength(vec::cross(look, projectedBikeUp)) < 1e-10f) return;
    const glm::quat target = quat::lookRotation(look, projectedBikeUp);
    float rate = bikeIsGrounded ? bikeSettings.alignRotatorSpeed_Ground : bikeSettings.alignRotatorSpeed_Air;
    if (compression_Total > bikeSuspension.MaxCompression) rate = 50.0f;
    rot.setRotation(quat::slerp(rot.rotation(), target, rate * dt));
}

void MototrixControllerPro::steeringAnimation(int direction, float dt) {
    currentSteerAngle = dyn::steerLock(bikeSettings, bikeCurves, localBikeVelocity_.z);
    const float lock = dyn::handlebarLock(currentSteerAngle, wheelie.isDoingWheelie,
                                          bikeInput.HandBrake > 0.0f, bikeSettings.maxTurnAngle);
    engine::Transform& bar = *node(bikeReferences.BikeSteering);
    bar.setLocalRotation(quat::slerp(bar.localRotation(),
                                     quat::euler(0.0f, lock * static_cast<float>(direction), 0.0f),
                                     dt * bikeSettings.steeringAnimationSpeed));
}

void MototrixControllerPro::addTurning(int direction, float dt) {
    const auto dir = static_cast<float>(direction);
    if (bikeSettings.useLerpTurning)
        steerSmoother = engine::math::moveTowards(steerSmoother, dir, bikeSettings.turnLerpSpeed * dt);
    else
        steerSmoother = dir;
    engine::Transform& rot = *node(bikeReferences.Rotator);
    if (bikeIsGrounded) {
        const float factor = bikeInput.HandBrake > 0.0f ? bikeSettings.driftTurnFactor : 1.0f;
        const float rate =
            dyn::groundTurnRate(localBikeVelocity_.z, steerSmoother, currentSteerAngle, wheelbase, factor);
        if (rate != 0.0f && vec::sqrLength(projectedBikeUp) > 0.0f)
            rot.rotate(projectedBikeUp, rate * dt, engine::Space::World);
    } else if (bikeSettings.canSteerInAir) {
        rot.rotate(kUp, steerSmoother * dt * bikeSettings.turnSpeedInAir, engine::Space::World);
    }
}

void MototrixControllerPro::leaningAnimation(float direction, float dt) {
    leanSmoother = engine::math::moveTowards(leanSmoother, direction, 10.0f * dt);
    const float limit = dyn::leanLimit(bikeSettings, bikeCurves, glm::length(localBikeVelocity_));
    const float roll = dyn::leanRoll(leanSmoother, limit);
    engine::Transform& lean = *node(bikeReferences.LeanTransform);
    lean.setLocalRotation(quat::slerp(lean.localRotation(), quat::euler(0.0f, 0.0f, roll),
                                      dt * bikeSettings.leaningAnimationSpeed));
    currentLeanAngle_ = roll;
}

void MototrixControllerPro::applyBurnoutRotation(float dt) {
    if (!burnout.isBournoutRotating) return;
    const float step = world().time().fixedDeltaTime;
    if (!(step > 0.0f)) return;
    node(bikeReferences.Rotator)
        ->rotate(kUp, (dt / step) * burnout.burnoutLerp * burnout.rotationDirection * burnout.rotationAmount,
                 engine::Space::World);
}

void MototrixControllerPro::wheelieAnimation(float dt) {
    engine::Transform& wt = *node(bikeReferences.WheelieTransform);
    const bool overturned = vec::angle(kUp, groundNormal_rear) > 90.0f ||
                            vec::angle(kUp, groundNormal_front) > 90.0f ||
                            vec::angle(kUp, groundNormal) > 90.0f;
    const dyn::WheelieInputs in{.input = bikeInput,
                                .speed = glm::length(localBikeVelocity_),
                                .rearGrounded = rearWheelIsGrounded,
                                .frontGrounded = frontWheelIsGrounded,
                                .overturned = overturned,
                                .dt = dt};
    const float pitch = dyn::stepWheelie(wheelie, in, wt.localEulerAngles().x, bikeSettings);
    wt.setLocalRotation(quat::euler(pitch, 0.0f, 0.0f));
}

// ---- every physics step ----

void MototrixControllerPro::fixedUpdate() {
    if (!simulates() || !partsPresent()) return;
    const float step = world().time().fixedDeltaTime;
    physics::Rigidbody& rb = *bikeReferences.BikeRb;
    localBikeVelocity_ = node(bikeReferences.Rotator)->inverseTransformDirection(rb.velocity());
    rb.addForce({0.0f, -bikeSettings.gravity, 0.0f}, physics::ForceMode::Acceleration);
    calculateSuspensionParams();
    addSuspension(step);
    addFriction(step);
    handleAccelerationAndReverse(step);

    const float speed = glm::length(localBikeVelocity_);
    dyn::stepBurnout(burnout, bikeInput, frontWheelIsGrounded && rearWheelIsGrounded, speed, step,
                     bikeSettings);
    if (burnout.isDoingBurnout) {
        const glm::vec3 fwd = vec::projectOnPlane(projectedBikeForward, groundNormal);
        rb.addForce(dyn::rollingResistance(fwd, localBikeVelocity_.z, bikeSettings.deceleration),
                    physics::ForceMode::Acceleration);
        isApplyingBrake = true;
        if (burnout.isBournoutRotating) {
            engine::Transform& rot = *node(bikeReferences.Rotator);
            const float reach = vec::distance(rot.position(), node(bikeReferences.FrontWheel)->position());
            rb.setVelocity(-(burnout.rotationDirection * rot.right()) * reach * burnout.rotationAmount *
                           burnout.burnoutLerp);
        }
    }
    handleCenterOfMass(step);
}

void MototrixControllerPro::calculateSuspensionParams() {
    const BikeSuspension& s = bikeSuspension;
    compression_f =
        frontWheelIsGrounded && maxFrontRaycastDistance > 0.0f
            ? clamp01((maxFrontRaycastDistance - frontWheelHit.distance) / maxFrontRaycastDistance)
            : 0.0f;
    compression_r = rearWheelIsGrounded && maxRearRaycastDistance > 0.0f
                        ? clamp01((maxRearRaycastDistance - rearWheelHit.distance) / maxRearRaycastDistance)
                        : 0.0f;
    compression_Total = clamp01((compression_f + compression_r) / 2.0f);
    const float cf = rakeCos(bikeGeometry.FrontWheelAngle);
    const float cr = rakeCos(bikeGeometry.RearWheelAngle);
    compressionForSnap = (compression_f * cf + compression_r * cr) / 2.0f;
    snapDistance = (cf * maxFrontRaycastDistance + cr * maxRearRaycastDistance) / 2.0f *
                   (compressionForSnap - s.MaxCompression);
}

void MototrixControllerPro::addSuspension(float step) {
    physics::Rigidbody& rb = *bikeReferences.BikeRb;
    const BikeSuspension& s = bikeSuspension;
    glm::vec3 base = kUp;
    if (rearWheelIsGrounded && !frontWheelIsGrounded)
        base = rearWheelHit.normal;
    else if (rearWheelIsGrounded)
        base = groundNormal;

    const glm::vec3 axle = vec::normalized(node(bikeReferences.FrontWheelParent)->position() -
                                           node(bikeReferences.RearWheelParent)->position());
    const float b = vec::dot(node(bikeReferences.Rotator)->up(), transform().up());
    const glm::vec3 upright = vec::normalized(kUp * b);
    const glm::vec3 side = vec::normalized(vec::cross(axle, upright));
    const glm::vec3 n = vec::normalized(vec::projectOnPlane(base, side));
    const glm::vec3 v = rb.velocity();
    const float m = vec::dot(n, v);
    const float spring = s.SpringForce * compression_Total * (1.0f - s.groundStickFactor);
    float damper = 0.0f;
    if (compression_Total >= 0.05f && step > 0.0f)
        damper = engine::math::clamp(s.DamperForce * m, -std::abs(m) / step, std::abs(m) / step);
    const glm::vec3 force = n * (spring - damper);
    suspensionForceMagnitude = glm::length(force);
    if (!bikeIsGrounded) return;

    if (compressionForSnap > s.MaxCompression) {
        if (!bikeSnappedToGround) {
            rb.setPosition(rb.position() + projectedBikeUp * snapDistance);
            rb.setVelocity(v - 0.8f * vec::project(v, projectedBikeUp));
            bikeSnappedToGround = true;
        }
    } else {
        bikeSnappedToGround = false;
    }
    const float leanZ = node(bikeReferences.LeanTransform)->localEulerAngles().z;
    rb.addForce(force * std::cos(std::abs(leanZ) * kDegToRad), physics::ForceMode::Acceleration);
}

void MototrixControllerPro::addFriction(float step) {
    frictionForceMagnitude = 0.0f;
    if (!bikeIsGrounded || burnout.isBournoutRotating) return;
    const float factor = bikeInput.HandBrake > 0.0f ? bikeSettings.driftFrictionFactor : 1.0f;
    const float a = dyn::frictionAcceleration(localBikeVelocity_.x, step, bikeSettings, bikeCurves);
    bikeReferences.BikeRb->addForceAtPosition(node(bikeReferences.Rotator)->right() * a * factor,
                                              transform().position(), physics::ForceMode::Acceleration);
    frictionForceMagnitude = a;
}

void MototrixControllerPro::handleAccelerationAndReverse(float step) {
    physics::Rigidbody& rb = *bikeReferences.BikeRb;
    rb.wakeUp();
    engine::Transform& rear = *node(bikeReferences.RearWheel);
    engine::Transform& front = *node(bikeReferences.FrontWheel);
    const dyn::DriveInputs in{.input = bikeInput,
                              .vz = localBikeVelocity_.z,
                              .speed = glm::length(localBikeVelocity_),
                              .step = step,
                              .fwd = vec::projectOnPlane(projectedBikeForward, groundNormal),
                              .forward = projectedBikeForward,
                              .right = node(bikeReferences.Rotator)->right(),
                              .rearPointVelocity = rb.getPointVelocity(rear.position()),
                              .grounded = bikeIsGrounded,
                              .burnout = burnout.isDoingBurnout};
    const dyn::DriveOutput out =
        dyn::drive(in, isApplyingBrake, isApplyingHandBrake, bikeSettings, bikeCurves);
    isApplyingBrake = out.isApplyingBrake;
    isApplyingHandBrake = out.isApplyingHandBrake;
    if (out.atCenter != glm::vec3(0.0f)) rb.addForce(out.atCenter, physics::ForceMode::Acceleration);
    if (out.atRear != glm::vec3(0.0f))
        rb.addForceAtPosition(out.atRear, rear.position(), physics::ForceMode::Acceleration);
    if (out.atFront != glm::vec3(0.0f))
        rb.addForceAtPosition(out.atFront, front.position(), physics::ForceMode::Acceleration);

    // The handbrake drifts on a lighter drag, and the rider's drag comes back on release.
    if (out.handBrakeActive) {
        if (!dragSaved_) {
            restDrag_ = rb.drag();
            dragSaved_ = true;
        }
        const float drag = rb.drag();
        rb.setDrag(drag + (0.15f - drag) * clamp01(3.0f * step));
    } else if (dragSaved_ && bikeInput.HandBrake <= 0.0f) {
        rb.setDrag(restDrag_);
        dragSaved_ = false;
    }
}

void MototrixControllerPro::onDisable() {
    if (physics::Rigidbody* rb = bikeReferences.BikeRb.get(); rb && dragSaved_) rb->setDrag(restDrag_);
    dragSaved_ = false;
}

void MototrixControllerPro::handleCenterOfMass(float step) {
    physics::Rigidbody* rb = bikeReferences.BikeRb.get();
    if (!rb) return;
    if (!centerInitialized) {
        defaultCenterOfMass = rb->centerOfMass();
        centerInitialized = true;
    }
    const float a = vec::angle(kUp, rb->transform().up());
    glm::vec3 target = defaultCenterOfMass;
    if (a > 25.0f && a < 85.0f) {
        const float t = clamp01((a - 25.0f) / 55.0f);
        target.y += wheelieCenterOfMassOffset.y * t;
        target.z += wheelieCenterOfMassOffset.z * t;
    }
    rb->wakeUp();
    const glm::vec3 com = rb->centerOfMass();
    const glm::vec3 next = com + (target - com) * clamp01(6.0f * step);
    if (vec::sqrLength(next - com) > 1e-12f) rb->setCenterOfMass(next);
}

}  // namespace game::bike
