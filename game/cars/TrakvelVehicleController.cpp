/*
 * Drives a four-wheeled car by sphere-cast suspension on one rigidbody. ProvideInputs stores the
 * controls, and fixedUpdate turns them into steering, spring forces, drive, braking and side grip,
 * then hands the wheel poses to CarSync. The steps share per-wheel arrays, so their order matters:
 * the casts fill the contacts and spring forces that wheel placement and grip read later. Only a
 * spawned, non-kinematic car simulates, and only at its owner; awake must have accepted the setup
 * first. Wheels 0 and 1 steer, while 2 and 3 lose or gain grip by the drift factor.
 */
#include "game/cars/TrakvelVehicleController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "game/cars/CarDynamics.h"
#include "game/cars/CarSync.h"
#include "game/cars/Skidmarks.h"
#include "game/cars/WheelSkid.h"

namespace game::cars {

namespace {

namespace vec = engine::vec;
namespace quat = engine::quat;
constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};

engine::Transform* nodeOf(const std::vector<engine::Ref<engine::GameObject>>& list, int i) {
    if (i < 0 || static_cast<size_t>(i) >= list.size()) return nullptr;
    engine::GameObject* go = list[static_cast<size_t>(i)].get();
    return go ? &go->transform() : nullptr;
}

// A vector too short to have a direction gives zero instead of a division by almost nothing, so a
// wheel that does not slide gets no grip force.
glm::vec3 unit(glm::vec3 v) {
    const float l = vec::length(v);
    return l < 1e-5f ? glm::vec3(0.0f) : v / l;
}

}  // namespace

engine::Transform* TrakvelVehicleController::hardPoint(int i) const {
    return nodeOf(HardPoints, i);
}

engine::Transform* TrakvelVehicleController::wheel(int i) const {
    return nodeOf(Wheels, i);
}

// While CanAccelerate is false the throttle is stored as zero, but steering and handbrake still
// work. The values stay in force until the next call.
void TrakvelVehicleController::ProvideInputs(float acceleration, float steer, float handbrake) {
    accelerationInput = CanAccelerate ? dyn::clampSigned(acceleration) : 0.0f;
    steerInput = dyn::clampSigned(steer);
    handbrakeInput = dyn::clampUnit(handbrake);
}

// The events fire on a change only. The new state is stored before they are invoked, so a nested
// call with the same value returns at once.
void TrakvelVehicleController::setGroundedProperty(bool v) {
    if (v == grounded_) return;
    grounded_ = v;
    if (v) {
        world().log().info("Grounded");
        VehicleEvents.OnGrounded.invoke();
    } else {
        world().log().info("Take off");
        VehicleEvents.OnTakeOff.invoke();
    }
}

Skidmarks* TrakvelVehicleController::skidmarks() const {
    engine::GameObject* go = skidmarkObject_.get();
    return go ? go->getComponent<Skidmarks>() : nullptr;
}

bool TrakvelVehicleController::simulates() const {
    physics::Rigidbody* rb = rb_.get();
    return valid_ && rb && !rb->isKinematic() && isSpawned() && isOwner();
}

