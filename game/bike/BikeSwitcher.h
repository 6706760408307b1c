#pragma once
// A scene tool holding a list of bikes of which exactly one is active, with its chase camera;
// next / previous buttons cycle through them. Local to the peer: no network state.
//
// Each bike's pose when it joined the list (awake for the scene's list, AddBike later) is kept
// as its home, where ResetBike puts it back.
//
// Lifecycle: awake records the homes, deactivates every bike and camera, enables the current
// one and listens to the buttons; onDestroy stops listening.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class TypeRegistry;
namespace ui {
class Button;
}
}  // namespace engine

namespace game::bike {

class MototrixControllerPro;

struct BikeHome {
    glm::vec3 position{0.0f};
    glm::quat rotation{1, 0, 0, 0};
    glm::quat rotatorLocalRotation{1, 0, 0, 0};
};

std::string RemovePrefix(std::string_view name, std::string_view prefix);

class BikeSwitcher : public engine::Component {
public:
    std::vector<engine::Ref<MototrixControllerPro>> bikes;
    engine::Ref<engine::ui::Button> nextBikeButton, previousBikeButton;
    int currentBikeIndex = 0;

    void SwitchToNextBike();
    void SwitchToPreviousBike();
    void EnableBike(int index);
    void DisableBike(int index);
    MototrixControllerPro* GetCurrentBike() const;
    // Appends a bike, taking its current pose as its home; it is enabled when it is the current
    // one and switched off otherwise.
    void AddBike(MototrixControllerPro& bike);
    // The pose the bike had when it joined; none for a bike not in the list.
    const BikeHome* homeOf(const MototrixControllerPro& bike) const;

    void awake() override;
    void onDestroy() override;

private:
    static BikeHome poseOf(const MototrixControllerPro& bike);
    void setBikeActive(int index, bool on);
    struct Home {
        engine::Ref<MototrixControllerPro> bike;
        BikeHome pose;
    };
    std::vector<Home> homes_;
    std::uint64_t nextListener_ = 0, previousListener_ = 0;  // 0: none
};

void registerSwitcherTypes(engine::TypeRegistry& reg);

}  // namespace game::bike
