/*
 * Turns the replicated index into object visibility. Both the start call and the change listener
 * go through show, which works from the index alone and keeps no record of the trick shown before.
 */
#include "game/bike/TricksController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "game/bike/Trick.h"

namespace game::bike {

void TricksController::start() {
    // The listener captures this, so onDestroy has to remove it before the component goes away.
    listener_ = Active.onChanged.add([this](const std::int32_t&, const std::int32_t& current) { show(current); });
    // The listener reports only changes, so the value already held is applied here once.
    show(Active.value());
}

void TricksController::onDestroy() {
    if (listener_ >= 0) Active.onChanged.remove(listener_);
    listener_ = -1;
}

void TricksController::show(std::int32_t index) {
    for (const auto& t : tricks)
        if (Trick* trick = t.get()) trick->gameObject().setActive(false);
    // The test for a negative index comes first, since -1 cast to size_t would become a huge
    // number.
    if (index < 0 || static_cast<std::size_t>(index) >= tricks.size()) return;
    if (Trick* trick = tricks[static_cast<std::size_t>(index)].get()) trick->gameObject().setActive(true);
}

void registerTricksControllerTypes(engine::TypeRegistry& reg) {
    reg.add<TricksController>("TricksController", "TricksController")
        .base<net::NetworkBehaviour>()
        .networkName("TricksController")
        .field("tricks", &TricksController::tricks);
}

}  // namespace game::bike
