/*
 * Runs the mixer on small buffers and reads gains, timing and panning directly from the samples.
 * Most clips hold one constant value, so an output sample is that value times the gains in force.
 * Mixer and clips mostly run at 1000 frames per second, which makes one output frame one clip
 * frame, or one millisecond. Output is interleaved stereo: even indices are left, odd ones right.
 * Each mix() call moves the playing sources forward, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/Mixer.h"

namespace {

using platform::AudioClip;
using platform::Mixer;

// A constant clip makes gains readable straight off the output.
AudioClip constant(float value, size_t frames, int rate = 1000) {
    return AudioClip{.samples = std::vector<float>(frames, value), .channels = 1, .sampleRate = rate};
}

// Number of stereo frames mixed before the source stops.
size_t framesUntilStopped(Mixer& m, platform::SourceHandle s, size_t max) {
    // Two floats are one stereo frame. The state is read before each mix, so the result counts the
    // frames really mixed, and a result equal to max means the source was still playing.
    std::vector<float> out(2);
    for (size_t f = 0; f < max; ++f) {
        if (!m.isPlaying(s)) return f;
        m.mix(out);
    }
    return max;
}

struct MixerFixture : testing::Test {
    // Declared before clip, because clip's initialiser calls addClip() on it.
    Mixer mixer{{.sampleRate = 1000}};
    platform::ClipHandle clip = mixer.addClip(constant(0.5f, 100));
    // Twenty floats make 10 stereo frames, a tenth of the 100-frame clip.
    std::vector<float> out = std::vector<float>(20);
};

TEST_F(MixerFixture, VolumeMasterAndSumOfSourcesWithClamping) {
    auto a = mixer.createSource({.clip = clip, .volume = 0.5f, .playing = true});
    mixer.mix(out);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[1], 0.25f);
    mixer.setMasterVolume(0.5f);
    mixer.mix(out);
    EXPECT_FLOAT_EQ(out[0], 0.125f);
    mixer.setMasterVolume(1.0f);
    mixer.setVolume(a, 1.0f);
    // The first source has used 20 of its 100 frames and still sounds, so four sources add up to
    // 2.0 before the limit.
    for (int i = 0; i < 3; ++i) mixer.createSource({.clip = clip, .playing = true});
    mixer.mix(out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);  // 4 x 0.5, clamped
}

TEST_F(MixerFixture, PitchChangesHowFastTheClipPlaysAndLoopingWraps) {
    struct Case {
        float pitch;
        size_t frames;
    };
    // A clip lasts 100 / pitch frames, rounded up: at the limit of 3 that is 33.3, so 34.
    for (Case c : {Case{1.0f, 100}, Case{2.0f, 50}, Case{0.5f, 200}, Case{10.0f, 34}}) {  // 10 clamps to 3
        auto s = mixer.createSource({.clip = clip, .pitch = c.pitch, .playing = true});
        EXPECT_EQ(framesUntilStopped(mixer, s, 1000), c.frames) << "pitch " << c.pitch;
        mixer.destroySource(s);
    }
    auto looped = mixer.createSource({.clip = clip, .loop = true, .playing = true});
    EXPECT_EQ(framesUntilStopped(mixer, looped, 1000), 1000u);
    // The clip lasts 0.1 s, so a smaller time after 1000 frames shows that the position wraps and
    // does not keep growing.
    EXPECT_LT(mixer.time(looped), 0.1);
}

TEST_F(MixerFixture, ResamplesClipsOfAnotherRateByInterpolating) {
    AudioClip ramp{.samples = {0.0f, 1.0f}, .channels = 1, .sampleRate = 500};
    auto s = mixer.createSource({.clip = mixer.addClip(ramp), .playing = true});
    // Eight floats are 4 stereo frames. A 500 Hz clip moves half a frame per output frame, so the
    // positions read are 0, 0.5, 1 and 1.5. The last one has no following frame to blend with, and
    // the next step reaches the end at 2.
    mixer.mix(std::span<float>(out.data(), 8));
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[2], 0.5f);  // halfway between the clip's two frames
    EXPECT_FLOAT_EQ(out[4], 1.0f);
    EXPECT_FLOAT_EQ(out[6], 1.0f);  // the last frame holds
    EXPECT_FALSE(mixer.isPlaying(s));
}

TEST(Mixer, DistanceGainAndPanTables) {
    struct Case {
        float distance, gain;
    };
    // The gain is the minimum distance over the distance, with the distance held between 1 and 20.
    // At 2 it is 0.5, and at 50 it stays at 1 / 20 = 0.05.
    for (Case c : {Case{0.0f, 1.0f}, Case{1.0f, 1.0f}, Case{2.0f, 0.5f}, Case{10.0f, 0.1f},
                   Case{50.0f, 0.05f}, Case{500.0f, 0.05f}})
        EXPECT_FLOAT_EQ(platform::distanceGain(c.distance, 1.0f, 20.0f), c.gain) << c.distance;
    EXPECT_EQ(platform::panGains(0.0f), glm::vec2(1.0f, 1.0f));
    EXPECT_EQ(platform::panGains(1.0f), glm::vec2(0.0f, 1.0f));
    // The side the sound is on keeps its full gain, and the other side loses as much as the pan
    // value.
    EXPECT_EQ(platform::panGains(-0.5f), glm::vec2(1.0f, 0.5f));
}

TEST_F(MixerFixture, SpatialSourcesAttenuateAndPanFromTheListenersView) {
    auto s = mixer.createSource({.clip = clip,
                                 .loop = true,
                                 .playing = true,
                                 .spatialBlend = 1.0f,
                                 .position = {4, 0, 0},
                                 .minDistance = 1.0f});
    mixer.mix(out);
    EXPECT_FLOAT_EQ(out[0], 0.0f);          // fully to the right
    EXPECT_FLOAT_EQ(out[1], 0.5f * 0.25f);  // at 4 m with a 1 m minimum
    // The listener turned around (facing -z): the source is now on its left.
    mixer.setListener({0, 0, 0}, glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0)));
    mixer.mix(out);
    EXPECT_FLOAT_EQ(out[0], 0.125f);
    EXPECT_NEAR(out[1], 0.0f, 1e-6f);
    // Half 2D: halfway between the flat and the spatial gains.
    mixer.setSpatialBlend(s, 0.5f);
    mixer.mix(out);
    // Distance and pan are blended separately and then multiplied. The distance gain goes halfway
    // from 1 to 0.25, giving 0.625, and the pan goes to half left, giving (1, 0.5). Blending the
    // finished left and right gains would give 0.25 on the right and not about 0.156.
    EXPECT_FLOAT_EQ(out[0], 0.5f * 0.625f);
    EXPECT_FLOAT_EQ(out[1], 0.5f * 0.625f * 0.5f);
}

TEST_F(MixerFixture, StaleHandlesBadClipsAndNonFiniteValuesAreIgnored) {
    auto s = mixer.createSource({.clip = clip, .volume = 0.5f, .playing = true});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    mixer.setVolume(s, nan);
    mixer.setPitch(s, std::numeric_limits<float>::infinity());
    mixer.setPosition(s, {nan, 0, 0});
    mixer.mix(out);
    // 0.5 * 0.5, so the bad volume was dropped and the earlier one kept.
    EXPECT_FLOAT_EQ(out[0], 0.25f);

    mixer.destroySource(s);
    auto reused = mixer.createSource({.clip = clip});
    // The slot is used again, so the index alone cannot tell the two handles apart; the old one
    // must still be recognised as dead.
    EXPECT_EQ(reused.index, s.index);
    EXPECT_FALSE(mixer.alive(s));
    mixer.play(s);  // stale: must not start the new source in the same slot
    EXPECT_FALSE(mixer.isPlaying(reused));

    // Clips without samples or with three channels are refused, which shows as an invalid handle.
    EXPECT_FALSE(mixer.addClip({}).valid());
    EXPECT_FALSE(mixer.addClip({.samples = {0.1f, 0.2f, 0.3f}, .channels = 3}).valid());
    AudioClip withNan = constant(nan, 4);
    auto n = mixer.createSource({.clip = mixer.addClip(withNan), .loop = true, .playing = true});
    mixer.mix(out);
    for (float v : out) EXPECT_FALSE(std::isnan(v));
    EXPECT_TRUE(mixer.isPlaying(n));

    // Removing a clip stops what plays it.
    mixer.play(reused);
    mixer.removeClip(clip);
    mixer.mix(out);
    EXPECT_FALSE(mixer.isPlaying(reused));
    // The source n is still looping here, so its NaN samples have to count as silence for this to
    // be exactly 0.
    EXPECT_FLOAT_EQ(out[0], 0.0f);
}

TEST(Mixer, StereoClipsKeepTheirChannels) {
    Mixer m({.sampleRate = 1000});
    auto c = m.addClip({.samples = {0.2f, -0.4f, 0.2f, -0.4f}, .channels = 2, .sampleRate = 1000});
    m.createSource({.clip = c, .playing = true});
    std::vector<float> out(4);
    m.mix(out);
    EXPECT_FLOAT_EQ(out[0], 0.2f);
    EXPECT_FLOAT_EQ(out[1], -0.4f);
}

TEST(Mixer, ToneHasItsFrequencyAndStartsSilent) {
    AudioClip t = platform::makeTone(100.0f, 1.0f, 8000);
    ASSERT_EQ(t.frames(), 8000u);
    EXPECT_FLOAT_EQ(t.samples[0], 0.0f);
    int crossings = 0;
    for (size_t i = 1; i < t.samples.size(); ++i)
        if ((t.samples[i - 1] < 0.0f) != (t.samples[i] < 0.0f)) ++crossings;
    // A tone crosses zero twice per cycle, so 100 cycles give 200. The margin covers crossings at
    // the two ends.
    EXPECT_NEAR(crossings, 200, 2);
}

}  // namespace
