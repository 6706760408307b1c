// The engine rumble: the four-state machine as a table, one source playing per state, keys on the
// ridden bike only, and the replicated state played by every other peer.
#include <string>
#include <vector>

#include "SyncFixture.h"
#include "engine/audio/Audio.h"
#include "game/bike/BikeRoncoAudio.h"
#include "game/bike/BikeRoncoStateSync.h"
#include "game/bike/BikeStatusLite.h"

namespace {

using namespace bike_test;
using game::bike::BikeRoncoAudio;
using game::bike::BikeRoncoStateSync;
using game::bike::RoncoInputs;
using game::bike::RoncoState;

// Drives nextRoncoState directly, with no bike or world. The last argument is both input and
// output: the time already spent revving down goes in and the updated time comes out, so each row
// checks the returned state and the timer together.
TEST(RoncoMachine, TransitionsByInputAndState) {
    // timer is the value before the call and timerAfter the one the call must leave behind. A row
    // that lands in a different state expects 0, so no old time leaks into the next rev-down.
    struct Case {
        std::string name;
        RoncoState from;
        RoncoInputs in;
        float timer, dt;
        RoncoState to;
        float timerAfter;
    };
    using S = RoncoState;
    // The two rows around the limit use a 0.25 s rev-down: 0.2 + 0.02 = 0.22 stays in Reduzindo
    // and keeps the sum, while 0.23 + 0.02 = 0.25 counts as reached, giving Idle and a timer of 0.
    // Cut beats throttle when both are held.
    const std::vector<Case> cases = {
        {"throttle", S::Idle, {.accelerate = true}, 0.1f, 0.02f, S::Accelerando, 0.0f},
        {"throttle and cut: the limiter", S::Accelerando, {.accelerate = true, .cut = true}, 0, 0.02f, S::Corte, 0},
        {"cut alone", S::Idle, {.cut = true}, 0.1f, 0.02f, S::Corte, 0.0f},
        {"a released cut goes straight to idle", S::Corte, {}, 0, 0.02f, S::Idle, 0},
        {"wheelie counts as throttle", S::Idle, {.wheelie = true}, 0, 0.02f, S::Accelerando, 0},
        {"released throttle revs down", S::Accelerando, {}, 0.3f, 0.02f, S::Reduzindo, 0.0f},
        {"reduce key starts revving down", S::Idle, {.reduce = true}, 0.3f, 0.02f, S::Reduzindo, 0.0f},
        {"reduce key held keeps the timer", S::Reduzindo, {.reduce = true}, 0.3f, 0.02f, S::Reduzindo, 0.3f},
        {"revving down under 0.25 s", S::Reduzindo, {}, 0.2f, 0.02f, S::Reduzindo, 0.22f},
        {"revving down reaches 0.25 s", S::Reduzindo, {}, 0.23f, 0.02f, S::Idle, 0.0f},
        {"idle stays idle", S::Idle, {}, 0, 0.02f, S::Idle, 0},
        {"an unknown value plays as idle", static_cast<S>(7), {}, 0, 0.02f, S::Idle, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A local copy, because the call writes to its timer argument and the table is const.
        float timer = c.timer;
        EXPECT_EQ(game::bike::nextRoncoState(c.from, c.in, true, 0.25f, c.dt, timer), c.to);
        EXPECT_NEAR(timer, c.timerAfter, 1e-6f);
    }
    float timer = 0.0f;
    // The same wheelie input as in the table, but with the third argument false: it no longer
    // counts as throttle and the machine stays in Idle.
    EXPECT_EQ(game::bike::nextRoncoState(S::Idle, {.wheelie = true}, false, 0.25f, 0.02f, timer), S::Idle);
    // A value outside the enum gets the idle name, in line with the table row where an unknown
    // state goes on as Idle.
    EXPECT_STREQ(game::bike::roncoStateName(static_cast<S>(9)), "Parado");
}

// Holds a plain pointer to the bike's rumble component and does not own it. It is null when the
// bike has none, and playing() dereferences it unchecked, so the component must exist before that
// call.
struct Rumble {
    BikeRoncoAudio* audio = nullptr;
    explicit Rumble(engine::GameObject& bike) : audio(bike.getComponentInChildren<BikeRoncoAudio>()) {}
    // The one source playing, by its object's name; "" for none, "many" for more than one.
    std::string playing() const {
        std::string out;
        // The first playing source puts its name in out; any further one finds out filled and
        // turns it into "many". Null sources are skipped, so a missing one reads the same as a
        // silent one.
        for (auto* s : {audio->parado.get(), audio->acelerando.get(), audio->reduzindo.get(), audio->corte.get()})
            if (s && s->isPlaying()) out = out.empty() ? s->gameObject().name() : "many";
        return out;
    }
};

TEST(RoncoAudio, OneSourcePerStateFromTheRidersKeys) {
    BikeWorld b;
    Rumble r(b.bike->gameObject());
    ASSERT_NE(r.audio, nullptr);
    // Checked up front because playing() passes over an unset source, which would make a later
    // mismatch hard to explain.
    ASSERT_TRUE(r.audio->parado && r.audio->acelerando && r.audio->reduzindo && r.audio->corte);
    b.run(0.1f);
    EXPECT_EQ(r.playing(), "Parado");
    auto& keys = b.w().input();
    keys.pressKey(engine::Key::W);
    b.run(0.2f);
    EXPECT_EQ(r.playing(), "Acelerando");
    // W stays down here, so this is throttle and cut together, and the cut has to win.
    keys.pressKey(engine::Key::E);
    b.run(0.1f);
    EXPECT_EQ(r.playing(), "Corte");
    // E goes first while W is still held, which takes the machine out of Corte. Releasing both at
    // once would lead to idle, and the rev-down checked next would not happen.
    keys.releaseKey(engine::Key::E);
    b.run(0.1f);
    keys.releaseKey(engine::Key::W);
    // The checks bracket the rev-down: it must still play 0.2 s after the release and be over 0.1
    // s later, at 0.3 s in total.
    b.run(0.2f);
    EXPECT_EQ(r.playing(), "Reduzindo");
    b.run(0.1f);
    EXPECT_EQ(r.playing(), "Parado");
    // The cut and the throttle released together: straight to idle.
    keys.pressKey(engine::Key::W);
    keys.pressKey(engine::Key::E);
    b.run(0.1f);
    EXPECT_EQ(r.playing(), "Corte");
    keys.releaseKey(engine::Key::W);
    keys.releaseKey(engine::Key::E);
    // 0.04 s is far shorter than a rev-down, which was still playing after 0.2 s above, so Parado
    // this early means Reduzindo was skipped.
    b.run(0.04f);
    EXPECT_EQ(r.playing(), "Parado");
    // The prefix has no closing bracket, so it matches tags that merely begin this way, such as
    // [BikeRoncoStateSync]. With debug logging left alone, the whole key sequence must print none
    // of them.
    for (const auto& l : b.w().log().lines()) EXPECT_EQ(l.text.find("[BikeRonco"), std::string::npos) << l.text;
}

TEST(RoncoAudio, KeysRevOnlyTheBikeTheLocalPlayerRides) {
    BikeWorld b;
    auto* manager = b.w().system<net::NetworkManager>();
    ASSERT_NE(manager, nullptr);
    // The second bike gets the same owner as the first, so ownership cannot tell them apart; only
    // the disabled input provider marks it as not ridden.
    auto* other = manager->spawnTemplate("Bike", {.owner = manager->session().localClientId()},
                                         {.position = glm::vec3(6.0f, 0.45f, 0.0f)});
    ASSERT_NE(other, nullptr);
    other->getComponent<game::bike::BikeInputProvider>()->setEnabled(false);
    Rumble ridden(b.bike->gameObject()), parked(other->gameObject());
    b.w().input().pressKey(engine::Key::W);
    b.run(0.3f);
    EXPECT_EQ(ridden.playing(), "Acelerando");
    EXPECT_EQ(parked.playing(), "Parado");
}

TEST(RoncoAudio, EveryOtherPeerPlaysTheOwnersState) {
    SyncPeers peers(1);
    const net::ClientId client = peers.managers[1]->session().localClientId();
    const net::NetworkObjectId id = peers.spawn(client);
    peers.step(10);
    auto* hostCopy = peers.managers[0]->networkObject(id);
    auto* owned = peers.managers[1]->networkObject(id);
    ASSERT_TRUE(hostCopy && owned);
    Rumble onHost(hostCopy->gameObject()), onClient(owned->gameObject());
    // Counting starts on the host's copy before any key is pressed. A change caused by the host's
    // own throttle would therefore push the total past the three that the client's press and
    // release produce.
    int changes = 0;
    hostCopy->getComponent<BikeRoncoStateSync>()->StateNV.onChanged.add(
        [&](const std::uint8_t&, const std::uint8_t&) { ++changes; });

    // The host's keys do not change the client's bike.
    peers.worlds[0]->input().pressKey(engine::Key::W);
    peers.run(0.3f);
    EXPECT_EQ(onHost.playing(), "Parado");
    EXPECT_EQ(onClient.playing(), "Parado");
    peers.worlds[0]->input().releaseKey(engine::Key::W);

    // The client's throttle is heard on the host while the host's player presses nothing.
    peers.worlds[1]->input().pressKey(engine::Key::W);
    peers.run(1.0f);
    EXPECT_EQ(onClient.playing(), "Acelerando");
    EXPECT_EQ(onHost.playing(), "Acelerando");
    peers.worlds[1]->input().releaseKey(engine::Key::W);
    // Long enough for the release to replicate, yet short enough that the rev-down has not run out
    // on the host.
    peers.run(0.1f);
    EXPECT_EQ(onHost.playing(), "Reduzindo");
    peers.run(1.0f);
    EXPECT_EQ(onHost.playing(), "Parado");
    EXPECT_EQ(changes, 3);  // Acelerando, Reduzindo, Idle: one write per change
}

TEST(RoncoAudio, ABikeWithoutStateComponentPlaysItsOwnMachine) {
    BikeWorld b;
    auto* sync = b.bike->getComponent<BikeRoncoStateSync>();
    Rumble r(b.bike->gameObject());
    // The reference is cleared before the component is destroyed. With nothing to replicate
    // through, the state is kept in localState and the source must follow that.
    r.audio->stateSync = nullptr;
    b.w().destroy(*sync);
    b.w().input().pressKey(engine::Key::W);
    b.run(0.2f);
    EXPECT_EQ(r.audio->localState, RoncoState::Accelerando);
    EXPECT_EQ(r.playing(), "Acelerando");
}

TEST(RoncoAudio, MissingSourcesAreFoundByName) {
    BikeWorld b(glm::vec3(0.45f), 0.0f, false);
    engine::GameObject& root = b.w().createObject("Rumble");
    // The children and their sources must exist before the component is added: the references are
    // checked right after addComponent, with no step in between.
    for (const char* name : {"Motor ON", "Idle", "Cut", "Slow down"}) {
        engine::GameObject& child = b.w().createObject(name, &root.transform());
        child.addComponent<engine::AudioSource>().setClip("engine_idle");
    }
    auto& audio = root.addComponent<BikeRoncoAudio>();
    ASSERT_TRUE(audio.acelerando && audio.parado && audio.corte && audio.reduzindo);
    EXPECT_EQ(audio.acelerando->gameObject().name(), "Motor ON");  // merely contains "on"
    EXPECT_EQ(audio.parado->gameObject().name(), "Idle");
    EXPECT_EQ(audio.corte->gameObject().name(), "Cut");
    EXPECT_EQ(audio.reduzindo->gameObject().name(), "Slow down");
    // The loop flags follow the role found by name: the throttle sound repeats, while the rev-down
    // plays once.
    EXPECT_TRUE(audio.acelerando->loop);
    EXPECT_FALSE(audio.reduzindo->loop);
    EXPECT_EQ(audio.acelerando->dopplerLevel, 0.0f);
}

TEST(BikeStatus, DislodgedBeyond65Degrees) {
    BikeWorld b;
    auto* status = b.bike->getComponent<game::bike::BikeStatusLite>();
    ASSERT_NE(status, nullptr);
    b.run(0.1f);
    EXPECT_TRUE(status->IsActive());
    // The limit itself still counts as upright: 65 gives false and 65.5 gives true. The 30 row
    // after it shows that the flag also clears again.
    for (const auto& [tilt, down] : {std::pair{65.0f, false}, {65.5f, true}, {30.0f, false}, {120.0f, true}}) {
        SCOPED_TRACE(tilt);
        // Body and transform get the same rotation and update() is called by hand, so no physics
        // step can move the bike between setting the tilt and reading it.
        b.rb->setRotation(glm::angleAxis(glm::radians(tilt), glm::vec3(0, 0, 1)));
        b.rb->transform().setRotation(glm::angleAxis(glm::radians(tilt), glm::vec3(0, 0, 1)));
        status->update();
        EXPECT_EQ(status->dislodged.value(), down);
    }
    // The transform still has the 120 degree tilt of the last row when the body is taken away.
    status->rb = nullptr;
    status->update();
    EXPECT_TRUE(status->dislodged.value());  // no body: the fallback
}

TEST(RoncoAudio, TemplateSourcesArePreparedAndLoopsKeepPlaying) {
    BikeWorld b;
    Rumble r(b.bike->gameObject());
    for (auto* s : {r.audio->parado.get(), r.audio->acelerando.get(), r.audio->reduzindo.get(), r.audio->corte.get()}) {
        SCOPED_TRACE(s->gameObject().name());
        EXPECT_EQ(s->dopplerLevel, 0.0f);
        EXPECT_EQ(s->spatialBlend, 0.0f);
        EXPECT_FALSE(s->playOnAwake);
    }
    EXPECT_TRUE(r.audio->parado->loop);
    EXPECT_TRUE(r.audio->acelerando->loop);
    EXPECT_FALSE(r.audio->reduzindo->loop);
    EXPECT_FALSE(r.audio->corte->loop);
    b.w().input().pressKey(engine::Key::W);
    // After half a second of throttle the playback position must be past 0.4 s; calling play again
    // every frame would hold it near zero.
    b.run(0.5f);
    EXPECT_GT(r.audio->acelerando->time(), 0.4f);  // played on, not restarted each frame
}

TEST(RoncoAudio, ButtonsAndTheWheelieKeyOnTheRiddenBikeOnly) {
    BikeWorld b;
    auto* manager = b.w().system<net::NetworkManager>();
    auto* other = manager->spawnTemplate("Bike", {.owner = manager->session().localClientId()},
                                         {.position = glm::vec3(6.0f, 0.45f, 0.0f)});
    other->getComponent<game::bike::BikeInputProvider>()->setEnabled(false);
    Rumble ridden(b.bike->gameObject()), parked(other->gameObject());
    auto& cut = b.w().createObject("CutButton").addComponent<game::bike::UiButton_RFT_Pro>();
    auto& wheelie = b.w().createObject("WheelieButton").addComponent<game::bike::UiButton_RFT_Pro>();
    // Both bikes share the same button objects, so a difference in sound can only come from which
    // bike is ridden.
    for (Rumble* r : {&ridden, &parked}) {
        r->audio->corteBtn = &cut;
        r->audio->wheelieBtn = &wheelie;
        r->audio->accelerateBtn = &wheelie;  // pressed only while the wheelie button is
    }
    cut.isPressed = true;
    b.run(0.1f);
    EXPECT_EQ(ridden.playing(), "Corte");
    EXPECT_EQ(parked.playing(), "Parado");
    cut.isPressed = false;
    b.run(0.1f);
    // With the accelerate button unset, the next press can reach the machine only through
    // wheelieBtn.
    ridden.audio->accelerateBtn = nullptr;
    parked.audio->accelerateBtn = nullptr;
    wheelie.isPressed = true;
    b.run(0.1f);
    EXPECT_EQ(ridden.playing(), "Acelerando");
    EXPECT_EQ(parked.playing(), "Parado");
    wheelie.isPressed = false;
    // Lets the rev-down finish, so that the next Acelerando must come from the LeftShift key and
    // not from the button.
    b.run(0.5f);
    b.w().input().pressKey(engine::Key::LeftShift);
    b.run(0.1f);
    EXPECT_EQ(ridden.playing(), "Acelerando");
    EXPECT_EQ(parked.playing(), "Parado");
}

TEST(RoncoAudio, ABikeFoundLaterIsTheNearest) {
    BikeWorld b;
    engine::GameObject* far = b.w().instantiate("Bike", {.position = glm::vec3(30.0f, 0.45f, 0.0f)});
    ASSERT_NE(far, nullptr);
    engine::GameObject& loose = b.w().createObject("Loose rumble");
    // At x = 28 the loose object is 2 m along x from the far bike at x = 30, so taking the first
    // bike created would give the wrong answer.
    loose.transform().setPosition({28.0f, 0.0f, 0.0f});
    auto& audio = loose.addComponent<BikeRoncoAudio>();
    audio.debugLogs = true;
    // The search is not immediate: no bike is set after 0.3 s, and one is by 0.6 s.
    b.run(0.3f);
    EXPECT_FALSE(audio.bike);
    b.run(0.3f);
    EXPECT_EQ(audio.bike.get(), far->getComponent<game::bike::MototrixControllerPro>());
}

TEST(RoncoStateSync, OnlyTheOwnerWritesAndOnlyOnAChange) {
    SyncPeers peers(1);
    const net::NetworkObjectId id = peers.spawn(peers.managers[1]->session().localClientId());
    peers.step(10);
    auto* copy = peers.managers[0]->networkObject(id)->getComponent<BikeRoncoStateSync>();
    auto* owned = peers.managers[1]->networkObject(id)->getComponent<BikeRoncoStateSync>();
    const auto errors = [&](std::size_t peer) { return peers.worlds[peer]->log().count(engine::LogLevel::Error); };
    // Taken after the set-up, so only errors caused by the calls below can raise the count.
    const std::size_t before = errors(0);
    // This copy is the host's, so hosting the session gives no right to write. Both ways of
    // setting the state must return before they touch the network variable, since a refused write
    // would log an error.
    copy->OwnerSetState(RoncoState::Corte);
    copy->setCurrentState(RoncoState::Corte);
    EXPECT_EQ(copy->CurrentState(), RoncoState::Idle);
    EXPECT_EQ(errors(0), before);  // not even a refused write
    owned->gameObject().getComponentInChildren<BikeRoncoAudio>()->setEnabled(false);  // no machine writing
    // With logging on, an accepted change prints one line, so counting lines counts writes: the
    // second identical call must add none.
    owned->debugLogs = true;
    owned->OwnerSetState(RoncoState::Corte);
    owned->OwnerSetState(RoncoState::Corte);
    int lines = 0;
    for (const auto& l : peers.worlds[1]->log().lines()) lines += l.text == "[BikeRoncoStateSync] -> Corte";
    EXPECT_EQ(lines, 1);
    peers.step(5);
    EXPECT_EQ(copy->CurrentState(), RoncoState::Corte);
    auto* status = peers.managers[0]->networkObject(id)->getComponent<game::bike::BikeStatusLite>();
    // The dislodged flag keeps the same owner rule: the host's call is dropped, again without an
    // error.
    status->SetDislodged(true);
    EXPECT_FALSE(status->dislodged.value());
    EXPECT_EQ(errors(0), before);
}

}  // namespace
