// Locomotion of KQCharacterBrain: probes, speed factor, displacement, stances, turning, animator
// turn values, layer weights and root motion.
#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/Camera.h"
#include "engine/core/World.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "game/character/AdvancedRagdollController.h"
#include "game/character/KQCharacterBrain.h"
#include "game/character/KQHoldableItem.h"

namespace game::character {

namespace {

constexpr glm::vec3 kWorldUp{0.0f, 1.0f, 0.0f};
// The probes ignore trigger volumes, which would otherwise count as ground, wall or step.
constexpr physics::QueryTriggers kNoTriggers = physics::QueryTriggers::Ignore;

// Closes a share of the remaining gap. From 0 to 1 at rate 6 with a 0.02 s step, the value goes to
// 0.12, then 0.2256. The clamp keeps a long step from passing the target.
float lerpAt(float v, float target, float rate, float dt) { return v + (target - v) * engine::math::clamp01(rate * dt); }
// Moves by a fixed amount per second instead, so the target is actually reached.
float stepAt(float v, float target, float rate, float dt) { return engine::math::moveTowards(v, target, rate * dt); }
bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Compared with the base layer's state in _Jump, which refuses to jump while one of these is
// playing.
constexpr const char* kProneStates[] = {"Prone Free Locomotion BlendTree", "CrouchToProne", "Prone FireMode BlendTree",
                                        "Prone To Crouch"};

}  // namespace

// ---- Probes.

void KQCharacterBrain::GroundCheck() {
    engine::Transform& t = transform();
    const glm::vec3 up = t.up();
    const glm::vec3 pos = t.position();
    if (!IsDriving) {
        const bool touching = physics::checkBox(world(), pos + up * GroundCheckHeighOfsset,
                                                {GroundCheckRadius, GroundCheckSize, GroundCheckRadius}, t.rotation(),
                                                static_cast<uint32_t>(WhatIsGround), kNoTriggers);
        // Contact does not count during a jump: right after take-off the box still touches the
        // floor and would ground the character again.
        if (touching && !IsJumping) {
            IsGrounded = true;
        } else if (IsGrounded) {
            // When displacement is done by translating, the body has no matching velocity of its
            // own, so the speed is handed over as an impulse on leaving the ground. The mass
            // factor cancels out: LastVelMult 1 and Speed 3 add 3 units per second for any mass.
            if (!SetRigidbodyVelocity)
                if (physics::Rigidbody* body = rb.get(); body && directionTransform())
                    body->addForce(directionTransform()->forward() * LastVelMult * body->mass() * Speed,
                                   physics::ForceMode::Impulse);
            // While a step is being climbed the box may lose contact, so the character stays
            // grounded until AdjustHeight is cleared.
            if (!AdjustHeight) IsGrounded = false;
        }
    }
    // The slope probe starts 0.5 above the feet and reaches 1.5 below them. It runs while driving
    // too. On a miss the normal becomes zero, which Rotate and HoldOnSlope read as having no
    // ground.
    physics::Hit hit;
    if (physics::raycast(world(), pos + up * 0.5f, -up, &hit, 2.0f, static_cast<uint32_t>(WhatIsGround), kNoTriggers)) {
        GroundAngle = engine::vec::angle(kWorldUp, hit.normal);
        GroundNormal = hit.normal;
        GroundPoint = hit.point;
    } else {
        GroundAngle = 0.0f;
        GroundNormal = GroundPoint = glm::vec3(0.0f);
    }
}

// Searches up to 1000 units down, far beyond the reach of GroundCheck, and overwrites the shared
// GroundPoint. A miss gives the zero vector.
glm::vec3 KQCharacterBrain::GetGroundPoint() {
    const glm::vec3 up = transform().up();
    physics::Hit hit;
    GroundPoint = physics::raycast(world(), transform().position() + up * 0.5f, -up, &hit, 1000.0f,
                                   static_cast<uint32_t>(WhatIsGround), kNoTriggers)
                      ? hit.point
                      : glm::vec3(0.0f);
    return GroundPoint;
}

// Probes along the movement direction, not the body's facing. The result is kept in WallAHead,
// which the speed code tests before it accelerates.
void KQCharacterBrain::WallAHeadCheck() {
    engine::Transform* d = directionTransform();
    if (!d) return;
    WallAHead = physics::raycast(world(), transform().position() + transform().up() * WallRayHeight, d->forward(),
                                 nullptr, WallRayDistance, static_cast<uint32_t>(WhatIsWall), kNoTriggers);
    if (WallAHead) {
        CurrentSprintSpeedIntensity = 0.0f;
        // Bleeds the speed factor off smoothly. The movement methods do not raise it again while
        // the wall is there, so the two do not fight each other.
        VelocityMultiplier = lerpAt(VelocityMultiplier, 0.0f, 10.0f, dt());
    }
}

// The amount taken off the target speed factor on a slope. At 30 degrees with a multiplier of 1 it
// is 30 / 200 = 0.15 when running and about 0.043 otherwise. Angles above 60 count as 60. The
// angle has no sign, so going downhill slows the character as well.
float KQCharacterBrain::GroundAngleDesacelerationValue() const {
    if (!GroundAngleDesaceleration || IsProne) return 0.0f;
    return std::clamp(GroundAngle, 0.0f, 60.0f) / (IsRunning ? 200.0f : 700.0f) * GroundAngleDesacelerationMultiplier;
}

// Takes over where the ground is steeper than MaxWalkableAngle. Back on walkable ground, or in the
// air, the built-up speed is discarded, so the next slide starts from zero.
void KQCharacterBrain::SlopeSlide() {
    if (GroundAngle <= MaxWalkableAngle || !IsGrounded) {
        SlidingVelocity = 0.0f;
        IsSliding = false;
        return;
    }
    // The first call on steep ground only raises the flag; movement begins with the next one.
    if (!IsSliding) {
        IsSliding = true;
        return;
    }
    if (MaxWalkableAngle <= 0.0f) return;
    const float step = fixedDt();
    // Gravity's y is negative, so SlidingVelocity is negative and the first term below points out
    // of the slope while the second points down. With gravity -9.81, a 0.02 s step and a 45 degree
    // slope facing +x, the first slide moves about +0.0028 in x and -0.0011 in y.
    SlidingVelocity += physics::gravity(world()).y * step;
    const glm::vec3 delta = -GroundNormal * SlidingVelocity * step + kWorldUp * SlidingVelocity * step;
    if (finite(delta)) transform().translate(delta, engine::Space::World);
}

// ---- Steps.

void KQCharacterBrain::StepCorrectionCalculation() {
    if (IsDriving || !CanMove) return;
    engine::Transform& t = transform();
    engine::Transform* d = directionTransform();
    const glm::vec3 pos = t.position(), up = t.up();
    if (IsMoving && EnableUngroundedStepUp && !IsGrounded && LeftFootBone && RightFootBone &&
        UngroundedStepUpSpeed > 0.0f && !WallAHead && !GoToStepPosition) {
        const float radius = coll ? coll->radius() * 0.5f : 0.15f;
        physics::Hit hit;
        // A sphere is dropped in front of the body. The surface must lie more than StepHeight
        // above both the last ground point and the feet, and be within 10 degrees of level, so
        // slopes are not taken for ledges.
        if (physics::sphereCast(world(), pos + up * FootstepHeight + t.forward() * ForwardStepOffset, radius, -up, &hit,
                                UngroundedStepUpRayDistance, static_cast<uint32_t>(WhatIsGround), kNoTriggers) &&
            hit.point.y > GroundPoint.y + StepHeight && hit.point.y > pos.y + StepHeight &&
            engine::vec::angle(hit.normal, kWorldUp) < 10.0f) {
            StepPosition = hit.point;
            // The start point is frozen here. Detection is skipped while GoToStepPosition is set,
            // so the interpolation keeps fixed ends.
            StartStepUpCharacterPosition = pos;
            GoToStepPosition = true;
        }
    }
    if (IsMoving && IsGrounded && EnableStepCorrection && !WallAHead && d) {
        physics::Hit hit;
        // The ray ends StepHeight above the feet, so lower bumps are not reported. With
        // FootstepHeight 0.5 and StepHeight 0.1 it runs from 0.5 down to 0.1.
        if (physics::raycast(world(), pos + up * FootstepHeight + d->forward() * ForwardStepOffset, -up, &hit,
                             FootstepHeight - StepHeight, static_cast<uint32_t>(StepCorrectionMask), kNoTriggers)) {
            // Refreshed on each hit, even during a climb, so the target height follows the surface
            // now ahead.
            Step_Hit = hit;
            if (!AdjustHeight && hit.point.y > pos.y && engine::vec::angle(hit.normal, kWorldUp) < 10.0f)
                AdjustHeight = true;
        }
    }
}

void KQCharacterBrain::StepCorrectionMovement() {
    engine::Transform& t = transform();
    const float step = fixedDt();
    if (GoToStepPosition && EnableUngroundedStepUp) {
        // Progress from 0 to 1 along the lift. With speed 5 and a 0.02 s step it grows by 0.1, so
        // the lift takes about ten steps.
        GoingToStepTime += UngroundedStepUpSpeed * step;
        if (GoingToStepTime <= 1.0f) {
            t.setPosition(engine::vec::lerp(StartStepUpCharacterPosition, StepPosition, GoingToStepTime));
            VelocityMultiplier = 0.0f;
        }
        // Holds the character on the ledge for a while before ending. The pause is counted in
        // progress, not seconds: a value of 0.5 at speed 5 lasts 0.1 s.
        if (GoingToStepTime > 1.0f + StoppingTimeOnStepPosition) {
            GoToStepPosition = false;
            GoingToStepTime = 0.0f;
            StartStepUpCharacterPosition = t.position();
        }
        // A ledge lift takes precedence; the ordinary step climb below waits until it has ended.
        return;
    }
    if (!AdjustHeight || IsDriving) return;
    const glm::vec3 pos = t.position();
    // Only the height changes here. Forward progress stays with the movement methods.
    const glm::vec3 target{pos.x, Step_Hit.point.y, pos.z};
    t.setPosition(engine::vec::moveTowards(pos, target, UpStepSpeed * step));
    // Removes downward speed on a dynamic body, since gravity would otherwise pull it back while
    // it is being raised. A kinematic body is left alone.
    if (physics::Rigidbody* body = rb.get(); body && !body->isKinematic()) {
        body->addForce(t.up() * body->mass() * 0.125f * UpStepSpeed);
        glm::vec3 v = body->velocity();
        if (v.y < 0.0f) body->setVelocity({v.x, 0.0f, v.z});
    }
    // The climb counts as done within 0.05 of the target height. Clearing the flag also lets
    // GroundCheck unground the character again.
    if (std::abs(t.position().y - target.y) < 0.05f) AdjustHeight = false;
}

// ---- Speed factor and displacement.

void KQCharacterBrain::DoFreeMovement(bool firingMode) {
    if (IsDriving || firingMode) return;
    const float step = fixedDt();
    IsArmedWeight = lerpAt(IsArmedWeight, 0.0f, 3.0f, step);
    // With RootMotion on, no displacement is written here, because ApplyRootMotionOnLocomotion
    // sets the body's velocity itself.
    if (IsGrounded && CanMove && !RootMotion) {
        if (CurvedMovement) {
            MoveForward(VelocityMultiplier);
        } else if (engine::Transform* d = directionTransform()) {
            Move(*d, VelocityMultiplier);
        }
    }
    Sprinting();
    // Stopping, striking and punching share one path. The factor falls only on the ground, so a
    // character in the air keeps its speed. With StoppingSpeed 2 and a factor of 1, a 0.02 s step
    // removes 2.5 * 0.02 = 0.05.
    if (!IsMoving || IsMeleeAttacking || IsPunching) {
        if (IsGrounded)
            VelocityMultiplier = stepAt(VelocityMultiplier, 0.0f,
                                        StoppingSpeed + engine::math::clamp01(VelocityMultiplier) * 0.5f, step);
        IsRunning = IsSprinting = ReachedMaxSprintSpeed = false;
        // Coming to a stop is what allows a new sprint after the last one has run out.
        CanSprint = true;
        CurrentSprintSpeedIntensity = stepAt(CurrentSprintSpeedIntensity, 0.0f, 3.0f, step);
        return;
    }
    const float D = GroundAngleDesacelerationValue();
    // Picks a walk, crouch or run target less the slope loss, and closes 12 percent of the gap per
    // 0.02 s step. Sprinting is left out because Sprinting writes the factor itself.
    if (!IsRunning && !IsSprinting && !IsCrouched && !WallAHead) {
        VelocityMultiplier = lerpAt(VelocityMultiplier, WalkSpeed - D, 6.0f, step);
        IsSprinting = false;
    } else if (IsCrouched && !IsRunning && !WallAHead) {
        VelocityMultiplier = lerpAt(VelocityMultiplier, CrouchSpeed - D, 6.0f, step);
        IsSprinting = false;
    } else if (IsRunning && !IsCrouched && !WallAHead && !IsSprinting) {
        VelocityMultiplier = lerpAt(VelocityMultiplier, RunSpeed - D, 6.0f, step);
    }
}

// Runs a sprint through three phases: speeding up to SprintingSpeedMax, slowing to RunSpeed, then
// locked until CanSprint is restored. CurrentSprintSpeedIntensity carries the speed between calls.
void KQCharacterBrain::Sprinting() {
    if (!SprintingSkill) return;
    const float step = fixedDt();
    // Fire mode marks the sprint as already spent, so it cannot accelerate.
    if (FiringMode) {
        CurrentSprintSpeedIntensity = 0.0f;
        ReachedMaxSprintSpeed = true;
    }
    if (IsRunning && IsSprinting && !IsPunching && !WallAHead) {
        const float D = GroundAngleDesacelerationValue();
        // With UnlimitedSprintDuration the limit is never flagged, so the slowing phase is not
        // entered from here and the sprint lasts as long as its conditions do.
        if (CurrentSprintSpeedIntensity >= SprintingSpeedMax && !UnlimitedSprintDuration) ReachedMaxSprintSpeed = true;
        if (VelocityMultiplier <= SprintingSpeedMax && !ReachedMaxSprintSpeed) {
            // Aims 0.3 above the maximum. Easing towards the maximum itself would approach it ever
            // more slowly; this way it is crossed, and the clamp at the end sets it to exactly
            // SprintingSpeedMax.
            CurrentSprintSpeedIntensity +=
                (SprintingSpeedMax + 0.3f - CurrentSprintSpeedIntensity) * engine::math::clamp01(SprintingAcceleration * step);
            VelocityMultiplier = lerpAt(VelocityMultiplier, CurrentSprintSpeedIntensity - D, 10.0f, step);
        } else if (ReachedMaxSprintSpeed) {
            CurrentSprintSpeedIntensity -= SprintingDeceleration * step;
            VelocityMultiplier = CurrentSprintSpeedIntensity;
            // Back at running speed the sprint ends. CanSprint goes false as well, otherwise the
            // line that starts a sprint would begin a new one in this same call.
            if (CurrentSprintSpeedIntensity < RunSpeed) {
                IsSprinting = CanSprint = ReachedMaxSprintSpeed = false;
                CurrentSprintSpeedIntensity = RunSpeed;
            }
        }
    }
    // Without SprintOnRunButton, running turns into a sprint by itself.
    if (IsRunning && CanSprint && !IsSprinting && !SprintOnRunButton) IsSprinting = true;
    // The lower bound lets a sprint begin from running speed even after the intensity was zeroed.
    // std::clamp requires RunSpeed to be no greater than SprintingSpeedMax.
    CurrentSprintSpeedIntensity = std::clamp(CurrentSprintSpeedIntensity, RunSpeed, SprintingSpeedMax);
}

// Mirrors DoFreeMovement for an aiming character: it moves along the direction transform while the
// body may face elsewhere, and uses the fire-mode speeds. In the air or against a wall with input
// held, the factor is left as it is.
void KQCharacterBrain::DoFireModeMovement(bool firingMode) {
    if (IsDriving || IsRolling || !firingMode) return;
    const float step = fixedDt();
    if (CanMove && IsGrounded) MoveDirectional(VelocityMultiplier);
    IsArmedWeight = lerpAt(IsArmedWeight, 1.0f, 5.0f, step);
    const float D = GroundAngleDesacelerationValue();
    if (IsMoving && IsGrounded && !WallAHead) {
        if (IsRunning && !IsSprinting && !IsCrouched)
            VelocityMultiplier = lerpAt(VelocityMultiplier, FireModeRunSpeed - D, 5.0f, step);
        else if (!IsRunning && !IsCrouched)
            VelocityMultiplier = lerpAt(VelocityMultiplier, FireModeWalkSpeed - D, 5.0f, step);
        else if (IsCrouched)
            VelocityMultiplier = lerpAt(VelocityMultiplier, FireModeCrouchSpeed - D, 5.0f, step);
    } else if (!IsMoving) {
        VelocityMultiplier = lerpAt(VelocityMultiplier, 0.0f, 5.0f, step);
    }
    // Sprint state is reset on each step in fire mode, so a sprint is available again as soon as
    // the mode ends.
    CurrentSprintSpeedIntensity = 0.0f;
    CanSprint = true;
    ReachedMaxSprintSpeed = IsSprinting = false;
}

namespace {

// Ground steeper than walkable is never climbed: the uphill part of the move and any rise
// are dropped (a frictionless capsule pushed into a slope would ride up it).
glm::vec3 withoutClimb(const KQCharacterBrain& b, glm::vec3 v) {
    if (!b.IsGrounded || b.GroundAngle <= b.MaxWalkableAngle) return v;
    // The horizontal part of the ground normal points downhill. On level ground it vanishes and
    // there is nothing to remove.
    glm::vec3 downhill{b.GroundNormal.x, 0.0f, b.GroundNormal.z};
    const float len = glm::length(downhill);
    if (!(len > 1e-4f)) return v;
    downhill /= len;
    const float along = glm::dot(v, downhill);
    // Only the uphill share goes; sideways and downhill motion stay. With downhill +x, a move of
    // (-3, 1, 2) becomes (0, 1, 2), and dropping the rise leaves (0, 0, 2).
    if (along < 0.0f) v -= downhill * along;
    if (v.y > 0.0f) v.y = 0.0f;
    return v;
}

// Writes the body's velocity, or translates by it with SetRigidbodyVelocity off.
void applyDisplacement(KQCharacterBrain& b, glm::vec3 v, engine::Space space) {
    // A NaN or infinite vector is dropped here, before it can reach the body or the transform.
    if (!finite(v)) return;
    v = withoutClimb(b, v);
    physics::Rigidbody* body = b.rb.get();
    if (b.SetRigidbodyVelocity && body) {
        // A kinematic body is not given a velocity, and the call still ends here instead of
        // falling through to a translation.
        if (!body->isKinematic()) body->setVelocity(v);
        return;
    }
    // translate in Self space rotates the vector back to world space, so converting it first keeps
    // the same world displacement.
    if (space == engine::Space::Self) v = b.transform().inverseTransformDirection(v);
    b.transform().translate(v * b.world().time().fixedDeltaTime, space);
}

// Speed along the given up axis. The directional moves add it back, because setting the velocity
// would otherwise wipe out falling and jumping.
float upSpeed(const KQCharacterBrain& b, glm::vec3 up) {
    const physics::Rigidbody* body = b.rb.get();
    return body ? glm::dot(body->velocity(), up) : 0.0f;
}

}  // namespace

// Takes the vector as it is, so a body driven this way gets the vertical speed in movement and
// loses its own. The directional variants below keep it.
void KQCharacterBrain::Move(glm::vec3 movement, float m) { applyDisplacement(*this, movement * m * Speed, engine::Space::World); }

void KQCharacterBrain::Move(engine::Transform& d, float m) {
    applyDisplacement(*this, d.forward() * Speed * m + d.up() * upSpeed(*this, d.up()), engine::Space::World);
}

void KQCharacterBrain::MoveDirectional(float m) {
    engine::Transform* d = directionTransform();
    if (!d) return;
    const glm::vec3 up = transform().up();
    applyDisplacement(*this, d->forward() * Speed * m + up * upSpeed(*this, up), engine::Space::World);
}

void KQCharacterBrain::MoveForward(float m) {
    const glm::vec3 up = transform().up();
    applyDisplacement(*this, transform().forward() * Speed * m + up * upSpeed(*this, up), engine::Space::Self);
}

// Acts only on walkable slopes of a grounded, dynamic body. Level ground needs no help, a jump
// must not be held back, and steeper ground is left to SlopeSlide.
void KQCharacterBrain::HoldOnSlope() {
    physics::Rigidbody* body = rb.get();
    if (!body || body->isKinematic() || !IsGrounded || IsJumping || GroundAngle <= 0.0f ||
        GroundAngle > MaxWalkableAngle || glm::dot(GroundNormal, GroundNormal) < 1e-6f)
        return;
    // The capsule has no friction: cancel the part of gravity along walkable ground.
    const glm::vec3 g = physics::gravity(world());
    const glm::vec3 n = engine::vec::normalized(GroundNormal);
    // Removes the part of gravity that presses into the ground and keeps the part along it. At 30
    // degrees and 9.81 about 4.9 is cancelled, while 8.5 still presses the character down.
    const glm::vec3 along = g - n * glm::dot(g, n);
    if (finite(along)) body->addForce(-along * body->mass());
}

void KQCharacterBrain::InAirMovementControl(bool jumpInert) {
    if (IsGrounded) {
        if (jumpInert) {
            // Remembers the input and speed factor from the last grounded step. GroundCheck and
            // _Jump use LastVelMult to carry that speed into the air.
            LastX = HorizontalX;
            LastY = VerticalY;
            LastVelMult = VelocityMultiplier;
            CanMove = true;
        }
        return;
    }
    const float step = fixedDt();
    // Lowers the character by a further unit per second along its own up axis, on top of whatever
    // the body does.
    transform().translate({0.0f, -step, 0.0f}, engine::Space::Self);
    // Air steering has a fixed speed, half of AirInfluenceControll in units per second, and does
    // not depend on the speed factor.
    if (IsMoving)
        if (engine::Transform* d = directionTransform())
            transform().translate(d->forward() * AirInfluenceControll * 0.5f * step, engine::Space::World);
}

void KQCharacterBrain::_Move(float horizontal, float vertical, bool running) {
    // A NaN or infinite axis value counts as no input.
    HorizontalX = std::isfinite(horizontal) ? horizontal : 0.0f;
    VerticalY = std::isfinite(vertical) ? vertical : 0.0f;
    IsRunning = running;
}

// ---- Stances and actions.

void KQCharacterBrain::_Crouch() {
    if (!IsGrounded || IsDriving) return;
    IsProne = false;
    IsCrouched = true;
}

// Prone sets both flags, so code that tests IsCrouched treats a prone character as crouched too.
void KQCharacterBrain::_Prone() {
    if (!IsGrounded || IsDriving) return;
    IsCrouched = IsProne = true;
}

// Rises one level at a time. IsCrouched takes the old value of IsProne, so the order matters:
// prone becomes crouched, and crouched becomes standing.
void KQCharacterBrain::_GetUp() {
    IsCrouched = IsProne;
    IsProne = false;
}

void KQCharacterBrain::_Jump() {
    // A refused jump raises the stance instead, so pressing jump while prone leads to crouching. A
    // merely crouched character passes this test and jumps.
    if (!IsGrounded || IsJumping || IsRolling || IsDriving || !CanJump || IsProne || IsRagdolled) {
        _GetUp();
        return;
    }
    if (engine::anim::Animator* a = anim.get()) {
        const auto info = a->getCurrentStateInfo(AnimatorParameters._BaseLayerIndex);
        // The prone flags can already be clear while the animation is still getting up, so the
        // playing state is checked as well.
        for (const char* s : kProneStates)
            if (info.isName(s)) return;
    }
    // Cleared here and not left to GroundCheck, whose own take-off push would otherwise be added
    // to the one below.
    IsGrounded = CanJump = false;
    IsJumping = true;
    IsCrouched = false;
    if (physics::Rigidbody* body = rb.get()) {
        // The impulse is not scaled by mass, so heavier bodies jump lower: JumpForce 3 on a mass
        // of 60 gives 600 / 60 = 10 units per second.
        body->addForce(transform().up() * 200.0f * JumpForce, physics::ForceMode::Impulse);
        // In translation mode the forward speed becomes an impulse, and the factor is then zeroed
        // so that it does not carry on by translation too.
        if (!SetRigidbodyVelocity) {
            if (engine::Transform* d = directionTransform())
                body->addForce(d->forward() * LastVelMult * body->mass() * Speed, physics::ForceMode::Impulse);
            VelocityMultiplier = 0.0f;
        }
    }
    invoke("_disablejump", 0.3f);
}

void KQCharacterBrain::_NewJumpDelay(float delay, bool jumpDecreaseSpeed) {
    // Can be called repeatedly after landing. The isInvoking test keeps a pending timer from being
    // scheduled again and the speed from being quartered more than once.
    if (CanJump || IsJumping || !IsGrounded || isInvoking("_enableCanJump")) return;
    if (jumpDecreaseSpeed) VelocityMultiplier *= 0.25f;
    invoke("_enableCanJump", delay);
}

void KQCharacterBrain::_Roll() {
    if (!IsGrounded || IsRolling || IsProne) return;
    engine::anim::Animator* a = anim.get();
    // A trigger that the animator has not consumed yet means a roll is already pending.
    if (a && a->isTriggerSet(AnimatorParameters.Roll)) return;
    if (a) a->setTrigger(AnimatorParameters.Roll);
    IsRolling = true;
    invoke("stopRolling", 1.0f);
}

// ---- Turning.

void KQCharacterBrain::Rotate(float horizontal, float vertical) {
    if (IsDriving || !CanRotate) return;
    engine::Transform& t = transform();
    engine::Transform* d = directionTransform();
    if (!d) return;
    const float frame = dt();
    DesiredCameraRotation = ForwardOrientation;
    DesiredDirection = {horizontal, 0.0f, vertical};
    const bool input = std::abs(horizontal) > 0.01f || std::abs(vertical) > 0.01f;
    if (IsMoving && input) {
        // Turns the input relative to ForwardOrientation: horizontal 1 with vertical 0 points 90
        // degrees to its right.
        const glm::quat r = ForwardOrientation * engine::quat::lookRotation(engine::vec::normalized(DesiredDirection));
        d->setRotation(r);
        // Rejects a result within about 8.5 degrees of upside down and returns to the last
        // accepted rotation.
        if (glm::dot(engine::quat::up(r), kWorldUp) >= -0.989f)
            lastDirectionTransformRotation = r;
        else
            d->setRotation(lastDirectionTransformRotation);
    }
    // Crouching and prone characters turn at half rate.
    const float k = (IsProne || IsCrouched) ? 0.5f : 1.0f;
    const float targetYaw = d->eulerAngles().y;
    const glm::vec3 euler = t.localEulerAngles();
    // LerpRotation closes a share of the remaining angle; otherwise the turn has a constant rate.
    // RotationSpeed 5 gives 500 degrees per second, or 250 when crouched. Both take the short way
    // round through 360.
    const float yaw = LerpRotation ? engine::math::lerpAngle(euler.y, targetYaw, engine::math::clamp01(k * RotationSpeed * frame))
                                   : engine::math::moveTowardsAngle(euler.y, targetYaw, k * 100.0f * RotationSpeed * frame);
    const KQHoldableItem* right = HoldableItemInUseRightHand.get();
    // Turns towards the movement when not in fire mode, when the right-hand item blocks that mode,
    // or during a roll. In the other cases the body faces the look point.
    if (!FiringMode || (right && right->BlockFireMode) || IsRolling) {
        // With root motion rotation on, ApplyRootMotionOnLocomotion turns the body and no turn
        // towards the movement is applied here.
        if (!(RootMotion && RootMotionRotation)) {
            if (CurvedMovement) {
                t.setLocalEulerAngles({euler.x, yaw, euler.z});
            } else if (input) {
                // The direction transform is straightened to UpDirection before the body follows
                // it, so the body does not pick up its tilt.
                d->setRotation(engine::quat::fromToRotation(d->up(), UpDirection) * d->rotation());
                t.setRotation(engine::quat::slerp(t.rotation(), d->rotation(), engine::math::clamp01(k * RotationSpeed * frame)));
            }
        }
    } else if (MyCamera || glm::dot(LookAtPosition, LookAtPosition) > 0.0f) {
        LookRotationToAimPosition(GetLookPosition(), RotationSpeed, UpDirection);
    } else {
        t.setRotation(UpOrientation * engine::quat::angleAxis(RotationSpeed, kWorldUp));
    }
    // Up alignment.
    if (glm::dot(GroundNormal, GroundNormal) == 0.0f) UpDirection = kWorldUp;
    // A prone body lies along the ground; otherwise it stands along UpDirection, which has just
    // been reset to world up if no ground was found.
    const glm::vec3 targetUp = IsProne && glm::dot(GroundNormal, GroundNormal) > 0.0f ? GroundNormal : UpDirection;
    const glm::quat aligned = engine::quat::fromToRotation(t.up(), targetUp) * t.rotation();
    UpOrientation = engine::quat::slerp(t.rotation(), aligned, engine::math::clamp01(8.0f * frame));
    if (!engine::quat::approxEqual(UpOrientation, t.rotation(), 0.001f)) t.setRotation(UpOrientation);
    // The direction transform is aligned at once, while the body above eases into the new up axis.
    const glm::quat dAligned = engine::quat::fromToRotation(d->up(), targetUp) * d->rotation();
    if (!engine::quat::approxEqual(dAligned, d->rotation(), 0.001f)) d->setRotation(dAligned);
}

void KQCharacterBrain::LookRotationToAimPosition(glm::vec3 position, float rotationSpeed, glm::vec3 up) {
    if (IsRolling) return;
    engine::Transform& t = transform();
    if (glm::dot(up, up) < 1e-8f) up = kWorldUp;
    up = engine::vec::normalized(up);
    glm::vec3 dir = position - t.position();
    // Dropping the part along up makes this a pure turn without pitching. For a point 4 ahead and
    // 3 above, (0, 3, 4) becomes (0, 0, 4).
    dir -= up * glm::dot(dir, up);
    // A target straight above or below leaves no direction, so the rotation stays as it is.
    if (glm::dot(dir, dir) < 1e-8f || !finite(dir)) return;
    const glm::quat target = engine::quat::lookRotation(dir, up);
    t.setRotation(engine::quat::slerp(t.rotation(), target, engine::math::clamp01(fixedDt() * rotationSpeed)));
}

// Looks straight at the target, pitch included. freezeUp then tilts the result back so that its up
// axis matches UpDirection.
void KQCharacterBrain::DoLookAt(glm::vec3 target, float mult, bool freezeUp) {
    engine::Transform& t = transform();
    const glm::vec3 dir = target - t.position();
    if (glm::dot(dir, dir) < 1e-8f || !finite(dir)) return;
    glm::quat r = engine::quat::slerp(t.rotation(), engine::quat::lookRotation(dir),
                                      engine::math::clamp01(RotationSpeed * mult * dt()));
    if (freezeUp) r = engine::quat::fromToRotation(engine::quat::up(r), UpDirection) * r;
    t.setRotation(r);
}

// ---- Animator turn and strafe values.

float KQCharacterBrain::DesiredRotationAngle() const {
    const engine::Transform* d = directionTransform();
    if (!d) return 0.0f;
    return engine::vec::signedAngle(transform().forward(), d->forward(), transform().up());
}

void KQCharacterBrain::CalculateBodyRotation(float& r) {
    const float frame = dt();
    if (!IsMoving || !BodyInclination || !CanMove || WallAHead || !IsGrounded) {
        r = lerpAt(r, 0.0f, 8.0f, frame);
        return;
    }
    const float desired = DesiredRotationAngle();
    // r is kept as a fraction of 180 degrees. From 0 with 90 degrees wanted and a 0.02 s frame it
    // gains 0.5 * 0.05 = 0.025. deltaAngle keeps the difference on the short way round.
    r += engine::math::deltaAngle(r * 180.0f, desired) / 180.0f * engine::math::clamp01(2.5f * frame);
    // Within 10 degrees of the wanted direction the lean also decays, so it settles back to
    // upright.
    if (std::abs(desired) < 10.0f) r = lerpAt(r, 0.0f, 2.0f, frame);
}

void KQCharacterBrain::CalculateRotationIntensity(float& r, float multiplier) {
    const glm::vec3 e = transform().eulerAngles();
    // Yaw change since the previous call, wrapped so that 359 to 1 counts as 2. Each call uses up
    // the difference by storing the new angles, so a second call in the same frame would measure
    // no turn.
    const float change = engine::math::deltaAngle(oldEulerAngles.y, e.y) * multiplier;
    r = lerpAt(r, change, 5.0f, dt());
    oldEulerAngles = e;
}

glm::vec3 KQCharacterBrain::WordSpaceToBlendTreeSpace(glm::vec3 point, engine::Transform& d) const {
    const glm::vec3 dir = engine::vec::normalized(point - transform().position());
    // The two axes come from different transforms: sideways from the body, forwards from d. They
    // need not be perpendicular, which is why the pair is normalised afterwards.
    glm::vec2 v{std::clamp(glm::dot(dir, transform().right()), -1.0f, 1.0f), std::clamp(glm::dot(dir, d.forward()), -1.0f, 1.0f)};
    const float len = glm::length(v);
    // A point at the character's position, or one with no share on either axis, gives zero and not
    // a division by zero.
    if (!(len > 1e-5f)) return glm::vec3(0.0f);
    v /= len;
    return {v.x, 0.0f, v.y};
}

// ---- Fire-mode time-out.

void KQCharacterBrain::FireModeTimer(bool shotInput, bool aimInput) {
    // Counts idle time in fire mode; shooting, aiming, reloading or a melee attack starts it again
    // from zero. The count also restarts on reaching 20, so FireModeMaxTime has to stay below that
    // to take effect.
    if (CurrentTimeToDisableFireMode < 20.0f && FiringMode && !IsMeleeAttacking && !IsReloading && !shotInput &&
        !aimInput && !IsAiming) {
        CurrentTimeToDisableFireMode += dt();
        if (CurrentTimeToDisableFireMode >= FireModeMaxTime) {
            FiringMode = FiringModeIK = false;
            CurrentTimeToDisableFireMode = 0.0f;
        }
        return;
    }
    CurrentTimeToDisableFireMode = 0.0f;
}

// ---- Layer weights.

void KQCharacterBrain::ResetDefaultLayersWeight(float speed, bool legs, bool rightArm, bool leftArm, bool bothArms,
                                                bool weaponSwitch) {
    // A true flag keeps that layer's weight and a false one fades it out. Speed 0 means at once,
    // since a rate of 0 would otherwise leave the weight unchanged.
    const auto reset = [&](float& w) { w = speed == 0.0f ? 0.0f : lerpAt(w, 0.0f, speed, dt()); };
    if (!legs) reset(LegsLayerWeight);
    if (!rightArm) reset(RightArmLayerWeight);
    if (!leftArm) reset(LeftArmLayerWeight);
    if (!bothArms) reset(BothArmsLayerWeight);
    if (!weaponSwitch) reset(WeaponSwitchLayerWeight);
}

void KQCharacterBrain::SetDefaultAnimatorsLayersWeight(const KQAnimatorParameters& p, float legs, float rightArm,
                                                       float leftArm, float bothArms, float weaponSwitch) {
    engine::anim::Animator* a = anim.get();
    if (!a || !a->isActiveAndEnabled()) return;
    const int n = a->layerCount();
    const auto set = [&](int layer, float w) {
        // Indices outside the animator's layers are skipped, so a controller without one of these
        // layers still works.
        if (layer >= 0 && layer < n) a->setLayerWeight(layer, w);
    };
    set(p._LegsLayerIndex, legs);
    set(p._RightArmLayerIndex, rightArm);
    set(p._LeftArmLayerIndex, leftArm);
    set(p._BothArmsLayerIndex, bothArms);
    set(p._SwitchWeaponLayerIndex, weaponSwitch);
}

// ---- Root motion.

void KQCharacterBrain::ApplyRootMotionOnLocomotion() {
    engine::anim::Animator* a = anim.get();
    physics::Rigidbody* body = rb.get();
    // Root motion drives only plain grounded movement. In fire mode, in the air or in a vehicle
    // the velocity is left to others.
    if (!a || !body || !RootMotion || !IsGrounded || IsJumping || FiringMode || IsDriving || !ragdollAnimated()) return;
    a->updateMode = engine::anim::AnimatorUpdateMode::AnimatePhysics;
    const float step = fixedDt();
    const glm::vec3 delta = a->deltaPosition();
    RootMotionDeltaPosition = {delta.x * step, 0.0f, delta.z * step};
    // The body's vertical speed is carried over, because the clip's own vertical movement is
    // dropped and gravity must keep working.
    const float vertical = body->velocity().y;
    glm::vec3 v;
    // At any other time scale the velocity comes from the speed factor and a facing direction
    // instead of the clip's movement.
    if (world().time().timeScale == 1.0f) {
        v = RootMotionDeltaPosition * 5000.0f * RootMotionSpeed + kWorldUp * vertical;
    } else {
        const engine::Transform* d = directionTransform();
        const glm::vec3 fwd = CurvedMovement || !d ? transform().forward() : d->forward();
        v = fwd * VelocityMultiplier * Speed + kWorldUp * vertical;
    }
    if (finite(v) && !body->isKinematic()) body->setVelocity(v);
    if (RootMotionRotation) {
        const float yaw = engine::quat::eulerAngles(a->deltaRotation()).y;
        // deltaAngle turns a yaw such as 359 into -1 before scaling, so a small turn to the left
        // is not multiplied as almost a full circle.
        transform().rotate(kWorldUp, engine::math::deltaAngle(0.0f, yaw) * 160.0f, engine::Space::World);
    }
}

}  // namespace game::character
