#pragma once
// The lobby browser of the menu scene and its join confirmation button. The browser signs in,
// leaves stale lobbies, lists lobbies page by page as rows, validates the host form and typed
// codes, and hands the chosen start to the gameplay scene (build index 3) through the hand-off
// record (see MenuRules.h).
//
// Lifecycle: start() runs the sign-in and clean-up routine; Refresh fills the list; Continue
// (fed by the scroll view) appends further pages; Host, Join and JoinWithCode write the record
// and load the gameplay scene. Async continuations check that the browser still lives.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/Task.h"
#include "game/menu/MenuRules.h"
#include "services/Types.h"

namespace engine::ui {
class Text;
class Toggle;
class ScrollRect;
}  // namespace engine::ui

namespace services {
class GameServices;
}

namespace game::menu {

class JoinBtn : public engine::Component {
public:
    std::string lobbyId;
    // Calls the scene's browser with lobbyId.
    void Join();
};

class MultiplayerManager : public engine::Component {
public:
    engine::Ref<engine::GameObject> ContentParent;
    std::string ServerPanelPrefab;  // template of one row (carries ServerPanelManager)
    engine::Ref<engine::ui::Text> ServerName;
    engine::Ref<engine::ui::Text> PlayerAmount;
    engine::Ref<engine::ui::Text> LobbyCode;
    engine::Ref<engine::ui::Text> SearchBar;
    engine::Ref<engine::GameObject> warning;
    engine::Ref<engine::GameObject> DesatualizadoMessage;
    engine::Ref<JoinBtn> joinBtn;
    engine::Ref<engine::ui::Toggle> isPrivate;
    engine::Ref<engine::ui::ScrollRect> scrollView;  // feeds Continue; may be absent

    std::vector<services::Lobby> lobbies;  // the last page loaded
    services::QueryLobbiesOptions queryOptions;
    std::optional<services::QueryResponse> response;
    bool refreshing = false;
    bool isInitialized = false;

    void start() override;
    void update() override;
    void onDestroy() override;

    bool AreServicesReady() const;
    void Refresh();
    void Continue(float v);
    void Host();
    void Join(const std::string& lobby);
    void JoinWithCode();
    // The browser's copy of the code rule: case-sensitive, logs the first bad character.
    bool IsValidLobbyCode(const std::string& code);

    // Awaitable parts (also driven by tests).
    engine::Task<void> InitializeServices();
    engine::Task<void> CleanupExistingLobbies();
    engine::Task<void> RefreshAsync();
    engine::Task<void> LoadSalasAsync();

    const LobbyPager& pager() const { return pager_; }
    int rowCount() const;

private:
    engine::Task<void> startRoutine();
    services::GameServices* services() const;
    void addRows(const std::vector<services::Lobby>& page);
    void showWarning();

    LobbyPager pager_;
    engine::Event<glm::vec2>::Id scrollListener_ = 0;
};

}  // namespace game::menu
