/*
 * Tests audio sources, the listener and the clip library by stepping a world and reading back the
 * state of its components, without listening to any output. The fixture registers the media types,
 * creates the world, installs the audio system and adds a clip of known length, in that order,
 * since each step builds on the one before. Time passes only through world steps, so playback
 * positions can be worked out by hand. The clip tests need no fixture: they encode and decode WAV
 * data in memory, or write files to a content folder before a world is set up on it.
 */
#include "engine/audio/Audio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/camera/Register.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

using namespace engine;

namespace {

struct AudioFixture : ::testing::Test {
    // Declared before the world, which keeps a pointer to it: members are destroyed in reverse
    // order, so the registry outlives the world.
    TypeRegistry reg;
    std::unique_ptr<World> w;
    AudioSystem* audio = nullptr;
    void SetUp() override {
        registerMediaTypes(reg);
        w = std::make_unique<World>(WorldDesc{.registry = &reg, .echoLog = false});
        audio = &installAudio(*w);
        // Exactly one second long, so a position in seconds is also the fraction of the clip
        // played.
        audio->addClip(clips::tone("one_second", 440.0f, 1.0f, 1000));
    }
    // With the default step, ten frames make one second.
    void stepFrames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) w->step(dt);
    }
};

}  // namespace

TEST_F(AudioFixture, PlaybackTimingFollowsTheWorldClockAndPitch) {
    auto& go = w->createObject("Horn");
    auto& src = go.addComponent<AudioSource>();
    EXPECT_FALSE(src.isPlaying());  // no clip when it woke
    src.setClip(std::string("one_second"));
    ASSERT_TRUE(src.hasClip());
    EXPECT_EQ(src.clipName(), "one_second");

    src.play();
    stepFrames(4);
    EXPECT_NEAR(src.time(), 0.4f, 1e-4f);
    src.pause();
    EXPECT_FALSE(src.isPlaying());
    stepFrames(3);
    EXPECT_NEAR(src.time(), 0.4f, 1e-4f);  // paused: no time passes
    src.unPause();
    // Two frames at double pitch advance 2 * 0.1 * 2 = 0.4, from 0.4 to 0.8.
    src.pitch = 2.0f;
    stepFrames(2);
    EXPECT_NEAR(src.time(), 0.8f, 1e-4f);
    // 0.8 + 0.2 reaches the end at 1.0; the source stops and its time returns to 0.
    stepFrames(1);  // passes the end of a non-looping clip
    EXPECT_FALSE(src.isPlaying());
    EXPECT_EQ(src.time(), 0.0f);

    src.pitch = 1.0f;
    src.loop = true;
    src.play();
    // 13 frames make 1.3 s, which wraps once to 0.3.
    stepFrames(13);
    EXPECT_TRUE(src.isPlaying());
    EXPECT_NEAR(src.time(), 0.3f, 1e-3f);  // wrapped

    // With the world's time stopped, two more frames still take the position from 0.3 to 0.5.
    w->time().setTimeScale(0.0f);  // audio keeps real time
    stepFrames(2);
    EXPECT_NEAR(src.time(), 0.5f, 1e-3f);
}

TEST_F(AudioFixture, PlayOnAwakeOneShotsDisableAndUnknownClips) {
    auto& go = w->createObject("Engine");
    // Inactive while the clip and loop are set, because playing on awake needs the clip to be
    // there already.
    go.setActive(false);
    auto& src = go.addComponent<AudioSource>();
    src.setClip(std::string("engine_idle"));
    src.loop = true;
    go.setActive(true);  // play on awake starts it with the object
    EXPECT_TRUE(src.isPlaying());

    src.playOneShot(std::string("shot"), 0.5f);
    src.playOneShot(std::string("one_second"));
    EXPECT_EQ(src.oneShotCount(), 2);
    EXPECT_TRUE(src.isPlaying());
    stepFrames(4);  // the 0.35 s shot has ended
    EXPECT_EQ(src.oneShotCount(), 1);
    // The volume tells which one-shot is left: the ended shot had 0.5, this one the default of 1.
    EXPECT_FLOAT_EQ(src.oneShots()[0].volume, 1.0f);

    // Disabling stops the looping clip and drops the running one-shots too.
    src.setEnabled(false);
    EXPECT_FALSE(src.isPlaying());
    EXPECT_EQ(src.oneShotCount(), 0);

    // An unknown name also clears the clip that was set before, and logs instead of throwing.
    src.setClip(std::string("no_such_clip"));
    EXPECT_FALSE(src.hasClip());
    EXPECT_TRUE(w->log().contains("Unknown clip"));
}

