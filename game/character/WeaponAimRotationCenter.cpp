#include "game/character/WeaponAimRotationCenter.h"

#include "engine/core/Registry.h"

namespace game::character {

void registerAimCenterTypes(engine::TypeRegistry& reg) {
    reg.add<WeaponAimRotationCenter>("WeaponAimRotationCenter", "KQTPS.Weapons.WeaponAimRotationCenter");
}

}  // namespace game::character