// A failed check logs the reason, disables the component and leaves valid_ false, so start and
// fixedUpdate do nothing. The list sizes are checked before any entry is used.
bool TrakvelVehicleController::validate() {
    engine::World& w = world();
    auto fail = [&](const std::string& why) {
        w.log().error("[TrakvelVehicleController] " + gameObject().name() + ": " + why + "; the car stays still");
        setEnabled(false);
        return false;
    };
    if (!rb_) return fail("no Rigidbody");
    if (HardPoints.size() != 4 || Wheels.size() != 4) return fail("HardPoints and Wheels need four entries each");
    for (int i = 0; i < 4; ++i) {
        engine::Transform* h = hardPoint(i);
        engine::Transform* wh = wheel(i);
        if (!h || !wh) return fail("wheel " + std::to_string(i) + " has no hard point or wheel");
        // The first child is the tyre: tireVisual spins it and awake hangs the skid effect on it.
        if (wh->childCount() < 1) return fail("wheel " + std::to_string(i) + " has no tyre");
        // Local positions of the two are compared and copied, which only makes sense under one
        // parent.
        if (h->parent() != wh->parent()) return fail("wheel " + std::to_string(i) + " and its hard point differ in parent");
    }
    // rearTrack is the distance between wheels 0 and 1, the pair that ackermannSteering turns.
    dyn::Geometry g{.wheelRadius = wheelRadius,
                    .drop = wheel(0)->localPosition().y - hardPoint(0)->localPosition().y,
                    .wheelBase = vec::distance(wheel(0)->position(), wheel(2)->position()),
                    .rearTrack = vec::distance(wheel(0)->position(), wheel(1)->position())};
    if (const char* fault = dyn::geometryFault(g)) return fail(fault);
    return true;
}

void TrakvelVehicleController::awake() {
    engine::World& w = world();
    CanAccelerate = true;
    rb_ = getComponent<physics::Rigidbody>();
    lastVelocity = glm::vec3(0.0f);
    sync_ = getComponent<CarSync>();
    // Leaves before anything is instantiated, so a rejected car has no marks object or effects.
    if (!validate()) return;
    // The marks object comes before the wheel loop, because each wheel effect is given its
    // Skidmarks there.
    if (!SkidMarkController.empty()) {
        if (engine::GameObject* marks = w.instantiate(SkidMarkController)) {
            skidmarkObject_ = marks;
            if (Skidmarks* s = marks->getComponent<Skidmarks>()) s->SkidmarkWidth = skidmarkWidth;
        }
    }
    // Wheel 0 sets the cast length for all four: a drop of 0.4 and a radius of 0.35 give 0.4 + 0.1
    // + 0.35 = 0.85.
    for (int i = 0; i < 4; ++i) {
        engine::Transform* h = hardPoint(i);
        engine::Transform* wh = wheel(i);
        // Measured before the hard point moves: the drop is the wheel's height below it.
        if (i == 0) MaxSpringDistance = std::abs(wh->localPosition().y - h->localPosition().y) + 0.1f + wheelRadius;
        // The hard point keeps its height but moves directly over its wheel.
        h->setLocalPosition({wh->localPosition().x, h->localPosition().y, wh->localPosition().z});
        if (!WheelSkid.empty()) {
            engine::InstantiateDesc where{.parent = wh->child(0)};
            if (engine::GameObject* fx = w.instantiate(WheelSkid, where)) {
                // The type needs its full name here, because the member WheelSkid hides it.
                if (auto* ws = fx->getComponent<game::cars::WheelSkid>()) {
                    wheelSkids[static_cast<size_t>(i)] = ws;
                    ws->skidmarks = skidmarks();
                    ws->radius = wheelRadius;
                }
            }
        }
    }
    wheelBase = vec::distance(wheel(0)->position(), wheel(2)->position());
    rearTrack = vec::distance(wheel(0)->position(), wheel(1)->position());
    valid_ = true;
}

// The ground centre of mass is the mean of the four hard points, taken after awake has lined them
// up with the wheels.
void TrakvelVehicleController::start() {
    if (!valid_) return;
    glm::vec3 sum(0.0f);
    for (int i = 0; i < 4; ++i) sum += hardPoint(i)->localPosition();
    CentreOfMass_ground = sum * 0.25f;
    rb_->setCenterOfMass(CentreOfMass_ground);
}

// The marks object was instantiated by awake, so it is destroyed along with the car.
void TrakvelVehicleController::onDestroy() {
    if (engine::GameObject* marks = skidmarkObject_.get()) world().destroy(*marks);
}

// Zeroes the skid values once when the car stops simulating, then leaves them alone until
// fixedUpdate has simulated again.
void TrakvelVehicleController::clearSkids() {
    if (skidsCleared_) return;
    skidsCleared_ = true;
    for (size_t i = 0; i < 4; ++i) {
        skidTotal[i] = 0.0f;
        if (game::cars::WheelSkid* ws = wheelSkids[i]) ws->skidTotal = 0.0f;
    }
}

