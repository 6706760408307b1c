/*
 * Fills the type registry with the car components, their records and enums, tying text names to
 * classes, member pointers, accessor pairs and methods. registerTypes() is the entry point: it
 * registers the networking types, runs the four helpers here in turn, then calls the separate
 * functions for the vehicle and AI controller types. The registry passed by reference is the only
 * state they share, so call order is the order in which types reach it. Name strings are
 * independent of the C++ identifiers, and the compiler does not compare the two.
 */
#include "game/cars/Register.h"

#include "engine/audio/Audio.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Registry.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Render.h"
#include "engine/ui/Controls.h"
#include "game/bike/BikeInputProvider.h"
#include "physics/Components.h"
#include "game/cars/AIVehicleController.h"
#include "game/cars/AngularVelocityReducer.h"
#include "game/cars/AudioSystem.h"
#include "game/cars/CarSwitcher.h"
#include "game/cars/CarSync.h"
#include "game/cars/CarTestMonitor.h"
#include "game/cars/CollisionSpark.h"
#include "game/cars/CustomBodyFriction.h"
#include "game/cars/GearSystem.h"
#include "game/cars/InputManager_KDR.h"
#include "game/cars/LocalAxisTorqueController.h"
#include "game/cars/LocalCarSpawner.h"
#include "game/cars/NitroBoost.h"
#include "game/cars/ResetVehicle.h"
#include "game/cars/SirenSystem.h"
#include "game/cars/Skidmarks.h"
#include "game/cars/SuspensionSystem.h"
#include "game/cars/TireSmoke.h"
#include "game/cars/TrakvelVehicleController.h"
#include "game/cars/UiButton_KDR.h"
#include "game/cars/Vehicle.h"
#include "game/cars/WheelSkid.h"
#include "net/Register.h"

