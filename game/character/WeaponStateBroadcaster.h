#pragma once
// The kit's weapon-switch reports: a world-wide event (process-wide in the kit, kept per world)
// carrying the character that switched and whether it now holds a weapon. Reports of one
// character raise the event only when its value changes.
#include <unordered_map>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace engine {
class TypeRegistry;
class World;
}  // namespace engine

namespace game::character {

class WeaponStateBroadcaster : public engine::Component {
public:
    using SwitchEvent = engine::Event<engine::GameObject*, bool>;
    // The world's event: (character, equipped).
    static SwitchEvent& OnWeaponEquippedChanged(engine::World& world);
    // The kit's switch report of `character` (through the nearest broadcaster, else any).
    static void NotifyEquipped(engine::World& world, engine::GameObject* character, bool equipped);

    bool HasWeapon() const { return hasWeapon_; }
    void SetWeaponEquipped(engine::GameObject* character, bool equipped);
    void MarkEquipped() { SetWeaponEquipped(nullptr, true); }
    void MarkHolstered() { SetWeaponEquipped(nullptr, false); }

private:
    bool hasWeapon_ = false;
    std::unordered_map<int, bool> last_;  // per character instance id
};

void registerWeaponStateBroadcasterTypes(engine::TypeRegistry& reg);

}  // namespace game::character
