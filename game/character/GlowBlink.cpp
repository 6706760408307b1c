/*
 * Pulses the emission colour of the renderers gathered at start. Each update moves EmissiveValue
 * toward 1 or 0 as IsBlinking says, then lets the timer and the value reached set that flag for
 * the next frame, and writes the scaled colour to the materials. DisableEmission walks the same
 * Meshes list to clear keyword and colour.
 */
#include "game/character/GlowBlink.h"

#include <algorithm>

#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/render/Render.h"

namespace game::character {

void GlowBlink::start() {
    Meshes.clear();
    for (engine::Renderer* r : getComponentsInChildren<engine::Renderer>(true)) {
        for (const engine::MaterialPtr& m : r->materials())
            if (m) m->enableKeyword("_EMISSION");
        Meshes.push_back(r);
    }
}

void GlowBlink::DisableEmission() {
    for (const auto& ref : Meshes)
        if (engine::Renderer* r = ref.get())
            for (const engine::MaterialPtr& m : r->materials()) {
                if (!m) continue;
                m->disableKeyword("_EMISSION");
                m->setColor("_EmissionColor", {0, 0, 0, 0});
            }
}

void GlowBlink::update() {
    const float dt = world().time().deltaTime;
    const float target = IsBlinking ? 1.0f : 0.0f;
    const float step = Speed * dt;
    // A linear step, clamped so it can't pass the target: with Speed 5 and a 0.02 s frame it moves
    // 0.1, so a full rise takes about ten frames.
    EmissiveValue = EmissiveValue < target ? std::min(target, EmissiveValue + step) : std::max(target, EmissiveValue - step);
    if (currentime < Interval) {
        currentime += dt;
        // The clamp above lets the value land on exactly 1; the flag drops here and the fade
        // begins on the next frame.
        if (EmissiveValue >= 1.0f) IsBlinking = false;
    } else {
        currentime = 0.0f;
        IsBlinking = true;
    }
    const float k = EmissiveValue * EmissiveIntensity;
    const engine::Color c{EmissiveColor.r * k, EmissiveColor.g * k, EmissiveColor.b * k, EmissiveColor.a * k};
    for (const auto& ref : Meshes)
        if (engine::Renderer* r = ref.get())
            for (const engine::MaterialPtr& m : r->materials())
                if (m) m->setColor("_EmissionColor", c);
}

void registerGlowBlinkTypes(engine::TypeRegistry& reg) {
    using G = GlowBlink;
    reg.add<G>("GlowBlink", "KQTPS.FX.GlowBlink")
        .field("EmissiveColor", &G::EmissiveColor)
        .field("EmissiveIntensity", &G::EmissiveIntensity)
        .field("Interval", &G::Interval)
        .field("Speed", &G::Speed)
        .field("EmissiveValue", &G::EmissiveValue)
        .field("IsBlinking", &G::IsBlinking)
        .field("currentime", &G::currentime)
        .method("DisableEmission", &G::DisableEmission);
}

}  // namespace game::character