namespace game::cars {

namespace {

// Registers the events record and then the controller. A field entry gives the registry direct
// access to a member, while a property entry goes through a getter and a setter.
void registerController(engine::TypeRegistry& reg) {
    // The record's three events get names of their own here; the controller below lists its
    // VehicleEvents member as a single field.
    reg.record<Vehicle_Events>("Vehicle_Events")
        .field("OnTakeOff", &Vehicle_Events::OnTakeOff)
        .field("OnGrounded", &Vehicle_Events::OnGrounded)
        .field("OnGearChange", &Vehicle_Events::OnGearChange);
    using C = TrakvelVehicleController;
    // Braces after a member pointer carry its unit and limits: MaxTurnAngle is declared from 0 to
    // 80 degrees, MaxSpeed has only a lower bound of 0. Keep the unit in step with the code that
    // reads the value, since the text converts nothing. The spellings CenterOfMass_air and
    // CentreOfMass_ground differ, and both strings match their members as they stand. In this
    // class WheelSkid is a member; the component type of that name is registered in
    // registerEffects().
    reg.add<C>("TrakvelVehicleController")
        .base<net::NetworkBehaviour>()
        .priority(engine::ExecOrder::Controller)
        .networkName("TrakvelVehicleController")
        .field("springForce", &C::springForce)
        .field("springDamper", &C::springDamper)
        .field("MaxSpringDistance", &C::MaxSpringDistance, {.unit = "m"})
        .field("MaxSpeed", &C::MaxSpeed, {.min = 0.0f, .unit = "m/s"})
        .field("Acceleration", &C::Acceleration, {.unit = "m/s²"})
        .field("AccelerationCurve", &C::AccelerationCurve)
        .field("InclineAccelerationCurve", &C::InclineAccelerationCurve)
        .field("MaxTurnAngle", &C::MaxTurnAngle, {.min = 0.0f, .max = 80.0f, .unit = "°"})
        .field("turnCurve", &C::turnCurve)
        .field("brakeAcceleration", &C::brakeAcceleration, {.unit = "m/s²"})
        .field("RollingResistance", &C::RollingResistance, {.unit = "m/s²"})
        .field("driftFactor", &C::driftFactor)
        .field("maxDriftAngle", &C::maxDriftAngle, {.unit = "°"})
        .field("driftAngle", &C::driftAngle, {.unit = "°"})
        .field("FrictionCoefficient", &C::FrictionCoefficient)
        .field("slopeSlideAngle", &C::slopeSlideAngle, {.unit = "°"})
        .field("sideFrictionCurve", &C::sideFrictionCurve)
        .field("forwardFrictionCurve", &C::forwardFrictionCurve)
        .field("CenterOfMass_air", &C::CenterOfMass_air)
        .field("CentreOfMass_ground", &C::CentreOfMass_ground, {.unit = "m"})
        .field("AutoCounterSteer", &C::AutoCounterSteer)
        .field("DownForce", &C::DownForce, {.unit = "m/s²"})
        .field("groundAngularDrag", &C::groundAngularDrag)
        .field("airAngularDrag", &C::airAngularDrag)
        .field("VehicleBody", &C::VehicleBody)
        .field("forwardBodyTilt", &C::forwardBodyTilt, {.unit = "°"})
        .field("sidewaysBodyTilt", &C::sidewaysBodyTilt, {.unit = "°"})
        .field("WheelSkid", &C::WheelSkid)
        .field("SkidMarkController", &C::SkidMarkController)
        .field("wheelRadius", &C::wheelRadius, {.min = 0.0f, .unit = "m"})
        .field("maxWheelTravel", &C::maxWheelTravel, {.unit = "m"})
        .field("skidmarkWidth", &C::skidmarkWidth, {.unit = "m"})
        .field("HardPoints", &C::HardPoints)
        .field("Wheels", &C::Wheels)
        .field("VehicleEvents", &C::VehicleEvents)
        .field("steerInput", &C::steerInput)
        .field("accelerationInput", &C::accelerationInput)
        .field("handbrakeInput", &C::handbrakeInput)
        .field("rearTrack", &C::rearTrack, {.unit = "m"})
        .field("wheelBase", &C::wheelBase, {.unit = "m"})
        .field("localVehicleVelocity", &C::localVehicleVelocity, {.unit = "m/s"})
        .field("vehicleIsGrounded", &C::vehicleIsGrounded)
        .field("CanAccelerate", &C::CanAccelerate)
        .property("GroundedProperty", &C::GroundedProperty, &C::setGroundedProperty);
}

// Registers the on-screen button, the two nested input records and the component that holds them.
void registerInput(engine::TypeRegistry& reg) {
    // NitroBoost reads isPressed on its fixed step and compares it with the previous step to find
    // a new press.
    reg.add<UiButton_KDR>("UiButton_KDR").field("isPressed", &UiButton_KDR::isPressed);
    using K = InputManager_KDR;
    // The dotted name repeats the C++ nesting, which keeps this record apart from the mobile one
    // although the two share five field names.
    reg.record<K::KeyboardInput>("InputManager_KDR.KeyboardInput")
        .field("steerLeft", &K::KeyboardInput::steerLeft)
        .field("steerRight", &K::KeyboardInput::steerRight)
        .field("accelerate", &K::KeyboardInput::accelerate)
        .field("decelerate", &K::KeyboardInput::decelerate)
        .field("handBrake", &K::KeyboardInput::handBrake);
    // Has the same five controls as the keyboard record plus a joystick. A control added to one
    // record does not appear in the other by itself.
    reg.record<K::MobileInput>("InputManager_KDR.MobileInput")
        .field("steerLeft", &K::MobileInput::steerLeft)
        .field("steerRight", &K::MobileInput::steerRight)
        .field("accelerate", &K::MobileInput::accelerate)
        .field("decelerate", &K::MobileInput::decelerate)
        .field("handBrake", &K::MobileInput::handBrake)
        .field("joystick", &K::MobileInput::joystick);
    // The three input values are registered as properties, so a write by name runs the setter
    // instead of storing straight into a member. The spelling ResetInuts is the method's real
    // name, also used by LocalCarSpawner, so changing it means changing the string, the pointer
    // and that call.
    reg.add<K>("InputManager_KDR")
        .base<net::NetworkBehaviour>()
        .priority(engine::ExecOrder::InputProvider)
        .networkName("InputManager_KDR")
        .field("TrakvelVehicleController", &K::TrakvelVehicleController)
        .field("keyboardInput", &K::keyboardInput)
        .field("mobileInput", &K::mobileInput)
        .property("SteerInput", &K::SteerInput, &K::setSteerInput)
        .property("AccelerationInput", &K::AccelerationInput, &K::setAccelerationInput)
        .property("HandbrakeInput", &K::HandbrakeInput, &K::setHandbrakeInput)
        .method("ResetInuts", &K::ResetInuts);
}

// Registers wheel syncing, gears and sound, and the tire effects. Of these only CarSync is given a
// network base and a network name; the others are added as plain components.
void registerEffects(engine::TypeRegistry& reg) {
    // CarSync, the controller and the input component are the three types given an explicit
    // execution priority in this file. The rest are added without one, so nothing here fixes their
    // order against each other.
    reg.add<CarSync>("CarSync")
        .base<net::NetworkBehaviour>()
        .priority(engine::ExecOrder::SyncFollower)
        .networkName("CarSync")
        .field("wheelsToSync", &CarSync::wheelsToSync)
        .field("interpolationSpeed", &CarSync::interpolationSpeed);
    // Speeds here are labelled km/h while the controller's MaxSpeed is in m/s. A controller speed
    // of 20 m/s corresponds to 20 * 3.6 = 72 km/h in gearSpeeds, so values cannot be copied across
    // unchanged.
    reg.add<GearSystem>("GearSystem")
        .field("vehicleController", &GearSystem::vehicleController)
        .field("gearSpeeds", &GearSystem::gearSpeeds, {.unit = "km/h"})
        .field("AudioSystem", &GearSystem::AudioSystem)
        .field("VehicleSpeed", &GearSystem::VehicleSpeed, {.unit = "km/h"})
        .field("currentGear", &GearSystem::currentGear)
        .property("CurrentGearProperty", &GearSystem::CurrentGearProperty, &GearSystem::setCurrentGearProperty);
    // The one add call here that passes a second name. AudioSystem is the component type on this
    // line, whereas GearSystem::AudioSystem above is a member of GearSystem.
    reg.add<AudioSystem>("AudioSystem", "Trakvel.AudioSystem")
        .field("engineSound", &AudioSystem::engineSound)
        .field("GearSound", &AudioSystem::GearSound)
        .field("minPitch", &AudioSystem::minPitch)
        .field("maxPitch", &AudioSystem::maxPitch);
    // Both methods are registered beside the field, so smoke can be started and stopped by name as
    // well as from C++.
    reg.add<TireSmoke>("TireSmoke").field("smoke", &TireSmoke::smoke).method("playSmoke", &TireSmoke::playSmoke).method("stopSmoke", &TireSmoke::stopSmoke);
    reg.add<WheelSkid>("WheelSkid")
        .field("smoke", &WheelSkid::smoke)
        .field("skidSound", &WheelSkid::skidSound)
        .field("radius", &WheelSkid::radius, {.unit = "m"});
    // A separate setting from the controller's skidmarkWidth, which differs only in its first
    // letter. The two strings name members of different types, so mixing them up addresses the
    // wrong one.
    reg.add<Skidmarks>("Skidmarks").field("SkidmarkWidth", &Skidmarks::SkidmarkWidth, {.unit = "m"});
}

// Registers the optional parts and the test-scene tools. NitroBoost's enums and record come before
// the component whose fields use them.
void registerAddOns(engine::TypeRegistry& reg) {
    using N = NitroBoost;
    // Labels are bound to enumerators, not to positions in this list, so reordering the lines
    // changes no value. A new enumerator needs its own entry here to have a label, and its own
    // case in boostForce() to affect the power.
    reg.enumeration<N::BoostType>("NitroBoost.BoostType", {{"Linear", N::BoostType::Linear},
                                                            {"Exponential", N::BoostType::Exponential},
                                                            {"CustomCurve", N::BoostType::CustomCurve}});
    // Hold, value 2, is the member's default although it stands last; SingleUse is value 0.
    reg.enumeration<N::ActivationMode>("NitroBoost.ActivationMode", {{"SingleUse", N::ActivationMode::SingleUse},
                                                                      {"Toggle", N::ActivationMode::Toggle},
                                                                      {"Hold", N::ActivationMode::Hold}});
    // Only Custom makes boostForce() read customBoostDirection. A direction without a case in its
    // switch would push along the world's +Z axis.
    reg.enumeration<N::BoostDirection>("NitroBoost.BoostDirection", {{"Forward", N::BoostDirection::Forward},
                                                                      {"Backward", N::BoostDirection::Backward},
                                                                      {"Custom", N::BoostDirection::Custom}});
    // These are the designer-side events. NitroBoost::start() subscribes to the matching plain
    // events and forwards them here; the plain ones are not registered.
    reg.record<N::BoostEvents>("NitroBoost.BoostEvents")
        .field("OnBoostStartEvent", &N::BoostEvents::OnBoostStartEvent)
        .field("OnBoostEndEvent", &N::BoostEvents::OnBoostEndEvent)
        .field("OnBoostCooldownStartEvent", &N::BoostEvents::OnBoostCooldownStartEvent)
        .field("OnBoostCooldownEndEvent", &N::BoostEvents::OnBoostCooldownEndEvent);
    // Only settings and references are listed. The timers, the boosting and cooldown flags and
    // netBoosting are left out because they are run-time state. Duration and cooldown are declared
    // with a minimum of 0, but maxSpeed has none, since zero or less switches the speed limit off.
    // The network name is the same string that networkTypeName() returns, so a change to one
    // belongs with a change to the other.
    reg.add<N>("NitroBoost")
        .base<net::NetworkBehaviour>()
        .networkName("NitroBoost")
        .field("vehicleRigidbody", &N::vehicleRigidbody)
        .field("boostType", &N::boostType)
        .field("activationMode", &N::activationMode)
        .field("boostDirection", &N::boostDirection)
        .field("customBoostDirection", &N::customBoostDirection)
        .field("boostPower", &N::boostPower, {.unit = "N"})
        .field("boostDuration", &N::boostDuration, {.min = 0.0f, .unit = "s"})
        .field("boostCooldown", &N::boostCooldown, {.min = 0.0f, .unit = "s"})
        .field("maxSpeed", &N::maxSpeed, {.unit = "m/s"})
        .field("activationKey", &N::activationKey)
        .field("useMobileInput", &N::useMobileInput)
        .field("activationButton", &N::activationButton)
        .field("boostCurve", &N::boostCurve)
        .field("nitroVfx", &N::nitroVfx)
        .field("boostStartClip", &N::boostStartClip)
        .field("boostLoopClip", &N::boostLoopClip)
        .field("boostEndClip", &N::boostEndClip)
        .field("audioSource", &N::audioSource)
        .field("boostEvents", &N::boostEvents);
    // The material indices carry no limits here because the valid range depends on the mesh;
    // SirenSystem::start() checks them against the material count. Calling StartStopSiren by name
    // flips the state directly, without the wait that update() applies to the key.
    reg.add<SirenSystem>("SirenSystem")
        .base<net::NetworkBehaviour>()
        .networkName("SirenSystem")
        .field("sirenMesh", &SirenSystem::sirenMesh)
        .field("sirenSounds", &SirenSystem::sirenSounds)
        .field("onlyOne", &SirenSystem::onlyOne)
        .field("siren1Index", &SirenSystem::siren1Index)
        .field("siren2Index", &SirenSystem::siren2Index)
        .field("toggleKey", &SirenSystem::toggleKey)
        .method("StartStopSiren", &SirenSystem::StartStopSiren);
    // Trunk is the only field registered, and the angle is reached through a method instead of a
    // stored value.
    reg.add<SuspensionSystem>("SuspensionSystem")
        .base<net::NetworkBehaviour>()
        .networkName("SuspensionSystem")
        .field("Trunk", &SuspensionSystem::Trunk)
        .method("SetTrunkAngle", &SuspensionSystem::SetTrunkAngle);
    // Impulse is mass times change of speed: a 1000 kg body stopped from 2 m/s takes 2000 N·s,
    // which gives a scale for choosing Collision_impulse.
    reg.add<CollisionSpark>("CollisionSpark")
        .field("CollisionSpark_prefab", &CollisionSpark::CollisionSpark_prefab)
        .field("Collision_impulse", &CollisionSpark::Collision_impulse, {.unit = "N·s"})
        .field("collision_sfx", &CollisionSpark::collision_sfx);
    // The TrakvelVehicleController entry is a member of this component that shares its name with
    // the controller class.
    reg.add<CustomBodyFriction>("CustomBodyFriction")
        .field("TrakvelVehicleController", &CustomBodyFriction::TrakvelVehicleController)
        .field("bodyCollider", &CustomBodyFriction::bodyCollider)
        .field("LowerBodyFriction", &CustomBodyFriction::LowerBodyFriction)
        .field("UpperBodyFriction", &CustomBodyFriction::UpperBodyFriction)
        .method("resetFrictionMatProperties", &CustomBodyFriction::resetFrictionMatProperties);
    using A = AngularVelocityReducer;
    // There is one method per local axis, so cancelling spin on two axes takes two calls.
    reg.add<A>("AngularVelocityReducer")
        .field("rb", &A::rb)
        .method("cancelAngularSpeed_local_X", &A::cancelAngularSpeed_local_X)
        .method("cancelAngularSpeed_local_Y", &A::cancelAngularSpeed_local_Y)
        .method("cancelAngularSpeed_local_Z", &A::cancelAngularSpeed_local_Z);
    using L = LocalAxisTorqueController;
    // The unit is rad/s² and not N·m because the torque is applied in Acceleration mode. At the
    // default 10, a step of 0.02 s adds 10 * 0.02 = 0.2 rad/s of spin.
    reg.add<L>("LocalAxisTorqueController")
        .field("rb", &L::rb)
        .field("rotateLeftKey", &L::rotateLeftKey)
        .field("rotateRightKey", &L::rotateRightKey)
        .field("torqueAmount", &L::torqueAmount, {.unit = "rad/s²"});
    // currentCarIndex is a plain field, so writing it by name only stores the number; SwitchToCar
    // is the entry that runs code.
    reg.add<CarSwitcher>("CarSwitcher")
        .field("cars", &CarSwitcher::cars)
        .field("currentCarIndex", &CarSwitcher::currentCarIndex)
        .method("SwitchToCar", &CarSwitcher::SwitchToCar);
    // Has no settings. Only resetVehicle is bound to a key in the class itself; Quit and
    // ResetScene wait for a call from elsewhere.
    reg.add<ResetVehicle>("ResetVehicle")
        .method("resetVehicle", &ResetVehicle::resetVehicle)
        .method("Quit", &ResetVehicle::Quit)
        .method("ResetScene", &ResetVehicle::ResetScene);
    reg.add<CarTestMonitor>("CarTestMonitor")
        .field("followCamera", &CarTestMonitor::followCamera)
        .field("switcher", &CarTestMonitor::switcher)
        .field("restSeconds", &CarTestMonitor::restSeconds, {.unit = "s"});
    // The string is handed to spawnTemplate(), and a name that yields no object ends in an error
    // in the log and no car.
    reg.add<LocalCarSpawner>("LocalCarSpawner").field("carTemplate", &LocalCarSpawner::carTemplate);
}

}  // namespace

// Networking types go first, ahead of the components that name net::NetworkBehaviour as their
// base. A new helper has to be called from here, or its types never reach the registry.
void registerTypes(engine::TypeRegistry& reg) {
    net::registerTypes(reg);
    registerController(reg);
    registerInput(reg);
    registerEffects(reg);
    registerAddOns(reg);
    registerVehicleTypes(reg);
    registerAIVehicleControllerTypes(reg);
}

}  // namespace game::cars
