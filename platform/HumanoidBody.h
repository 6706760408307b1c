#pragma once
// A visible body for a procedural humanoid: one primitive shape per main bone (pelvis, belly,
// shirt, neck, head, sleeves, forearms, hands, thighs, shins, shoes), each a child object of its
// bone so it follows the animated or rigged pose. Sizes scale with the rig's height.
//
// Lifecycle: awake() dresses the HumanoidRig of its object when the rig's bones are there; else
// start() does (a rig that builds its skeleton on awake may wake later). Dressing is done once;
// bones the rig lacks get no shape.
#include <string_view>

#include "engine/anim/HumanBones.h"
#include "engine/core/Component.h"
#include "engine/math/Color.h"

namespace engine {
class TypeRegistry;
}

namespace platform {

class HumanoidBody : public engine::Component {
public:
    engine::Color skinColor{0.86f, 0.66f, 0.52f, 1.0f};
    engine::Color shirtColor{0.15f, 0.45f, 0.85f, 1.0f};
    engine::Color pantsColor{0.15f, 0.18f, 0.3f, 1.0f};
    engine::Color shoeColor{0.08f, 0.08f, 0.08f, 1.0f};

    void awake() override { dress(); }
    void start() override { dress(); }
    // Adds the shapes once the rig has its bones; returns whether the body is on.
    bool dress();
    bool dressed() const { return dressed_; }
    // Name of the shape object added under a bone ("Body <bone>").
    static std::string shapeName(engine::anim::HumanBone bone);

private:
    bool dressed_ = false;
};

void registerHumanoidBodyTypes(engine::TypeRegistry& reg);

}  // namespace platform
