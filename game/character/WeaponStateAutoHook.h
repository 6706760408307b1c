#pragma once
// The owner's poll of its armed state (pollHz a second): armed when the character's equipped item
// is a Weapon, else when an object tagged weaponTag is active under the watched roots (object
// names are not read: "arma" would match "Armature").
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "net/NetworkManager.h"

namespace game::character {

class WeaponStateNet;

class WeaponStateAutoHook : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "WeaponStateAutoHook"; }

    engine::Ref<WeaponStateNet> net;
    std::vector<engine::Ref<engine::GameObject>> watchRoots;  // empty: this object's hierarchy
    bool useTagDetection = true;
    std::string weaponTag = "Weapon";
    float pollHz = 10.0f;
    bool debugLogs = false;

    bool DetectArmed() const;
    void onNetworkSpawn() override;
    void update() override;

private:
    bool polling_ = false;
    float wait_ = 0.0f;
    void poll();
};

void registerWeaponStateAutoHookTypes(engine::TypeRegistry& reg);

}  // namespace game::character
