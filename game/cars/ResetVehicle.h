#pragma once
// Demo-scene tool: R lifts the car 1 m and sets it upright; Quit ends the app; ResetScene
// reloads the active scene.
#include "engine/core/Component.h"

namespace game::cars {

class ResetVehicle : public engine::Component {
public:
    void update() override;
    void resetVehicle();
    void Quit();
    void ResetScene();
};

}  // namespace game::cars
