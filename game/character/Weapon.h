#pragma once
// The kit's firearm item: magazine and reserve, fire mode, aim mode, fire rate. Shots, recoil and
// shells are filled in with the combat parts; here the character core's hooks only.
#include <string>

#include <glm/glm.hpp>

#include "game/character/KQHoldableItem.h"

namespace game::character {

enum class WeaponFireMode : std::int32_t { Auto = 0, SemiAuto = 1, BoltAction = 2, Shotgun = 3 };
enum class WeaponAimMode : std::int32_t { None = 0, CameraApproach = 1, Scope = 2 };

class Weapon : public KQHoldableItem {
public:
    WeaponFireMode FireMode = WeaponFireMode::Auto;
    WeaponAimMode AimMode = WeaponAimMode::CameraApproach;
    int BulletsPerMagazine = 30, TotalBullets = 90, BulletsAmounts = 30;
    float Fire_Rate = 0.1f, CurrentFireRateToShoot = 0.0f, Precision = 1.0f, ShotErrorProbability = 0.0f;
    engine::Ref<engine::GameObject> Shoot_Point;
    std::string BulletShell;  // template of the ejected shell; empty: none
    glm::vec3 aimPosition{0.0f}, aimDirection{0.0f, 0.0f, 1.0f};

    void update() override;
    void UseItem() override;
    // Refills the magazine from the reserve.
    void Reload();
    void SetWeaponOrientation(glm::vec3 position, glm::vec3 direction);
    glm::vec3 shootPoint() const;
};

void registerWeaponTypes(engine::TypeRegistry& reg);

}  // namespace game::character
