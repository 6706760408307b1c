/*
 * Picks one of four engine sounds for a bike from its controls and plays it. Each update samples
 * the inputs, steps nextRoncoState() and stores the result in the state sync when this peer owns
 * it, or in localState when there is no sync. Playback then follows currentState(), so a peer that
 * does not own the bike plays the synced state and not its own result. awake, onEnable and start
 * fill in missing references and prepare the sources, and a coroutine keeps looking for a bike if
 * none was found.
 */
#include "game/bike/BikeRoncoAudio.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/math/Vector.h"
#include "game/bike/BikeInputProvider.h"
#include "game/bike/MototrixControllerPro.h"

namespace game::bike {

// The inputs are tested in order of priority: throttle, cut, wheelie, reduce. The previous state
// matters for the sound only when none of them applies. reducingTimer belongs to the caller and
// must be the same variable on each call, since it carries the time spent in Reduzindo from frame
// to frame.
RoncoState nextRoncoState(RoncoState s, const RoncoInputs& in, bool treatWheelieAsAccel, float minReducingTime,
                          float dt, float& reducingTimer) {
    if (in.accelerate) {
        reducingTimer = 0.0f;
        return in.cut ? RoncoState::Corte : RoncoState::Accelerando;
    }
    if (in.cut) {
        reducingTimer = 0.0f;
        return RoncoState::Corte;
    }
    if (in.wheelie && treatWheelieAsAccel) {
        reducingTimer = 0.0f;
        return RoncoState::Accelerando;
    }
    if (in.reduce) {
        // The timer is cleared on entry and does not advance while reduce is held, so the minimum
        // time is counted after the key is released.
        if (s != RoncoState::Reduzindo) reducingTimer = 0.0f;
        return RoncoState::Reduzindo;
    }
    // Letting go of the throttle passes through Reduzindo before Idle. Corte has no such step and
    // drops straight to Idle once its input ends.
    if (s == RoncoState::Accelerando) {
        reducingTimer = 0.0f;
        return RoncoState::Reduzindo;
    }
    if (s == RoncoState::Reduzindo) {
        // With minReducingTime 0.25 and frames of 0.1 s, the timer reads 0.1, 0.2, 0.3, and the
        // third frame returns Idle.
        reducingTimer += dt;
        if (reducingTimer >= minReducingTime) {
            reducingTimer = 0.0f;
            return RoncoState::Idle;
        }
        return RoncoState::Reduzindo;
    }
    return RoncoState::Idle;
}

namespace {

bool spawned(const BikeRoncoStateSync* s) {
    return s && s->isSpawned();
}

bool held(const engine::Ref<UiButton_RFT_Pro>& b) {
    const UiButton_RFT_Pro* button = b.get();
    return button && button->isPressed;
}

}  // namespace

engine::AudioSource* BikeRoncoAudio::sourceFor(RoncoState s) const {
    switch (s) {
        case RoncoState::Accelerando: return acelerando.get();
        case RoncoState::Reduzindo: return reduzindo.get();
        case RoncoState::Corte: return corte.get();
        default: return parado.get();
    }
}

// The synced state counts only while the sync is spawned; before that, or without a sync,
// localState decides.
RoncoState BikeRoncoAudio::currentState() const {
    const BikeRoncoStateSync* s = stateSync.get();
    return spawned(s) ? s->CurrentState() : localState;
}

void BikeRoncoAudio::awake() {
    if (!bike) bike = getComponentInParent<MototrixControllerPro>(true);
    if (!inputProvider) inputProvider = getComponentInParent<BikeInputProvider>(true);
    if (!stateSync) stateSync = getComponentInParent<BikeRoncoStateSync>(true);
}

void BikeRoncoAudio::onEnable() {
    // The sources are prepared before the first playFor(), so loop, mute and volume are already
    // set when the sound starts. findMissingSources() prepares again itself when it had slots to
    // look for.
    if (rebindOnEnable) {
        prepareAll();
        findMissingSources();
    }
    playFor(currentState());
}

void BikeRoncoAudio::start() {
    if (autoLinkButtons) findButtons();
    // awake has already searched the parents, so the repeated search runs only when that found
    // nothing.
    if (!bike) startRoutine(bikeResolution());
    if (stopOtherAudioSourcesInChildren) {
        // Runs once, at start: a source that begins playing later under this object is not stopped
        // here.
        const std::array<engine::AudioSource*, 4> mine{acelerando.get(), reduzindo.get(), parado.get(), corte.get()};
        for (engine::AudioSource* a : getComponentsInChildren<engine::AudioSource>(true))
            if (std::find(mine.begin(), mine.end(), a) == mine.end()) a->stop();
    }
}

void BikeRoncoAudio::onDisable() {
    for (engine::AudioSource* a : {acelerando.get(), reduzindo.get(), parado.get(), corte.get()})
        if (a && a->isPlaying()) a->stop();
}

void BikeRoncoAudio::prepare(engine::AudioSource* s, bool loop, const char* hint) {
    // A source without a clip is reported but still gets its settings below; only a null source
    // ends the call.
    if (!s || !s->hasClip()) {
        if (debugLogs)
            world().log().warning(std::string("[BikeRoncoAudio] ") + hint + (s ? ": fonte sem clip." : ": fonte NULL."));
        if (!s) return;
    }
    if (!fixCommonAudioSourceSettings) return;
    s->loop = loop;
    s->playOnAwake = false;
    s->mute = false;
    // A volume under 0.05 is raised to 0.5, so a source cannot be kept near silent through its
    // volume while this option is on.
    if (s->volume < 0.05f) s->volume = 0.5f;
    s->dopplerLevel = 0.0f;
    if (force2DSound) s->spatialBlend = 0.0f;
}

void BikeRoncoAudio::prepareAll() {
    // The two lasting states loop. Reduzindo and Corte do not, but playFor() runs each frame and
    // starts them again if the state outlasts the clip.
    prepare(parado.get(), true, "Parado");
    prepare(acelerando.get(), true, "Acelerando");
    prepare(reduzindo.get(), false, "Reduzindo");
    prepare(corte.get(), false, "Corte");
}

void BikeRoncoAudio::findMissingSources() {
    if (acelerando && reduzindo && parado && corte) return;
    struct Slot {
        engine::Ref<engine::AudioSource>* field;
        std::array<const char*, 4> keys;
    };
    // Matching is by substring and the slots are tried in this order, so a name that fits several
    // goes to the first one still empty. "Engine_Off" contains "off" and fills reduzindo;
    // "Engine_Idle" fills parado. The nullptr entries are padding that the match skips.
    const std::array<Slot, 4> slots{{{&acelerando, {"acel", "accelerate", "on", nullptr}},
                                     {&reduzindo, {"reduz", "reduce", "off", "down"}},
                                     {&parado, {"idle", "parado", "lenta", nullptr}},
                                     {&corte, {"corte", "cut", "limitador", nullptr}}}};
    for (engine::AudioSource* a : getComponentsInChildren<engine::AudioSource>(true)) {
        std::string name = a->gameObject().name();
        // The parameter is unsigned char because std::tolower is undefined for negative values,
        // which a plain char can hold for non-ASCII letters.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        for (const Slot& slot : slots) {
            if (*slot.field) continue;
            const bool match = std::any_of(slot.keys.begin(), slot.keys.end(),
                                           [&](const char* k) { return k && name.find(k) != std::string::npos; });
            if (match) {
                *slot.field = a;
                // One source fills at most one slot per search.
                break;
            }
        }
    }
    // Sources found just now have not been through prepare() yet.
    prepareAll();
}

