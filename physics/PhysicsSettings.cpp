// The project's physics settings from content (physics.json).
#include <fstream>
#include <string>

#include "engine/core/Scene.h"
#include "engine/util/Log.h"
#include "physics/PhysicsSystem.h"

namespace physics {

namespace {
// Gives a layer index from either an index or a layer name. An integer outside 0 to kLayerCount -
// 1 and a value of another type (2.5, true, null) both give -1, so the caller has a single test
// for a bad entry: negative.
int layerOf(engine::World& world, const nlohmann::json& v) {
    if (v.is_number_integer()) {
        int l = v.get<int>();
        return l >= 0 && l < kLayerCount ? l : -1;
    }
    if (v.is_string()) return world.scenes().layers().find(v.get<std::string>());
    return -1;
}
}  // namespace

// Each key is optional and handled on its own: a bad gravity or queriesHitTriggers is logged and
// leaves the current value alone while the rest still applies. False comes back only when the root
// is not an object.
bool PhysicsSystem::applySettings(const nlohmann::json& s) {
    if (!s.is_object()) {
        world_.log().warning("[Physics] physics settings: not an object");
        return false;
    }
    if (auto g = s.find("gravity"); g != s.end()) {
        if (g->is_array() && g->size() == 3 && (*g)[0].is_number() && (*g)[1].is_number() &&
            (*g)[2].is_number())
            physics_.setGravity({(*g)[0].get<float>(), (*g)[1].get<float>(), (*g)[2].get<float>()});
        else
            world_.log().warning("[Physics] physics settings: bad gravity");
    }
    if (auto q = s.find("queriesHitTriggers"); q != s.end()) {
        if (q->is_boolean())
            physics_.setQueriesHitTriggers(q->get<bool>());
        else
            world_.log().warning("[Physics] physics settings: bad queriesHitTriggers");
    }
    if (auto pairs = s.find("ignoreLayerCollisions"); pairs != s.end() && pairs->is_array()) {
        for (const nlohmann::json& p : *pairs) {
            int a = p.is_array() && p.size() == 2 ? layerOf(world_, p[0]) : -1;
            int b = p.is_array() && p.size() == 2 ? layerOf(world_, p[1]) : -1;
            if (a < 0 || b < 0) {
                world_.log().warning("[Physics] physics settings: unknown layer pair " + p.dump());
                continue;
            }
            // Pairs are only switched off here, so applying a second settings object adds to the
            // first and does not restore pairs it leaves out.
            physics_.setLayerCollision(a, b, false);
        }
    }
    return true;
}

void PhysicsSystem::loadSettings() {
    const auto& dir = world_.contentDir();
    if (dir.empty()) return;
    std::ifstream in(dir / "physics.json");
    if (!in) return;
    // With exceptions turned off, malformed text yields a discarded value instead of throwing.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded()) {
        world_.log().error("[Physics] " + (dir / "physics.json").string() + " is not valid JSON");
        return;
    }
    applySettings(j);
}

}  // namespace physics
