/*
 * Pins down the numeric results of keyframe curves, colour blending and gradients. The curve tests
 * treat a segment as a cubic shaped by its end values and tangents, then cover times outside the
 * keys and changes to the key list. The gradient test builds on the same idea of sorted keys, but
 * with separate colour and alpha tracks.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/Color.h"
#include "engine/math/Curve.h"

using engine::Color;
using engine::Curve;
using engine::Gradient;
using engine::Keyframe;

TEST(Curve, FlatKeysGiveSmoothstep) {
    Curve c({{0.0f, 2.0f}, {4.0f, 6.0f}});
    for (float s : {0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f}) {
        // Zero tangents reduce the cubic to 3s² - 2s³, here scaled to the value range 2..6; s is
        // time divided by the segment length 4.
        float expected = 2.0f + 4.0f * (3.0f * s * s - 2.0f * s * s * s);
        EXPECT_NEAR(c.evaluate(4.0f * s), expected, 1e-5f) << s;
    }
    Curve e = Curve::easeInOut(0.0f, 0.0f, 1.0f, 1.0f);
    // 3 * 0.0625 - 2 * 0.015625 = 0.15625.
    EXPECT_NEAR(e.evaluate(0.25f), 0.15625f, 1e-6f);
}

TEST(Curve, LinearCurveAndTangentScaling) {
    Curve unit = Curve::linear(0.0f, 0.0f, 1.0f, 1.0f);
    for (float t : {0.0f, 0.1f, 0.33f, 0.5f, 0.8f, 1.0f}) EXPECT_NEAR(unit.evaluate(t), t, 1e-6f) << t;
    // Tangents are slopes per unit time, so a longer segment still gives a straight line.
    Curve wide = Curve::linear(2.0f, 1.0f, 6.0f, 9.0f);
    // The slope is (9 - 1) / (6 - 2) = 2, so time 3 gives 1 + 2 * 1 = 3 and time 5.5 gives 1 + 2 *
    // 3.5 = 8.
    EXPECT_NEAR(wide.evaluate(3.0f), 3.0f, 1e-5f);
    EXPECT_NEAR(wide.evaluate(5.5f), 8.0f, 1e-5f);
    // Out and in tangents act on their own sides of a segment.
    Curve bump({{0.0f, 0.0f, 0.0f, 4.0f}, {1.0f, 0.0f, -7.0f, 0.0f}});
    // Both values are 0, so the tangents alone shape the result. Halfway, the out tangent weighs
    // 0.125 and the in tangent -0.125, giving 0.5 + 0.875 = 1.375.
    EXPECT_NEAR(bump.evaluate(0.5f), 0.125f * 4.0f + (-0.125f) * -7.0f, 1e-6f);
    EXPECT_EQ(Curve::constant(0.0f, 1.0f, 3.0f).evaluate(0.4f), 3.0f);
}

TEST(Curve, HoldsEndValuesOutsideTheKeys) {
    Curve c({{1.0f, 5.0f, 0.0f, 3.0f}, {2.0f, -1.0f, 3.0f, 0.0f}, {3.0f, 4.0f}});
    EXPECT_EQ(c.evaluate(-10.0f), 5.0f);
    EXPECT_EQ(c.evaluate(1.0f), 5.0f);
    // An inner key returns its exact value, whatever the tangents on either side.
    EXPECT_EQ(c.evaluate(2.0f), -1.0f);
    EXPECT_EQ(c.evaluate(3.0f), 4.0f);
    EXPECT_EQ(c.evaluate(100.0f), 4.0f);
    EXPECT_EQ(Curve().evaluate(1.0f), 0.0f);
    EXPECT_EQ(Curve({{2.0f, 7.0f}}).evaluate(-1.0f), 7.0f);
}

TEST(Curve, KeysStaySortedAndUnique) {
    Curve c;
    EXPECT_EQ(c.addKey(2.0f, 20.0f), 0);
    EXPECT_EQ(c.addKey(0.0f, 0.0f), 0);
    EXPECT_EQ(c.addKey(1.0f, 10.0f), 1);
    EXPECT_EQ(c.addKey(1.0f, 99.0f), -1);  // time already taken
    // NaN compares false with all times, so it has no place in a sorted list and is refused like a
    // duplicate.
    EXPECT_EQ(c.addKey(NAN, 1.0f), -1);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c.keys()[2].value, 20.0f);
    EXPECT_TRUE(c.removeKey(1));
    EXPECT_FALSE(c.removeKey(5));
    EXPECT_NEAR(c.evaluate(1.0f), 10.0f, 1e-5f);  // smoothstep midpoint of 0..20
    // Built from unsorted keys, duplicates dropped.
    Curve d({{3.0f, 1.0f}, {1.0f, 0.0f}, {3.0f, 8.0f}});
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].time, 1.0f);
    // Of the two keys at time 3 the first one given stays, with value 1 and not 8.
    EXPECT_EQ(d[1].value, 1.0f);
    // An infinite tangent is a step.
    Curve step({{0.0f, 1.0f, 0.0f, INFINITY}, {1.0f, 5.0f}});
    EXPECT_EQ(step.evaluate(0.99f), 1.0f);
    EXPECT_EQ(step.evaluate(1.0f), 5.0f);
}

TEST(Color, ConstantsAndLerp) {
    EXPECT_EQ(Color::yellow, (Color{1.0f, 0.92156863f, 0.015686275f, 1.0f}));
    EXPECT_EQ(Color::clear.a, 0.0f);
    EXPECT_EQ(Color::red.toVec4(), engine::Vec4(1, 0, 0, 1));
    // Alpha blends like the other channels: black has alpha 1, the target 0, so the middle is 0.5.
    Color mid = engine::lerp(Color::black, Color{1.0f, 0.5f, 0.0f, 0.0f}, 0.5f);
    EXPECT_EQ(mid, (Color{0.5f, 0.25f, 0.0f, 0.5f}));
    EXPECT_EQ(engine::lerp(Color::black, Color::white, 2.0f), Color::white);
    EXPECT_EQ(engine::lerpUnclamped(Color::black, Color::gray, 2.0f), (Color{1.0f, 1.0f, 1.0f, 1.0f}));
}

TEST(Color, GradientBlendsColourAndAlphaKeysSeparately) {
    Gradient g({{Color::red, 0.0f}, {Color::blue, 1.0f}, {Color::green, 0.5f}}, {{1.0f, 0.0f}, {0.0f, 1.0f}});
    auto near = [](Color a, Color b) {
        return std::fabs(a.r - b.r) < 1e-5f && std::fabs(a.g - b.g) < 1e-5f && std::fabs(a.b - b.b) < 1e-5f &&
               std::fabs(a.a - b.a) < 1e-5f;
    };
    // 0.25 is halfway from red at 0 to green at 0.5, though green was passed last; alpha runs on
    // its own keys from 1 to 0 and gives 0.75.
    EXPECT_TRUE(near(g.evaluate(0.25f), Color{0.5f, 0.5f, 0.0f, 0.75f}));
    EXPECT_TRUE(near(g.evaluate(0.5f), Color{0.0f, 1.0f, 0.0f, 0.5f}));
    EXPECT_TRUE(near(g.evaluate(-1.0f), Color::red));
    EXPECT_TRUE(near(g.evaluate(2.0f), Color{0.0f, 0.0f, 1.0f, 0.0f}));
    g.setMode(engine::GradientMode::Fixed);
    // Fixed mode takes the next key instead of blending: green at 0.5 for colour, and the key at 1
    // for alpha, hence 0.
    EXPECT_TRUE(near(g.evaluate(0.25f), Color{0.0f, 1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(Gradient().evaluate(0.3f), Color::white);
}
