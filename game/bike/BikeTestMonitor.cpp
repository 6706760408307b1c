/*
 * Logs one-time milestones for bikes ridden on other peers, and a rest report for local and remote
 * ones alike. Each frame update runs watch on the bikes already known, and twice a second it also
 * adds spawned bikes it has not met. watch derives speed from the change in position between
 * frames, so it judges what this peer shows rather than what the controller reports. Everything
 * remembered between frames sits in the bike's Watched entry.
 */
#include "game/bike/BikeTestMonitor.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"
#include "game/bike/MototrixControllerPro.h"

namespace game::bike {

namespace {

std::string where(glm::vec3 p) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", static_cast<double>(p.x), static_cast<double>(p.y),
                  static_cast<double>(p.z));
    return buf;
}

// A node's local angle about one axis, in degrees within -180..180.
float localAngle(const engine::Ref<engine::GameObject>& node, int axis) {
    const engine::GameObject* go = node.get();
    if (!go) return 0.0f;
    const float a = engine::quat::eulerAngles(go->transform().localRotation())[axis];
    // Folds the upper half of the circle to negative, so 350 becomes -10 and the caller's abs()
    // test treats both tilt directions alike.
    return a > 180.0f ? a - 360.0f : a;
}

}  // namespace

void BikeTestMonitor::update() {
    engine::World& w = world();
    const float dt = w.time().deltaTime;
    scanIn_ -= dt;
    // Known bikes are watched before the scan, so a bike added below gets its first speed next
    // frame, from a real step since last.
    for (auto& k : bikes_) watch(k, dt);
    if (scanIn_ > 0.0f) return;
    scanIn_ = 0.5f;  // new bikes are looked for twice a second
    for (MototrixControllerPro* c : w.findObjectsOfType<MototrixControllerPro>()) {
        if (!c->isSpawned()) continue;
        engine::GameObject* go = &c->gameObject();
        bool known = false;
        for (auto& k : bikes_) known = known || k.bike.get() == go;
        if (known) continue;
        Watched n;
        n.bike = go;
        n.firstSeen = n.last = go->transform().position();
        bikes_.push_back(n);
    }
}

void BikeTestMonitor::watch(Watched& k, float dt) {
    engine::GameObject* go = k.bike.get();
    // A zero dt, as in a paused frame, would divide by zero in the speed below.
    if (!go || dt <= 0.0f) return;
    engine::World& w = world();
    auto* c = go->getComponent<MototrixControllerPro>();
    if (!c) return;
    const bool local = c->isOwner();
    const glm::vec3 p = go->transform().position();
    // Height is left out, so a bike bobbing on its suspension still counts as still.
    const float speed = glm::length(glm::vec2(p.x - k.last.x, p.z - k.last.z)) / dt;
    k.last = p;
    const bool farFromStart = glm::distance(p, k.firstSeen) > 10.0f;
    if (!local) {
        if (!k.moved && farFromStart) {
            k.moved = true;
            w.log().info("[Bike] Remote bike moved");
        }
        if (!k.leaned && std::abs(localAngle(c->bikeReferences.LeanTransform, 2)) > 5.0f) {
            k.leaned = true;
            w.log().info("[Bike] Remote bike leaned");
        }
        if (!k.wheelied && std::abs(localAngle(c->bikeReferences.WheelieTransform, 0)) > 5.0f) {
            k.wheelied = true;
            w.log().info("[Bike] Remote bike wheelied");
        }
    }
    if (speed < 0.05f) {
        k.still += dt;
        if (farFromStart && !k.reported && k.still >= restSeconds) {
            // Gives one line per stop: the flag clears only when the speed reaches 0.05 m/s again.
            k.reported = true;
            w.log().info(std::string(local ? "[Bike] Local bike at rest at " : "[Bike] Remote bike at rest at ") +
                         where(p));
        }
    } else {
        k.still = 0.0f;
        k.reported = false;
    }
}

void registerBikeTestMonitorTypes(engine::TypeRegistry& reg) {
    reg.add<BikeTestMonitor>("BikeTestMonitor", "Rodaflex_Pro.BikeTestMonitor")
        .field("restSeconds", &BikeTestMonitor::restSeconds, {.min = 0.0f, .unit = "s"});
}

}  // namespace game::bike
