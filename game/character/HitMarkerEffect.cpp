/*
 * Shows feedback for a hit and lets it fade. HitCheck finds the world's current marker, stores
 * point and damage on it and calls Hit, which sets the image and number to their hit colours and
 * plays the sounds; update then eases both colours toward ClearWhite. The colours themselves hold
 * the state of the fade, so a new hit during a fade simply restarts it.
 */
#include "game/character/HitMarkerEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"

namespace game::character {

namespace {
// Plain linear blend with no limit on t; the callers clamp it to 0..1.
engine::Color toward(engine::Color from, engine::Color to, float t) {
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
}
float distance2(engine::Color x, engine::Color y) {
    const float dr = x.r - y.r, dg = x.g - y.g, db = x.b - y.b, da = x.a - y.a;
    return dr * dr + dg * dg + db * db + da * da;
}
}  // namespace

HitMarkerEffect* HitMarkerEffect::Instance(engine::World& world) { return world.instance<HitMarkerEffect>(); }

void HitMarkerEffect::HitCheck(engine::World& world, const std::string& tag, glm::vec3 point, float damage) {
    HitMarkerEffect* h = Instance(world);
    if (!h) return;
    const std::vector<std::string> tags = h->HitTags;
    for (const std::string& t : tags) {
        if (t != tag) continue;
        // Stored before Hit, which reads CurrentDamage for the number and the critical test.
        h->HitDamagePosition = point;
        h->CurrentDamage = damage;
        h->Hit();
    }
}

void HitMarkerEffect::Hit() {
    engine::AudioSource* sound = HitSound.get();
    if (engine::ui::Image* image = HitImage.get()) {
        image->color = HitColor;
        if (sound && !HitAudioClip.empty()) sound->playOneShot(HitAudioClip);
    }
    engine::ui::Text* text = DamageText.get();
    if (!text || !ShowDamage) return;
    text->text = std::to_string(static_cast<long long>(std::trunc(CurrentDamage)));
    // Compares the untruncated damage: with a limit of 50, a hit of 50.4 is shown as 50 yet counts
    // as critical, while exactly 50 does not.
    const bool critical = CurrentDamage > CriticalHitMax;
    text->color = critical ? CriticalHitColor : NormalHitColor;
    if (critical && sound && !CriticalDamageAudioClip.empty()) {
        sound->stop();
        sound->playOneShot(CriticalDamageAudioClip);
    }
}

void HitMarkerEffect::awake() {
    if (!HitSound) HitSound = getComponent<engine::AudioSource>();
    if (!HitImage) HitImage = getComponent<engine::ui::Image>();
    if (engine::ui::Text* text = DamageText.get()) text->color = {0, 0, 0, 0};
}

void HitMarkerEffect::onEnable() { world().setInstance(this); }

void HitMarkerEffect::onDestroy() {
    // Clears the slot only if it still holds this object, so a marker enabled later keeps its
    // place.
    if (Instance(world()) == this) world().setInstance<HitMarkerEffect>(nullptr);
}

void HitMarkerEffect::update() {
    const float dt = world().time().deltaTime;
    // Each frame closes a share of the remaining gap: Speed 5 at 0.02 s closes 10 percent. The
    // clamp stops a long frame from overshooting, since 0.3 s would give a factor of 1.5.
    if (engine::ui::Image* image = HitImage.get(); image && EnableHitEffect)
        image->color = toward(image->color, ClearWhite, std::clamp(Speed * dt, 0.0f, 1.0f));
    engine::ui::Text* text = DamageText.get();
    // The distance is squared, so writing stops once the colour is within about 0.00001 of
    // ClearWhite.
    if (ShowDamage && text && distance2(text->color, ClearWhite) >= 1e-10f)
        text->color = toward(text->color, ClearWhite, std::clamp(TextFadeSpeed * dt, 0.0f, 1.0f));
}

void registerHitMarkerTypes(engine::TypeRegistry& reg) {
    using H = HitMarkerEffect;
    reg.add<H>("HitMarkerEffect", "KQTPS.FX.HitMarkerEffect")
        .field("HitImage", &H::HitImage)
        .field("HitSound", &H::HitSound)
        .field("EnableHitEffect", &H::EnableHitEffect)
        .field("HitAudioClip", &H::HitAudioClip)
        .field("HitTags", &H::HitTags)
        .field("HitColor", &H::HitColor)
        .field("Speed", &H::Speed)
        .field("ClearWhite", &H::ClearWhite)
        .field("ShowDamage", &H::ShowDamage)
        .field("CriticalDamageAudioClip", &H::CriticalDamageAudioClip)
        .field("DamageText", &H::DamageText)
        .field("CriticalHitMax", &H::CriticalHitMax)
        .field("TextFadeSpeed", &H::TextFadeSpeed)
        .field("NormalHitColor", &H::NormalHitColor)
        .field("CriticalHitColor", &H::CriticalHitColor)
        .field("HitDamagePosition", &H::HitDamagePosition)
        .field("CurrentDamage", &H::CurrentDamage)
        .method("Hit", &H::Hit);
}

}  // namespace game::character
