#pragma once
// The character's items, indexed by id (0 .. size - 1): which are unlocked, which each hand
// holds, and the next or previous unlocked id. Item templates listed in ItemTemplates are
// instantiated under the character when it wakes, so every peer holds the same ids.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class TypeRegistry;
}

namespace game::character {

class KQHoldableItem;
class MeleeWeapon;
class Weapon;
enum class SwitchDirection : std::int32_t;

class KQInventory : public engine::Component {
public:
    std::vector<std::string> ItemTemplates;
    std::vector<engine::Ref<KQHoldableItem>> HoldableItems;
    std::int32_t CurrentItemIDRightHand = -1, CurrentItemIDLeftHand = -1;
    bool IsItemSelected = false, IsDualWielding = false, IsPickingItem = false;

    void awake() override;

    // Adds an item under the next id (hidden until equipped); returns the id.
    std::int32_t AddItem(KQHoldableItem& item);
    KQHoldableItem* item(std::int32_t id) const;
    std::int32_t lastId() const { return static_cast<std::int32_t>(HoldableItems.size()) - 1; }
    bool validId(std::int32_t id) const { return id >= -1 && id <= lastId(); }
    // Shows item `id` in that hand (-1 empties it); an unknown or locked id empties it too.
    void SwitchToItem(std::int32_t id, bool rightHand);
    // The next (or previous) unlocked id after `from`, wrapping through -1 (empty hands).
    std::int32_t GetNextUnlockedID(std::int32_t from, SwitchDirection direction) const;
    bool HasItemToPickUp() const { return false; }

    KQHoldableItem* rightItem() const { return item(CurrentItemIDRightHand); }
    KQHoldableItem* leftItem() const { return item(CurrentItemIDLeftHand); }
};

void registerInventoryTypes(engine::TypeRegistry& reg);

}  // namespace game::character
