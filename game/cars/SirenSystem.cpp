/*
 * Keeps a siren in step across peers through the replicated flag sirenActive. On the driving peer
 * update() turns key presses into StartStopSiren(), and the flag's change callback starts or stops
 * the sound on the peers. Blinking is computed locally in update() from frame time, so only on and
 * off travel over the network. Until start() has validated the mesh and material indices, inert_
 * keeps both sound and lights off.
 */
#include "game/cars/SirenSystem.h"

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/math/Random.h"
#include "engine/render/Render.h"
#include "game/cars/InputManager_KDR.h"
#include "physics/Components.h"

namespace game::cars {

namespace {
constexpr const char* kEmission = "_EMISSION";
}

// Gives null without a mesh or for a negative index. The upper bound is not tested here; start()
// compares the index with the material count.
engine::Material* SirenSystem::light(int index) const {
    engine::MeshRenderer* r = sirenMesh.get();
    return r && index >= 0 ? r->material(static_cast<size_t>(index)) : nullptr;
}

bool SirenSystem::lightOn(int which) const {
    const engine::Material* m = light(which == 1 ? siren1Index : siren2Index);
    return m && m->isKeywordEnabled(kEmission);
}

bool SirenSystem::playing() const {
    for (const auto& s : sirenSounds)
        if (s && s->isPlaying()) return true;
    return false;
}

void SirenSystem::awake() {
    engine::World& w = world();
    sirenActive.accept = [this, &w](const bool& cur, const bool& next, bool fullState) {
        // A full-state update and an unchanged value skip the rate limit and leave lastAccepted_
        // alone, so they do not delay the next real change.
        if (fullState || cur == next) return true;
        const double now = w.time().time;
        // The small slack keeps a request that arrives right on the interval from being refused
        // through rounding.
        if (now - lastAccepted_ < kServerMinInterval - 1e-4) {
            guard_.refused(w, *this, "sirenActive", next ? "true" : "false");
            return false;
        }
        lastAccepted_ = now;
        return true;
    };
}

void SirenSystem::reset() {
    if (engine::Material* m = light(siren1Index)) m->disableKeyword(kEmission);
    // With onlyOne set, start() does not check the second index, so it must not be used here.
    if (!onlyOne)
        if (engine::Material* m = light(siren2Index)) m->disableKeyword(kEmission);
    time = 0.0f;
}

void SirenSystem::start() {
    engine::World& w = world();
    engine::MeshRenderer* r = sirenMesh.get();
    if (!r) {
        w.log().warning("[SirenSystem] SirenMesh não atribuído.");
        return;
    }
    const int count = static_cast<int>(r->materials().size());
    auto bad = [count](int i) { return i < 0 || i >= count; };
    if (bad(siren1Index) || (!onlyOne && bad(siren2Index))) {
        w.log().warning("[SirenSystem] Índice de material inválido (" + std::to_string(siren1Index) + ", " +
                        std::to_string(siren2Index) + ") em " + gameObject().name() + ".");
        return;
    }
    const engine::Color red{1.0f, 0.0f, 0.0f, 1.0f};
    light(siren1Index)->setColor("_EmissionColor", red);
    if (!onlyOne) light(siren2Index)->setColor("_EmissionColor", red);
    reset();
    // Must be cleared before the calls below, because onSirenChanged() returns at once while it is
    // set.
    inert_ = false;
    sirenActive.onChanged.add([this](const bool&, const bool& now) { onSirenChanged(now); });
    // A peer that joins while the siren sounds hears it too.
    if (sirenActive.value()) onSirenChanged(true);
}

void SirenSystem::onNetworkSpawn() {
    // Covers a spawn that comes after start(); the playing() test skips it when the sound is
    // already running.
    if (!inert_ && sirenActive.value() && !playing()) onSirenChanged(true);
}

void SirenSystem::onSirenChanged(bool on) {
    if (inert_) return;
    if (!on) {
        for (auto& s : sirenSounds)
            if (s) s->stop();
        reset();
        return;
    }
    if (sirenSounds.empty() || playing()) return;
    // The result is used directly as an index, so the size is an exclusive upper bound: three
    // sounds give 0, 1 or 2.
    const int pick = world().random().range(0, static_cast<int>(sirenSounds.size()));
    if (engine::AudioSource* s = sirenSounds[static_cast<size_t>(pick)].get()) s->play();
}

void SirenSystem::StartStopSiren() {
    sirenActive.set(!sirenActive.value());
}

bool SirenSystem::drivenHere() const {
    if (!isSpawned() || !isOwner()) return false;
    auto* input = getComponentInParent<InputManager_KDR>();
    auto* rb = getComponentInParent<physics::Rigidbody>();
    return input && input->enabled() && rb && !rb->isKinematic();
}

void SirenSystem::update() {
    engine::World& w = world();
    if (drivenHere()) {
        // A press made too early is remembered until kMinInterval has passed. A second press in
        // that wait cancels the first, leaving the siren as it was.
        if (w.input().getKeyDown(toggleKey)) pendingToggle_ = !pendingToggle_;
        const double now = w.time().time;
        if (pendingToggle_ && now - lastChange_ >= kMinInterval) {
            pendingToggle_ = false;
            lastChange_ = now;
            StartStopSiren();
        }
    }
    if (inert_ || !sirenActive.value()) return;
    time += w.time().deltaTime;
    // The lights swap once at least 0.4 s has built up, and the excess is dropped: frames of 0.15
    // s swap on the third, at 0.45 s.
    if (time < 0.4f) return;
    engine::Material* l1 = light(siren1Index);
    engine::Material* l2 = onlyOne ? nullptr : light(siren2Index);
    // The two lights alternate. With onlyOne set l2 is null, so the first light simply blinks on
    // and off.
    if (selectedSiren) {
        if (l1) l1->disableKeyword(kEmission);
        if (l2) l2->enableKeyword(kEmission);
    } else {
        if (l1) l1->enableKeyword(kEmission);
        if (l2) l2->disableKeyword(kEmission);
    }
    selectedSiren = !selectedSiren;
    time = 0.0f;
}

}  // namespace game::cars
