/*
 * Describes the bike's records, components and key enum to the engine's type registry, pairing
 * name strings with members and adding units and ranges where they matter. registerTypes is the
 * entry point: it runs the networking registrar, then the controller and input registrars defined
 * here, then those of the other bike parts. The functions keep no state of their own; the registry
 * passed in is all they share, and it holds the result. A member added to one of these classes
 * stays out of the registry until a line for it is added by hand.
 */
#include "game/bike/Register.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Registry.h"
#include "game/bike/BikeInputProvider.h"
#include "game/bike/BikeRoncoAudio.h"
#include "game/bike/BikeStatusLite.h"
#include "game/bike/BikeSwitcher.h"
#include "game/bike/ColliderSound.h"
#include "game/bike/ResetBike.h"
#include "game/bike/Speedometer.h"
#include "game/bike/TricksController.h"
#include "game/bike/Trick.h"
#include "game/bike/VehicleProceduralAnimation.h"
#include "game/bike/WheelieRagdollManager.h"
#include "game/bike/BikeParts.h"
#include "game/bike/BikeSync.h"
#include "game/bike/BikeTestMonitor.h"
#include "game/bike/BikerAnimationController.h"
#include "game/bike/BikerRigReferences.h"
#include "game/bike/LocalBikeSpawner.h"
#include "game/bike/MototrixControllerPro.h"
#include "game/bike/RagdollReference.h"
#include "net/Register.h"
#include "physics/Components.h"

