#pragma once

// The one way to build a game world. The app, the test fixtures and the benchmarks all call
// these, so a system the game needs cannot be present in tests and missing in the game.
//
//   engine::TypeRegistry reg;
//   game::registerAllTypes(reg);            // once per registry (shared by worlds)
//   engine::World world({.registry = &reg, ...});
//   game::setUpGameWorld(world);            // before loading a scene
//
// Services are the caller's choice (embedded, or a daemon's URL): services::addGameServices or
// services::addEmbeddedServices. Networking is started by the scene (or the dedicated server).

namespace engine {
class TypeRegistry;
class World;
}  // namespace engine

namespace game {

// Every type a scene or template may name: engine media, UI and animation, physics and ragdolls,
// networking and the animator synchroniser, and the game's own components.
void registerAllTypes(engine::TypeRegistry& reg);

// Every system a game world runs: input and UI, audio (with its clip library), animation (with
// the content/anim library) and physics. Calling it again adds nothing.
void setUpGameWorld(engine::World& world);

}  // namespace game