void TrakvelVehicleController::fixedUpdate() {
    if (!simulates()) {
        clearSkids();
        return;
    }
    skidsCleared_ = false;
    physics::Rigidbody& rb = *rb_;
    engine::Transform& t = transform();
    const float step = world().time().fixedDeltaTime;
    const glm::vec3 v = rb.velocity();
    localVehicleVelocity = t.inverseTransformDirection(v);
    driftAngle = vec::angle(t.forward(), vec::projectOnPlane(v, t.up()));
    // Steering comes first, since wheel spin and side grip are measured along the turned wheels'
    // axes.
    ackermannSteering(steerInput);

    suspensionForce.fill(0.0f);
    for (int i = 0; i < 4; ++i) {
        suspension(i, step);
        if (wheelTouching[static_cast<size_t>(i)]) ++NumberOfGroundedWheels;
        tireVisual(i, step);
        if (game::cars::WheelSkid* ws = wheelSkids[static_cast<size_t>(i)]) {
            ws->skidTotal = skidTotal[static_cast<size_t>(i)];
            ws->skidPoint = wheelHits[static_cast<size_t>(i)].point;
            ws->normal = wheelHits[static_cast<size_t>(i)].normal;
        }
    }
    // At least two wheels must touch for the car to count as grounded; a single one does not.
    vehicleIsGrounded = NumberOfGroundedWheels > 1;
    // The springs have already pushed with their own forces; only the side grip uses the mean.
    // Forces of 4000, 4000, 0 and 0 become 2000 for each wheel.
    float mean = 0.0f;
    for (float f : suspensionForce) mean += f * 0.25f;
    suspensionForce.fill(mean);

    const float mass = rb.mass();
    if (!vehicleIsGrounded) {
        if (engine::GameObject* air = CenterOfMass_air.get()) {
            const glm::vec3 com = air->transform().localPosition();
            if (vec::sqrLength(rb.centerOfMass() - com) >= 1e-10f) rb.setCenterOfMass(com);
        }
        rb.setAngularDrag(airAngularDrag);
    } else {
        addAcceleration(accelerationInput, step);
        addRollingResistance(step);
        brakeLogic(handbrakeInput, step);
        // Runs after drive and brakes, so the measured acceleration includes the velocity changes
        // they made.
        bodyAnimation(step);
        if (vec::sqrLength(rb.centerOfMass() - CentreOfMass_ground) >= 1e-10f) rb.setCenterOfMass(CentreOfMass_ground);
        rb.setAngularDrag(groundAngularDrag);
        // Multiplied by the mass, so DownForce acts as an acceleration that is the same for light
        // and heavy cars.
        rb.addForce(-t.up() * DownForce * mass);
    }

    for (int i = 0; i < 4; ++i) {
        // The drift factor applies to wheels 2 and 3 only, with the handbrake above 0.1 and the
        // drift angle still under its maximum.
        const bool drifting = i >= 2 && handbrakeInput > 0.1f && driftAngle < maxDriftAngle;
        lateralFriction(i, drifting ? driftFactor : 1.0f, step);
    }

    // The count must be back at zero before the next step's loop adds to it.
    NumberOfGroundedWheels = 0;
    if (vehicleIsGrounded != grounded_) setGroundedProperty(vehicleIsGrounded);

    if (CarSync* sync = sync_.get()) {
        for (int i = 0; i < 4; ++i) {
            engine::Transform* wh = wheel(i);
            sync->TransmitWheelData(i, wh->localPosition().y, dyn::wrap360(wh->localEulerAngles().y),
                                    tyreSpin[static_cast<size_t>(i)]);
        }
    }
}

