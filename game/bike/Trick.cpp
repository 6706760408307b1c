/*
 * Describes the trick pose types to the type registry, field by field, under the names scene data
 * uses. The enum and the Limb record go in first, because Trick's mode and limbs fields are made
 * of them. The function only describes types: it creates no object and changes no pose.
 */
#include "game/bike/Trick.h"

#include "engine/anim/Rigging.h"
#include "engine/core/Registry.h"

namespace game::bike {

void registerTrickTypes(engine::TypeRegistry& reg) {
    // Registered only when the registry doesn't hold this enum yet, so an existing entry is left
    // as it is.
    if (!reg.findEnum(typeid(Trick::Mode)))
        reg.enumeration<Trick::Mode>("Trick.Mode",
                                     {{"WheelieAngle", Trick::Mode::WheelieAngle}, {"AfterValue", Trick::Mode::AfterValue}});
    reg.record<Limb>("Limb")
        .field("limbToMove", &Limb::limbToMove)
        .field("moveTo", &Limb::moveTo)
        .field("parent", &Limb::parent)
        .field("firstParent", &Limb::firstParent)
        .field("firstPosition", &Limb::firstPosition)
        .field("firstRotation", &Limb::firstRotation)
        .field("tIk", &Limb::tIk)
        .field("mIk", &Limb::mIk)
        .field("willTouchGround", &Limb::willTouchGround);
    reg.add<Trick>("Trick", "Trick")
        .base<net::NetworkBehaviour>()
        .networkName("Trick")
        .field("mode", &Trick::mode)
        .field("limbs", &Trick::limbs)
        .field("progress", &Trick::progress)
        .field("start", &Trick::start)
        .field("end", &Trick::end)
        .field("willDisableHandles", &Trick::willDisableHandles)
        .field("willDisableOnRL", &Trick::willDisableOnRL)
        .field("handleRotationWhenDisabled", &Trick::handleRotationWhenDisabled)
        .field("onTrick", &Trick::onTrick);
    // A marker has no fields to describe, so its name is the whole registration.
    reg.add<CharacterController_Tolvane>("CharacterController_Tolvane", "CharacterController_Tolvane");
}

}  // namespace game::bike
