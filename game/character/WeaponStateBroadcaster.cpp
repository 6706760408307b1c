#include "game/character/WeaponStateBroadcaster.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"

namespace game::character {

namespace {
struct SwitchReports {
    WeaponStateBroadcaster::SwitchEvent event;
};
}  // namespace

WeaponStateBroadcaster::SwitchEvent& WeaponStateBroadcaster::OnWeaponEquippedChanged(engine::World& world) {
    return world.state<SwitchReports>().event;
}

void WeaponStateBroadcaster::NotifyEquipped(engine::World& world, engine::GameObject* character, bool equipped) {
    WeaponStateBroadcaster* b = character ? character->getComponentInParent<WeaponStateBroadcaster>() : nullptr;
    if (!b) b = world.findFirstObjectOfType<WeaponStateBroadcaster>();
    if (b) b->SetWeaponEquipped(character, equipped);
}

void WeaponStateBroadcaster::SetWeaponEquipped(engine::GameObject* character, bool equipped) {
    const int key = character ? character->instanceId() : 0;
    auto it = last_.find(key);
    if (it != last_.end() && it->second == equipped) return;
    last_[key] = equipped;
    hasWeapon_ = equipped;
    OnWeaponEquippedChanged(world()).invoke(character, equipped);
}

void registerWeaponStateBroadcasterTypes(engine::TypeRegistry& reg) {
    reg.add<WeaponStateBroadcaster>("WeaponStateBroadcaster", "KQTPS.Networking.WeaponStateBroadcaster")
        .method("MarkEquipped", &WeaponStateBroadcaster::MarkEquipped)
        .method("MarkHolstered", &WeaponStateBroadcaster::MarkHolstered);
}

}  // namespace game::character