void BikeRoncoAudio::findButtons() {
    const auto button = [&](std::initializer_list<const char*> names) -> UiButton_RFT_Pro* {
        // The first name that finds an object decides the result: if that object has no button
        // component the result is null, and later names are not tried.
        for (const char* n : names)
            if (engine::GameObject* go = world().find(n)) return go->getComponent<UiButton_RFT_Pro>();
        return nullptr;
    };
    if (!accelerateBtn) accelerateBtn = button({"Accelerate"});
    if (!wheelieBtn) wheelieBtn = button({"Wheelie"});
    if (!corteBtn) corteBtn = button({"Corte", "Cut", "EngineCut", "CorteBtn"});
}

engine::Routine BikeRoncoAudio::bikeResolution() {
    // Attempts come about 0.5 s, 1.5 s and 2.5 s after start, and so on. The loop does not end on
    // success; resolveBike() returns at once while a bike is set, and searches again if the
    // reference is ever empty.
    co_await engine::WaitSeconds{0.5f};
    for (;;) {
        resolveBike();
        co_await engine::WaitSeconds{1.0f};
    }
}

// Tries three choices in turn: a controller among the parents, one whose network object has the
// same owner as this one, and the nearest in the scene. With no controller anywhere, bike stays
// empty until the next attempt.
void BikeRoncoAudio::resolveBike() {
    if (bike) return;
    bike = getComponentInParent<MototrixControllerPro>(true);
    if (!bike) {
        const net::NetworkObject* mine = getComponentInParent<net::NetworkObject>(true);
        MototrixControllerPro* nearest = nullptr;
        float best = std::numeric_limits<float>::max();
        for (MototrixControllerPro* b : world().findObjectsOfType<MototrixControllerPro>(true)) {
            const net::NetworkObject* theirs = b->getComponentInParent<net::NetworkObject>(true);
            // Both objects must be spawned before their owners are compared. A match ends the
            // search and replaces a nearer bike found earlier in the loop.
            if (mine && theirs && mine->isSpawned() && theirs->isSpawned() &&
                mine->ownerClientId() == theirs->ownerClientId()) {
                nearest = b;
                break;
            }
            const float d = engine::vec::distance(b->transform().position(), transform().position());
            if (d < best) {
                best = d;
                nearest = b;
            }
        }
        bike = nearest;
    }
    if (debugLogs)
        world().log().info(std::string("[BikeRoncoAudio] bike resolvida? ") +
                           (bike ? bike->gameObject().name() : std::string("NULL")));
}

