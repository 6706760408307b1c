/*
 * Drives a full-screen image from the local player's health. Each frame update makes sure it
 * follows the right character, eases healthvalue toward the health fraction, derives a colour from
 * it and blends the image toward that colour. Damage reaches it through the static
 * PlayerTakingDamaged, which finds the overlay registered by start and paints it white; the same
 * blending then fades the flash out.
 */
#include "game/character/BloodScreen.h"

#include <algorithm>

#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "game/character/KQCharacterBrain.h"
#include "game/character/KQHealth.h"

namespace game::character {

namespace {
// Blends linearly per channel. t is not clamped here, so the caller keeps it within 0 to 1.
engine::Color toward(engine::Color from, engine::Color to, float t) {
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
}
}  // namespace

BloodScreen* BloodScreen::Instance(engine::World& world) { return world.instance<BloodScreen>(); }

void BloodScreen::PlayerTakingDamaged(engine::World& world) {
    if (BloodScreen* b = Instance(world)) b->PlayerHasHited();
}

void BloodScreen::PlayerHasHited() {
    if (engine::ui::Image* i = img.get()) i->color = engine::Color::white;
}

void BloodScreen::start() {
    img = getComponent<engine::ui::Image>();
    pl = localCharacter();
    world().setInstance(this);
}

void BloodScreen::onDestroy() {
    // Clears the slot only if it still holds this overlay; another that has since registered
    // itself stays in place.
    if (Instance(world()) == this) world().setInstance<BloodScreen>(nullptr);
}

// The character this peer plays: its owned one in a network game, else the first "Player".
KQCharacterBrain* BloodScreen::localCharacter() const {
    KQCharacterBrain* fallback = nullptr;
    for (engine::GameObject* go : world().findAllWithTag("Player")) {
        auto* brain = go->getComponent<KQCharacterBrain>();
        if (!brain) continue;
        // A spawned character owned by another peer is never taken, not even as the fallback; that
        // role goes to the first unspawned one.
        if (brain->isSpawned()) {
            if (brain->isOwner()) return brain;
        } else if (!fallback) {
            fallback = brain;
        }
    }
    return fallback;
}

void BloodScreen::update() {
    KQCharacterBrain* brain = pl.get();
    if (!brain || (brain->isSpawned() && !brain->isOwner())) pl = brain = localCharacter();
    engine::ui::Image* image = img.get();
    KQHealth* health = brain ? brain->CharacterHealth.get() : nullptr;
    if (!image || !health || health->MaxHealth <= 0.0f) return;
    const float dt = world().time().deltaTime;
    const float target = health->Health() / health->MaxHealth;
    // Closes part of the gap each frame: at dt 0.02 the share is 0.3, so a drop from 1 to 0.5
    // first gives 0.85 and a strength of 0.15. The clamp stops a long frame from overshooting.
    healthvalue += (target - healthvalue) * std::clamp(15.0f * dt, 0.0f, 1.0f);
    const float a = 1.0f - std::clamp(healthvalue, 0.0f, 1.0f);
    currentColor = {a, a, a, a};
    // The image blends at a third of the health's rate, 0.1 of the gap at dt 0.02, which leaves a
    // white flash visible for a while.
    image->color = toward(image->color, currentColor, std::clamp(5.0f * dt, 0.0f, 1.0f));
}

void registerBloodScreenTypes(engine::TypeRegistry& reg) {
    using B = BloodScreen;
    reg.add<B>("BloodScreen", "KQTPS.FX.BloodScreen")
        .field("pl", &B::pl)
        .field("img", &B::img)
        .field("healthvalue", &B::healthvalue)
        .field("currentColor", &B::currentColor)
        .method("PlayerHasHited", &B::PlayerHasHited);
}

}  // namespace game::character
