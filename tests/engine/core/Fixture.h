/*
 * Supplies the engine tests with a component that logs its callbacks to a vector the test owns,
 * and with settings for a world that does not echo its log.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/core/World.h"

namespace test {

// Records every lifecycle call as "<object>.<callback>".
struct Recorder : engine::Component {
    // Not owned; while it is null nothing is recorded, so callbacks that run inside addComponent
    // leave no entry.
    std::vector<std::string>* out = nullptr;
    void put(const char* what) {
        if (out) out->push_back(gameObject().name() + "." + what);
    }
    void awake() override { put("awake"); }
    void onEnable() override { put("onEnable"); }
    void start() override { put("start"); }
    void fixedUpdate() override { put("fixedUpdate"); }
    void update() override { put("update"); }
    void lateUpdate() override { put("lateUpdate"); }
    void onDisable() override { put("onDisable"); }
    void onDestroy() override { put("onDestroy"); }
};

inline engine::WorldDesc quietWorld(engine::TypeRegistry* reg = nullptr) {
    return engine::WorldDesc{.registry = reg, .echoLog = false};
}

}  // namespace test
