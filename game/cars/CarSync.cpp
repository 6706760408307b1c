/*
 * Carries a car's pose and wheel state through replicated values: the owner fills them, and update
 * on the other peers reads them back into local transforms. Wheel height and steer yaw sit on the
 * wheel node, the tyre's spin on its first child. Angles are wrapped before they are stored, which
 * the acceptance checks set up in awake rely on. A change of ownership swaps the two roles, so it
 * also restarts the travel measurement that spins a copy's tyres.
 */
#include "game/cars/CarSync.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "game/cars/CarDynamics.h"
#include "game/cars/TrakvelVehicleController.h"
#include "physics/Components.h"

namespace game::cars {

namespace {
namespace vec = engine::vec;
namespace quat = engine::quat;
}  // namespace

engine::Transform* CarSync::wheelNode(int i) const {
    // Wheels count only as a full set of four; otherwise there is no node at all. The index is not
    // checked here, so callers must pass 0 to 3.
    if (!wheelsValid()) return nullptr;
    engine::GameObject* go = wheelsToSync[static_cast<size_t>(i)].get();
    return go ? &go->transform() : nullptr;
}

float CarSync::tyrePitch(int i) const {
    // The controller keeps the tyre's spin as an angle of its own (a pitch read back from a
    // rotation folds at ±90°).
    if (auto* c = getComponent<TrakvelVehicleController>()) return c->tyreSpin[static_cast<size_t>(i)];
    // Without a controller the pitch comes from the tyre node itself, and is 0 for a wheel that
    // has no child.
    engine::Transform* w = wheelNode(i);
    return w && w->childCount() > 0 ? w->child(0)->localEulerAngles().x : 0.0f;
}

// Writes the wheels whatever the size of the change, unlike TransmitWheelData. A wheel whose
// object is gone is skipped and keeps its last values.
void CarSync::writeAllWheels() {
    for (int i = 0; i < 4; ++i) {
        engine::Transform* w = wheelNode(i);
        if (!w) continue;
        auto& v = wheel[static_cast<size_t>(i)];
        v.yPos.set(w->localPosition().y);
        v.yRot.set(dyn::wrap360(w->localEulerAngles().y));
        v.childXRot.set(dyn::wrap360(tyrePitch(i)));
    }
}

void CarSync::SyncAllWheelValuesToCurrent() {
    // Before spawning any peer may fill the values; once spawned, only the owner gets past this.
    if (!wheelsValid() || (isSpawned() && !isOwner())) return;
    writeAllWheels();
}

void CarSync::TransmitWheelData(int i, float y, float yaw, float pitch) {
    if (!isSpawned() || !isOwner() || i < 0 || i > 3) return;
    auto& v = wheel[static_cast<size_t>(i)];
    // Each comparison is with the last written value, so slow drift still gets through: two steps
    // of 0.0006 are skipped at first, then written at 0.0012. Yaw and spin use an angle difference
    // because stored angles wrap: 359.9 and 0.1 are 0.2 apart, not 359.8.
    if (std::abs(y - v.yPos.value()) > 0.001f) v.yPos.set(y);
    if (std::abs(dyn::deltaAngle(v.yRot.value(), yaw)) > 0.5f) v.yRot.set(dyn::wrap360(yaw));
    if (std::abs(dyn::deltaAngle(v.childXRot.value(), pitch)) > 1.0f) v.childXRot.set(dyn::wrap360(pitch));
}

void CarSync::awake() {
    netPosition.set(transform().position());
    netRotation.set(transform().rotation());
    if (wheelsValid()) writeAllWheels();

    // The server checks what an owner writes before applying and relaying it.
    engine::World& w = world();
    netRotation.accept = [this, &w](const glm::quat&, const glm::quat& q, bool) {
        // A quaternion near zero length cannot be normalised into a rotation. The squared bound
        // 1e-6 is a length of 0.001, the same limit update uses, and a NaN fails the comparison
        // and is refused too.
        if (quat::dot(q, q) > 1e-6f) return true;
        guard_.refused(w, *this, "netRotation", "0");
        return false;
    };
    auto* controller = getComponent<TrakvelVehicleController>();
    for (int i = 0; i < 4; ++i) {
        auto& v = wheel[static_cast<size_t>(i)];
        v.yRot.accept = [this, &w](const float&, const float& a, bool) {
            // The range is half open: 0 passes, 360 is refused, and a NaN fails both comparisons.
            if (a >= 0.0f && a < 360.0f) return true;
            guard_.refused(w, *this, "netWheelLocalYRot", formatValue(a));
            return false;
        };
        v.childXRot.accept = [this, &w](const float&, const float& a, bool) {
            if (a >= 0.0f && a < 360.0f) return true;
            guard_.refused(w, *this, "netWheelChildLocalXRot", formatValue(a));
            return false;
        };
        engine::Transform* node = wheelNode(i);
        // The height range is derived from the wheel's hard point, so it needs a controller with
        // exactly four of them and a wheel node.
        if (!controller || !node || controller->HardPoints.size() != 4) continue;
        engine::GameObject* hp = controller->HardPoints[static_cast<size_t>(i)].get();
        if (!hp) continue;
        // A wheel hangs at most its spring length below its hard point and rises by its travel.
        const float top = hp->transform().localPosition().y;
        const float drop = std::abs(node->localPosition().y - top);
        // With the hard point at 0.5, the wheel at 0.1, a radius of 0.35 and a travel of 0.2, drop
        // is 0.4 and the accepted heights run from -0.45 to 0.75.
        const float lo = top - drop - controller->wheelRadius - 0.2f;
        const float hi = top + controller->maxWheelTravel + 0.05f;
        guardRange(v.yPos, guard_, w, *this, "netWheelLocalYPos", lo, hi);
    }
}

void CarSync::onNetworkSpawn() {
    if (isOwner()) {
        netPosition.set(transform().position());
        netRotation.set(transform().rotation());
        SyncAllWheelValuesToCurrent();
        // The wheels were just written, but the flag makes the next fixedUpdate write them once
        // more.
        pendingInitialWheelSync = true;
        return;
    }
    // A copy only follows: its body must not fight the replicated pose.
    if (auto* rb = getComponent<physics::Rigidbody>()) rb->setIsKinematic(true);
    for (int i = 0; i < 4; ++i) {
        engine::Transform* w = wheelNode(i);
        if (!w) continue;
        auto& v = wheel[static_cast<size_t>(i)];
        const glm::vec3 p = w->localPosition();
        w->setLocalPosition({p.x, v.yPos.value(), p.z});
        const glm::vec3 e = w->localEulerAngles();
        w->setLocalRotation(quat::euler(e.x, v.yRot.value(), e.z));
        // Seeds the local spin from the replicated one, so followWheels carries on from the angle
        // shown here.
        copySpin_[static_cast<size_t>(i)] = v.childXRot.value();
        if (w->childCount() > 0) w->child(0)->setLocalRotation(quat::euler(copySpin_[static_cast<size_t>(i)], 0, 0));
    }
}

void CarSync::onLostOwnership() {
    // Now a copy: the body follows the replicated pose instead of simulating.
    if (auto* rb = getComponent<physics::Rigidbody>()) rb->setIsKinematic(true);
    // The next followWheels call then starts measuring from the current position, not from where
    // this peer last followed the car.
    copyStarted_ = false;
}

void CarSync::onGainedOwnership() {
    netPosition.set(transform().position());
    netRotation.set(transform().rotation());
    pendingInitialWheelSync = true;
    copyStarted_ = false;
}

void CarSync::fixedUpdate() {
    // The flag stays set until this peer is both spawned and the owner, so a request is kept
    // rather than dropped if ownership goes away first.
    if (pendingInitialWheelSync && isSpawned() && isOwner()) {
        SyncAllWheelValuesToCurrent();
        pendingInitialWheelSync = false;
    }
}

void CarSync::update() {
    if (!isSpawned()) return;
    engine::Transform& t = transform();
    if (isOwner()) {
        netPosition.set(t.position());
        netRotation.set(t.rotation());
        return;
    }
    const float dt = world().time().deltaTime;
    // At 15 per second a 0.02 s frame covers 0.3 of the remaining gap. From 1/15 s upward the
    // factor is held at 1, so a long frame lands on the target and does not overshoot.
    const float k = std::clamp(dt * interpolationSpeed, 0.0f, 1.0f);
    glm::quat target = netRotation.value();
    const float n = std::sqrt(quat::dot(target, target));
    // The replicated rotation starts as a zero quaternion; until a usable one arrives the copy
    // keeps its own rotation, and the division is avoided.
    target = n > 1e-3f ? target / n : t.rotation();
    t.setPositionAndRotation(vec::lerp(t.position(), netPosition.value(), k), quat::lerp(t.rotation(), target, k));
    // Runs after the pose is set, because it measures the distance the copy has just moved.
    followWheels(k, dt);
}

void CarSync::followWheels(float k, float dt) {
    if (!wheelsValid()) return;
    const glm::vec3 pos = transform().position();
    // The first call after a reset has no earlier position to compare with, so it counts as no
    // travel.
    const glm::vec3 travel = copyStarted_ ? pos - lastCopyPosition_ : glm::vec3(0.0f);
    lastCopyPosition_ = pos;
    copyStarted_ = true;
    auto* controller = getComponent<TrakvelVehicleController>();
    const float radius = controller && controller->wheelRadius > 0.0f ? controller->wheelRadius : 0.0f;
    // The dt test comes first and keeps a zero-length frame out of the division.
    const bool moving = dt > 0.0f && vec::length(travel) / dt > 0.5f;
    for (int i = 0; i < 4; ++i) {
        engine::Transform* w = wheelNode(i);
        if (!w) continue;
        const auto s = static_cast<size_t>(i);
        auto& v = wheel[s];
        const glm::vec3 p = w->localPosition();
        w->setLocalPosition({p.x, p.y + (v.yPos.value() - p.y) * k, p.z});
        const glm::vec3 e = w->localEulerAngles();
        w->setLocalRotation(quat::euler(e.x, e.y + dyn::deltaAngle(e.y, v.yRot.value()) * k, e.z));
        if (w->childCount() == 0) continue;
        // Travel along the wheel's forward axis over the radius is the roll in radians: 0.35
        // forward on a 0.35 radius is 1 radian, about 57.3 degrees. Sideways sliding adds nothing
        // and reversing turns the tyre back. At rest, or without a radius, the spin eases to the
        // replicated angle.
        if (moving && radius > 0.0f)
            copySpin_[s] = dyn::wrap360(copySpin_[s] + vec::dot(travel, w->forward()) / radius * dyn::kRadToDeg);
        else
            copySpin_[s] = dyn::wrap360(copySpin_[s] + dyn::deltaAngle(copySpin_[s], v.childXRot.value()) * k);
        w->child(0)->setLocalRotation(quat::euler(copySpin_[s], 0.0f, 0.0f));
    }
}

}  // namespace game::cars
