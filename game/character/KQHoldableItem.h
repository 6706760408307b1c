#pragma once
// An item a character can hold: its inventory id and how it is held. Weapon, MeleeWeapon and
// ThrowableItem derive from it.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class TypeRegistry;
}

namespace game::character {

enum class ItemHoldingPose : std::int32_t { PistolTwoHands = 0, PistolOneHand = 1, Rifle = 2, Free = 3 };
enum class ItemSwitchPosition : std::int32_t { Hips = 0, Back = 1 };

class KQHoldableItem : public engine::Component {
public:
    std::int32_t ItemSwitchID = -1;  // index in the inventory, set when it is added
    bool Unlocked = true;
    bool SingleUseItem = false, ContinuousUseItem = false, BlockFireMode = false, CanUseItem = true,
         IsUsingItem = false, ForceDualWielding = false;
    engine::Ref<KQHoldableItem> DualItemToWielding;
    ItemHoldingPose HoldPose = ItemHoldingPose::PistolOneHand;
    ItemSwitchPosition PushItemFrom = ItemSwitchPosition::Hips;
    engine::Ref<engine::GameObject> OppositeHandPosition;
    int UseCount = 0;  // uses since the item was created

    virtual void UseItem();
    virtual void StopUseItem();
};

void registerHoldableItemTypes(engine::TypeRegistry& reg);

}  // namespace game::character