// The ackermenn fields keep the plain steering result; counter-steer and the speed curve change
// only the angles given to the wheels.
void TrakvelVehicleController::ackermannSteering(float steer) {
    const dyn::Ackermann a = dyn::ackermann(steer, wheelBase, rearTrack, MaxTurnAngle);
    ackermennLeftAngle = a.left;
    ackermennRightAngle = a.right;
    float left = a.left, right = a.right;
    engine::Transform& t = transform();
    // Counter-steers only when moving forward and sliding sideways faster than 1.
    if (localVehicleVelocity.z > 0.0f && AutoCounterSteer && std::abs(localVehicleVelocity.x) > 1.0f) {
        // Adding the unit forward vector softens the angle at low speed: 9 forward and 2 sideways
        // is measured as 2 over 10, about 11.3 degrees.
        const float slide = vec::signedAngle(t.forward(), rb_->velocity() + t.forward(), t.up());
        left = std::clamp(left + slide, -70.0f, 70.0f);
        right = std::clamp(right + slide, -70.0f, 70.0f);
    }
    // The curve is read at the share of top speed: 25 of 50 reads it at 0.5, and reversing gives a
    // negative position.
    const float k = turnCurve.evaluate(localVehicleVelocity.z / MaxSpeed);
    wheel(0)->setLocalRotation(quat::euler(0.0f, left * k, 0.0f));
    wheel(1)->setLocalRotation(quat::euler(0.0f, right * k, 0.0f));
}

// Casts a sphere down from one radius above the hard point, so the wheel centre at contact lies at
// radius minus distance from it: 0.35 − 0.75 puts it 0.4 below. tireVisual relies on the same
// measure.
void TrakvelVehicleController::suspension(int i, float step) {
    const auto k = static_cast<size_t>(i);
    engine::Transform& t = transform();
    const glm::vec3 up = t.up();
    const glm::vec3 hp = hardPoint(i)->position();
    physics::Hit hit;
    const bool touched = physics::sphereCast(world(), hp + up * wheelRadius, wheelRadius, -up, &hit,
                                             MaxSpringDistance, physics::kAllLayers, physics::QueryTriggers::Ignore);
    wheelHits[k] = WheelCast{.point = hit.point, .normal = hit.normal, .distance = hit.distance};
    wheelTouching[k] = touched;
    if (!touched) {
        suspensionForce[k] = 0.0f;
        return;
    }
    const float c = dyn::compression(hit.distance, MaxSpringDistance, wheelRadius);
    // The previous compression must be read before it is replaced, as the spring takes both. After
    // this, offset_Prev holds the current step's value, which tireVisual reads.
    const float prev = offset_Prev[k];
    offset_Prev[k] = c;
    const float F = dyn::springForce({.c = c,
                                     .prev = prev,
                                     .contactUpSpeed = vec::dot(rb_->getPointVelocity(hit.point), up),
                                     .hitDistance = hit.distance,
                                     .maxSpringDistance = MaxSpringDistance,
                                     .springForce = springForce,
                                     .springDamper = springDamper,
                                     .mass = rb_->mass(),
                                     .step = step});
    suspensionForce[k] = F;
    // Pushes along the car's up axis, scaled by how well the ground faces it: a normal 60 degrees
    // off gives half of F.
    rb_->addForceAtPosition(vec::project(hit.normal, up) * F, hp);
}

