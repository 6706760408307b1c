#pragma once
// Sparks and an impact sound on hard contacts of a car, on every peer that sees the contact; the
// peer whose local player drives the car also reports reckless driving. Each spark copy is
// removed once its effect has played.
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class AudioSource;
}

namespace game::cars {

class CollisionSpark : public engine::Component {
public:
    std::string CollisionSpark_prefab;
    float Collision_impulse = 7000.0f;
    std::string collision_sfx = "impact";
    engine::Ref<engine::AudioSource> CollisionAudioSource;

    // Where reports go: the game manager's RecklessDrivingDetected when one is in the scene. No
    // receiver: nothing is reported.
    static std::function<void(engine::World&)>& recklessDrivingReceiver();

    void start() override;
    void onCollisionEnter(const engine::Collision& c) override;

private:
    bool drivenHere() const;
};

}  // namespace game::cars