TEST_F(AudioFixture, GainFromVolumeMuteMixerAndDistance) {
    auto& go = w->createObject("Siren");
    auto& src = go.addComponent<AudioSource>();
    auto& ear = w->createObject("Ear").addComponent<AudioListener>();
    EXPECT_EQ(AudioSystem::listener(*w), &ear);
    src.volume = 0.8f;
    audio->masterVolume = 0.5f;
    // Source volume times master volume: 0.8 * 0.5 = 0.4.
    EXPECT_FLOAT_EQ(src.effectiveGain({100, 0, 0}), 0.4f);  // 2D ignores distance
    src.spatialBlend = 1.0f;
    src.minDistance = 2.0f;
    src.maxDistance = 20.0f;
    // The gain is 0.4 * minDistance / distance, with the distance held between 2 and 20. At 8 m
    // that is 0.4 * 2 / 8 = 0.1; beyond 20 m it stays at 0.04 and doesn't fade to silence.
    struct Case {
        float distance, gain;
    } cases[] = {{1.0f, 0.4f}, {2.0f, 0.4f}, {8.0f, 0.1f}, {20.0f, 0.04f}, {80.0f, 0.04f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        EXPECT_NEAR(src.effectiveGain({c.distance, 0, 0}), c.gain, 1e-5f);
    }
    src.mute = true;
    EXPECT_EQ(src.effectiveGain({}), 0.0f);
    ear.setEnabled(false);
    EXPECT_EQ(AudioSystem::listener(*w), nullptr);
}

TEST(AudioClips, WavRoundTripAndFaultyBuffers) {
    ClipPtr siren = clips::siren("siren", 600, 900, 0.5f, 0.25f, 8000);
    // 0.25 s at 8000 samples a second.
    ASSERT_EQ(siren->frames(), 2000);
    std::vector<uint8_t> bytes = encodeWav(*siren);
    auto back = decodeWav("copy", bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sampleRate, 8000);
    ASSERT_EQ(back->samples.size(), siren->samples.size());
    for (size_t i = 0; i < back->samples.size(); i += 97)
        EXPECT_NEAR(back->samples[i], siren->samples[i], 1e-4f);

    auto truncated = bytes;
    truncated.resize(60);  // data chunk claims more than the buffer holds
    EXPECT_FALSE(decodeWav("t", truncated));
    auto badTag = bytes;
    // Breaks the RIFF tag that opens every WAV file.
    badTag[0] = 'X';
    EXPECT_FALSE(decodeWav("b", badTag));
    EXPECT_FALSE(decodeWav("e", {}));
    // Deterministic for a seed.
    EXPECT_EQ(clips::shot("a", 0.1f, 7)->samples, clips::shot("b", 0.1f, 7)->samples);
}

TEST(AudioClips, ContentWavFilesJoinTheLibrary) {
    namespace fs = std::filesystem;
    const fs::path content = fs::path(GARUPA_BINARY_DIR) / "test_media_audio_content";
    // Clears what an earlier run may have left behind; a failed ASSERT returns before the removal
    // at the end.
    fs::remove_all(content);
    fs::create_directories(content / "audio" / "nested");
    // Binary mode keeps line-end bytes unchanged on Windows. The stream closes when the lambda
    // returns, so each file is complete before it is read.
    auto write = [](const fs::path& p, const std::vector<uint8_t>& bytes) {
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    write(content / "audio" / "horn.wav", encodeWav(*clips::tone("x", 300.0f, 0.5f, 8000)));
    // Two seconds long, so its length shows that the file took the place of the built-in shot.
    write(content / "audio" / "shot.wav", encodeWav(*clips::tone("x", 300.0f, 2.0f, 8000)));  // replaces
    std::vector<uint8_t> cut = encodeWav(*clips::tone("x", 300.0f, 0.5f, 8000));
    cut.resize(cut.size() / 2);  // data chunk longer than the file
    write(content / "audio" / "broken.wav", cut);
    write(content / "audio" / "nested" / "deep.wav", encodeWav(*clips::tone("x", 300.0f, 0.5f, 8000)));
    write(content / "audio" / "notes.txt", {'h', 'i'});

    TypeRegistry reg;
    registerMediaTypes(reg);
    World w(WorldDesc{.registry = &reg, .contentDir = content, .echoLog = false});
    AudioSystem& audio = installAudio(w);
    ASSERT_NE(audio.findClip("horn"), nullptr);
    // The name comes from the file, not from the "x" the clip was made with.
    EXPECT_EQ(audio.findClip("horn")->name, "horn");
    EXPECT_NEAR(audio.findClip("horn")->length(), 0.5f, 1e-3f);
    EXPECT_NEAR(audio.findClip("shot")->length(), 2.0f, 1e-3f);
    EXPECT_EQ(audio.findClip("broken"), nullptr);
    // Files in subfolders aren't picked up.
    EXPECT_EQ(audio.findClip("deep"), nullptr);
    EXPECT_EQ(audio.findClip("notes"), nullptr);
    EXPECT_NE(audio.findClip("siren"), nullptr);  // built-ins stay
    // One line must be a warning and also name the file; either alone doesn't count.
    bool warned = false;
    for (const LogLine& l : w.log().lines())
        warned |= l.level == LogLevel::Warning && l.text.find("broken.wav") != std::string::npos;
    EXPECT_TRUE(warned);

    // Scene content can name the shipped clip.
    auto& go = w.createObject("Car");
    auto& src = go.addComponent<AudioSource>();
    src.setClip(std::string("horn"));
    EXPECT_TRUE(src.hasClip());
    fs::remove_all(content);
}
