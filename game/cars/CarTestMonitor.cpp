/*
 * Looks for newly spawned cars at intervals and keeps a record of each, which is then examined
 * every frame. Speed and direction come from the change in position between frames, not from the
 * body, so a car that merely follows replicated poses is measured like a simulated one. Flags in
 * each record stop a log line from repeating every frame.
 */
#include "game/cars/CarTestMonitor.h"

#include <cmath>
#include <cstdio>

#include "engine/camera/VirtualCamera.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/math/Vector.h"
#include "game/cars/CarSwitcher.h"
#include "game/cars/SirenSystem.h"
#include "game/cars/TrakvelVehicleController.h"

namespace game::cars {

namespace {

std::string where(glm::vec3 p) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", static_cast<double>(p.x), static_cast<double>(p.y),
                  static_cast<double>(p.z));
    return buf;
}

}  // namespace

void CarTestMonitor::update() {
    engine::World& w = world();
    const float dt = w.time().deltaTime;
    scanIn_ -= dt;
    // Known cars are watched before the scan adds new ones, so a new record is first measured a
    // frame later, against the position stored when it was added.
    for (auto& k : cars_) watch(k, dt);
    if (scanIn_ > 0.0f) return;
    scanIn_ = 0.5f;  // new cars are looked for twice a second
    for (TrakvelVehicleController* c : w.findObjectsOfType<TrakvelVehicleController>()) {
        if (!c->isSpawned()) continue;
        engine::GameObject* go = &c->gameObject();
        bool known = false;
        // Matching by object keeps a car from being recorded, and added to the switcher, twice.
        for (auto& k : cars_) known = known || k.car.get() == go;
        if (known) continue;
        Watched n;
        n.car = go;
        n.firstSeen = n.last = go->transform().position();
        cars_.push_back(n);
        if (CarSwitcher* s = switcher.get()) s->cars.push_back(go);
        if (c->isOwner())
            if (engine::VirtualCamera* cam = followCamera.get()) {
                cam->follow = go;
                cam->lookAt = go;
            }
    }
}

void CarTestMonitor::watch(Watched& k, float dt) {
    engine::GameObject* go = k.car.get();
    // Leaving before the last position is updated means a zero-length frame loses no distance: the
    // next one measures from the older position.
    if (!go || dt <= 0.0f) return;
    engine::World& w = world();
    auto* c = go->getComponent<TrakvelVehicleController>();
    const bool local = c && c->isOwner();
    const glm::vec3 p = go->transform().position();
    const glm::vec3 v = (p - k.last) / dt;
    k.last = p;
    // Height changes are dropped, so a car falling straight down counts as still: a velocity of
    // (3, 9, 4) gives a speed of 5.
    const float speed = engine::vec::length(engine::vec::projectOnPlane(v, {0, 1, 0}));
    if (!local && !k.moved && engine::vec::distance(p, k.firstSeen) > 10.0f) {
        k.moved = true;
        w.log().info("[Car] Remote car moved");
    }
    if (!local && !k.skidded && speed > 5.0f) {
        const float off = engine::vec::angle(engine::vec::projectOnPlane(go->transform().forward(), {0, 1, 0}),
                                             engine::vec::projectOnPlane(v, {0, 1, 0}));
        // The upper bound leaves out plain reversing, where heading and travel are about 180
        // degrees apart; a slide at 90 degrees is logged.
        if (off > 15.0f && off < 165.0f) {
            k.skidded = true;
            w.log().info("[Car] Remote car skidded");
        }
    }
    if (auto* siren = go->getComponent<SirenSystem>(); siren && !local) {
        const bool on = siren->sirenActive.value() && siren->playing();
        if (on != k.sirenOn) {
            k.sirenOn = on;
            w.log().info(on ? "[Car] Remote siren on" : "[Car] Remote siren off");
        }
    }
    // Worked out afresh because the moved flag is set for remote cars only, while this also serves
    // the local one.
    const bool everMoved = engine::vec::distance(p, k.firstSeen) > 10.0f;
    if (speed < 0.05f) {
        k.still += dt;
        if (everMoved && !k.reported && k.still >= restSeconds) {
            k.reported = true;
            w.log().info(std::string(local ? "[Car] Local car at rest at " : "[Car] Remote car at rest at ") + where(p));
        }
    } else {
        // One frame at 0.05 or faster restarts the rest timer and allows a new report at the next
        // stop.
        k.still = 0.0f;
        k.reported = false;
    }
}

}  // namespace game::cars
