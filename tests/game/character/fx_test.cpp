// The local hit feedback: hit marker and damage number, blood overlay, slow motion.
#include <gtest/gtest.h>

#include "CharacterFixture.h"
#include "engine/render/Render.h"
#include "engine/ui/Graphic.h"
#include "game/character/GlowBlink.h"
#include "game/character/BloodScreen.h"
#include "game/character/HitMarkerEffect.h"
#include "game/character/KQHealth.h"
#include "game/character/KQSlowmotion.h"

using character_test::CharacterWorld;
using game::character::BloodScreen;
using game::character::GlowBlink;
using game::character::HitMarkerEffect;
using game::character::KQSlowmotion;

namespace {

// Steps a test world through local screen effects and reads back what they wrote: image and text
// colours, the time scale and fixed step, and a renderer's emission colour. The marker cases feed
// one parameterised test that sends a single hit per case; the other effects have a test each. Hit
// marker, blood and slow motion are triggered by static calls that take the world, after the
// component has been added and has run for a moment. Checks right after a trigger see its
// immediate effect, those after a further run see the fade or recovery.
struct MarkerCase {
    const char* name;
    const char* tag;
    float damage;
    bool showDamage;
    bool marked;           // the marker flashed
    const char* number;    // shown text; empty: the number stays transparent
    engine::Color numberColor;
};

// GoogleTest finds this through argument-dependent lookup and prints the case's name on a failure
// instead of the struct's raw bytes.
void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.name; }

class HitMarker : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(HitMarker, ShowsListedHitsWithTheirNumber) {
    const MarkerCase& c = GetParam();
    CharacterWorld f({}, 0.0f, false);
    engine::GameObject& number = f.w().createObject("Damage");
    auto& text = number.addComponent<engine::ui::Text>();
    engine::GameObject& marker = f.w().createObject("HitMarker");
    auto& image = marker.addComponent<engine::ui::Image>();
    image.color = {1, 1, 1, 0};
    auto& hm = marker.addComponent<HitMarkerEffect>();
    hm.DamageText = &text;
    // Called by hand once DamageText is set. The tags, flag and colour follow, so the test's
    // values are in place when the hit arrives, whatever awake leaves in them.
    hm.awake();
    hm.HitTags = {"Player", "Enemy"};
    hm.ShowDamage = c.showDamage;
    hm.HitColor = {1, 0, 0, 1};
    f.run(0.02f);
    HitMarkerEffect::HitCheck(f.w(), c.tag, {1, 2, 3}, c.damage);
    // No frame runs between the hit and this check, so the flash has to be written inside HitCheck
    // itself.
    EXPECT_EQ(image.color.a, c.marked ? 1.0f : 0.0f);
    if (*c.number) {
        EXPECT_EQ(text.text, c.number);
        // Red and green are enough to tell the two colours apart: white is (1, 1), HitColor is (1,
        // 0).
        EXPECT_EQ(text.color.r, c.numberColor.r);
        EXPECT_EQ(text.color.g, c.numberColor.g);
        EXPECT_EQ(text.color.a, 1.0f);
    } else {
        EXPECT_EQ(text.color.a, 0.0f);
    }
    f.run(2.0f);
    EXPECT_LT(image.color.a, 0.01f) << "the marker fades back";
    EXPECT_LT(text.color.a, 0.01f);
}

