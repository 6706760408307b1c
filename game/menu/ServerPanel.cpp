/*
 * Fills one lobby row from the `lobby` it was given and hands the chosen lobby to the browser's
 * join button. start() checks the lobby and the UI references, keeps the text components for
 * later, then writes the texts, the tint and the icons; if something required is absent it
 * switches the row's object off. update() rewrites the count only while simulating. Join() tests
 * the version again, so tapping a red row does not arm the button.
 */
#include "game/menu/ServerPanel.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "game/menu/Boot.h"
#include "game/menu/LobbyBrowser.h"
#include "game/menu/MenuRules.h"

namespace game::menu {

namespace {
void setPlain(engine::ui::Text& t, const std::string& s) {
    t.richText = false;  // other peers' text is never markup
    t.setText(s);
}
}  // namespace

std::string ServerPanelManager::GetLobbyDataValue(const std::string& key, const std::string& defaultValue) const {
    if (!lobby) return defaultValue;
    auto it = lobby->data.find(key);
    return it == lobby->data.end() ? defaultValue : it->second.value;
}

bool ServerPanelManager::AreVersionsCompatible(const std::string& lobbyVersion, const std::string& localVersion) {
    // The warning needs a known local version; with both versions empty nothing is logged. The
    // verdict itself comes from the free function of the same name.
    if (!localVersion.empty() && lobbyVersion.empty())
        world().log().warning("Lobby has no version data - allowing join");
    return game::menu::areVersionsCompatible(lobbyVersion, localVersion);
}

void ServerPanelManager::HandleVersionUpdateMessage(const std::string& version) {
    const std::string& local = verifiedState(world()).version;
    try {
        // An exception from the comparison is only logged, so a malformed version from another
        // peer neither stops the row nor sets the preference.
        if (isNewerThanLocal(version, local)) world().prefs().setInt("message", 1);
    } catch (const std::exception& e) {
        world().log().error(std::string("Error parsing version numbers: ") + e.what());
    }
}

void ServerPanelManager::SetPlayerIndicator(float percentage) {
    auto* icon = Indicator.get();
    if (!icon || Indicators.empty()) return;
    // The first range that fits wins, with both ends included: given 0 to 0.5 and 0.5 to 1, a
    // half-full lobby takes the first. A value outside the ranges keeps the sprite as it was.
    for (const PlayersIndicator& p : Indicators) {
        if (p.min <= percentage && percentage <= p.max) {
            icon->sprite = p.img;
            return;
        }
    }
}

void ServerPanelManager::SetPlatformIndicator(const std::string& device) {
    auto* icon = Plataform.get();
    if (!icon || PlataformList.empty()) return;
    for (const game::menu::Plataform& p : PlataformList) {
        if (p.plataformName == device) {
            icon->sprite = p.plataformSymbol;
            return;
        }
    }
}

void ServerPanelManager::start() {
    engine::Log& log = world().log();
    if (!lobby) {
        log.error("Lobby is null in ServerPanelManager!");
        gameObject().setActive(false);
        return;
    }
    if (!ServerName || !PlayerCount || !Version) {
        log.error("UI components not assigned in ServerPanelManager!");
        gameObject().setActive(false);
        return;
    }
    auto* nameText = ServerName->getComponentInChildren<engine::ui::Text>(true);
    auto* countText = PlayerCount->getComponentInChildren<engine::ui::Text>(true);
    if (!nameText || !countText) {
        log.error("Text components not found on ServerName or PlayerCount in ServerPanelManager!");
        gameObject().setActive(false);
        return;
    }
    serverNameText_ = nameText;
    playerCountText_ = countText;
    const int players = static_cast<int>(lobby->players.size());
    setPlain(*nameText, lobby->name);
    const std::string count = std::to_string(players) + "/" + std::to_string(lobby->maxPlayers);
    setPlain(*countText, count);
    log.info("Lobby row: " + lobby->name + " " + count);
    const std::string version = GetLobbyDataValue("VERSION", "Unknown");
    setPlain(*Version, "v" + version);
    // An absent version is passed as an empty string here, not as the "Unknown" shown on the row,
    // so it is judged as missing and not compared as text.
    if (!AreVersionsCompatible(GetLobbyDataValue("VERSION", ""), verifiedState(world()).version))
        if (auto* image = getComponent<engine::ui::Image>()) image->color = engine::Color{1, 0, 0, 1};
    // Two of four players give 0.5; a lobby with no seats skips the division and keeps its icon.
    if (lobby->maxPlayers > 0) SetPlayerIndicator(static_cast<float>(players) / static_cast<float>(lobby->maxPlayers));
    SetPlatformIndicator(GetLobbyDataValue("DEVICE", "Unknown"));
    HandleVersionUpdateMessage(version);
}

void ServerPanelManager::update() {
    if (!simulate || !lobby || !playerCountText_) return;
    const int max = lobby->maxPlayers;
    // Half of 5 seats is 2.5 and shows 2, while half of 7 is 3.5 and shows 4.
    const long shown = std::lrint(PlayerModifier * static_cast<float>(max));  // halves to even
    playerCountText_->setText(std::to_string(shown) + "/" + std::to_string(max));
    SetPlayerIndicator(PlayerModifier);
}

void ServerPanelManager::Join() {
    engine::Log& log = world().log();
    if (!lobby) {
        log.error("Cannot join: Lobby is null!");
        return;
    }
    const std::string lobbyVersion = GetLobbyDataValue("VERSION", "");
    const std::string& local = verifiedState(world()).version;
    if (!AreVersionsCompatible(lobbyVersion, local)) {
        log.info("Version mismatch - cannot join. Lobby: '" + lobbyVersion + "', Local: '" + local + "'");
        return;
    }
    auto* browser = world().findFirstObjectOfType<MultiplayerManager>();
    if (!browser) {
        log.error("MultiplayerManager not found!");
        return;
    }
    JoinBtn* button = browser->joinBtn.get();
    if (!button) {
        log.error("JoinBtn not found in MultiplayerManager!");
        return;
    }
    std::string identifier = lobby->lobbyCode;
    if (identifier.empty()) {
        log.warning("No lobby code available, using lobby ID instead");
        identifier = lobby->id;
        if (identifier.empty()) {
            log.error("Both lobby code and lobby ID are null/empty!");
            return;
        }
    }
    log.info("Joining lobby with identifier: " + identifier);
    // The identifier is stored before the button becomes active, so whatever runs on activation
    // already finds it.
    button->lobbyId = identifier;
    button->gameObject().setActive(true);
}

}  // namespace game::menu
