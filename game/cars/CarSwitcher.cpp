/*
 * Keeps a list of cars with one active: at start the entries after the first are switched off, and
 * a switch moves the active state and the stored index to another entry.
 */
#include "game/cars/CarSwitcher.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace game::cars {

void CarSwitcher::start() {
    for (size_t i = 1; i < cars.size(); ++i)
        if (engine::GameObject* c = cars[i].get()) c->setActive(false);
}

void CarSwitcher::SwitchToCar(int newIndex) {
    if (newIndex < 0 || static_cast<size_t>(newIndex) >= cars.size()) {
        world().log().warning("[CarSwitcher] No car at index " + std::to_string(newIndex));
        return;
    }
    // The old car goes off before the new one comes on, so switching to the current index leaves
    // that car active.
    if (currentCarIndex >= 0 && static_cast<size_t>(currentCarIndex) < cars.size())
        if (engine::GameObject* c = cars[static_cast<size_t>(currentCarIndex)].get()) c->setActive(false);
    if (engine::GameObject* c = cars[static_cast<size_t>(newIndex)].get()) c->setActive(true);
    currentCarIndex = newIndex;
}

}  // namespace game::cars
