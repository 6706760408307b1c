/*
 * Holds the data the bike code shares: rider inputs, part references, tuning numbers, speed
 * curves, sounds, events and the result of a wheel ray. The records have no behaviour of their
 * own; the controller and its helpers read them, and the rider animation and the test monitor
 * reach into them through the controller. Changing a default or a unit here therefore also affects
 * code that compares these values with fixed thresholds.
 */
#pragma once
// Designer-set records of the bike controller, with their defaults. Speeds in m/s, angles in
// degrees, every force an acceleration (independent of the body's mass).
#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/math/Curve.h"
#include "physics/PhysicsTypes.h"

namespace engine {
// Forward declarations are enough because the records only hold Refs to these classes; code that
// reaches through a Ref needs the full header.
class AudioSource;
}  // namespace engine

namespace physics {
class Rigidbody;
class CapsuleCollider;
}  // namespace physics

namespace game::bike {

class CameraController;
class RagdollActivator;
class BikerAnimationTargets;

// The seven rider inputs, each 0..1.
struct BikeInput {
    // BikerAnimationController compares Accelerate and Wheelie with 0.1, so a scale other than
    // 0..1 would shift when its riding and wheelie poses start.
    float Accelerate = 0.0f;
    float Reverse = 0.0f;
    float HandBrake = 0.0f;
    float SteeringLeft = 0.0f;
    float SteeringRight = 0.0f;
    float Wheelie = 0.0f;
    float RearBrake = 0.0f;
};

// The bike's parts, set in the template. Nodes are objects; the controller moves their transforms.
struct BikeReferences {
    engine::Ref<engine::GameObject> Rotator;
    // BikeTestMonitor reads the wheelie as this node's local X angle and the lean as
    // LeanTransform's local Z angle, so rotating either about another axis would break those
    // readings.
    engine::Ref<engine::GameObject> WheelieTransform;
    engine::Ref<engine::GameObject> LeanTransform;
    engine::Ref<engine::GameObject> FrontWheelParent;
    engine::Ref<engine::GameObject> RearWheelParent;
    engine::Ref<engine::GameObject> FrontWheel;
    engine::Ref<engine::GameObject> RearWheel;
    engine::Ref<engine::GameObject> BikeSteering;
    engine::Ref<engine::GameObject> BikeSteeringParent;
    engine::Ref<engine::GameObject> SteeringMeshes;
    engine::Ref<engine::GameObject> BikeModel;
    engine::Ref<engine::GameObject> BodyMesh;
    engine::Ref<physics::Rigidbody> BikeRb;
    engine::Ref<physics::CapsuleCollider> collider;
    std::string skidmarksPrefab;  // template names
    std::string tireSmokePrefab;
    // The bike:: prefix is needed: the member has the same name as its class and would otherwise
    // hide it inside this struct.
    engine::Ref<bike::BikerAnimationTargets> BikerAnimationTargets;
    engine::Ref<CameraController> cameraController;
    engine::Ref<RagdollActivator> ragdollActivator;
};

struct BikeGeometry {
    float FrontWheelRadius = 0.5f;
    float FrontWheelWidth = 0.5f;
    float RearWheelRadius = 0.5f;
    float RearWheelWidth = 0.5f;
    float FrontWheelAngle = 15.0f;  // suspension rake, degrees
    float RearWheelAngle = 0.0f;
};

struct BikeSuspension {
    float SpringForce = 100.0f;
    float DamperForce = 10.0f;
    float groundStickFactor = 0.2f;
    float MaxCompression = 0.5f;
};

struct BikeSettings {
    int drivableLayerMask = static_cast<int>(physics::kAllLayers);
    float maxSpeed = 80.0f;
    float reverseMaxSpeed = 3.0f;
    float acceleration = 10.0f;
    float reverseAcceleration = 5.0f;
    float deceleration = 40.0f;
    float handBrakeDeceleration = 10.0f;
    float maxTurnAngle = 20.0f;
    bool useLerpTurning = false;
    float turnLerpSpeed = 5.0f;
    float steeringAnimationSpeed = 5.0f;
    bool canSteerInAir = false;
    bool canLeanInAir = false;
    float turnSpeedInAir = 50.0f;
    // Also the scale of the rider's lean: BikerAnimationController divides the lean by it, so 20
    // degrees with the default 40 gives half of the hip and spine offsets.
    float maxLeanAngle = 40.0f;
    float leaningAnimationSpeed = 5.0f;
    float frictionCoefficient = 0.5f;
    float driftFrictionFactor = 0.5f;
    float driftTurnFactor = 2.0f;
    float rollingResistance = 1.0f;
    float gravity = 9.81f;
    float burnoutRotationSpeed = 10.0f;
    float burnoutSmoothness = 1.0f;
    // The rider's hip leaves its accelerating branch at a wheelie angle of 40 degrees, so a limit
    // above that can change how the hip eases.
    float maxWheelieAngle = 30.0f;
    float wheelieAnimationSpeed = 3.0f;
    float alignRotatorSpeed_Ground = 10.0f;
    float alignRotatorSpeed_Air = 5.0f;
    float wheelieBrakeForce = 0.4f;
};

// Curve with flat tangents through (time, value) keys.
engine::Curve flatCurve(std::initializer_list<std::pair<float, float>> keys);

// Every curve's time is a speed over maxSpeed.
struct BikeCurves {
    // With the default maxSpeed of 80, the middle key lies at 40 m/s and gives 0.8.
    engine::Curve AccelerationCurve = flatCurve({{0.0f, 1.0f}, {0.5f, 0.8f}, {1.0f, 0.5f}});
    engine::Curve ReverseAccelerationCurve = flatCurve({{0.0f, 1.0f}, {1.0f, 0.2f}});
    engine::Curve SteeringCurve = flatCurve({{0.0f, 1.0f}, {1.0f, 0.3f}});
    // The key at 0.1 makes the value halve early: with maxSpeed 80 it is already 0.5 at 8 m/s.
    engine::Curve FrictionCurve = flatCurve({{0.0f, 1.0f}, {0.1f, 0.5f}, {1.0f, 0.1f}});
    engine::Curve LeanCurve = flatCurve({{0.0f, 0.2f}, {1.0f, 1.0f}});
    engine::Curve wheelieLiftCurve = flatCurve({{0.0f, 0.0f}, {1.0f, 1.0f}});
};

struct BikeAudio {
    engine::Ref<engine::AudioSource> engineSound;
    engine::Ref<engine::AudioSource> gearShiftSound;
    float minPitch = 0.5f;
    float maxPitch = 2.0f;
    engine::Ref<engine::AudioSource> SkidSound;
};

struct BikeEvents {
    engine::DesignerEvent<> OnTakeOff;
    engine::DesignerEvent<> OnGrounded;
    engine::DesignerEvent<> OnGearChange;
};

// Result of one wheel ray.
struct WheelHit {
    // The normal starts as a zero vector, not a unit one, so it is no usable direction until a hit
    // has filled it.
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
};

}  // namespace game::bike
