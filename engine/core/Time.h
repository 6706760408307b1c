#pragma once

#include <cstdint>

namespace engine {

// The clock of one World. Scaled values follow timeScale; unscaled and real ones do not.
// Inside a physics step deltaTime reads the fixed step.
struct Time {
    float deltaTime = 0.0f;          // scaled frame time (fixed step inside physics steps)
    float unscaledDeltaTime = 0.0f;  // frame time before the time scale
    float fixedDeltaTime = 0.02f;    // physics step, 0.001 .. 0.333 s
    float maximumDeltaTime = 0.3333f;  // cap on the frame time fed to the physics clock
    float timeScale = 1.0f;            // >= 0
    float time = 0.0f;                 // scaled game time since start
    float fixedTime = 0.0f;            // game time of the last physics step
    float unscaledTime = 0.0f;
    double realtimeSinceStartup = 0.0;  // real clock (injected in headless runs)
    int64_t frameCount = 0;
    int targetFrameRate = 60;
    bool inFixedStep = false;

    void setFixedDeltaTime(float seconds);  // clamped to 0.001 .. 0.333
    void setTimeScale(float scale);         // negative and non-finite values become 0
};

}  // namespace engine
