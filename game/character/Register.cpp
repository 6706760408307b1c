/*
 * Gathers the character module's type registrations behind one call. It holds no state of its own:
 * registerTypes passes the same registry to one function after another, and those add their
 * components, enums, fields and methods to it.
 */
#include "game/character/Register.h"

#include "game/character/AdvancedRagdollController.h"
#include "game/character/AimOnMousePosition.h"
#include "game/character/AimOnRightJoystickDirection.h"
#include "game/character/CameraAimAssistent.h"
#include "game/character/Bullet.h"
#include "game/character/BulletNetworked.h"
#include "game/character/NetworkWeapon.h"
#include "game/character/NoAtropeloDamageKQ.h"
#include "game/character/HardDisableMeleeKQTPS.h"
#include "game/character/AutoWeaponAVNet_NoInput.h"
#include "game/character/WeaponSoundSyncRelayAuto.h"
#include "game/character/WeaponSoundSync.h"
#include "game/character/WeaponStateNet.h"
#include "game/character/WeaponStateAutoHook.h"
#include "game/character/WeaponStateBroadcaster.h"
#include "game/character/WeaponStateBroadcasterBridge.h"
#include "game/character/AimUIController.h"
#include "game/character/AimActionToggler.h"
#include "game/character/DamageableBody.h"
#include "game/character/DamageableBodyPart.h"
#include "game/character/ButtonVirtual.h"
#include "game/character/KQVehicleCharacterIK.h"
#include "game/character/ProceduralDrivingAnimation.h"
#include "game/character/Damager.h"
#include "game/character/DriveVehicles.h"
#include "game/character/KQCameraController.h"
#include "game/character/KQCharacterController.h"
#include "game/character/KQCoverTrigger.h"
#include "game/character/KQFootPlacement.h"
#include "game/character/KQFootstep.h"
#include "game/character/KQGameManager.h"
#include "game/character/BloodScreen.h"
#include "game/character/GlowBlink.h"
#include "game/character/HitMarkerEffect.h"
#include "game/character/KQHealth.h"
#include "game/character/KQSlowmotion.h"
#include "game/character/TestTrueDeath_Online.h"
#include "game/character/KQHoldableItem.h"
#include "game/character/KQInputManager.h"
#include "game/character/KQInventory.h"
#include "game/character/KQTPSAction.h"
#include "game/character/MeleeWeapon.h"
#include "game/character/TPSCameraController.h"
#include "game/character/ThrowableItem.h"
#include "game/character/Weapon.h"
#include "game/character/WeaponAimRotationCenter.h"

namespace game::character {

// A new component takes two edits here: the include of its header and a call to its register
// function. What is registered also matters while the game runs: TestTrueDeath_Online looks up a
// health component's methods and fields in the world's registry by type name, and a type without
// an entry there makes its lookups return false.
void registerTypes(engine::TypeRegistry& reg) {
    registerInputManagerTypes(reg);
    registerKitTypes(reg);
    registerCoverTypes(reg);
    registerActionTypes(reg);
    registerDriveVehiclesTypes(reg);
    registerButtonVirtualTypes(reg);
    registerVehicleCharacterIKTypes(reg);
    // Adds the LeanAxis enum as well as the component, which names KQTPSAction as its base.
    registerProceduralDrivingTypes(reg);
    registerHoldableItemTypes(reg);
    registerWeaponTypes(reg);
    registerMeleeWeaponTypes(reg);
    registerThrowableItemTypes(reg);
    registerInventoryTypes(reg);
    registerDamagerTypes(reg);
    registerBulletTypes(reg);
    registerBulletNetworkedTypes(reg);
    registerNetworkWeaponTypes(reg);
    // Makes the vehicle detection settings reachable by field name; IsVehicleHit itself is not
    // registered, so it is called from C++ only.
    registerNoAtropeloDamageKQTypes(reg);
    registerHardDisableMeleeKQTPSTypes(reg);
    registerAutoWeaponAVNetTypes(reg);
    registerWeaponSoundSyncRelayAutoTypes(reg);
    registerWeaponSoundSyncTypes(reg);
    registerWeaponStateNetTypes(reg);
    registerWeaponStateAutoHookTypes(reg);
    registerWeaponStateBroadcasterTypes(reg);
    registerWeaponStateBroadcasterBridgeTypes(reg);
    registerAimUIControllerTypes(reg);
    registerAimActionTogglerTypes(reg);
    registerDamageableBodyPartTypes(reg);
    registerDamageableBodyTypes(reg);
    registerFootPlacementTypes(reg);
    registerFootstepTypes(reg);
    registerAimCenterTypes(reg);
    registerHealthTypes(reg);
    // Registers TestTrueDeath_Online, including its KillNow and SetSuicideButtonVisible methods,
    // which can then be called by name.
    registerSelfKillTypes(reg);
    registerBloodScreenTypes(reg);
    registerHitMarkerTypes(reg);
    registerSlowmotionTypes(reg);
    registerGlowBlinkTypes(reg);
    registerRagdollControllerTypes(reg);
    registerCameraControllerTypes(reg);
    // TPSCameraController names KQCameraController as its base. Keep this call behind the base's
    // registration unless the registry is known to accept a base that arrives later.
    registerTPSCameraTypes(reg);
    registerAimAssistTypes(reg);
    registerAimActionTypes(reg);
    registerJoystickAimTypes(reg);
    registerBrainTypes(reg);
    registerControllerTypes(reg);
}

}  // namespace game::character
