/*
 * Drives the bike from two clocks that share state through member fields. The frame step turns
 * wheel rays into grounded flags, normals and a projected forward and up, and the physics step
 * builds suspension, friction and drive forces from them. In return the physics step refreshes the
 * bike-local velocity, brake flags and gear, which later frames use for steering, lean, wheel
 * spin, sound and slip. The formulas live in the dyn functions; the code here gathers their
 * inputs, stores the results and applies them to transforms and the rigid body. Ray lengths and
 * wheelbase are measured in start, so it has to run before either step.
 */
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
#include "game/bike/BikeEffects.h"
#include "game/bike/BikeParts.h"
#include "physics/Physics.h"

namespace game::bike {

namespace {

using engine::math::clamp01;
namespace vec = engine::vec;
namespace quat = engine::quat;

// Stands in as the normal of a wheel that finds no ground, and is the turning axis in the air and
// in a burnout.
constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};

// Gives null for a reference that resolves to nothing. Setup code tests the result; the per-frame
// and per-step code dereferences it directly, relying on the partsPresent check made first.
engine::Transform* node(const engine::Ref<engine::GameObject>& r) {
    engine::GameObject* go = r.get();
    return go ? &go->transform() : nullptr;
}

// NaN and both infinities become 0. Finite values pass unchanged, even outside 0..1, so this is
// not a clamp.
float finiteOr0(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

}  // namespace

// Replaces the whole record, and one bad value does not discard the others. The record is kept
// between calls, so a caller has to send 0 to release a control.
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
    // Mute is separate from the volume and pitch that UpdateEngineSound rewrites each frame, so
    // the silence lasts until StartBike lifts it.
    if (engine::AudioSource* s = bikeAudio.engineSound.get()) s->mute = true;
}

// Clears the state but does not touch the node; wheelieAnimation rewrites the node's rotation on
// the next simulated frame.
void MototrixControllerPro::ResetWheelieAngle() {
    wheelie.isDoingWheelie = false;
    wheelie.wheelieAngle = 0.0f;
    wheelie.wheelieTimer = 0.0f;
    wheelie.wheelieTrigger = false;
}

SkidmarkController* MototrixControllerPro::skidmarkController() const {
    // The member is a plain Component reference, which lets the header get by with a forward
    // declaration. The cast gives null when the reference is empty or holds another type, so
    // callers test the result.
    return dynamic_cast<SkidmarkController*>(skidmarkController_.get());
}

void MototrixControllerPro::setSkidmarkController(SkidmarkController* s) {
    // Whatever is set here is what onDestroy will destroy. The previous controller is just let go,
    // not destroyed.
    skidmarkController_ = s;
}

bool MototrixControllerPro::simulates() const {
    return isSpawned() && isOwner();
}

// Guards the unchecked dereferences in update, fixedUpdate and their helpers. A new node or body
// used there without its own test must be added to this list. Audio, skidmarks and smoke are left
// out because their code tests for null itself.
bool MototrixControllerPro::partsPresent() const {
    const BikeReferences& r = bikeReferences;
    return r.Rotator && r.WheelieTransform && r.LeanTransform && r.FrontWheelParent && r.RearWheelParent &&
           r.FrontWheel && r.RearWheel && r.BikeSteering && r.BikeRb;
}

// Effects are optional. When a template or component is absent its reference stays empty, and
// UpdateSkidmarks or UpdateTireSmoke returns early while the bike still rides.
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
                // Stopped at once, so that smoke waits for UpdateTireSmoke to see enough rear
                // slip.
                ps->stop();
            } else {
                w.log().warning("No ParticleSystem found in the Tire Smoke prefab");
            }
        }
    }
}

