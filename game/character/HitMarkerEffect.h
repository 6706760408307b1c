#pragma once
// The hit marker: flashes a HUD image (and optionally a damage number, red above CriticalHitMax)
// when the local player hits an object whose tag is listed, then fades both back.
//
// Lifecycle:
//   awake     takes its own image and sound source; the damage number starts transparent.
//   onEnable  becomes the world's hit marker.
//   update    fades the marker and the number toward ClearWhite.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/math/Color.h"

namespace engine {
class AudioSource;
class TypeRegistry;
namespace ui {
class Image;
class Text;
}  // namespace ui
}  // namespace engine

namespace game::character {

class HitMarkerEffect : public engine::Component {
public:
    engine::Ref<engine::ui::Image> HitImage;
    engine::Ref<engine::AudioSource> HitSound;
    bool EnableHitEffect = true;
    std::string HitAudioClip;
    std::vector<std::string> HitTags;
    engine::Color HitColor = engine::Color::white;
    float Speed = 5.0f;
    engine::Color ClearWhite{1, 1, 1, 0};
    bool ShowDamage = false;
    std::string CriticalDamageAudioClip;
    engine::Ref<engine::ui::Text> DamageText;
    float CriticalHitMax = 50.0f;
    float TextFadeSpeed = 3.0f;
    engine::Color NormalHitColor = engine::Color::white;
    engine::Color CriticalHitColor = engine::Color::red;
    glm::vec3 HitDamagePosition{0.0f};
    float CurrentDamage = 0.0f;

    static HitMarkerEffect* Instance(engine::World& world);
    // A hit of `damage` at `point` on an object tagged `tag`: shown once per matching entry.
    static void HitCheck(engine::World& world, const std::string& tag, glm::vec3 point, float damage);
    void Hit();

    void awake() override;
    void onEnable() override;
    void onDestroy() override;
    void update() override;
};

void registerHitMarkerTypes(engine::TypeRegistry& reg);

}  // namespace game::character
