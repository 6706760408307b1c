/*
 * Runs a boost as a small state machine on the fixed step: ready, boosting, cooling down, ready
 * again. fixedUpdate() turns key and button into StartBoost() or EndBoost(), then counts down
 * boostTimer while pushing the body, or cooldownTimer once the boost is over. The owner shows the
 * effect directly from those two methods and writes netBoosting; the other peers show it when that
 * flag changes. start() must have run before the effect can be shown from a spawn, which started_
 * records.
 */
#include "game/cars/NitroBoost.h"

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/math/Vector.h"
#include "game/cars/InputManager_KDR.h"
#include "game/cars/UiButton_KDR.h"
#include "physics/Components.h"

namespace game::cars {

void NitroBoost::start() {
    if (!vehicleRigidbody) vehicleRigidbody = getComponentInParent<physics::Rigidbody>();
    if (!vehicleRigidbody) {
        world().log().error("[NitroBoost] No Rigidbody to push on " + gameObject().name());
        setEnabled(false);
        return;
    }
    if (!audioSource) audioSource = getComponent<engine::AudioSource>();
    if (!audioSource) {
        auto& a = gameObject().addComponent<engine::AudioSource>();
        a.playOnAwake = false;
        audioSource = &a;
    }
    audioSource->spatialBlend = 1.0f;
    if (engine::GameObject* vfx = nitroVfx.get()) vfx->setActive(false);
    OnBoostStart.subscribe([this] { boostEvents.OnBoostStartEvent.invoke(); });
    OnBoostEnd.subscribe([this] { boostEvents.OnBoostEndEvent.invoke(); });
    OnBoostCooldownStart.subscribe([this] { boostEvents.OnBoostCooldownStartEvent.invoke(); });
    OnBoostCooldownEnd.subscribe([this] { boostEvents.OnBoostCooldownEndEvent.invoke(); });
    // The owner is left out because StartBoost() and EndBoost() have already called showEffect()
    // there; reacting again would play the clips twice.
    netBoosting.onChanged.add([this](const bool&, const bool& now) {
        if (!isOwner()) showEffect(now);
    });
    // start() and onNetworkSpawn() may come in either order, and whichever runs second shows a
    // boost already in progress, since onChanged reports only later changes.
    started_ = true;
    if (isSpawned() && !isOwner() && netBoosting.value()) showEffect(true);
}

void NitroBoost::onNetworkSpawn() {
    if (started_ && !isOwner() && netBoosting.value()) showEffect(true);
}

bool NitroBoost::drivenHere() const {
    if (!isSpawned() || !isOwner()) return false;
    auto* input = getComponentInParent<InputManager_KDR>();
    physics::Rigidbody* rb = vehicleRigidbody.get();
    return input && input->enabled() && rb && !rb->isKinematic();
}

void NitroBoost::showEffect(bool on) {
    if (engine::GameObject* vfx = nitroVfx.get()) vfx->setActive(on);
    engine::AudioSource* a = audioSource.get();
    if (!a) return;
    if (on) {
        if (!boostStartClip.empty()) a->playOneShot(boostStartClip);
        if (!boostLoopClip.empty()) {
            a->setClip(boostLoopClip);
            a->loop = true;
            a->play();
        }
    } else {
        a->stop();
        a->loop = false;
        if (!boostEndClip.empty()) a->playOneShot(boostEndClip);
    }
}

void NitroBoost::StartBoost() {
    isBoosting = true;
    boostTimer = boostDuration;
    // With the defaults this is 5 + 10 = 15 s. fixedUpdate() lowers it only while no boost runs,
    // so the full 15 s pass after the boost ends, even one released early.
    cooldownTimer = boostDuration + boostCooldown;
    OnBoostStart.invoke();
    showEffect(true);
    if (isSpawned() && isOwner()) netBoosting.set(true);
}

void NitroBoost::EndBoost() {
    // Hold mode calls this on each step without the key, so the guard keeps the end event and end
    // clip to one per boost.
    if (!isBoosting) return;
    isBoosting = false;
    boostTimer = 0.0f;
    OnBoostEnd.invoke();
    showEffect(false);
    if (isSpawned() && isOwner()) netBoosting.set(false);
}

glm::vec3 NitroBoost::boostForce() const {
    const engine::Transform& t = transform();
    glm::vec3 dir;
    switch (boostDirection) {
    case BoostDirection::Forward: dir = t.forward(); break;
    case BoostDirection::Backward: dir = -t.forward(); break;
    case BoostDirection::Custom: dir = t.transformDirection(customBoostDirection); break;
    default: dir = {0.0f, 0.0f, 1.0f}; break;
    }
    // Seconds since the start, with the current step included. At 2 s with the defaults, Linear
    // gives 1000 N, Exponential 1000 * 2 = 2000 N, and CustomCurve reads the curve at 2 / 5 = 0.4,
    // giving 400 N.
    const float elapsed = boostDuration - boostTimer;
    float power = boostPower;
    if (boostType == BoostType::Exponential) power = boostPower * elapsed;
    if (boostType == BoostType::CustomCurve)
        power = boostPower * boostCurve.evaluate(boostDuration > 0.0f ? elapsed / boostDuration : 1.0f);
    return dir * power;
}

void NitroBoost::fixedUpdate() {
    engine::World& w = world();
    const float step = w.time().fixedDeltaTime;
    const engine::Input& in = w.input();
    const bool driven = drivenHere();
    const UiButton_KDR* button = useMobileInput ? activationButton.get() : nullptr;
    const bool buttonPressed = driven && button && button->isPressed;
    const bool held = driven && (in.getKey(activationKey) || buttonPressed);
    switch (activationMode) {
    case ActivationMode::Hold:
        if (!held)
            EndBoost();
        else if (CanBoost())
            StartBoost();
        break;
    case ActivationMode::Toggle:
        // A toggle needs the press, not the hold: the button's state is compared with the previous
        // step, or a held button would flip the boost on each step. A press during cooldown
        // reaches EndBoost(), which returns at once.
        if (driven && (in.getKeyDownInStep(activationKey) || (buttonPressed && !buttonWasPressed_))) {
            if (CanBoost())
                StartBoost();
            else
                EndBoost();
        }
        break;
    case ActivationMode::SingleUse:
        // Release is ignored here, so the boost runs its full time; a key still held starts
        // another after the cooldown.
        if (held && CanBoost()) StartBoost();
        break;
    }
    buttonWasPressed_ = buttonPressed;

    if (isBoosting) {
        if (boostTimer > 0.0f) {
            // Lowered before the push because boostForce() derives the elapsed time from it. The
            // step that takes it to zero or below still pushes; the next one ends the boost.
            boostTimer -= step;
            physics::Rigidbody* rb = vehicleRigidbody.get();
            // A maxSpeed of zero or less means no limit. Above the limit only the push stops; the
            // timer keeps running.
            if (rb && (maxSpeed <= 0.0f || engine::vec::length(rb->velocity()) < maxSpeed))
                rb->addForce(boostForce());
        } else {
            EndBoost();
        }
    } else if (cooldownTimer > 0.0f) {
        cooldownTimer -= step;
        // The cooldown event fires on the first step that counts the wait down, not inside
        // EndBoost().
        if (!isCooldownActive) {
            isCooldownActive = true;
            OnBoostCooldownStart.invoke();
        }
        if (cooldownTimer <= 0.0f) {
            isCooldownActive = false;
            OnBoostCooldownEnd.invoke();
        }
    }
}

}  // namespace game::cars