RoncoInputs BikeRoncoAudio::sampleInputs() const {
    RoncoInputs in;
    const MototrixControllerPro* b = bike.get();
    // Without a bike, accelerate and wheelie stay false, and riddenHere() below also rejects the
    // null pointer, so only the provider's cut can be set.
    if (b) {
        in.accelerate = b->bikeInput.Accelerate > 0.0f;
        in.wheelie = b->bikeInput.Wheelie > 0.0f;
    }
    const BikeInputProvider* provider = inputProvider.get();
    if (provider && provider->CutPressed()) in.cut = true;
    // Keys and buttons belong to the bike the local player rides.
    if (riddenHere(b)) {
        // Without the check above, one key press would change the sound of each bike in the scene
        // that has this component. The reduce key is read only here, so reduce stays false for
        // bikes ridden by others.
        const engine::Input& keys = world().input();
        in.accelerate = in.accelerate || held(accelerateBtn) || keys.getKey(accelerateKey);
        in.wheelie = in.wheelie || held(wheelieBtn) || keys.getKey(wheelieKey);
        in.cut = in.cut || held(corteBtn) || keys.getKey(corteKey);
        in.reduce = keys.getKey(reduceKey);
    }
    return in;
}

void BikeRoncoAudio::update() {
    const RoncoInputs in = sampleInputs();
    // The step starts from the state being played, which on a peer that does not own the bike is
    // the synced one. The result is computed there too but not stored.
    const RoncoState next = nextRoncoState(currentState(), in, treatWheelieAsAccel, minReducingTime,
                                           world().time().deltaTime, reducingTimer);
    BikeRoncoStateSync* sync = stateSync.get();
    const char* wrote = "NO";
    // Only the owner writes to the sync. localState is written only when there is no sync at all,
    // so one that exists but is not yet spawned leaves both untouched.
    if (spawned(sync) && sync->isOwner()) {
        sync->OwnerSetState(next);
        wrote = "NET";
    } else if (!sync && localFallbackWhenNoStateSync) {
        localState = next;
        wrote = "LOCAL";
    }
    // Reads the state again instead of using next, because next may not have been stored.
    playFor(currentState());
    if (debugLogs)
        world().log().info("[BikeRoncoAudio] A:" + std::to_string(in.accelerate) + " W:" + std::to_string(in.wheelie) +
                           " C:" + std::to_string(in.cut) + " R:" + std::to_string(in.reduce) + " -> " +
                           roncoStateName(next) + " (write=" + wrote + ")");
}