// Places, spins and rates the slip of one wheel; it needs the contact that suspension has just
// stored.
void TrakvelVehicleController::tireVisual(int i, float step) {
    const auto k = static_cast<size_t>(i);
    engine::Transform& wh = *wheel(i);
    const glm::vec3 hp = hardPoint(i)->localPosition();
    const glm::vec3 cur{hp.x, wh.localPosition().y, hp.z};
    if (wheelTouching[k]) {
        const glm::vec3 target = hp + kUp * (wheelRadius - wheelHits[k].distance);
        // A compression above 0.3 jumps straight to the contact height; otherwise a tenth of the
        // gap closes per step, so a gap of 0.2 shrinks by 0.02.
        glm::vec3 p = offset_Prev[k] > 0.3f ? target : vec::lerpUnclamped(cur, target, 0.1f);
        // Caps the wheel at maxWheelTravel above its fully extended position.
        p.y = std::min(p.y, hp.y + wheelRadius + maxWheelTravel - MaxSpringDistance);
        wh.setLocalPosition(p);
    } else {
        // In the air the wheel sinks towards full extension, 5% of the remaining way per step.
        wh.setLocalPosition(vec::lerpUnclamped(cur, hp + kUp * (wheelRadius - MaxSpringDistance), 0.05f));
    }
    const glm::vec3 pv = rb_->getPointVelocity(hardPoint(i)->position());
    const dyn::Spin s =
        dyn::tyreSpin(vec::dot(pv, wh.forward()), wheelRadius, MaxSpeed, step, accelerationInput, handbrakeInput);
    tyreSpin[k] = dyn::wrap360(tyreSpin[k] + s.turn);
    // The tyre child carries the rolling and its parent the steering, so neither rotation
    // overwrites the other.
    engine::Transform& tyre = *wh.child(0);
    tyre.setLocalPositionAndRotation(glm::vec3(0.0f), quat::euler(tyreSpin[k], 0.0f, 0.0f));
    forwardSlip[k] = s.forwardSlip;
    // lateralFriction runs later in the step, so the slipCoeff used here is from an earlier one.
    skidTotal[k] = dyn::skidStep(skidTotal[k], forwardSlip[k], slipCoeff[k], wheelTouching[k]);
}

// Changes the velocity directly, so mass plays no part. The incline curve is read at tilt over
// 180: a car at 90 degrees reads it at 0.5.
void TrakvelVehicleController::addAcceleration(float input, float step) {
    engine::Transform& t = transform();
    const float tilt = vec::angle(t.up(), kUp);
    const float e = InclineAccelerationCurve.evaluate(tilt / 180.0f) * input;
    const float vz = localVehicleVelocity.z;
    const float delta = dyn::driveDelta({.input = e,
                                         .vz = vz,
                                         .acceleration = Acceleration,
                                         .maxSpeed = MaxSpeed,
                                         .curve = AccelerationCurve.evaluate(std::abs(vz / MaxSpeed)),
                                         .handbrake = handbrakeInput,
                                         .step = step});
    if (delta != 0.0f) rb_->setVelocity(rb_->velocity() + t.forward() * delta);
}

void TrakvelVehicleController::addRollingResistance(float step) {
    // A gear change cuts the drive, not the driver's throttle: the car does not coast down
    // through the threshold it just crossed (which would shift it back and forth).
    if (accelerationInput != 0.0f || !CanAccelerate) return;
    const glm::vec3 f = transform().forward();
    const float vf = vec::dot(rb_->velocity(), f);
    const float r = dyn::brakeLoss(RollingResistance, vf, step, MaxSpeed);
    // The loss is applied against the direction of travel: with r at 0.1, a forward speed of 10
    // becomes 9.9 and −10 becomes −9.9. Sideways speed is untouched.
    rb_->setVelocity(rb_->velocity() + (vf > 0.0f ? -f : f) * r);
}

// The handbrake value scales the strength, so 0.5 brakes with half of brakeAcceleration, along the
// car's forward axis only.
void TrakvelVehicleController::brakeLogic(float brake, float step) {
    const glm::vec3 f = transform().forward();
    const float vf = vec::dot(rb_->velocity(), f);
    const float b = dyn::brakeLoss(brakeAcceleration * brake, vf, step, MaxSpeed);
    rb_->setVelocity(rb_->velocity() + (vf > 0.0f ? -f : f) * b);
}

