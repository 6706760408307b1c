#pragma once
// Test-scene helper of bike_test: logs what a tester checks. On a peer watching another's bike:
// "[Bike] Remote bike moved" (10 m from where it was first seen), "[Bike] Remote bike leaned"
// (its shown lean past 5°), "[Bike] Remote bike wheelied" (its shown wheelie past 5°) and
// "[Bike] Remote bike at rest at (x, y, z)"; on the riding peer "[Bike] Local bike at rest at
// (x, y, z)". At rest: still for restSeconds after having moved 10 m.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class GameObject;
class TypeRegistry;
}  // namespace engine

namespace game::bike {

class BikeTestMonitor : public engine::Component {
public:
    float restSeconds = 1.0f;

    void update() override;

private:
    struct Watched {
        engine::Ref<engine::GameObject> bike;
        glm::vec3 firstSeen{0.0f}, last{0.0f};
        bool moved = false, leaned = false, wheelied = false, reported = false;
        float still = 0.0f;
    };
    void watch(Watched& w, float dt);
    std::vector<Watched> bikes_;
    float scanIn_ = 0.0f;
};

void registerBikeTestMonitorTypes(engine::TypeRegistry& reg);

}  // namespace game::bike
