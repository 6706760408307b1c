#pragma once
// Writes the local name ("PlayerName", "Jogador" when missing) into the scene's lobby once, as
// soon as the network game has its lobby.
#include "engine/core/Component.h"
#include "engine/core/Task.h"

namespace engine {
class TypeRegistry;
}

namespace game::menu {

class PlayerNameToLobby : public engine::Component {
public:
    void update() override;
    static engine::Task<void> EnviarNome(engine::World& world, std::string lobbyId);

private:
    bool done_ = false;
};

void registerPlayerNameToLobbyTypes(engine::TypeRegistry& reg);

}  // namespace game::menu
