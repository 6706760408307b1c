#pragma once
// The physics of a four-wheeled car without wheel colliders: each physics step one sphere per
// wheel is cast down from its hard point; the compression becomes a spring and damper force,
// the front wheels steer by Ackermann geometry, the drive and brakes change the body's velocity,
// a friction force per touching wheel cancels sideways sliding (weaker at the rear while the
// handbrake drifts), and the car is held on moderate slopes. The visible body tilts with the
// acceleration and the wheels are posed and spun; their poses go to CarSync.
//
// Lifecycle:
//   awake        checks the car's parts and geometry (an error and the component disables
//                itself when it cannot simulate), makes the skid-mark mesh and the per-wheel
//                skid effects, measures the suspension, wheelbase and track.
//   start        the ground centre of mass.
//   fixedUpdate  only on the owner of the network object and while the body is dynamic.
//   onDestroy    the skid-mark mesh goes with the car.
#include <array>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/math/Curve.h"
#include "net/NetworkManager.h"
#include "physics/Physics.h"

namespace engine {
class GameObject;
class Transform;
class TypeRegistry;
}  // namespace engine

namespace game::cars {

class CarSync;
class Skidmarks;
class WheelSkid;

struct Vehicle_Events {
    engine::DesignerEvent<> OnTakeOff;
    engine::DesignerEvent<> OnGrounded;
    engine::DesignerEvent<> OnGearChange;
};

struct WheelCast {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
};

class TrakvelVehicleController : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "TrakvelVehicleController"; }

    float springForce = 30000.0f;
    float springDamper = 200.0f;
    float MaxSpringDistance = 0.0f;
    std::array<float, 4> suspensionForce{};
    float MaxSpeed = 200.0f;
    float Acceleration = 0.0f;
    engine::Curve AccelerationCurve = engine::Curve::constant(0.0f, 1.0f, 1.0f);
    engine::Curve InclineAccelerationCurve = engine::Curve::constant(0.0f, 1.0f, 1.0f);
    float MaxTurnAngle = 30.0f;
    engine::Curve turnCurve = engine::Curve::constant(0.0f, 1.0f, 1.0f);
    float brakeAcceleration = 50.0f;
    float RollingResistance = 2.0f;
    float driftFactor = 0.2f;
    float maxDriftAngle = 60.0f;
    float driftAngle = 0.0f;
    float FrictionCoefficient = 1.0f;
    float slopeSlideAngle = 30.0f;
    engine::Curve sideFrictionCurve = engine::Curve::constant(0.0f, 1.0f, 1.0f);
    engine::Curve forwardFrictionCurve = engine::Curve::constant(0.0f, 1.0f, 1.0f);
    engine::Ref<engine::GameObject> CenterOfMass_air;
    glm::vec3 CentreOfMass_ground{0.0f};
    bool AutoCounterSteer = false;
    float DownForce = 5.0f;
    float groundAngularDrag = 1.0f;
    float airAngularDrag = 0.2f;
    engine::Ref<engine::GameObject> VehicleBody;
    float forwardBodyTilt = 3.0f;
    float sidewaysBodyTilt = 3.0f;
    std::string WheelSkid;
    std::string SkidMarkController;
    float wheelRadius = 0.0f;
    float maxWheelTravel = 0.2f;
    float skidmarkWidth = 0.0f;
    std::vector<engine::Ref<engine::GameObject>> HardPoints;
    std::vector<engine::Ref<engine::GameObject>> Wheels;
    Vehicle_Events VehicleEvents;
    std::array<WheelCast, 4> wheelHits{};
    float steerInput = 0.0f, accelerationInput = 0.0f, handbrakeInput = 0.0f;
    float rearTrack = 0.0f;
    float wheelBase = 0.0f;
    float ackermennLeftAngle = 0.0f, ackermennRightAngle = 0.0f;
    glm::vec3 localVehicleVelocity{0.0f};
    glm::vec3 lastVelocity{0.0f};
    int NumberOfGroundedWheels = 0;
    bool vehicleIsGrounded = false;
    std::array<float, 4> offset_Prev{};
    bool CanAccelerate = false;
    std::array<float, 4> forwardSlip{}, slipCoeff{}, skidTotal{};
    std::array<game::cars::WheelSkid*, 4> wheelSkids{};
    // Whether each wheel's cast touched this step.
    std::array<bool, 4> wheelTouching{};
    // Accumulated tyre spin per wheel, degrees in [0, 360): what the tyres show and CarSync sends.
    std::array<float, 4> tyreSpin{};

    // Stores the three inputs, each clamped to its range; acceleration 0 while the gearbox cuts.
    void ProvideInputs(float accelerationInput, float steerInput, float handbrakeInput);
    bool GroundedProperty() const { return grounded_; }
    void setGroundedProperty(bool v);
    // The skid-mark mesh this car made (none once destroyed).
    Skidmarks* skidmarks() const;
    // Whether this peer simulates the car now (owner, dynamic body, parts valid).
    bool simulates() const;
    physics::Rigidbody* body() const { return rb_.get(); }
    // A driver left mid-skid: the skid effects stop (once).
    void clearSkids();

    void awake() override;
    void start() override;
    void fixedUpdate() override;
    void onDestroy() override;

private:
    bool validate();
    void ackermannSteering(float steer);
    void suspension(int i, float step);
    void tireVisual(int i, float step);
    void addAcceleration(float input, float step);
    void addRollingResistance(float step);
    void brakeLogic(float brake, float step);
    void bodyAnimation(float step);
    void lateralFriction(int i, float factor, float step);
    engine::Transform* hardPoint(int i) const;
    engine::Transform* wheel(int i) const;

    engine::Ref<physics::Rigidbody> rb_;
    engine::Ref<engine::GameObject> skidmarkObject_;
    engine::Ref<CarSync> sync_;
    bool grounded_ = false;
    bool valid_ = false;
    bool skidsCleared_ = true;
};

void registerControllerTypes(engine::TypeRegistry& reg);

}  // namespace game::cars