// 49.9 is shown as 49, where rounding would give 50: the fraction is dropped. UnlistedTag has a
// high damage and the number switched on, so the tag alone keeps it silent; NumberOff has a listed
// tag, so the marker flashes without its text.
INSTANTIATE_TEST_SUITE_P(
    Cases, HitMarker,
    ::testing::Values(MarkerCase{"Normal", "Player", 49.9f, true, true, "49", {1, 1, 1, 1}},
                      MarkerCase{"Critical", "Enemy", 50.5f, true, true, "50", {1, 0, 0, 1}},
                      MarkerCase{"UnlistedTag", "Untagged", 80.0f, true, false, "", {}},
                      MarkerCase{"NumberOff", "Player", 30.0f, false, true, "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BloodOverlay, FollowsThePlayersHealthAndAFlashFadesBack) {
    CharacterWorld f;
    engine::GameObject& overlay = f.w().createObject("Blood");
    auto& image = overlay.addComponent<engine::ui::Image>();
    overlay.addComponent<BloodScreen>();
    f.run(1.0f);
    EXPECT_LT(image.color.a, 0.01f) << "full health: transparent";
    BloodScreen::PlayerTakingDamaged(f.w());
    EXPECT_EQ(image.color.a, 1.0f);
    f.run(1.0f);
    EXPECT_LT(image.color.a, 0.01f) << "less than 1% of the flash is left after a second";
    // A health of 50 settles halfway between the 0 of full health and the 1 of a flash. The
    // overlay approaches that value gradually, hence two seconds and a tolerance.
    f.health()->SetHealthValue(50.0f);
    f.run(2.0f);
    EXPECT_NEAR(image.color.a, 0.5f, 0.02f);
    EXPECT_NEAR(image.color.r, 0.5f, 0.02f);
}

TEST(SlowMotion, DropsTheTimeScaleAndRecoversInRealTime) {
    CharacterWorld f({}, 0.0f, false);
    auto& slow = f.w().createObject("Slow").addComponent<KQSlowmotion>();
    f.run(0.1f);
    EXPECT_FLOAT_EQ(f.w().time().fixedDeltaTime, 0.015f);
    KQSlowmotion::DoSlowMotion(f.w(), 0.1f, 5.0f);
    EXPECT_FLOAT_EQ(f.w().time().timeScale, 0.1f);
    // Recovery over 5 s is about 1 / 5 = 0.2 per second: 0.1 + 0.2 = 0.3 after this second, and
    // 0.1 + 4.5 * 0.2 = 1.0 after the 3.5 s run below.
    f.run(1.0f);
    EXPECT_NEAR(f.w().time().timeScale, 0.3f, 0.03f) << "about 0.2 per real second";
    EXPECT_GE(f.w().time().fixedDeltaTime, 0.01f) << "the step is clamped";
    f.run(3.5f);
    EXPECT_FLOAT_EQ(f.w().time().timeScale, 1.0f);
    EXPECT_FLOAT_EQ(f.w().time().fixedDeltaTime, 0.015f);
    slow.EnableSlowmotion = false;
    KQSlowmotion::DoSlowMotion(f.w());
    EXPECT_FLOAT_EQ(f.w().time().timeScale, 1.0f);
    EXPECT_TRUE(f.w().log().contains("Called Slow Motion effect but it is not enabled"));
}

TEST(Glow, BlinksToHalfIntensityEveryIntervalAndSwitchesOffWhenDisabled) {
    CharacterWorld f({}, 0.0f, false);
    engine::GameObject& box = f.w().createObject("Glowing");
    auto& r = box.addComponent<engine::MeshRenderer>();
    r.setSharedMaterial(engine::Material::create("Shared"));
    auto& glow = box.addComponent<GlowBlink>();
    float peak = 0.0f;
    int rises = 0;
    bool wasDark = true;
    f.run(4.5f, [&] {
        const float g = r.material().getColor("_EmissionColor").g;
        peak = std::max(peak, g);
        // Two thresholds keep one blink from counting twice: after a rise above 0.25 the glow must
        // drop under 0.05 before the next rise counts.
        if (wasDark && g > 0.25f) {
            ++rises;
            wasDark = false;
        }
        if (g < 0.05f) wasDark = true;
    });
    EXPECT_NEAR(peak, 0.5f, 1e-4f);
    EXPECT_EQ(rises, 2) << "one blink every 2 s";
    EXPECT_TRUE(r.material().isKeywordEnabled("_EMISSION"));
    EXPECT_FALSE(r.sharedMaterial()->isKeywordEnabled("_EMISSION")) << "the shared material stays untouched";
    // No frame runs after the two switches, so this reads what they leave behind: the keyword
    // stays off although the component is enabled again.
    glow.setEnabled(false);
    glow.setEnabled(true);
    EXPECT_FALSE(r.material().isKeywordEnabled("_EMISSION"));
}

}  // namespace
