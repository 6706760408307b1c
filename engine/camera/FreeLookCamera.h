#pragma once

#include <string>
#include <vector>

#include "engine/camera/VirtualCamera.h"

namespace engine {

// A value driven by an input axis (or written directly).
struct AxisState {
    float value = 0.0f;
    float maxSpeed = 300.0f;      // value units per second at full input
    std::string inputAxisName;    // empty: no input is read, only direct writes move it
    float inputAxisValue = 0.0f;  // last input read (or set by code when the name is empty)
    bool invertInput = false;
    float minValue = -180.0f;
    float maxValue = 180.0f;
    bool wrap = true;

    // Reads the input (when named), moves the value; true when there was input this frame.
    bool update(float deltaTime, float input);
};

// Returns an axis to its centre after a spell without input.
struct AxisRecentering {
    bool enabled = false;
    float waitTime = 1.0f;         // seconds without input before recentering starts
    float recenteringTime = 2.0f;  // seconds to reach the centre once started
};

// Height and radius of one orbit ring around the follow target.
struct Orbit {
    float height = 0.0f;
    float radius = 0.0f;
};

// Orbit camera with three rigs (0 top, 1 middle, 2 bottom), each a virtual camera managed by this
// one. xAxis is the heading in degrees around the target, yAxis in [0, 1] slides from the bottom
// orbit (0) through the middle (0.5) to the top (1). The heading follows the middle rig's body
// binding mode. Rigs are hidden children created in awake (reused when already present).
class FreeLookCamera : public VirtualCameraBase {
public:
    // Top, middle and bottom rings (designer field "orbits"). Missing rings read as the defaults
    // below; entries past the third are ignored.
    std::vector<Orbit> orbits = defaultOrbits();
    AxisState xAxis{.value = 0.0f, .maxSpeed = 300.0f, .inputAxisName = "Mouse X"};
    AxisState yAxis{.value = 0.5f,
                    .maxSpeed = 2.0f,
                    .inputAxisName = "Mouse Y",
                    .invertInput = true,
                    .minValue = 0.0f,
                    .maxValue = 1.0f,
                    .wrap = false};
    AxisRecentering headingRecentering;  // xAxis back to the target's heading (0)
    AxisRecentering yAxisRecentering;    // yAxis back to the middle (0.5)
    bool commonLens = true;              // true: use lens; false: blend the rigs' lenses

    void awake() override;
    void updateState(float deltaTime) override;

    // Rig 0 top, 1 middle, 2 bottom; null outside 0..2 or before awake.
    VirtualCamera* rig(int index) const;
    // Orbit at yAxis value y (height, radius), interpolated between the rings.
    Orbit orbitAt(float y) const;
    // Ring i (0 top, 1 middle, 2 bottom), the default when the list is short.
    Orbit orbit(int index) const;
    static std::vector<Orbit> defaultOrbits() { return {{4.5f, 1.75f}, {2.5f, 3.0f}, {0.4f, 1.3f}}; }

private:
    void recenter(AxisState& axis, const AxisRecentering& r, float centre, float& idle, float& startValue,
                  float dt);
    Ref<VirtualCamera> rigs_[3];
    float xIdle_ = 0.0f, yIdle_ = 0.0f;
    float xRecenterFrom_ = 0.0f, yRecenterFrom_ = 0.0f;
    Quat assignedHeading_{1.0f, 0.0f, 0.0f, 0.0f};
    Ref<GameObject> assignedTarget_;
};

// The first orbit camera in the world's scene order, inactive included.
FreeLookCamera* findFreeLookCamera(const World& world);

}  // namespace engine
