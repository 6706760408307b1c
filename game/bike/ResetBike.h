#pragma once
// Two buttons for the switcher's current bike: end its crash, or put it back at the pose it had
// when it joined the switcher (motion zeroed) and end its crash. Local to the peer.
//
// Lifecycle: start listens to the buttons; onDestroy stops listening.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class TypeRegistry;
namespace ui {
class Button;
}
}  // namespace engine

namespace game::bike {

class BikeSwitcher;

class ResetBike : public engine::Component {
public:
    engine::Ref<BikeSwitcher> bikeSwitcher;
    engine::Ref<engine::ui::Button> UnRagdollBikeButton, resetBikeButton;

    void UnRagdollBike();
    void ResetCurrentBike();

    void start() override;
    void onDestroy() override;

private:
    std::uint64_t unRagdollListener_ = 0, resetListener_ = 0;  // 0: none
};

void registerResetBikeTypes(engine::TypeRegistry& reg);

}  // namespace game::bike
