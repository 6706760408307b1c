#pragma once
// One row of the lobby list: shows a lobby's name, players, version and icons, tints itself red
// for an incompatible version, raises the outdated-version notice, and arms the browser's join
// button when tapped. Names come from other peers and are shown as plain text.
//
// Lifecycle: the browser sets `lobby` right after instantiating the row; start() sets it up once.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "services/Types.h"

namespace engine::ui {
class Text;
class Image;
}  // namespace engine::ui

namespace game::menu {

struct Plataform {
    std::string plataformName;
    std::string plataformSymbol;  // sprite
};

struct PlayersIndicator {
    float min = 0.0f;
    float max = 0.0f;
    std::string img;  // sprite
};

class ServerPanelManager : public engine::Component {
public:
    engine::Ref<engine::GameObject> ServerName;
    engine::Ref<engine::GameObject> PlayerCount;
    engine::Ref<engine::ui::Text> Version;
    engine::Ref<engine::ui::Image> Plataform;
    std::vector<game::menu::Plataform> PlataformList;
    engine::Ref<engine::ui::Image> Indicator;
    std::vector<PlayersIndicator> Indicators;
    bool simulate = false;
    float PlayerModifier = 0.0f;
    std::optional<services::Lobby> lobby;

    void start() override;
    void update() override;
    // Tapped: arms the browser's join button with this lobby's identifier.
    void Join();

    std::string GetLobbyDataValue(const std::string& key, const std::string& defaultValue) const;
    bool AreVersionsCompatible(const std::string& lobbyVersion, const std::string& localVersion);
    void HandleVersionUpdateMessage(const std::string& version);
    void SetPlayerIndicator(float percentage);
    void SetPlatformIndicator(const std::string& device);

private:
    engine::Ref<engine::ui::Text> serverNameText_;
    engine::Ref<engine::ui::Text> playerCountText_;
};

}  // namespace game::menu
