/*
 * Loads and caches clips and controllers by name, and advances the live animators once per frame
 * or fixed step. A lookup goes to the in-memory maps first and then to disk, and a failed read is
 * remembered so that it is not tried again. Animators join and leave the list as they are enabled
 * and disabled, and the update pass walks a copy of that list. Behaviour factories have to be
 * registered before a controller that uses them is bound, since binding is when the instances are
 * made.
 */
#include "engine/anim/AnimationSystem.h"

#include <algorithm>
#include <fstream>

#include "engine/anim/Rigging.h"

namespace engine::anim {

// The ranges are spelled out so that the result does not depend on the locale, as it would with
// isalnum.
bool AnimationLibrary::validName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == ' ';
    });
}

void AnimationLibrary::warn(const std::string& text) {
    if (log_) log_->warning(text);
}

std::optional<nlohmann::json> AnimationLibrary::read(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    try {
        return nlohmann::json::parse(in);
    } catch (const std::exception& e) {
        warn("[Anim] cannot parse " + path.string() + ": " + e.what());
        return std::nullopt;
    }
}

ClipPtr AnimationLibrary::clip(std::string_view name) {
    if (auto it = clips_.find(name); it != clips_.end()) return it->second;
    // The prefix keeps clips and controllers apart in the one missing_ map. clips_ is searched
    // before this, so a clip added by code after a failed read is still found.
    if (!validName(name) || dir_.empty() || missing_.count("clip:" + std::string(name))) return nullptr;
    auto data = read(dir_ / "clips" / (std::string(name) + ".json"));
    std::string error;
    std::optional<AnimationClip> c = data ? AnimationClip::fromJson(*data, &error) : std::nullopt;
    if (!c) {
        warn(data ? "[Anim] " + error : "[Anim] clip '" + std::string(name) + "' not found");
        missing_["clip:" + std::string(name)] = true;
        return nullptr;
    }
    if (c->name.empty()) c->name = std::string(name);
    auto p = std::make_shared<const AnimationClip>(std::move(*c));
    clips_[std::string(name)] = p;
    return p;
}

ClipPtr AnimationLibrary::addClip(AnimationClip c) {
    // Copied first because c is moved from on the next line. A clip already stored under that name
    // is replaced in the map, while holders of the old pointer keep the old clip.
    std::string name = c.name;
    auto p = std::make_shared<const AnimationClip>(std::move(c));
    clips_[name] = p;
    return p;
}

ControllerPtr AnimationLibrary::addController(const nlohmann::json& data, std::string* error) {
    auto c = AnimatorController::fromJson(
        data, [this](std::string_view n) { return clip(n); }, error);
    if (!c) return nullptr;
    auto p = std::make_shared<const AnimatorController>(std::move(*c));
    controllers_[p->name] = p;
    return p;
}

ControllerPtr AnimationLibrary::controller(std::string_view name) {
    if (auto it = controllers_.find(name); it != controllers_.end()) return it->second;
    if (!validName(name) || dir_.empty() || missing_.count("controller:" + std::string(name))) return nullptr;
    auto data = read(dir_ / "controllers" / (std::string(name) + ".json"));
    if (!data) {
        warn("[Anim] controller '" + std::string(name) + "' not found");
        missing_["controller:" + std::string(name)] = true;
        return nullptr;
    }
    // addController stores under the name in the data, so a file without one takes the name it was
    // asked for.
    if (!data->contains("name")) (*data)["name"] = std::string(name);
    std::string error;
    ControllerPtr p = addController(*data, &error);
    if (!p) {
        warn("[Anim] " + error);
        missing_["controller:" + std::string(name)] = true;
    }
    return p;
}

// An empty content folder must stay empty here: appending "anim" to it would give a path relative
// to the working directory.
AnimationSystem::AnimationSystem(World& world)
    : library_(world.contentDir().empty() ? std::filesystem::path() : world.contentDir() / "anim",
               &world.log()) {}

void AnimationSystem::registerBehaviour(std::string type, BehaviourFactory factory) {
    behaviours_[std::move(type)] = std::move(factory);
}

std::unique_ptr<StateBehaviour> AnimationSystem::createBehaviour(const BehaviourDef& def) const {
    auto it = behaviours_.find(def.type);
    return it == behaviours_.end() ? nullptr : it->second(def.fields);
}

// Refuses duplicates, since an animator listed twice would be advanced twice per pass.
void AnimationSystem::add(Animator& a) {
    Ref<Animator> r(&a);
    if (std::find(animators_.begin(), animators_.end(), r) == animators_.end()) animators_.push_back(r);
}

void AnimationSystem::remove(Animator& a) {
    Ref<Animator> r(&a);
    animators_.erase(std::remove(animators_.begin(), animators_.end(), r), animators_.end());
}

void AnimationSystem::run(World& world, bool fixedStep, float dt) {
    // A snapshot: callbacks may enable or disable animators.
    const std::vector<Ref<Animator>> list = animators_;
    for (const Ref<Animator>& r : list) {
        Animator* a = r.get();
        if (!a || !a->isActiveAndEnabled()) continue;
        const bool physics = a->updateMode == AnimatorUpdateMode::AnimatePhysics;
        if (physics != fixedStep) continue;
        float step = dt;
        if (!fixedStep && a->updateMode == AnimatorUpdateMode::UnscaledTime)
            step = world.time().unscaledDeltaTime;
        a->advance(step);
    }
    // Refs whose animator no longer exists are dropped here, once the pass is over.
    animators_.erase(
        std::remove_if(animators_.begin(), animators_.end(), [](const Ref<Animator>& r) { return !r; }),
        animators_.end());
}

void AnimationSystem::onAnimate(World& world, float dt) {
    run(world, false, dt);
}
void AnimationSystem::onAnimateFixed(World& world, float dt) {
    run(world, true, dt);
}

void registerAnimTypes(TypeRegistry& reg) {
    registerHumanoidRig(reg);
    registerAnimator(reg);
    registerRigging(reg);
}

}  // namespace engine::anim
