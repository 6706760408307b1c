#pragma once
// The kit's firearm item, fired on the peer that owns its holder: magazine and reserve, fire
// mode, fire rate and spread. A shot casts from the muzzle and spawns a Bullet aimed at what the
// cast hit; only that peer sees the bullet, whose hits become damage requests.
//
// Lifecycle:
//   start   the fire-rate clock starts 0.05 s short of ready; the holder's hit boxes join the
//           colliders bullets never touch.
//   update  cool-down (CanUseItem), spread recovery.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "game/character/KQHoldableItem.h"

namespace physics {
class Collider;
}

namespace game::character {

class Bullet;
class KQCharacterBrain;

enum class WeaponFireMode : std::int32_t { Auto = 0, SemiAuto = 1, BoltAction = 2, Shotgun = 3 };
enum class WeaponAimMode : std::int32_t { None = 0, CameraApproach = 1, Scope = 2 };

// What the server checks a remote hit against: the largest damage one hit can carry and the
// fastest rate hits can come.
struct WeaponDamageData {
    float maxHit = 0.0f;        // bullet damage x head multiplier
    float hitsPerSecond = 0.0f; // pellets / fire rate
    float range = 505.0f;       // metres
};

class Weapon : public KQHoldableItem {
public:
    engine::Ref<KQCharacterBrain> TPSControllerUser;
    glm::vec3 ShootDirection{0.0f, 0.0f, 1.0f}, CameraPosition{0.0f};
    std::uint32_t RaycastingLayers = 0;
    WeaponFireMode FireMode = WeaponFireMode::Auto;
    WeaponAimMode AimMode = WeaponAimMode::CameraApproach;
    int BulletsPerMagazine = 30, TotalBullets = 90, BulletsAmounts = 30, NumberOfShotgunBulletsPerShot = 12;
    bool InfiniteAmmo = false;
    float Fire_Rate = 0.1f, CurrentFireRateToShoot = 0.0f, Precision = 1.0f, LossOfAccuracyPerShot = 1.0f,
          ShotErrorProbability = 0.0f;
    std::string BulletPrefab, MuzzleFlashParticlePrefab;
    engine::Ref<engine::GameObject> Shoot_Position;
    std::vector<engine::Ref<physics::Collider>> ListToIgnoreBulletCollision;
    std::string BulletShell;  // template of the ejected shell; empty: none
    bool enableBulletDirectionCorrection = true;
    float HeadDamageMultiplier = 5.0f;  // the largest body-part multiplier a hit can meet
    std::string ShootAudio, ReloadAudio;  // clip names
    bool spawnBullets = true;  // false: shots spawn no kit bullet (another road carries the damage)

    void start() override;
    void update() override;
    void UseItem() override;
    // One shot; false when the weapon was not ready.
    bool Shot();
    void fire();  // Shot by name
    // Refills the magazine from the reserve (rounds left in it are kept).
    void Reload();
    void SetWeaponOrientation(glm::vec3 position, glm::vec3 direction);
    Bullet* BulletSpawn(const std::string& prefab, glm::vec3 from, glm::vec3 finalPoint, glm::quat rotation,
                        glm::vec3 normal);
    glm::vec3 shootPoint() const;
    glm::vec3 muzzleForward() const;
    // The holder's object (the item's topmost character), else the weapon's own root.
    engine::GameObject& holderObject() const;
    // The bullet template's damage (largest of its kit and networked bullets), read once.
    float bulletDamage();
    WeaponDamageData damageData();
    std::uint32_t raycastingLayers() const;

    int shotsFired = 0;

private:
    float spread() { return std::uniform_real_distribution<float>(-0.5f, 0.5f)(rng_); }
    std::minstd_rand rng_{0x5eed};
    float bulletDamage_ = -1.0f;
};

void registerWeaponTypes(engine::TypeRegistry& reg);

}  // namespace game::character
