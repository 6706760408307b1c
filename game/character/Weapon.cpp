#include "game/character/Weapon.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"
#include "game/character/Bullet.h"
#include "game/character/KQCharacterBrain.h"
#include "physics/Physics.h"

namespace game::character {

namespace {
constexpr float kAimRange = 500.0f;
constexpr float kBulletLifetime = 10.0f;
constexpr float kMinForwardDot = 0.3f;

// The number field `key` of the first component of `type` in template data; `fallback` without one.
float templateField(const nlohmann::json* data, std::initializer_list<std::string_view> types, const char* key,
                    float fallback, bool* found) {
    if (!data || !data->contains("components")) return fallback;
    for (const auto& c : (*data)["components"]) {
        const std::string type = c.value("type", "");
        if (std::find(types.begin(), types.end(), type) == types.end()) continue;
        *found = true;
        const auto fields = c.value("fields", nlohmann::json::object());
        const auto it = fields.find(key);
        return it != fields.end() && it->is_number() ? it->get<float>() : fallback;
    }
    return fallback;
}
}  // namespace

void Weapon::start() {
    CurrentFireRateToShoot = Fire_Rate - 0.05f;
    if (!TPSControllerUser) TPSControllerUser = getComponentInParent<KQCharacterBrain>(true);
    if (KQCharacterBrain* holder = TPSControllerUser.get())
        for (physics::Collider* c : holder->gameObject().getComponentsInChildren<physics::Collider>(true))
            if (c->gameObject().layer() == 9) ListToIgnoreBulletCollision.emplace_back(c);
}

void Weapon::update() {
    const float dt = world().time().deltaTime;
    if (CanUseItem && CurrentFireRateToShoot < Fire_Rate) CanUseItem = false;
    if (!CanUseItem) {
        CurrentFireRateToShoot += dt;
        if (CurrentFireRateToShoot >= Fire_Rate) {
            CanUseItem = true;
            IsUsingItem = false;
        }
    }
    if (BulletsAmounts <= 0) CanUseItem = false;
    ShotErrorProbability -= ShotErrorProbability * std::clamp(Precision * dt, 0.0f, 1.0f);
}

void Weapon::UseItem() {
    if (CanUseItem && BulletsAmounts >= 1 && CurrentFireRateToShoot >= Fire_Rate) {
        KQHoldableItem::UseItem();
        Shot();
    }
    CanUseItem = false;
    IsUsingItem = true;
}

std::uint32_t Weapon::raycastingLayers() const {
    if (RaycastingLayers) return RaycastingLayers;
    return physics::layerMask(world(), {"Character", "Bones", "Default", "Walls", "Terrain", "Vehicle",
                                        "VehicleMeshCollider"});
}

engine::GameObject& Weapon::holderObject() const {
    if (KQCharacterBrain* b = TPSControllerUser.get()) return b->gameObject();
    if (auto* b = getComponentInParent<KQCharacterBrain>(true)) return b->gameObject();
    return transform().root().gameObject();
}

glm::vec3 Weapon::muzzleForward() const {
    const engine::GameObject* p = Shoot_Position.get();
    return p ? p->transform().forward() : transform().forward();
}

bool Weapon::Shot() {
    if (!CanUseItem || BulletsAmounts < 1) {
        world().log().info(
            "Tried to shot but the CanUseItem variable is false, if using Prevent Gun Clipping ignore this message.");
        return false;
    }
    const glm::vec3 muzzle = shootPoint();
    const glm::vec3 forward = muzzleForward();
    const std::uint32_t mask = raycastingLayers();
    engine::GameObject& holder = holderObject();
    const auto firstHit = [&](glm::vec3 from, glm::vec3 dir, physics::Hit& out) {
        return Bullet::firstHit(world(), from, dir, kAimRange, mask, &holder, out);
    };
    glm::vec3 dir = glm::length(ShootDirection) > 1e-6f ? glm::normalize(ShootDirection) : forward;
    if (enableBulletDirectionCorrection && glm::dot(CameraPosition, CameraPosition) > 0.0f) {
        physics::Hit aim;
        if (firstHit(CameraPosition, dir, aim)) {
            const glm::vec3 to = aim.point - muzzle;
            dir = glm::length(to) < 1e-5f ? glm::vec3(0.0f) : glm::normalize(to);
        }
    }
    if (glm::dot(dir, forward) < kMinForwardDot) dir = forward;
    const glm::quat muzzleRotation = Shoot_Position ? Shoot_Position->transform().rotation() : transform().rotation();
    const int pellets = FireMode == WeaponFireMode::Shotgun ? std::max(NumberOfShotgunBulletsPerShot, 1) : 1;
    for (int i = 0; i < pellets; ++i) {
        const float scale = FireMode == WeaponFireMode::Shotgun ? 2.0f * LossOfAccuracyPerShot : ShotErrorProbability;
        glm::vec3 d = dir + glm::vec3(spread(), spread(), spread()) * scale;
        d = glm::length(d) > 1e-6f ? glm::normalize(d) : forward;
        ShotErrorProbability += FireMode == WeaponFireMode::Shotgun ? 5.0f * LossOfAccuracyPerShot : LossOfAccuracyPerShot;
        physics::Hit hit;
        const glm::quat rotation = engine::quat::lookRotation(d);
        if (firstHit(muzzle, d, hit))
            BulletSpawn(BulletPrefab, muzzle, hit.point, rotation, hit.normal);
        else
            BulletSpawn(BulletPrefab, muzzle, glm::vec3(0.0f), glm::length(d - forward) < 1e-6f ? muzzleRotation : rotation,
                        -forward);
    }
    IsUsingItem = true;
    if (!MuzzleFlashParticlePrefab.empty())
        if (engine::GameObject* fx = world().instantiate(
                MuzzleFlashParticlePrefab, {.position = muzzle, .rotation = muzzleRotation, .parent = &transform()}))
            world().destroy(*fx, 2.0f);
    CurrentFireRateToShoot = 0.0f;
    CanUseItem = false;
    if (!InfiniteAmmo) --BulletsAmounts;
    ++shotsFired;
    return true;
}

Bullet* Weapon::BulletSpawn(const std::string& prefab, glm::vec3 from, glm::vec3 finalPoint, glm::quat rotation,
                            glm::vec3 normal) {
    if (prefab.empty() || !spawnBullets) return nullptr;
    if (!TPSControllerUser) TPSControllerUser = getComponentInParent<KQCharacterBrain>(true);
    engine::GameObject* go = world().instantiate(prefab, {.position = from, .rotation = rotation});
    if (!go) return nullptr;
    world().destroy(*go, kBulletLifetime);
    auto* b = go->getComponent<Bullet>();
    if (!b) return nullptr;
    b->FinalPoint = finalPoint;
    b->FinalPointNormal = normal;
    b->SetOwner(&holderObject());
    b->Ignore(ListToIgnoreBulletCollision);
    return b;
}

void Weapon::fire() { Shot(); }

void Weapon::Reload() {
    const int take = std::min(std::max(BulletsPerMagazine - BulletsAmounts, 0), TotalBullets);
    BulletsAmounts += take;
    TotalBullets -= take;
}

void Weapon::SetWeaponOrientation(glm::vec3 position, glm::vec3 direction) {
    CameraPosition = position;
    ShootDirection = direction;
}

glm::vec3 Weapon::shootPoint() const {
    const engine::GameObject* p = Shoot_Position.get();
    return p ? p->transform().position() : transform().position();
}

float Weapon::bulletDamage() {
    if (bulletDamage_ >= 0.0f) return bulletDamage_;
    const nlohmann::json* data = BulletPrefab.empty() ? nullptr : world().scenes().templateData(BulletPrefab);
    bool kit = false, networked = false;
    const float a = templateField(data, {"Bullet", "KQTPS.Weapons.Bullet"}, "BulletDamage", 20.0f, &kit);
    const float b = templateField(data, {"BulletNetworked"}, "damage", 10.0f, &networked);
    bulletDamage_ = std::max(kit ? a : 0.0f, networked ? b : 0.0f);
    if (!std::isfinite(bulletDamage_) || bulletDamage_ < 0.0f) bulletDamage_ = 0.0f;
    return bulletDamage_;
}

WeaponDamageData Weapon::damageData() {
    WeaponDamageData d;
    d.maxHit = bulletDamage() * std::max(HeadDamageMultiplier, 1.0f);
    const float pellets = FireMode == WeaponFireMode::Shotgun ? float(std::max(NumberOfShotgunBulletsPerShot, 1)) : 1.0f;
    d.hitsPerSecond = pellets / std::max(Fire_Rate, 0.01f);
    return d;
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
        .field("TPSControllerUser", &Weapon::TPSControllerUser)
        .field("RaycastingLayers", &Weapon::RaycastingLayers)
        .field("FireMode", &Weapon::FireMode)
        .field("AimMode", &Weapon::AimMode)
        .field("BulletsPerMagazine", &Weapon::BulletsPerMagazine)
        .field("TotalBullets", &Weapon::TotalBullets)
        .field("BulletsAmounts", &Weapon::BulletsAmounts)
        .field("NumberOfShotgunBulletsPerShot", &Weapon::NumberOfShotgunBulletsPerShot)
        .field("InfiniteAmmo", &Weapon::InfiniteAmmo)
        .field("Fire_Rate", &Weapon::Fire_Rate)
        .field("Precision", &Weapon::Precision)
        .field("LossOfAccuracyPerShot", &Weapon::LossOfAccuracyPerShot)
        .field("ShotErrorProbability", &Weapon::ShotErrorProbability)
        .field("BulletPrefab", &Weapon::BulletPrefab)
        .field("MuzzleFlashParticlePrefab", &Weapon::MuzzleFlashParticlePrefab)
        .field("Shoot_Position", &Weapon::Shoot_Position)
        .field("ListToIgnoreBulletCollision", &Weapon::ListToIgnoreBulletCollision)
        .field("BulletShell", &Weapon::BulletShell)
        .field("enableBulletDirectionCorrection", &Weapon::enableBulletDirectionCorrection)
        .field("HeadDamageMultiplier", &Weapon::HeadDamageMultiplier)
        .field("ShootAudio", &Weapon::ShootAudio)
        .field("ReloadAudio", &Weapon::ReloadAudio)
        .method("Reload", &Weapon::Reload)
        .method("Shot", &Weapon::fire);
}

}  // namespace game::character
