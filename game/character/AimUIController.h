#pragma once
// Shows the on-screen aim button only while the local player is armed. Binds to the local
// player's WeaponStateNet when it exists (retried every 0.25 s until then).
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"

namespace engine {
class TypeRegistry;
}

namespace game::character {

class WeaponStateNet;

class AimUIController : public engine::Component {
public:
    engine::Ref<engine::GameObject> aimButton;
    bool enforceEveryFrame = true;
    bool debugLogs = false;
    engine::Ref<WeaponStateNet> localWeaponState;
    bool bound = false, currentShown = false;

    bool TryBindLocalPlayer();
    void SetVisible(bool show);
    void OnHasWeaponChanged(bool has) { SetVisible(has); }

    void onEnable() override;
    void start() override;
    void update() override;
    void onDisable() override;

private:
    float retry_ = -1.0f;
    engine::Event<bool>::Id sub_ = 0;
};

void registerAimUIControllerTypes(engine::TypeRegistry& reg);

}  // namespace game::character
