/*
 * Keeps a character's items in a list whose index is the item's id, with one current id per hand
 * and -1 for an empty hand. Awake builds the list from templates, and AddItem stores each item
 * inactive until SwitchToItem attaches it to a hand. GetNextUnlockedID only picks an id and
 * changes nothing, so the caller passes its result to SwitchToItem.
 */
#include "game/character/KQInventory.h"

#include "engine/anim/Animator.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "game/character/KQCharacterBrain.h"
#include "game/character/KQHoldableItem.h"

namespace game::character {

void KQInventory::awake() {
    for (const std::string& name : ItemTemplates) {
        engine::GameObject* go = world().instantiate(name, {.parent = &transform()});
        if (!go) {
            world().log().warning("[KQInventory] item template not found: " + name);
            continue;
        }
        // Ids count the items added, not the templates: if the second of three templates is not
        // found, the others get ids 0 and 1.
        if (auto* it = go->getComponent<KQHoldableItem>()) AddItem(*it);
    }
}

std::int32_t KQInventory::AddItem(KQHoldableItem& it) {
    // Taken before the append, so the old size is the new item's index.
    it.ItemSwitchID = static_cast<std::int32_t>(HoldableItems.size());
    HoldableItems.emplace_back(&it);
    it.gameObject().setActive(false);
    return it.ItemSwitchID;
}

KQHoldableItem* KQInventory::item(std::int32_t id) const {
    if (id < 0 || id > lastId()) return nullptr;
    return HoldableItems[static_cast<std::size_t>(id)].get();
}

void KQInventory::SwitchToItem(std::int32_t id, bool rightHand) {
    // A reference, so the assignment further down updates the chosen hand's own field.
    std::int32_t& current = rightHand ? CurrentItemIDRightHand : CurrentItemIDLeftHand;
    if (KQHoldableItem* old = item(current)) {
        old->StopUseItem();
        const bool otherHandHoldsIt = (rightHand ? CurrentItemIDLeftHand : CurrentItemIDRightHand) == current;
        // An item still held by the other hand must stay visible.
        if (!otherHandHoldsIt) old->gameObject().setActive(false);
    }
    KQHoldableItem* next = item(id);
    // A locked or unknown id empties the hand instead of keeping the old item, which has already
    // been stopped.
    if (next && !next->Unlocked) next = nullptr;
    current = next ? id : -1;
    if (next) {
        engine::Transform* hand = nullptr;
        if (auto* a = getComponent<engine::anim::Animator>())
            hand = a->getBoneTransform(rightHand ? engine::anim::HumanBone::RightHand
                                                 : engine::anim::HumanBone::LeftHand);
        // Without an Animator or a hand bone the item hangs on the inventory's own transform. The
        // local pose is then reset so it sits exactly on its parent.
        next->transform().setParent(hand ? hand : &transform(), false);
        next->transform().setLocalPositionAndRotation({0, 0, 0}, {1, 0, 0, 0});
        next->gameObject().setActive(true);
    }
    IsItemSelected = CurrentItemIDRightHand != -1 || CurrentItemIDLeftHand != -1;
    IsDualWielding = CurrentItemIDRightHand != -1 && CurrentItemIDLeftHand != -1;
}

// Steps through a ring in which -1, the empty hand, is a stop of its own. With lastId 2, n is 4:
// forward from 2 gives (2+1+1)%4-1 = -1, and backward from -1 gives 2. Locked items are skipped,
// so forward from 0 with 1 locked returns 2.
std::int32_t KQInventory::GetNextUnlockedID(std::int32_t from, SwitchDirection direction) const {
    const std::int32_t n = lastId() + 2;  // ids -1 .. lastId
    const std::int32_t step = direction == SwitchDirection::Backward ? -1 : 1;
    std::int32_t id = validId(from) ? from : -1;
    for (std::int32_t i = 0; i < n; ++i) {
        // Adding 1 maps ids to 0..n-1. The second modulo is needed because % keeps a negative sign
        // in C++: -1 % 4 is -1, which becomes 3.
        id = ((id + 1 + step) % n + n) % n - 1;
        if (id == -1) return -1;
        if (const KQHoldableItem* it = item(id); it && it->Unlocked) return id;
    }
    return -1;
}

void registerInventoryTypes(engine::TypeRegistry& reg) {
    using I = KQInventory;
    reg.add<I>("KQInventory", "KQTPS.Inventory.KQInventory")
        .field("ItemTemplates", &I::ItemTemplates)
        .field("HoldableItems", &I::HoldableItems)
        .field("CurrentItemIDRightHand", &I::CurrentItemIDRightHand)
        .field("CurrentItemIDLeftHand", &I::CurrentItemIDLeftHand)
        .field("IsItemSelected", &I::IsItemSelected)
        .field("IsDualWielding", &I::IsDualWielding)
        .field("IsPickingItem", &I::IsPickingItem);
}

}  // namespace game::character
