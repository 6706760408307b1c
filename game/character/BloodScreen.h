#pragma once
// The full-screen blood overlay: tends to a strength that follows the local player's health and
// flashes opaque white when that player is hurt. Local only; nothing is sent.
//
// Lifecycle:
//   start   takes its own image and becomes the world's overlay.
//   update  binds to the local player's character when it is not bound to it (it may spawn
//           later, or be replaced), then eases the image toward the health's strength.
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/math/Color.h"

namespace engine {
class TypeRegistry;
namespace ui {
class Image;
}
}  // namespace engine

namespace game::character {

class KQCharacterBrain;

class BloodScreen : public engine::Component {
public:
    engine::Ref<KQCharacterBrain> pl;
    engine::Ref<engine::ui::Image> img;
    float healthvalue = 1.0f;
    engine::Color currentColor{0, 0, 0, 0};

    static BloodScreen* Instance(engine::World& world);
    // Flashes the world's overlay to opaque white.
    static void PlayerTakingDamaged(engine::World& world);
    void PlayerHasHited();

    void start() override;
    void update() override;
    void onDestroy() override;

private:
    KQCharacterBrain* localCharacter() const;
};

void registerBloodScreenTypes(engine::TypeRegistry& reg);

}  // namespace game::character
