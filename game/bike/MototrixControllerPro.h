#pragma once
// The arcade motorbike: seven 0..1 inputs become accelerations on one rigid body and rotations
// of the bike's nodes (heading, wheelie, lean, handlebar, wheels). Each wheel is a downward ray
// from its suspension anchor; the chassis floats on a spring along the ground normal.
//
// Lifecycle:
//   awake    creates the skidmark trail and the tyre smoke from their templates (warnings when
//            absent), on every peer.
//   start    switches the body's own gravity off, measures ray lengths, wheelbase and the
//            surface frame, on every peer.
//   update   owner only: wheel rays, surface frame, heading alignment, steering, turning, lean,
//            burnout spin, wheelie; then wheel spin, engine pitch and volume, tyre slips,
//            skidmarks, tyre smoke and skid sound.
//   fixedUpdate  owner only: bike-local velocity, gravity, suspension and ground snap, grip,
//            drive and brakes, burnout, gear selection, centre of mass.
//   onDestroy  destroys the skidmark trail (it lives at the scene root).
// A copy owned by another peer (or a bike never spawned on the network) does nothing per frame
// or per step. Disabling the component pauses it; every field keeps its value.
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "game/bike/BikeDynamics.h"
#include "game/bike/BikeTypes.h"
#include "net/NetworkManager.h"

namespace engine {
class ParticleSystem;
class TypeRegistry;
class Transform;
}  // namespace engine

namespace game::bike {

class SkidmarkController;

class MototrixControllerPro : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "MototrixControllerPro"; }

    // Designer-set records.
    BikeInput bikeInput;
    BikeReferences bikeReferences;
    BikeGeometry bikeGeometry;
    BikeSuspension bikeSuspension;
    BikeSettings bikeSettings;
    BikeCurves bikeCurves;
    BikeAudio bikeAudio;
    std::vector<int> gearSpeeds{40, 80, 120, 160, 220};
    int currentGear = 1;
    BikeEvents bikeEvents;

    // State (read by the other bike parts).
    float maxFrontRaycastDistance = 0.0f;
    float maxRearRaycastDistance = 0.0f;
    float wheelbase = 0.0f;
    float snapDistance = 0.0f;
    glm::vec3 groundNormal{0, 1, 0}, groundNormal_front{0, 1, 0}, groundNormal_rear{0, 1, 0};
    glm::vec3 groundPosition_front{0.0f}, groundPosition_rear{0.0f};
    glm::vec3 projectedBikeForward{0, 0, 1}, projectedBikeUp{0, 1, 0};
    float projectedForwardOffsetAngle = 0.0f;
    WheelHit frontWheelHit, rearWheelHit;
    bool bikeIsGrounded = false, frontWheelIsGrounded = false, rearWheelIsGrounded = false;
    bool canAccelerate = true, canTurn = true;
    float compression_f = 0.0f, compression_r = 0.0f, compression_Total = 0.0f;
    bool wasGrounded = false;
    float suspensionForceMagnitude = 0.0f, frictionForceMagnitude = 0.0f;
    bool bikeSnappedToGround = false;
    float compressionForSnap = 0.0f;
    bool isApplyingBrake = false, isApplyingHandBrake = false;
    float currentSteerAngle = 0.0f;
    float steerSmoother = 0.0f;
    dyn::BurnoutState burnout;
    float leanSmoother = 0.0f;
    dyn::WheelieState wheelie;
    int currentGearTemp = 0;
    float forwardSlip_frontWheel = 0, forwardSlip_rearWheel = 0, sideSlip_frontWheel = 0,
          sideSlip_rearWheel = 0;
    float TotalSlip_frontWheel = 0, TotalSlip_rearWheel = 0;
    int skidmarkIndexFront = -1, skidmarkIndexRear = -1;
    engine::Ref<engine::ParticleSystem> tireSmoke_ps;
    glm::vec3 wheelieCenterOfMassOffset{0.0f, -0.25f, -0.35f};
    glm::vec3 defaultCenterOfMass{0.0f};
    bool centerInitialized = false;

    // Operations.
    void provideInput(float accelerate, float reverse, float handBrake, float steerLeft, float steerRight,
                      float wheelie, float rearBrake);
    void StartBike();
    void StopBike();
    void ResetWheelieAngle();

    // Properties.
    glm::vec3 localBikeVelocity() const { return localBikeVelocity_; }
    void setLocalBikeVelocity(glm::vec3 v) { localBikeVelocity_ = v; }
    int CurrentSteerInput() const { return currentSteerInput_; }
    void setCurrentSteerInput(int v) { currentSteerInput_ = v; }
    SkidmarkController* skidmarkController() const;
    void setSkidmarkController(SkidmarkController* s);
    bool isDoingBurnout() const { return burnout.isDoingBurnout; }
    void setIsDoingBurnout(bool v) { burnout.isDoingBurnout = v; }
    float currentLeanAngle() const { return currentLeanAngle_; }
    void setCurrentLeanAngle(float v) { currentLeanAngle_ = v; }
    bool isDoingWheelie() const { return wheelie.isDoingWheelie; }
    float wheelieAngle() const { return wheelie.wheelieAngle; }
    int CurrntGearProperty() const { return currentGearTemp; }
    // Announces a gear: the shift sound and OnGearChange under throttle on the ground, and the
    // engine's volume dips to 0.5 at every change.
    void setCurrntGearProperty(int gear);
    // Linear drag to restore when the handbrake is released.
    float restDrag() const { return restDrag_; }

    void awake() override;
    void start() override;
    void update() override;
    void fixedUpdate() override;
    // A pause (a crash) never leaves the handbrake's drift drag behind.
    void onDisable() override;
    void onDestroy() override;

private:
    bool simulates() const;
    bool partsPresent() const;
    void placeWheelOnGround(engine::Transform& parent, engine::Transform& wheel, float radius, float angle,
                            float maxDistance, WheelHit& hit, bool& grounded, glm::vec3& normal, float dt);
    void calculateSurfaceParams();
    void alignRotator(float dt);
    void steeringAnimation(int direction, float dt);
    void addTurning(int direction, float dt);
    void leaningAnimation(float direction, float dt);
    void applyBurnoutRotation(float dt);
    void wheelieAnimation(float dt);
    void calculateSuspensionParams();
    void addSuspension(float step);
    void addFriction(float step);
    void handleAccelerationAndReverse(float step);
    void handleCenterOfMass(float step);
    void UpdateGearShift();
    engine::Routine shiftingGear();
    void tireAnimation(float dt);
    void UpdateEngineSound(float dt);
    void CalculateWheelSlips();
    void UpdateSkidmarks();
    void UpdateTireSmoke();
    void UpdateSkidSound();

    glm::vec3 localBikeVelocity_{0.0f};
    int currentSteerInput_ = 0;
    float currentLeanAngle_ = 0.0f;
    engine::Ref<engine::Component> skidmarkController_;
    bool dragSaved_ = false;
    float restDrag_ = 0.0f;
};

void registerControllerTypes(engine::TypeRegistry& reg);

}  // namespace game::bike
