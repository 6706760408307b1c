#pragma once
// Forwards the switch reports of its own character to that player's armed flag (owner only).
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"

namespace engine {
class TypeRegistry;
}

namespace game::character {

class WeaponStateNet;

class WeaponStateBroadcasterBridge : public engine::Component {
public:
    engine::Ref<WeaponStateNet> net;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void Handle(engine::GameObject* character, bool hasWeapon);

private:
    engine::Event<engine::GameObject*, bool>::Id sub_ = 0;
};

void registerWeaponStateBroadcasterBridgeTypes(engine::TypeRegistry& reg);

}  // namespace game::character
