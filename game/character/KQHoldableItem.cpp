/*
 * Tracks whether an item is in use: CanUseItem gates the start of a use but not its end, and the
 * registration at the bottom exposes the item's settings and both calls by name.
 */
#include "game/character/KQHoldableItem.h"

#include "engine/core/Registry.h"

namespace game::character {

// A refused use leaves flag and count unchanged. Each accepted call counts, even while IsUsingItem
// is already true, so two calls with no stop between them raise UseCount by 2.
void KQHoldableItem::UseItem() {
    if (!CanUseItem) return;
    IsUsingItem = true;
    ++UseCount;
}

// Does not look at CanUseItem, so an item disabled in the middle of a use can still be stopped.
void KQHoldableItem::StopUseItem() { IsUsingItem = false; }

void registerHoldableItemTypes(engine::TypeRegistry& reg) {
    reg.enumeration<ItemHoldingPose>("ItemHoldingPose", {{"PistolTwoHands", ItemHoldingPose::PistolTwoHands},
                                                         {"PistolOneHand", ItemHoldingPose::PistolOneHand},
                                                         {"Rifle", ItemHoldingPose::Rifle},
                                                         {"Free", ItemHoldingPose::Free}});
    reg.enumeration<ItemSwitchPosition>("ItemSwitchPosition",
                                        {{"Hips", ItemSwitchPosition::Hips}, {"Back", ItemSwitchPosition::Back}});
    using I = KQHoldableItem;
    // UseItem and StopUseItem are virtual, so these member pointers reach a derived item's
    // override. UseCount is not registered.
    reg.add<I>("KQHoldableItem", "KQTPS.Items.KQHoldableItem")
        .field("ItemSwitchID", &I::ItemSwitchID)
        .field("Unlocked", &I::Unlocked)
        .field("SingleUseItem", &I::SingleUseItem)
        .field("ContinuousUseItem", &I::ContinuousUseItem)
        .field("BlockFireMode", &I::BlockFireMode)
        .field("CanUseItem", &I::CanUseItem)
        .field("IsUsingItem", &I::IsUsingItem)
        .field("ForceDualWielding", &I::ForceDualWielding)
        .field("DualItemToWielding", &I::DualItemToWielding)
        .field("HoldPose", &I::HoldPose)
        .field("PushItemFrom", &I::PushItemFrom)
        .field("OppositeHandPosition", &I::OppositeHandPosition)
        .method("UseItem", &I::UseItem)
        .method("StopUseItem", &I::StopUseItem);
}

}  // namespace game::character
