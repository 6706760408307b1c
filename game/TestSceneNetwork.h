#pragma once

// The network of a test scene that hosts its own game: the world's network manager (an
// in-process one when the scene has none), started as a local host unless it already runs as
// host or client, with `templateName` registered. Null, with an error under `[tag]`, when the
// host cannot start.

#include <string>

namespace engine {
class World;
}
namespace net {
class NetworkManager;
}

namespace game {

net::NetworkManager* testSceneNetwork(engine::World& world, const std::string& tag, const std::string& templateName);

}  // namespace game