void MototrixControllerPro::start() {
    // fixedUpdate adds its own downward acceleration from bikeSettings.gravity; with the body's
    // gravity left on, the two would add up.
    if (physics::Rigidbody* rb = bikeReferences.BikeRb.get()) rb->setUseGravity(false);
    // Ground events fire on a difference from this value. A bike that starts with the flag false
    // and is found grounded on its first frame therefore raises OnGrounded.
    wasGrounded = bikeIsGrounded;
    const BikeGeometry& g = bikeGeometry;
    // Measured once. A later change to bikeGeometry reaches the ray origin and the wheel height,
    // which read it each frame, but not these lengths.
    maxFrontRaycastDistance = dyn::rayLength(g.FrontWheelRadius, g.FrontWheelAngle);
    maxRearRaycastDistance = dyn::rayLength(g.RearWheelRadius, g.RearWheelAngle);
    engine::Transform* front = node(bikeReferences.FrontWheel);
    engine::Transform* rear = node(bikeReferences.RearWheel);
    // Straight-line distance between the wheel nodes as they stand at start, before a ray has
    // moved them. It stays 0 if either wheel is missing.
    if (front && rear) wheelbase = vec::distance(front->position(), rear->position());
    if (engine::Transform* rot = node(bikeReferences.Rotator)) {
        projectedBikeForward = rot->forward();
        projectedBikeUp = rot->up();
        // The line between the suspension anchors need not run parallel to the rotator's forward.
        // With anchors 1.4 apart along the bike and one 0.1 lower, the two differ by about 4
        // degrees. alignRotator applies this offset when it turns the rotator to the surface
        // frame.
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
    // Order matters from here on. Both rays must fill in their hit, flag and normal before
    // calculateSurfaceParams joins them, and alignRotator needs the joined frame.
    // steeringAnimation then sets currentSteerAngle, which addTurning reads.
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
    // Without steering the bike levels out, even in the air. With steering held in the air and
    // canLeanInAir off, neither branch runs, so the lean node and the stored lean angle stay as
    // they were.
    if (currentSteerInput_ == 0)
        leaningAnimation(0.0f, dt);
    else if (bikeIsGrounded || bikeSettings.canLeanInAir)
        leaningAnimation(static_cast<float>(currentSteerInput_), dt);
    applyBurnoutRotation(dt);
    wheelieAnimation(dt);
    tireAnimation(dt);
    UpdateEngineSound(dt);
    // The slips must be fresh before the three effects below, which read the totals computed here.
    CalculateWheelSlips();
    UpdateSkidmarks();
    UpdateTireSmoke();
    UpdateSkidSound();
}

void MototrixControllerPro::placeWheelOnGround(engine::Transform& parent, engine::Transform& wheel,
                                               float radius, float angle, float maxDistance, WheelHit& hit,
                                               bool& grounded, glm::vec3& normal, float dt) {
    const glm::vec3 up = parent.up();
    // The ray starts one radius above the anchor, so hit distances include that radius. With a
    // radius of 0.3 and flat ground 0.4 below the anchor, the distance is 0.7. The direction
    // follows the anchor's own up, not the world's.
    const glm::vec3 origin = parent.position() + up * radius;
    physics::Hit h;
    const auto mask = static_cast<uint32_t>(bikeSettings.drivableLayerMask);
    if (physics::raycast(world(), origin, -up, &h, maxDistance, mask, physics::QueryTriggers::Ignore)) {
        // Written on a hit alone. A miss leaves the last contact in place, so readers must look at
        // the grounded flag beside it.
        hit = WheelHit{.point = h.point, .normal = h.normal, .distance = h.distance};
        wheel.setLocalPosition({0.0f, dyn::wheelHeight(radius, angle, h.distance), 0.0f});
        grounded = true;
        normal = h.normal;
    } else {
        const glm::vec3 p = wheel.localPosition();
        // Eases the wheel back to its anchor by a share of the remaining offset: 20 * 0.016 moves
        // it 32% of the way in one frame. From 0.05 s upward the clamp holds the share at 1, so a
        // long frame lands on the anchor instead of overshooting.
        wheel.setLocalPosition(p + (glm::vec3(0.0f) - p) * clamp01(20.0f * dt));
        grounded = false;
        normal = kUp;
    }
}

void MototrixControllerPro::calculateSurfaceParams() {
    engine::Transform& rot = *node(bikeReferences.Rotator);
    // The previous frame's forward and up go in with the new ray results and are then replaced by
    // the returned ones. The axle is taken from the wheel nodes, so both wheels must already have
    // been placed this frame.
    const dyn::SurfaceFrame f = dyn::surfaceFrame(
        {.frontGrounded = frontWheelIsGrounded,
         .rearGrounded = rearWheelIsGrounded,
         .normalFront = groundNormal_front,
         .normalRear = groundNormal_rear,
         .axle = node(bikeReferences.FrontWheel)->position() - node(bikeReferences.RearWheel)->position(),
         .right = rot.right(),
         .forward = rot.forward(),
         .currentForward = projectedBikeForward,
         .currentUp = projectedBikeUp,
         .doingWheelie = wheelie.isDoingWheelie});
    bikeIsGrounded = f.grounded;
    groundNormal = f.groundNormal;
    projectedBikeForward = f.forward;
    projectedBikeUp = f.up;
    // Raised on a change, not on every frame. Handlers run after the new frame is stored but
    // before wasGrounded catches up, so they can still read the old state from it.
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
    // Tilts the surface forward about the rotator's right axis by the offset measured in start, so
    // that the rotator settles at its own angle to the anchor line.
    const glm::vec3 look =
        quat::rotate(quat::angleAxis(projectedForwardOffsetAngle, -rot.right()), projectedBikeForward);
    // Degenerate frames (zero forward or up, or the two parallel) leave the heading as it is.
    if (vec::sqrLength(look) < 1e-10f || vec::sqrLength(projectedBikeUp) < 1e-10f) return;
    if (vec::sqrLength(vec::cross(look, projectedBikeUp)) < 1e-10f) return;
    const glm::quat target = quat::lookRotation(look, projectedBikeUp);
    const float rate =
        dyn::alignRate(compression_Total, bikeSuspension.MaxCompression, bikeIsGrounded, bikeSettings);
    // Turns by a share of the remaining angle: a rate of 10 with dt 0.02 covers 20% of it. The
    // node is rotated directly, without a torque, and the forces take their right and forward axes
    // from this heading.
    rot.setRotation(quat::slerp(rot.rotation(), target, rate * dt));
}

void MototrixControllerPro::steeringAnimation(int direction, float dt) {
    // Computed from the signed forward speed and kept for addTurning. The bar shows a separate
    // lock that also depends on wheelie and handbrake, so adjusting the bar's look leaves the turn
    // rate alone.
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
    // Moves at a constant rate, not by a share of the gap. With turnLerpSpeed 4 and dt 0.02 each
    // frame adds 0.08, so going from 0 to full steer takes 13 frames and swinging from one side to
    // the other about twice that.
    if (bikeSettings.useLerpTurning)
        steerSmoother = engine::math::moveTowards(steerSmoother, dir, bikeSettings.turnLerpSpeed * dt);
    else
        steerSmoother = dir;
    engine::Transform& rot = *node(bikeReferences.Rotator);
    if (bikeIsGrounded) {
        const float factor = bikeInput.HandBrake > 0.0f ? bikeSettings.driftTurnFactor : 1.0f;
        const float rate =
            dyn::groundTurnRate(localBikeVelocity_.z, steerSmoother, currentSteerAngle, wheelbase, factor);
        // Turning about the surface up keeps the heading in the plane of a slope. A zero up vector
        // gives no axis, so that frame is skipped.
        if (rate != 0.0f && vec::sqrLength(projectedBikeUp) > 0.0f)
            rot.rotate(projectedBikeUp, rate * dt, engine::Space::World);
    } else if (bikeSettings.canSteerInAir) {
        // There is no surface to follow in the air, so the turn is about world up and depends on
        // neither speed nor steering lock.
        rot.rotate(kUp, steerSmoother * dt * bikeSettings.turnSpeedInAir, engine::Space::World);
    }
}

void MototrixControllerPro::leaningAnimation(float direction, float dt) {
    // Ten units per second: upright to full lean input takes 0.1 s, and one side to the other 0.2
    // s. The slerp below then smooths the node a second time.
    leanSmoother = engine::math::moveTowards(leanSmoother, direction, 10.0f * dt);
    const float limit = dyn::leanLimit(bikeSettings, bikeCurves, glm::length(localBikeVelocity_));
    const float roll = dyn::leanRoll(leanSmoother, limit);
    engine::Transform& lean = *node(bikeReferences.LeanTransform);
    lean.setLocalRotation(quat::slerp(lean.localRotation(), quat::euler(0.0f, 0.0f, roll),
                                      dt * bikeSettings.leaningAnimationSpeed));
    // Stores the target roll, which the node is still approaching. Code that needs the lean as
    // shown reads the node, as addSuspension does.
    currentLeanAngle_ = roll;
}

void MototrixControllerPro::applyBurnoutRotation(float dt) {
    if (!burnout.isBournoutRotating) return;
    // The rotation amount is meant per physics step, so it is scaled by the share of a step this
    // frame covers: a frame of 0.01 s with a step of 0.02 s applies half of it. A step of zero
    // would divide by zero and is refused first.
    const float step = world().time().fixedDeltaTime;
    if (!(step > 0.0f)) return;
    node(bikeReferences.Rotator)
        ->rotate(kUp, (dt / step) * burnout.burnoutLerp * burnout.rotationDirection * burnout.rotationAmount,
                 engine::Space::World);
}

void MototrixControllerPro::wheelieAnimation(float dt) {
    engine::Transform& wt = *node(bikeReferences.WheelieTransform);
    const bool overturned = dyn::overturned(groundNormal_rear, groundNormal_front, groundNormal);
    const dyn::WheelieInputs in{.input = bikeInput,
                                .speed = glm::length(localBikeVelocity_),
                                .rearGrounded = rearWheelIsGrounded,
                                .frontGrounded = frontWheelIsGrounded,
                                .overturned = overturned,
                                .dt = dt};
    // Advances the wheelie state in place and returns the pitch to show. The node's present pitch
    // is fed back in, so outside changes to that rotation enter the calculation.
    const float pitch = dyn::stepWheelie(wheelie, in, wt.localEulerAngles().x, bikeSettings);
    // Yaw and roll are written as zero, so this node can carry pitch alone.
    wt.setLocalRotation(quat::euler(pitch, 0.0f, 0.0f));
}

// ---- every physics step ----

void MototrixControllerPro::fixedUpdate() {
    if (!simulates() || !partsPresent()) return;
    const float step = world().time().fixedDeltaTime;
    physics::Rigidbody& rb = *bikeReferences.BikeRb;
    // Must come first, as the rest of the step works on it: x is sideways and z forward in the
    // rotator's axes. It is not refreshed while forces are added, and the frame code reads it
    // until the next physics step.
    localBikeVelocity_ = node(bikeReferences.Rotator)->inverseTransformDirection(rb.velocity());
    // The setting is a positive magnitude: 9.81 pulls down at 9.81. Acceleration mode makes the
    // pull independent of the body's mass, and it acts on the ground and in the air alike.
    rb.addForce({0.0f, -bikeSettings.gravity, 0.0f}, physics::ForceMode::Acceleration);
    calculateSuspensionParams();
    addSuspension(step);
    addFriction(step);
    handleAccelerationAndReverse(step);

    const float speed = glm::length(localBikeVelocity_);
    // Runs after friction and drive, so those two work with the burnout state of the previous
    // step. A wheel off the ground is reported here as not grounded, since both must touch.
    dyn::stepBurnout(burnout, bikeInput, frontWheelIsGrounded && rearWheelIsGrounded, speed, step,
                     bikeSettings);
    if (burnout.isDoingBurnout) {
        const glm::vec3 fwd = vec::projectOnPlane(projectedBikeForward, groundNormal);
        rb.addForce(dyn::rollingResistance(fwd, localBikeVelocity_.z, bikeSettings.deceleration),
                    physics::ForceMode::Acceleration);
        // Overrides what the drive has just stored. tireAnimation then holds the front wheel
        // still, and the next drive call receives the flag as its previous state.
        isApplyingBrake = true;
        if (burnout.isBournoutRotating) {
            engine::Transform& rot = *node(bikeReferences.Rotator);
            // The sideways speed grows with the distance to the front wheel, as on a circle around
            // it, while applyBurnoutRotation turns the heading. A reach of 1.2, amount 2 and lerp
            // 0.5 with direction 1 give 1.2 to the bike's left. The body's velocity is replaced,
            // not added to.
            const float reach = vec::distance(rot.position(), node(bikeReferences.FrontWheel)->position());
            rb.setVelocity(-(burnout.rotationDirection * rot.right()) * reach * burnout.rotationAmount *
                           burnout.burnoutLerp);
        }
    }
    UpdateGearShift();
    handleCenterOfMass(step);
}

// The distances come from the latest frame's rays, so several physics steps within one long frame
// share them. The grounded flags go along because a missed ray leaves an old distance behind.
// addSuspension needs these results in the same step.
void MototrixControllerPro::calculateSuspensionParams() {
    const BikeGeometry& g = bikeGeometry;
    const dyn::Compression c = dyn::compression({.grounded = frontWheelIsGrounded,
                                                 .distance = frontWheelHit.distance,
                                                 .rayLength = maxFrontRaycastDistance,
                                                 .rakeDeg = g.FrontWheelAngle},
                                                {.grounded = rearWheelIsGrounded,
                                                 .distance = rearWheelHit.distance,
                                                 .rayLength = maxRearRaycastDistance,
                                                 .rakeDeg = g.RearWheelAngle},
                                                bikeSuspension.MaxCompression);
    compression_f = c.front;
    compression_r = c.rear;
    compression_Total = c.total;
    compressionForSnap = c.forSnap;
    snapDistance = c.snapDistance;
}

void MototrixControllerPro::addSuspension(float step) {
    physics::Rigidbody& rb = *bikeReferences.BikeRb;
    const glm::vec3 n = dyn::suspensionNormal(
        frontWheelIsGrounded, rearWheelIsGrounded, rearWheelHit.normal, groundNormal,
        node(bikeReferences.FrontWheelParent)->position() - node(bikeReferences.RearWheelParent)->position(),
        node(bikeReferences.Rotator)->up(), transform().up());
    const glm::vec3 v = rb.velocity();
    const glm::vec3 force = dyn::suspensionForce(n, v, compression_Total, step, bikeSuspension);
    // Stored before the grounded test, so the value is also refreshed in the air, where no
    // suspension force is applied.
    suspensionForceMagnitude = glm::length(force);
    if (!bikeIsGrounded) return;

    // One snap per episode of over-compression.
    if (compressionForSnap > bikeSuspension.MaxCompression) {
        if (!bikeSnappedToGround) {
            // Lifts the body straight out of the over-compressed position along the surface up.
            // The force applied below was computed from the velocity read before this snap.
            rb.setPosition(rb.position() + projectedBikeUp * snapDistance);
            rb.setVelocity(dyn::snapVelocity(v, projectedBikeUp, 0.8f));
            bikeSnappedToGround = true;
        }
    } else {
        // Re-arms the snap once compression is back within the limit. Airborne steps return
        // earlier, so a bike that leaves the ground with the flag set keeps it until a grounded
        // step within range.
        bikeSnappedToGround = false;
    }
    // Read from the node, so the scaling follows the lean as it is shown and not its target.
    const float leanZ = node(bikeReferences.LeanTransform)->localEulerAngles().z;
    rb.addForce(dyn::leanScaled(force, leanZ), physics::ForceMode::Acceleration);
}

void MototrixControllerPro::addFriction(float step) {
    // Cleared first, so that steps without friction report 0 and not the last value.
    frictionForceMagnitude = 0.0f;
    // During a burnout turn fixedUpdate sets a sideways velocity itself, which side friction would
    // work against.
    if (!bikeIsGrounded || burnout.isBournoutRotating) return;
    const float factor = bikeInput.HandBrake > 0.0f ? bikeSettings.driftFrictionFactor : 1.0f;
    const float a = dyn::frictionAcceleration(localBikeVelocity_.x, step, bikeSettings, bikeCurves);
    // Pushes at the component's own position. Where that differs from the centre of mass, which
    // handleCenterOfMass shifts, the push also turns the body.
    bikeReferences.BikeRb->addForceAtPosition(node(bikeReferences.Rotator)->right() * a * factor,
                                              transform().position(), physics::ForceMode::Acceleration);
    // Keeps the value as computed, with its sign and without the drift factor, so under the
    // handbrake it can differ from the applied acceleration.
    frictionForceMagnitude = a;
}

void MototrixControllerPro::handleAccelerationAndReverse(float step) {
    physics::Rigidbody& rb = *bikeReferences.BikeRb;
    rb.wakeUp();
    engine::Transform& rear = *node(bikeReferences.RearWheel);
    engine::Transform& front = *node(bikeReferences.FrontWheel);
    // fwd is the forward flattened onto the ground plane, while forward is the projected one as
    // stored. The rear point's velocity includes the body's rotation, so it can differ from the
    // velocity at the centre.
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
    // The flags go into the drive as the previous state and come back as the new one, so they must
    // be stored on each step, including those without force.
    isApplyingBrake = out.isApplyingBrake;
    isApplyingHandBrake = out.isApplyingHandBrake;
    if (out.atCenter != glm::vec3(0.0f)) rb.addForce(out.atCenter, physics::ForceMode::Acceleration);
    if (out.atRear != glm::vec3(0.0f))
        rb.addForceAtPosition(out.atRear, rear.position(), physics::ForceMode::Acceleration);
    if (out.atFront != glm::vec3(0.0f))
        rb.addForceAtPosition(out.atFront, front.position(), physics::ForceMode::Acceleration);

    // The handbrake drifts on a lighter drag, and the rider's drag comes back on release.
    if (out.handBrakeActive) {
        // Saves the drag on the first handbrake step alone. Without the flag the next step would
        // save the already lowered value, and release would restore the wrong one.
        if (!dragSaved_) {
            restDrag_ = rb.drag();
            dragSaved_ = true;
        }
        const float drag = rb.drag();
        // Closes a share of the gap to 0.15 per step. With a step of 0.02 that is 6%, so a drag of
        // 1.0 becomes 0.949 after one step.
        rb.setDrag(drag + (0.15f - drag) * clamp01(3.0f * step));
    } else if (dragSaved_ && bikeInput.HandBrake <= 0.0f) {
        // Restoring waits for the control itself to be released. If the drive ends the handbrake
        // while the input is still held, the drag stays where it is.
        rb.setDrag(restDrag_);
        dragSaved_ = false;
    }
}

void MototrixControllerPro::onDisable() {
    // Without a saved value the body's drag is left alone, because restDrag_ may still be its
    // initial 0.
    if (physics::Rigidbody* rb = bikeReferences.BikeRb.get(); rb && dragSaved_) rb->setDrag(restDrag_);
    dragSaved_ = false;
}

void MototrixControllerPro::onDestroy() {
    if (SkidmarkController* s = skidmarkController()) world().destroy(s->gameObject());
    skidmarkController_ = {};
}

void MototrixControllerPro::handleCenterOfMass(float step) {
    physics::Rigidbody* rb = bikeReferences.BikeRb.get();
    if (!rb) return;
    // Captured once, before the first write below. Reading it later would take an already shifted
    // centre as the default, and the target would drift.
    if (!centerInitialized) {
        defaultCenterOfMass = rb->centerOfMass();
        centerInitialized = true;
    }
    const glm::vec3 target = dyn::centerOfMassTarget(defaultCenterOfMass, wheelieCenterOfMassOffset,
                                                     vec::angle(kUp, rb->transform().up()));
    rb->wakeUp();
    const glm::vec3 com = rb->centerOfMass();
    // Moves 12% of the remaining way per step at 0.02 s. The test below skips moves of a millionth
    // of a unit or less, so a settled centre is no longer rewritten.
    const glm::vec3 next = com + (target - com) * clamp01(6.0f * step);
    if (vec::sqrLength(next - com) > 1e-12f) rb->setCenterOfMass(next);
}

// ---- gears, wheel spin, engine sound and tyre effects ----

void MototrixControllerPro::UpdateGearShift() {
    currentGear = dyn::selectGear(glm::length(localBikeVelocity_) * dyn::kMsToKmh, gearSpeeds);
    // Announces changes alone. currentGearTemp begins at 0, so a first selected gear other than 0
    // already counts as one.
    if (currentGear != currentGearTemp) setCurrntGearProperty(currentGear);
}

void MototrixControllerPro::setCurrntGearProperty(int gear) {
    // Recorded before the conditions are tested, so a change made off the throttle or in the air
    // counts as handled and is not announced late.
    currentGearTemp = gear;
    engine::AudioSource* shift = bikeAudio.gearShiftSound.get();
    // A shift sound still playing suppresses the event, the sound and the pause together. With no
    // sound source, the event and the pause still happen.
    if (bikeInput.Accelerate > 0.0f && localBikeVelocity_.z > 0.0f && (!shift || !shift->isPlaying()) &&
        bikeIsGrounded) {
        bikeEvents.OnGearChange.invoke();
        if (shift) shift->play();
        if (gameObject().activeInHierarchy()) startRoutine(shiftingGear());
    }
    // Applies to each change, whether or not it was announced. UpdateEngineSound passes this
    // lowered volume to engineVolume on the next frame.
    if (engine::AudioSource* engine = bikeAudio.engineSound.get()) engine->volume = 0.5f;
}

engine::Routine MototrixControllerPro::shiftingGear() {
    canAccelerate = false;
    co_await engine::WaitSeconds{0.3f};
    canAccelerate = true;
}

void MototrixControllerPro::tireAnimation(float dt) {
    const BikeReferences& r = bikeReferences;
    const float vz = localBikeVelocity_.z;
    const auto spin = [](engine::Transform& wheel, const engine::Transform& parent, float angle) {
        wheel.rotate(parent.right(), angle, engine::Space::World);
        glm::quat q = wheel.localRotation();
        // Keeps just the turn about the local x axis and rescales it to unit length, so stray yaw
        // or roll cannot build up into a wobble. For w 0.7, x 0.7 and y 0.14 the length is 0.99,
        // and both become 0.707, a clean 90 degrees. If w and x are both 0, the wheel is reset to
        // no rotation.
        q.y = q.z = 0.0f;
        const float len = std::sqrt(q.w * q.w + q.x * q.x);
        wheel.setLocalRotation(len > 0.0f ? glm::quat(q.w / len, q.x / len, 0.0f, 0.0f) : glm::quat(1, 0, 0, 0));
    };
    const float front = isApplyingBrake ? 0.0f : dyn::wheelTurn(vz, bikeGeometry.FrontWheelRadius, dt);
    spin(*node(r.FrontWheel), *node(r.FrontWheelParent), front);
    // The handbrake locks the rear wheel alone, whereas the brake flag stops both.
    float rear = isApplyingHandBrake || isApplyingBrake ? 0.0f : dyn::wheelTurn(vz, bikeGeometry.RearWheelRadius, dt);
    // fixedUpdate sets the brake flag in a burnout, which would freeze the rear wheel. Below a
    // forward speed of 1 it is therefore turned as if at top speed.
    if (burnout.isDoingBurnout && std::fabs(vz) < 1.0f)
        rear = dyn::wheelTurn(bikeSettings.maxSpeed, bikeGeometry.RearWheelRadius, dt);
    spin(*node(r.RearWheel), *node(r.RearWheelParent), rear);
}

void MototrixControllerPro::UpdateEngineSound(float dt) {
    engine::AudioSource* s = bikeAudio.engineSound.get();
    if (!s) return;
    const float speed = glm::length(localBikeVelocity_);
    // The present pitch goes in with dt and is replaced by the result. The band is where the speed
    // lies within the gear chosen by the last physics step.
    s->pitch = dyn::enginePitch(
        s->pitch, {.grounded = bikeIsGrounded,
                   .accelerating = bikeInput.Accelerate > 0.0f,
                   .standingRev = burnout.isDoingBurnout || isApplyingHandBrake,
                   .speed = speed,
                   .band = dyn::bandFraction(speed, currentGear, gearSpeeds, bikeSettings.maxSpeed),
                   .minPitch = bikeAudio.minPitch,
                   .maxPitch = bikeAudio.maxPitch,
                   .dt = dt});
    s->volume = dyn::engineVolume(s->volume, bikeInput.Accelerate > 0.0f || bikeInput.Reverse > 0.0f);
}

void MototrixControllerPro::CalculateWheelSlips() {
    physics::Rigidbody& rb = *bikeReferences.BikeRb;
    // Signed sideways speed of the bike at one wheel's anchor. The wheel's right axis is flattened
    // onto the surface first, so motion along the surface normal does not count. With that axis
    // along x, a velocity of (2, 0, 10) gives 2. Rotation of the body makes the two wheels differ.
    const auto sideSpeed = [&](const engine::Transform& parent) {
        const glm::vec3 axis = vec::projectOnPlane(parent.right(), projectedBikeUp);
        // If the right axis points along the surface up, nothing is left after flattening; 0 is
        // returned instead of normalizing a zero vector.
        if (vec::sqrLength(axis) < 1e-12f) return 0.0f;
        return glm::dot(vec::normalized(axis), rb.getPointVelocity(parent.position()));
    };
    const dyn::Slips s = dyn::wheelSlips({.brake = isApplyingBrake,
                                          .handBrake = isApplyingHandBrake,
                                          .burnout = burnout.isDoingBurnout,
                                          .grounded = bikeIsGrounded,
                                          .speed = glm::length(localBikeVelocity_),
                                          .maxSpeed = bikeSettings.maxSpeed,
                                          .sideSpeedFront = sideSpeed(*node(bikeReferences.FrontWheelParent)),
                                          .sideSpeedRear = sideSpeed(*node(bikeReferences.RearWheelParent))});
    forwardSlip_frontWheel = s.forwardFront;
    forwardSlip_rearWheel = s.forwardRear;
    sideSlip_frontWheel = s.sideFront;
    sideSlip_rearWheel = s.sideRear;
    TotalSlip_frontWheel = s.totalFront;
    TotalSlip_rearWheel = s.totalRear;
}

void MototrixControllerPro::UpdateSkidmarks() {
    SkidmarkController* trail = skidmarkController();
    if (!trail) return;
    // The returned index is handed back on the next frame to continue from it. Leaving the ground
    // resets it to -1, so the next contact does not pass on the index from before the jump.
    skidmarkIndexFront = frontWheelIsGrounded ? trail->AddSkidMark(frontWheelHit.point, groundNormal_front,
                                                                   TotalSlip_frontWheel, skidmarkIndexFront)
                                              : -1;
    skidmarkIndexRear = rearWheelIsGrounded ? trail->AddSkidMark(rearWheelHit.point, groundNormal_rear,
                                                                 TotalSlip_rearWheel, skidmarkIndexRear)
                                            : -1;
}

void MototrixControllerPro::UpdateTireSmoke() {
    engine::ParticleSystem* ps = tireSmoke_ps.get();
    if (!ps) return;
    // A total of exactly 0.5 already counts as too little, so the smoke stops there.
    if (TotalSlip_rearWheel > 0.5f)
        ps->play();
    else if (ps->isPlaying())
        ps->stop();
}

void MototrixControllerPro::UpdateSkidSound() {
    engine::AudioSource* s = bikeAudio.SkidSound.get();
    if (!s) return;
    // The tyre that slips more sets the sound: totals of 0.1 and 0.4 give a volume of 0.4. Below
    // 0.1 the source is muted, so slight slip stays silent.
    const float slip = std::max(TotalSlip_frontWheel, TotalSlip_rearWheel);
    s->mute = slip < 0.1f;
    s->volume = slip;
}

}  // namespace game::bike
