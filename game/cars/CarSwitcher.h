#pragma once
// Demo-scene tool: one car of a list is active at a time.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class GameObject;
}

namespace game::cars {

class CarSwitcher : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> cars;
    int currentCarIndex = 0;

    void start() override;
    // Refused (a warning, nothing changes) for an index outside the list.
    void SwitchToCar(int newIndex);
};

}  // namespace game::cars
