/*
 * Prepares the two things a scene needs before it loads: a registry filled by registerAllTypes()
 * and a world given its systems by setUpGameWorld(). The first works on a registry alone and the
 * second on one world, so several worlds can share one registry.
 */
#include "game/GameWorld.h"

#include "engine/anim/AnimationSystem.h"
#include "engine/audio/Audio.h"
#include "engine/camera/Register.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiTypes.h"
#include "game/Register.h"
#include "net/Register.h"
#include "net/anim/NetworkAnimator.h"
#include "physics/PhysicsSystem.h"
#include "physics/Physics.h"
#include "physics/ragdoll/Ragdoll.h"

namespace game {

void registerAllTypes(engine::TypeRegistry& reg) {
    engine::registerMediaTypes(reg);
    engine::anim::registerAnimTypes(reg);
    engine::registerUiTypes(reg);
    physics::registerTypes(reg);
    physics::registerRagdollTypes(reg);
    net::registerTypes(reg);
    net::registerNetAnimTypes(reg);
    registerGameTypes(reg);
}

void setUpGameWorld(engine::World& world) {
    engine::ui::uiSystem(world);  // with the input system
    engine::installAudio(world);
    // The lookup keeps a second call from adding another AnimationSystem beside the first.
    if (!world.system<engine::anim::AnimationSystem>()) world.addSystem<engine::anim::AnimationSystem>(world);
    physics::PhysicsSystem::of(world);
}

}  // namespace game
