#pragma once
// A blinking glow on an object's materials: the emission rises to EmissiveIntensity, fades, and
// starts again every Interval seconds.
//
// Lifecycle:
//   start      collects its renderers (children included) with private, emissive materials.
//   onEnable   and onDestroy: the emission is switched off.
//   update     eases the glow and writes the emission colour.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/math/Color.h"

namespace engine {
class Renderer;
class TypeRegistry;
}  // namespace engine

namespace game::character {

class GlowBlink : public engine::Component {
public:
    std::vector<engine::Ref<engine::Renderer>> Meshes;
    engine::Color EmissiveColor = engine::Color::white;
    float EmissiveIntensity = 0.5f;
    float Interval = 2.0f;
    float Speed = 5.0f;
    float EmissiveValue = 0.0f;
    bool IsBlinking = false;
    float currentime = 0.0f;

    void DisableEmission();

    void start() override;
    void onEnable() override { DisableEmission(); }
    void onDestroy() override { DisableEmission(); }
    void update() override;
};

void registerGlowBlinkTypes(engine::TypeRegistry& reg);

}  // namespace game::character
