#pragma once
// A wheel on the nearest body above it, simulated by this layer (no Bullet collider):
//   - the collider's centre (transform point of `center_`) is the wheel centre with the
//     suspension fully compressed; a ray along the transform's down axis, of length
//     suspensionDistance + radius, finds the ground (the own body's colliders are skipped);
//   - compression x in [0, suspensionDistance]; suspension force
//     F = max(0, spring * (x - targetPosition * suspensionDistance) + damper * dx/dt)
//     along the transform's up axis;
//   - forward slip s = (w r - v_f) / max(|v_f|, 1), sideways slip = atan2(v_s, max(|v_f|, 0.5));
//     each friction curve rises from 0 to (extremumSlip, extremumValue), eases to
//     (asymptoteSlip, asymptoteValue) and stays; force = curve(|slip|) * stiffness * F, opposing
//     sideways motion, and never more than would stop the slip within the step;
//   - spin w (rad/s) through the wheel inertia 0.5 m r^2: motor torque, brake torque (which can
//     lock the wheel, not reverse it), damping rate, and the forward friction's reaction;
//   - forces are applied at the contact point each physics step, before the world steps.

#include "physics/Components.h"

namespace physics {

struct WheelFrictionCurve {
    float extremumSlip = 0.4f;
    float extremumValue = 1.0f;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    float stiffness = 1.0f;
    float evaluate(float slip) const;  // of |slip|
};

struct JointSpring {
    float spring = 35000.0f;
    float damper = 4500.0f;
    float targetPosition = 0.5f;
};

struct WheelHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    glm::vec3 forwardDir{0.0f};
    glm::vec3 sidewaysDir{0.0f};
    float force = 0.0f;
    float forwardSlip = 0.0f;
    float sidewaysSlip = 0.0f;
    Collider* collider = nullptr;
};

class WheelCollider : public Collider {
public:
    float mass_ = 20.0f;
    float radius_ = 0.5f;
    float suspensionDistance_ = 0.3f;
    float wheelDampingRate_ = 0.25f;
    JointSpring suspensionSpring_;
    WheelFrictionCurve forwardFriction_;
    WheelFrictionCurve sidewaysFriction_{.extremumSlip = 0.2f, .extremumValue = 1.0f, .asymptoteSlip = 0.5f,
                                         .asymptoteValue = 0.75f, .stiffness = 1.0f};
    float motorTorque_ = 0.0f;  // N·m, negative reverses
    float brakeTorque_ = 0.0f;
    float steerAngle_ = 0.0f;   // degrees about the up axis

    void awake() override;
    void onDestroy() override;
    ShapeDesc shapeDesc() const override;
    bool simulated() const override { return false; }

    float motorTorque() const { return motorTorque_; }
    void setMotorTorque(float t);
    float brakeTorque() const { return brakeTorque_; }
    void setBrakeTorque(float t);
    float steerAngle() const { return steerAngle_; }
    void setSteerAngle(float degrees);
    float radius() const { return radius_; }
    float suspensionDistance() const { return suspensionDistance_; }
    float rpm() const { return rpm_; }
    bool isGrounded() const { return grounded_; }
    bool getGroundHit(WheelHit& hit) const;
    float compression() const { return compression_; }
    // Wheel centre after the suspension; rotation with steer and spin.
    void getWorldPose(glm::vec3& position, glm::quat& rotation) const;

    // One physics step (called by the PhysicsSystem before the world steps).
    void simulate(float dt);

private:
    float spin_ = 0.0f;       // rad/s
    float spinAngle_ = 0.0f;  // degrees
    float rpm_ = 0.0f;
    float compression_ = 0.0f;
    bool grounded_ = false;
    WheelHit hit_;
};

}  // namespace physics
