#pragma once
// Slow motion of game time: DoSlowMotion drops the time scale, which climbs back to 1 in real
// time over SlowDownLenght and snaps to 1 after duration x 0.4 s of game time. With remote
// peers in the network game the time scale is shared by all, so it is left alone.
//
// Lifecycle:
//   start   becomes the world's instance; the physics step becomes 0.015 s.
//   update  while enabled: the scale recovers; the physics step is kept in 0.01 .. 0.333 s.
#include "engine/core/Component.h"

namespace engine {
class TypeRegistry;
}

namespace game::character {

class KQSlowmotion : public engine::Component {
public:
    bool EnableSlowmotion = true;
    float SlowDownFactor = 0.05f;
    float SlowDownLenght = 1.0f;

    static KQSlowmotion* Instance(engine::World& world);
    static void DoSlowMotion(engine::World& world, float timeScale, float duration);
    static void DoSlowMotion(engine::World& world) { DoSlowMotion(world, 0.1f, 2.0f); }
    void DisableSlowmotion();

    void start() override;
    void update() override;
    void onDestroy() override;

private:
    bool sharedTime() const;
};

void registerSlowmotionTypes(engine::TypeRegistry& reg);

}  // namespace game::character
