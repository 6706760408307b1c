#pragma once
// The in-game lobby panel: once the scene's network game has its lobby, writes the local name
// into the lobby's player data, shows the lobby code (copy button) and lists the members by
// name, refreshed every updateInterval seconds with at most one refresh in flight. Routines
// hold a handle to the panel, so a panel destroyed mid-call is never touched.
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Task.h"
#include "services/Types.h"

namespace engine {
class TypeRegistry;
}
namespace engine::ui {
class Text;
class Button;
}  // namespace engine::ui

namespace game::menu {

class PlayerListUI : public engine::Component {
public:
    engine::Ref<engine::GameObject> content;
    std::string playerItemPrefab;
    engine::Ref<engine::ui::Text> lobbyCodeText;
    engine::Ref<engine::ui::Button> copyButton;
    float updateInterval = 1.5f;

    std::optional<services::Lobby> currentLobby;
    float timer = 0.0f;
    std::string currentCode;
    bool destroyed = false;

    void start() override;
    void update() override;
    void onDestroy() override { destroyed = true; }

    engine::Task<void> InicializarLobbyAtual(std::string lobbyId);
    // Writes the local name ("PlayerName", "Jogador" when missing or empty) into the lobby.
    static engine::Task<void> EnviarNomeLocalParaLobby(engine::World& world, std::string lobbyId);
    engine::Task<void> AtualizarLobby();
    void AtualizarLista();
    void CopyCodeToClipboard();

    // What an entry shows for a lobby member.
    static std::string EntryName(const services::LobbyPlayer& p);

private:
    enum class Phase { WaitingForLobby, Loading, Done };
    Phase phase_ = Phase::WaitingForLobby;
    bool refreshing_ = false;
};

void registerPlayerListUITypes(engine::TypeRegistry& reg);

}  // namespace game::menu
