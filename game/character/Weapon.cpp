#include "game/character/Weapon.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"

namespace game::character {

void Weapon::update() { CurrentFireRateToShoot += world().time().deltaTime; }

void Weapon::UseItem() {
    if (!CanUseItem || BulletsAmounts <= 0 || CurrentFireRateToShoot < Fire_Rate) return;
    KQHoldableItem::UseItem();
    --BulletsAmounts;
    CurrentFireRateToShoot = 0.0f;
}

void Weapon::Reload() {
    const int take = std::min(std::max(BulletsPerMagazine - BulletsAmounts, 0), TotalBullets);
    BulletsAmounts += take;
    TotalBullets -= take;
}

void Weapon::SetWeaponOrientation(glm::vec3 position, glm::vec3 direction) {
    aimPosition = position;
    aimDirection = direction;
}

glm::vec3 Weapon::shootPoint() const {
    const engine::GameObject* p = Shoot_Point.get();
    return p ? p->transform().position() : transform().position();
}

void registerWeaponTypes(engine::TypeRegistry& reg) {
    reg.enumeration<WeaponFireMode>("WeaponFireMode", {{"Auto", WeaponFireMode::Auto},
                                                       {"SemiAuto", WeaponFireMode::SemiAuto},
                                                       {"BoltAction", WeaponFireMode::BoltAction},
                                                       {"Shotgun", WeaponFireMode::Shotgun}});
    reg.enumeration<WeaponAimMode>("WeaponAimMode", {{"None", WeaponAimMode::None},
                                                     {"CameraApproach", WeaponAimMode::CameraApproach},
                                                     {"Scope", WeaponAimMode::Scope}});
    reg.add<Weapon>("Weapon", "KQTPS.Weapons.Weapon")
        .base<KQHoldableItem>()
        .field("FireMode", &Weapon::FireMode)
        .field("AimMode", &Weapon::AimMode)
        .field("BulletsPerMagazine", &Weapon::BulletsPerMagazine)
        .field("TotalBullets", &Weapon::TotalBullets)
        .field("BulletsAmounts", &Weapon::BulletsAmounts)
        .field("Fire_Rate", &Weapon::Fire_Rate)
        .field("Precision", &Weapon::Precision)
        .field("ShotErrorProbability", &Weapon::ShotErrorProbability)
        .field("Shoot_Point", &Weapon::Shoot_Point)
        .field("BulletShell", &Weapon::BulletShell)
        .method("Reload", &Weapon::Reload);
}

}  // namespace game::character
