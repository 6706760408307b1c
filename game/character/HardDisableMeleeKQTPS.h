#pragma once
// Switches punching and melee off on the owner's own character: punch attacks off, melee
// components and hand hitboxes disabled at start, and every frame the animator's melee, punch and
// attack triggers reset, the "Melee" layer at 0 and "UpperBody" at 1. Other peers' copies are
// left as they are.
#include <string>

#include "engine/core/Handle.h"
#include "net/NetworkManager.h"

namespace engine::anim {
class Animator;
}

namespace game::character {

class HardDisableMeleeKQTPS : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "HardDisableMeleeKQTPS"; }

    bool debugLogs = true;
    engine::Ref<engine::anim::Animator> _anim;

    void start() override;
    void onNetworkSpawn() override;
    void update() override;
    void DisableCommonMeleeFlagsOnAllComponents();
    void DisableMeleeLikeComponents();
    void DisableHandHitboxes();

private:
    void apply();
    bool applied_ = false;
};

void registerHardDisableMeleeKQTPSTypes(engine::TypeRegistry& reg);

}  // namespace game::character