void BikeRoncoAudio::ImmediateRefreshPlayback() {
    // Applies the current state at once, without sampling controls or advancing the reducing
    // timer.
    playFor(currentState());
}

void BikeRoncoAudio::playFor(RoncoState state) {
    engine::AudioSource* chosen = sourceFor(state);
    // The other sources stop before the chosen one is checked, so a state with no source or no
    // clip ends in silence and not in the previous sound.
    for (engine::AudioSource* a : {acelerando.get(), reduzindo.get(), parado.get(), corte.get()})
        if (a && a != chosen && a->isPlaying()) a->stop();
    const std::string name = roncoStateName(state);
    if (!chosen) {
        if (debugLogs) world().log().warning("[BikeRoncoAudio] " + name + ": fonte NULL.");
        return;
    }
    if (!chosen->hasClip()) {
        if (debugLogs) world().log().warning("[BikeRoncoAudio] " + name + ": fonte sem clip.");
        return;
    }
    // This and the unmuting below apply even when fixCommonAudioSourceSettings is off, so neither
    // zero volume nor mute keeps the chosen source quiet; the next call undoes both.
    if (chosen->volume <= 0.001f) {
        if (debugLogs)
            world().log().info("[BikeRoncoAudio] " + name + ": volume muito baixo (" +
                               std::to_string(chosen->volume) + ").");
        chosen->volume = 0.5f;
    }
    if (chosen->mute) {
        if (debugLogs) world().log().info("[BikeRoncoAudio] " + name + ": estava MUTE, desmutando.");
        chosen->mute = false;
    }
    if (force2DSound && chosen->spatialBlend > 0.001f) chosen->spatialBlend = 0.0f;
    // A source that is already playing is left alone; calling play each frame could restart its
    // clip.
    if (!chosen->isPlaying()) chosen->play();
}

void registerRoncoAudioTypes(engine::TypeRegistry& reg) {
    using A = BikeRoncoAudio;
    // The enum may already be in the registry, so it is added only when the lookup finds nothing.
    // This comes before the class, whose localState field has this type.
    if (!reg.findEnum(typeid(RoncoState)))
        reg.enumeration<RoncoState>("RoncoState", {{"Idle", RoncoState::Idle},
                                                   {"Accelerando", RoncoState::Accelerando},
                                                   {"Reduzindo", RoncoState::Reduzindo},
                                                   {"Corte", RoncoState::Corte}});
    reg.add<A>("BikeRoncoAudio", "Rodaflex_Pro.BikeRoncoAudio")
        .field("acelerando", &A::acelerando)
        .field("reduzindo", &A::reduzindo)
        .field("parado", &A::parado)
        .field("corte", &A::corte)
        .field("accelerateBtn", &A::accelerateBtn)
        .field("wheelieBtn", &A::wheelieBtn)
        .field("corteBtn", &A::corteBtn)
        .field("accelerateKey", &A::accelerateKey)
        .field("reduceKey", &A::reduceKey)
        .field("wheelieKey", &A::wheelieKey)
        .field("corteKey", &A::corteKey)
        .field("bike", &A::bike)
        .field("inputProvider", &A::inputProvider)
        .field("autoLinkButtons", &A::autoLinkButtons)
        .field("treatWheelieAsAccel", &A::treatWheelieAsAccel)
        .field("force2DSound", &A::force2DSound)
        .field("fixCommonAudioSourceSettings", &A::fixCommonAudioSourceSettings)
        .field("stopOtherAudioSourcesInChildren", &A::stopOtherAudioSourcesInChildren)
        .field("debugLogs", &A::debugLogs)
        .field("minReducingTime", &A::minReducingTime, {.min = 0.0f, .unit = "s"})
        .field("localFallbackWhenNoStateSync", &A::localFallbackWhenNoStateSync)
        .field("rebindOnEnable", &A::rebindOnEnable)
        .field("stateSync", &A::stateSync)
        .field("localState", &A::localState)
        .field("reducingTimer", &A::reducingTimer)
        .method("ImmediateRefreshPlayback", &A::ImmediateRefreshPlayback);
}

}  // namespace game::bike