namespace game::bike {

// Registers the controller's building blocks first and the controller last. The plain structs go
// in with record, which takes one name; the component goes in with add, which takes a short and a
// qualified name and allows a base, a priority and a network name.
void registerControllerTypes(engine::TypeRegistry& reg) {
    // Each input is declared as an amount from 0 to 1, not a signed axis. Steering is therefore
    // split in two: a half turn to the left is SteeringLeft 0.5 with SteeringRight 0, not -0.5 on
    // one field.
    reg.record<BikeInput>("BikeInput")
        .field("Accelerate", &BikeInput::Accelerate, {.min = 0.0f, .max = 1.0f})
        .field("Reverse", &BikeInput::Reverse, {.min = 0.0f, .max = 1.0f})
        .field("HandBrake", &BikeInput::HandBrake, {.min = 0.0f, .max = 1.0f})
        .field("SteeringLeft", &BikeInput::SteeringLeft, {.min = 0.0f, .max = 1.0f})
        .field("SteeringRight", &BikeInput::SteeringRight, {.min = 0.0f, .max = 1.0f})
        .field("Wheelie", &BikeInput::Wheelie, {.min = 0.0f, .max = 1.0f})
        .field("RearBrake", &BikeInput::RearBrake, {.min = 0.0f, .max = 1.0f});
    // These entries carry no range or unit, since they name other objects and parts, not tunable
    // numbers. Other code reaches the body, the rotator and the ragdoll activator through this
    // record; ResetBike, for one, tests each of the three for null before use.
    reg.record<BikeReferences>("BikeReferences")
        .field("Rotator", &BikeReferences::Rotator)
        .field("WheelieTransform", &BikeReferences::WheelieTransform)
        .field("LeanTransform", &BikeReferences::LeanTransform)
        .field("FrontWheelParent", &BikeReferences::FrontWheelParent)
        .field("RearWheelParent", &BikeReferences::RearWheelParent)
        .field("FrontWheel", &BikeReferences::FrontWheel)
        .field("RearWheel", &BikeReferences::RearWheel)
        .field("BikeSteering", &BikeReferences::BikeSteering)
        .field("BikeSteeringParent", &BikeReferences::BikeSteeringParent)
        .field("SteeringMeshes", &BikeReferences::SteeringMeshes)
        .field("BikeModel", &BikeReferences::BikeModel)
        .field("BodyMesh", &BikeReferences::BodyMesh)
        .field("BikeRb", &BikeReferences::BikeRb)
        .field("collider", &BikeReferences::collider)
        .field("skidmarksPrefab", &BikeReferences::skidmarksPrefab)
        .field("tireSmokePrefab", &BikeReferences::tireSmokePrefab)
        .field("BikerAnimationTargets", &BikeReferences::BikerAnimationTargets)
        .field("cameraController", &BikeReferences::cameraController)
        .field("ragdollActivator", &BikeReferences::ragdollActivator);
    // Sizes are in metres and may not be negative by their declared range. The two wheel angles
    // are in degrees from 0 to 80, so code that passes them to the standard trigonometric
    // functions must convert first: 80° is about 1.396 radians.
    reg.record<BikeGeometry>("BikeGeometry")
        .field("FrontWheelRadius", &BikeGeometry::FrontWheelRadius, {.min = 0.0f, .unit = "m"})
        .field("FrontWheelWidth", &BikeGeometry::FrontWheelWidth, {.min = 0.0f, .unit = "m"})
        .field("RearWheelRadius", &BikeGeometry::RearWheelRadius, {.min = 0.0f, .unit = "m"})
        .field("RearWheelWidth", &BikeGeometry::RearWheelWidth, {.min = 0.0f, .unit = "m"})
        .field("FrontWheelAngle", &BikeGeometry::FrontWheelAngle, {.min = 0.0f, .max = 80.0f, .unit = "°"})
        .field("RearWheelAngle", &BikeGeometry::RearWheelAngle, {.min = 0.0f, .max = 80.0f, .unit = "°"});
    // The declared unit of SpringForce is that of an acceleration, not newtons, so it must not be
    // tuned as though it were a force. MaxCompression is a plain number from 0 to 1 with no unit,
    // not a length in metres.
    reg.record<BikeSuspension>("BikeSuspension")
        .field("SpringForce", &BikeSuspension::SpringForce, {.unit = "m/s²"})
        .field("DamperForce", &BikeSuspension::DamperForce)
        .field("groundStickFactor", &BikeSuspension::groundStickFactor)
        .field("MaxCompression", &BikeSuspension::MaxCompression, {.min = 0.0f, .max = 1.0f});
    using S = BikeSettings;
    // Speeds here are in metres per second, while the controller's gearSpeeds are in km/h, so
    // comparing them takes a factor of 3.6: a maxSpeed of 20 equals 72 km/h. reverseMaxSpeed has a
    // minimum of 0, so the limit for reversing is entered as a positive number. Turn and burnout
    // rates are per second, so 90°/s over a 0.02 s step comes to 1.8°. Fields without a unit are
    // plain factors, switches or masks.
    reg.record<BikeSettings>("BikeSettings")
        .field("drivableLayerMask", &S::drivableLayerMask)
        .field("maxSpeed", &S::maxSpeed, {.min = 0.0f, .unit = "m/s"})
        .field("reverseMaxSpeed", &S::reverseMaxSpeed, {.min = 0.0f, .unit = "m/s"})
        .field("acceleration", &S::acceleration, {.unit = "m/s²"})
        .field("reverseAcceleration", &S::reverseAcceleration, {.unit = "m/s²"})
        .field("deceleration", &S::deceleration, {.unit = "m/s²"})
        .field("handBrakeDeceleration", &S::handBrakeDeceleration, {.unit = "m/s²"})
        .field("maxTurnAngle", &S::maxTurnAngle, {.unit = "°"})
        .field("useLerpTurning", &S::useLerpTurning)
        .field("turnLerpSpeed", &S::turnLerpSpeed)
        .field("steeringAnimationSpeed", &S::steeringAnimationSpeed)
        .field("canSteerInAir", &S::canSteerInAir)
        .field("canLeanInAir", &S::canLeanInAir)
        .field("turnSpeedInAir", &S::turnSpeedInAir, {.unit = "°/s"})
        .field("maxLeanAngle", &S::maxLeanAngle, {.unit = "°"})
        .field("leaningAnimationSpeed", &S::leaningAnimationSpeed)
        .field("frictionCoefficient", &S::frictionCoefficient)
        .field("driftFrictionFactor", &S::driftFrictionFactor)
        .field("driftTurnFactor", &S::driftTurnFactor)
        .field("rollingResistance", &S::rollingResistance)
        .field("gravity", &S::gravity, {.unit = "m/s²"})
        .field("burnoutRotationSpeed", &S::burnoutRotationSpeed, {.unit = "°/s"})
        .field("burnoutSmoothness", &S::burnoutSmoothness)
        .field("maxWheelieAngle", &S::maxWheelieAngle, {.unit = "°"})
        .field("wheelieAnimationSpeed", &S::wheelieAnimationSpeed)
        .field("alignRotatorSpeed_Ground", &S::alignRotatorSpeed_Ground)
        .field("alignRotatorSpeed_Air", &S::alignRotatorSpeed_Air)
        .field("wheelieBrakeForce", &S::wheelieBrakeForce);
    // The curves are registered without limits on their inputs or outputs, so nothing declared
    // here says which range a curve is read over. Check the code that evaluates a curve before
    // reshaping it.
    reg.record<BikeCurves>("BikeCurves")
        .field("AccelerationCurve", &BikeCurves::AccelerationCurve)
        .field("ReverseAccelerationCurve", &BikeCurves::ReverseAccelerationCurve)
        .field("SteeringCurve", &BikeCurves::SteeringCurve)
        .field("FrictionCurve", &BikeCurves::FrictionCurve)
        .field("LeanCurve", &BikeCurves::LeanCurve)
        .field("wheelieLiftCurve", &BikeCurves::wheelieLiftCurve);
    // minPitch and maxPitch are two independent fields with no declared range, and nothing here
    // keeps the first below the second. Whoever edits them has to keep the pair in order.
    reg.record<BikeAudio>("BikeAudio")
        .field("engineSound", &BikeAudio::engineSound)
        .field("gearShiftSound", &BikeAudio::gearShiftSound)
        .field("minPitch", &BikeAudio::minPitch)
        .field("maxPitch", &BikeAudio::maxPitch)
        .field("SkidSound", &BikeAudio::SkidSound);
    // The events sit in a record of their own, which the controller exposes as the single field
    // bikeEvents, so they are reached through that field and not directly on the component.
    reg.record<BikeEvents>("BikeEvents")
        .field("OnTakeOff", &BikeEvents::OnTakeOff)
        .field("OnGrounded", &BikeEvents::OnGrounded)
        .field("OnGearChange", &BikeEvents::OnGearChange);

    using C = MototrixControllerPro;
    // NetworkBehaviour is named as the base, which is why registerTypes runs the networking
    // registrar before this one. Properties given two accessors can be read and written;
    // wheelieAngle and CurrntGearProperty have a getter only and so are registered as read-only.
    // Wheelie angle still has a registered way back, the ResetWheelieAngle method. Gears count
    // from 1 to 5, so 0 lies outside the declared range.
    reg.add<C>("MototrixControllerPro", "Rodaflex_Pro.MototrixControllerPro")
        .base<net::NetworkBehaviour>()
        .priority(engine::ExecOrder::Controller)
        .networkName("MototrixControllerPro")
        .field("bikeInput", &C::bikeInput)
        .field("bikeReferences", &C::bikeReferences)
        .field("bikeGeometry", &C::bikeGeometry)
        .field("bikeSuspension", &C::bikeSuspension)
        .field("bikeSettings", &C::bikeSettings)
        .field("bikeCurves", &C::bikeCurves)
        .field("bikeAudio", &C::bikeAudio)
        .field("gearSpeeds", &C::gearSpeeds, {.unit = "km/h"})
        .field("currentGear", &C::currentGear, {.min = 1.0f, .max = 5.0f})
        .field("bikeEvents", &C::bikeEvents)
        .field("wheelieCenterOfMassOffset", &C::wheelieCenterOfMassOffset, {.unit = "m"})
        .field("wheelbase", &C::wheelbase, {.unit = "m"})
        .field("bikeIsGrounded", &C::bikeIsGrounded)
        .field("compression_Total", &C::compression_Total)
        .property("localBikeVelocity", &C::localBikeVelocity, &C::setLocalBikeVelocity)
        .property("CurrentSteerInput", &C::CurrentSteerInput, &C::setCurrentSteerInput)
        .property("isDoingBurnout", &C::isDoingBurnout, &C::setIsDoingBurnout)
        .property("currentLeanAngle", &C::currentLeanAngle, &C::setCurrentLeanAngle)
        .property("wheelieAngle", &C::wheelieAngle)
        .property("CurrntGearProperty", &C::CurrntGearProperty)
        .method("StartBike", &C::StartBike)
        .method("StopBike", &C::StopBike)
        .method("ResetWheelieAngle", &C::ResetWheelieAngle);
}

// Registers the key enum, the on-screen button and the input provider, in that order. Only the
// enum is guarded against being added twice; both component registrations run on every call.
void registerInputTypes(engine::TypeRegistry& reg) {
    // The lookup goes by C++ type and not by the name KeyCode, so a registration of engine::Key
    // made elsewhere is found even under another name. In that case the list is not built and the
    // existing entry stands.
    if (!reg.findEnum(typeid(engine::Key))) {
        std::vector<std::pair<std::string, engine::Key>> keys;
        // Starts at 1 to leave out the enumerator with value 0, and stops before Count, which
        // marks the end and is not a key. With a Count of 4 the list would hold the keys 1, 2 and
        // 3. A key numbered above Count would be left out.
        for (int k = 1; k < static_cast<int>(engine::Key::Count); ++k)
            keys.emplace_back(std::string(engine::keyName(static_cast<engine::Key>(k))),
                              static_cast<engine::Key>(k));
        reg.enumeration<engine::Key>("KeyCode", keys);
    }
    // This component gets no base, priority or network name, unlike the provider below. Its two
    // pointer handlers are registered as methods next to the state and the two events, so they can
    // be found by name as well.
    reg.add<UiButton_RFT_Pro>("UiButton_RFT_Pro", "Rodaflex_Pro.UiButton_RFT_Pro")
        .field("isPressed", &UiButton_RFT_Pro::isPressed)
        .field("onButtonDown", &UiButton_RFT_Pro::onButtonDown)
        .field("onButtonUp", &UiButton_RFT_Pro::onButtonUp)
        .method("OnPointerDown", &UiButton_RFT_Pro::OnPointerDown)
        .method("OnPointerUp", &UiButton_RFT_Pro::OnPointerUp);
    using P = BikeInputProvider;
    // The key, button and joystick settings come first, then the resulting amounts.
    // joystickDeadzone is a magnitude from 0 to 1, but pullBackThreshold runs from -1 to 0 because
    // pulling back is the negative side of the axis; a positive value lies outside its range.
    // minSpeedForWheelie is in metres per second, so 5 means 18 km/h. CutPressed has a getter
    // only. ResetInuts and ResetInputs are two separate entries, and each string matches the
    // spelling of its member.
    reg.add<P>("BikeInputProvider", "Rodaflex_Pro.BikeInputProvider")
        .base<net::NetworkBehaviour>()
        .priority(engine::ExecOrder::InputProvider)
        .networkName("BikeInputProvider")
        .field("mototrixControllerPro", &P::mototrixControllerPro)
        .field("AccelerateKey", &P::AccelerateKey)
        .field("ReverseKey", &P::ReverseKey)
        .field("HandBrakeKey", &P::HandBrakeKey)
        .field("SteeringLeftKey", &P::SteeringLeftKey)
        .field("SteeringRightKey", &P::SteeringRightKey)
        .field("WheelieKey", &P::WheelieKey)
        .field("CutKey", &P::CutKey)
        .field("AccelerateButton", &P::AccelerateButton)
        .field("ReverseButton", &P::ReverseButton)
        .field("HandBrakeButton", &P::HandBrakeButton)
        .field("SteeringLeftButton", &P::SteeringLeftButton)
        .field("SteeringRightButton", &P::SteeringRightButton)
        .field("WheelieButton", &P::WheelieButton)
        .field("CutButton", &P::CutButton)
        .field("joystick", &P::joystick)
        .field("joystickCanAccelerate", &P::joystickCanAccelerate)
        .field("usePullBackForWheelie", &P::usePullBackForWheelie)
        .field("allowReverseFromJoystick", &P::allowReverseFromJoystick)
        .field("joystickDeadzone", &P::joystickDeadzone, {.min = 0.0f, .max = 1.0f})
        .field("pullBackThreshold", &P::pullBackThreshold, {.min = -1.0f, .max = 0.0f})
        .field("requireAcceleratingForWheelie", &P::requireAcceleratingForWheelie)
        .field("minSpeedForWheelie", &P::minSpeedForWheelie, {.unit = "m/s"})
        .field("verticalSense", &P::verticalSense)
        .field("autoAccelerateWhenWheelieOnButtons", &P::autoAccelerateWhenWheelieOnButtons)
        .field("wheelieAutoAccel", &P::wheelieAutoAccel)
        .field("limitBrakingWhileWheelie", &P::limitBrakingWhileWheelie)
        .field("wheelieHandbrakeScale", &P::wheelieHandbrakeScale)
        .field("blockReverseWhileWheelie", &P::blockReverseWhileWheelie)
        .field("Accelerate", &P::Accelerate)
        .field("Reverse", &P::Reverse)
        .field("HandBrake", &P::HandBrake)
        .field("SteeringLeft", &P::SteeringLeft)
        .field("SteeringRight", &P::SteeringRight)
        .field("Wheelie", &P::Wheelie)
        .property("CutPressed", &P::CutPressed)
        .method("TryAutoAssignMobileInputs", &P::TryAutoAssignMobileInputs)
        .method("ResetInuts", &P::ResetInuts)
        .method("ResetInputs", &P::ResetInputs);
}

// Keep this list complete: a bike component whose registrar is not called from here, directly or
// through another registrar, is not registered by this function. Several of the calls go to
// functions defined next to their own component.
void registerTypes(engine::TypeRegistry& reg) {
    // Comes first because the controller and the input provider both name net::NetworkBehaviour as
    // their base.
    net::registerTypes(reg);
    registerControllerTypes(reg);
    registerInputTypes(reg);
    registerSyncTypes(reg);
    registerCameraTypes(reg);
    registerCrashTypes(reg);
    registerRagdollReferenceTypes(reg);
    registerSkidmarkTypes(reg);
    registerBikerAnimationTargetsTypes(reg);
    registerBikerRigReferencesTypes(reg);
    registerBikerAnimationControllerTypes(reg);
    registerBikeTestMonitorTypes(reg);
    // The spawner has just two fields and is registered in place, with no registrar of its own.
    // clientSpacing is a distance in metres.
    reg.add<LocalBikeSpawner>("LocalBikeSpawner", "Rodaflex_Pro.LocalBikeSpawner")
        .field("bikeTemplate", &LocalBikeSpawner::bikeTemplate)
        .field("clientSpacing", &LocalBikeSpawner::clientSpacing, {.unit = "m"});
    registerRoncoStateSyncTypes(reg);
    registerRoncoAudioTypes(reg);
    registerStatusLiteTypes(reg);
    registerWheelieRagdollTypes(reg);
    registerColliderSoundTypes(reg);
    registerSpeedometerTypes(reg);
    registerTrickTypes(reg);
    registerTricksControllerTypes(reg);
    registerProceduralAnimationTypes(reg);
    registerSwitcherTypes(reg);
    registerResetBikeTypes(reg);
}

}  // namespace game::bike
