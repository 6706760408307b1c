/*
 * Subscribes to the world's weapon-equipped event while enabled and switches one named input
 * action on or off with each accepted report. The action is looked up afresh each time.
 */
#include "game/character/AimActionToggler.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/input/ActionMap.h"
#include "game/character/KQCharacterBrain.h"
#include "game/character/KQInputManager.h"
#include "game/character/WeaponStateBroadcaster.h"

namespace game::character {

// Null when no name is set or no input manager exists; HandleWeaponChanged then does nothing.
engine::InputAction* AimActionToggler::action() {
    if (aimAction.empty()) return nullptr;
    auto* m = world().findFirstObjectOfType<KQInputManager>();
    return m ? m->InputActions().find(aimAction) : nullptr;
}

void AimActionToggler::onEnable() {
    // The callback holds a handle instead of a raw pointer, so a report that arrives after this
    // component is gone is dropped.
    engine::Ref<engine::Component> self = ref();
    sub_ = WeaponStateBroadcaster::OnWeaponEquippedChanged(world()).subscribe(
        self, [self](engine::GameObject* character, bool has) {
            auto* t = dynamic_cast<AimActionToggler*>(self.get());
            if (!t) return;
            // Only the local player's reports (another player's copy may report here).
            const auto* brain = character ? character->getComponentInParent<KQCharacterBrain>(true) : nullptr;
            // A character without a brain, or one not yet spawned, passes as local.
            if (brain && brain->isSpawned() && !brain->isOwner()) return;
            t->HandleWeaponChanged(has);
        });
}

void AimActionToggler::start() { HandleWeaponChanged(false); }

void AimActionToggler::onDisable() {
    if (sub_) WeaponStateBroadcaster::OnWeaponEquippedChanged(world()).unsubscribe(sub_);
    sub_ = 0;
}

void AimActionToggler::HandleWeaponChanged(bool hasWeapon) {
    engine::InputAction* a = action();
    if (!a) return;
    if (hasWeapon) {
        a->enable();
        return;
    }
    // Reset comes first, so a held press does not outlast the disabling.
    a->reset();
    a->disable();
}

void registerAimActionTogglerTypes(engine::TypeRegistry& reg) {
    reg.add<AimActionToggler>("AimActionToggler", "KQTPS.Networking.AimActionToggler")
        .field("aimAction", &AimActionToggler::aimAction);
}

}  // namespace game::character
