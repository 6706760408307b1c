#pragma once
// The engine rumble of a bike from four sound sources (idle, accelerating, revving down, the
// limiter cut), exactly one playing at a time for the current state.
//
// The state machine runs every frame on every peer. Keys and on-screen buttons count only on the
// bike the local player rides; elsewhere only the bike's own input does. The owner writes a new
// state through the bike's BikeRoncoStateSync (on a change only) and every peer plays the
// replicated state; a bike without that component keeps its state locally.
//
// Lifecycle:
//   awake      finds the bike, input provider and state component in the parents.
//   onEnable   prepares the sources (finding missing ones by name) and plays the current state.
//   start      finds the buttons by name, starts the bike resolution when the bike is still
//              unknown, and optionally silences the other sources below it.
//   update     steps the machine, stores the state, plays it.
//   onDisable  stops the four sources.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/input/Input.h"
#include "game/bike/BikeRoncoStateSync.h"

namespace engine {
class AudioSource;
class TypeRegistry;
}  // namespace engine

namespace game::bike {

class BikeInputProvider;
class MototrixControllerPro;
class UiButton_RFT_Pro;

struct RoncoInputs {
    bool accelerate = false, wheelie = false, cut = false, reduce = false;
};

// One frame of the machine from state s; `reducingTimer` carries the time spent revving down.
RoncoState nextRoncoState(RoncoState s, const RoncoInputs& in, bool treatWheelieAsAccel, float minReducingTime,
                          float dt, float& reducingTimer);

class BikeRoncoAudio : public engine::Component {
public:
    engine::Ref<engine::AudioSource> acelerando, reduzindo, parado, corte;
    engine::Ref<UiButton_RFT_Pro> accelerateBtn, wheelieBtn, corteBtn;
    engine::Key accelerateKey = engine::Key::W;
    engine::Key reduceKey = engine::Key::S;
    engine::Key wheelieKey = engine::Key::LeftShift;
    engine::Key corteKey = engine::Key::E;
    engine::Ref<MototrixControllerPro> bike;
    engine::Ref<BikeInputProvider> inputProvider;
    bool autoLinkButtons = true;
    bool treatWheelieAsAccel = true;
    bool force2DSound = true;
    bool fixCommonAudioSourceSettings = true;
    bool stopOtherAudioSourcesInChildren = false;
    bool debugLogs = false;
    float minReducingTime = 0.25f;
    bool localFallbackWhenNoStateSync = true;
    bool rebindOnEnable = true;
    engine::Ref<BikeRoncoStateSync> stateSync;
    RoncoState localState = RoncoState::Idle;
    float reducingTimer = 0.0f;

    RoncoState currentState() const;
    // Plays for the current state at once.
    void ImmediateRefreshPlayback();
    // The source a state plays (any value but 1, 2, 3 plays parado).
    engine::AudioSource* sourceFor(RoncoState s) const;

    void awake() override;
    void onEnable() override;
    void start() override;
    void update() override;
    void onDisable() override;

private:
    void prepareAll();
    void prepare(engine::AudioSource* s, bool loop, const char* hint);
    void findMissingSources();
    void findButtons();
    void resolveBike();
    engine::Routine bikeResolution();
    void playFor(RoncoState s);
    RoncoInputs sampleInputs() const;
};

void registerRoncoAudioTypes(engine::TypeRegistry& reg);

}  // namespace game::bike
