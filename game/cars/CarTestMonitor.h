#pragma once
// Test-scene helper of car_test: points the follow camera at the local car, lists the cars in
// the scene's CarSwitcher, and logs what a tester checks: on a peer watching another's car,
// "[Car] Remote car moved" (10 m from where it was first seen), "[Car] Remote car skidded"
// (heading 15° off its travel above 5 m/s), "[Car] Remote siren on" / "off" and "[Car] Remote
// car at rest at (x, y, z)"; on the driving peer "[Car] Local car at rest at (x, y, z)".
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class GameObject;
class VirtualCamera;
}  // namespace engine

namespace game::cars {

class CarSwitcher;

class CarTestMonitor : public engine::Component {
public:
    engine::Ref<engine::VirtualCamera> followCamera;
    engine::Ref<CarSwitcher> switcher;
    float restSeconds = 1.0f;  // still this long (after moving) counts as at rest

    void update() override;

private:
    struct Watched {
        engine::Ref<engine::GameObject> car;
        glm::vec3 firstSeen{0.0f}, last{0.0f};
        bool moved = false, skidded = false, sirenOn = false, reported = false;
        float still = 0.0f;
    };
    void watch(Watched& w, float dt);
    std::vector<Watched> cars_;
    float scanIn_ = 0.0f;
};

}  // namespace game::cars