void TrakvelVehicleController::bodyAnimation(float step) {
    engine::Transform& t = transform();
    const glm::vec3 v = rb_->velocity();
    const glm::vec3 a = t.inverseTransformDirection(vec::projectOnPlane((v - lastVelocity) / step, t.up()));
    // Stored before the body check, so the velocity history is kept even without a body.
    lastVelocity = v;
    engine::GameObject* body = VehicleBody.get();
    if (!body) return;
    // Accelerating forward at 10 pitches the body by −1 degree, and 10 sideways rolls it by 2,
    // each within its limit. The blend below covers a tenth of the way per step.
    const glm::quat target = quat::euler(std::clamp(a.z / -10.0f, -forwardBodyTilt, forwardBodyTilt), 0.0f,
                                         std::clamp(a.x / 5.0f, -sidewaysBodyTilt, sidewaysBodyTilt));
    body->transform().setLocalRotation(quat::lerp(body->transform().localRotation(), target, 0.1f));
}

// Pushes one touching wheel against its sideways slide and holds the car on slopes. It reads the
// averaged spring force, so it must follow the averaging in fixedUpdate.
void TrakvelVehicleController::lateralFriction(int i, float factor, float step) {
    const auto k = static_cast<size_t>(i);
    // Only a wheel that touches grips.
    if (!vehicleIsGrounded || !wheelTouching[k]) return;
    physics::Rigidbody& rb = *rb_;
    engine::Transform& t = transform();
    engine::Transform& wh = *wheel(i);
    const glm::vec3 hp = hardPoint(i)->position();
    const glm::vec3 n = wheelHits[k].normal;
    const glm::vec3 local = wh.inverseTransformDirection(rb.getPointVelocity(hp));
    const glm::vec3 side = wh.right() * local.x;
    const float fwdSpeed = std::abs(local.z);
    const float sideLen = vec::length(side);
    // Slip runs from 0 towards 1: 3 sideways and 1 forward give 0.75. The floor of 0.1 keeps the
    // divisor above zero at standstill.
    slipCoeff[k] = sideLen / (sideLen + std::max(fwdSpeed, 0.1f));
    const float lvx = std::abs(localVehicleVelocity.x);
    // This ratio comes from the whole car's velocity, not the wheel's, and picks the point on the
    // side friction curve.
    const float sideRatio = lvx / (lvx + std::max(std::abs(localVehicleVelocity.z), 0.1f));
    const glm::vec3 p = vec::sqrLength(n) < 1e-10f ? side : vec::projectOnPlane(side, n);
    const glm::vec3 sideDir = unit(side);
    const float mass = rb.mass();
    glm::vec3 F = -sideDir * FrictionCoefficient * suspensionForce[k] * sideFrictionCurve.evaluate(sideRatio) *
                  forwardFrictionCurve.evaluate(fwdSpeed / MaxSpeed);
    const float g = physics::gravity(world()).y;
    // Grip may at most stop a quarter of the car's mass within one step, or equal its weight, so
    // it cannot throw the car back the other way. With 1200 mass and a 0.02 step, a slide of 0.5
    // allows 7500; a slide of 1 would allow 15000 but is held to 11772 at a gravity of 9.81.
    const float limit = std::min(vec::length(p) / step * mass * 0.25f, -g * mass);
    if (vec::length(F) > limit) F = unit(F) * limit;
    // Each touching wheel answers for a quarter of the weight, split into its pull along the car's
    // right and forward axes.
    const glm::vec3 G = kUp * g * mass * 0.25f;
    glm::vec3 Gr = vec::project(G, t.right());
    glm::vec3 Gf = vec::project(G, t.forward());
    // On a tilt steeper than slopeSlideAngle nothing is held back, so the car slides.
    if (vec::angle(t.up(), kUp) > slopeSlideAngle) Gr = Gf = glm::vec3(0.0f);
    // The drift factor scales the grip alone; the slope hold keeps its full strength.
    rb.addForceAtPosition(F * factor - Gr, hp);
    // The pull along the slope is cancelled only with the handbrake on or the car almost still, so
    // a rolling car still gains speed downhill.
    if (handbrakeInput > 0.0f || vec::length(localVehicleVelocity) < 0.1f) rb.addForce(-Gf);
}

}  // namespace game::cars
