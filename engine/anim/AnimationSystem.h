#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/World.h"

namespace engine::anim {

// Clips and controllers by name: added by code, or read once from
// <dir>/clips/<name>.json and <dir>/controllers/<name>.json. Names are plain words (letters,
// digits, '_', '-', ' '); anything else is refused, so a name cannot leave the folder.
class AnimationLibrary {
public:
    explicit AnimationLibrary(std::filesystem::path dir = {}, Log* log = nullptr)
        : dir_(std::move(dir)), log_(log) {}

    ClipPtr clip(std::string_view name);
    ControllerPtr controller(std::string_view name);
    ClipPtr addClip(AnimationClip clip);
    // Parses and stores a controller whose clips resolve through this library.
    ControllerPtr addController(const nlohmann::json& data, std::string* error = nullptr);

    static bool validName(std::string_view name);

private:
    std::optional<nlohmann::json> read(const std::filesystem::path& path);
    void warn(const std::string& text);

    std::filesystem::path dir_;
    Log* log_;
    std::map<std::string, ClipPtr, std::less<>> clips_;
    std::map<std::string, ControllerPtr, std::less<>> controllers_;
    std::map<std::string, bool, std::less<>> missing_;
};

using BehaviourFactory = std::function<std::unique_ptr<StateBehaviour>(const nlohmann::json& fields)>;

// The world's animation service: the library (content/anim/), the state-behaviour factories and
// the live animators. Runs Normal and UnscaledTime animators in onAnimate (after update, before
// lateUpdate) and AnimatePhysics animators in onAnimateFixed, in the order they were enabled.
class AnimationSystem : public WorldSystem {
public:
    explicit AnimationSystem(World& world);

    AnimationLibrary& library() { return library_; }
    void registerBehaviour(std::string type, BehaviourFactory factory);
    std::unique_ptr<StateBehaviour> createBehaviour(const BehaviourDef& def) const;

    // Called by Animator on enable / disable.
    void add(Animator& a);
    void remove(Animator& a);
    int animatorCount() const { return static_cast<int>(animators_.size()); }

    void onAnimate(World& world, float dt) override;
    void onAnimateFixed(World& world, float dt) override;

private:
    void run(World& world, bool fixedStep, float dt);

    AnimationLibrary library_;
    std::map<std::string, BehaviourFactory, std::less<>> behaviours_;
    std::vector<Ref<Animator>> animators_;
};

// Registers HumanoidRig, Animator and the rigging components.
void registerAnimTypes(TypeRegistry& reg);

}  // namespace engine::anim
