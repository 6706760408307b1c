/*
 * Links the menu's widgets to the lobby service and finishes by storing the player's choice in the
 * preferences and loading the gameplay scene. A successful sign-in sets isInitialized, and
 * AreServicesReady guards listing, hosting and joining. RefreshAsync builds queryOptions and
 * replaces the rows, while LoadSalasAsync reuses those options with a continuation token to append
 * more. Both go through pager_, whose generation number tells a reply to the current list from one
 * to a list since replaced.
 */
#include "game/menu/LobbyBrowser.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Widgets.h"
#include "game/menu/ServerPanel.h"
#include "services/GameServices.h"

namespace game::menu {

namespace {
constexpr int kGameplayScene = 3;

// A missing label reads as empty text, so callers need no null check of their own.
std::string labelText(const engine::Ref<engine::ui::Text>& label) {
    const auto* t = label.get();
    return t ? t->text : std::string();
}
}  // namespace

void JoinBtn::Join() {
    auto* browser = world().findFirstObjectOfType<MultiplayerManager>();
    if (!browser) {
        world().log().error("MultiplayerManager not found!");
        return;
    }
    browser->Join(lobbyId);
}

services::GameServices* MultiplayerManager::services() const { return world().system<services::GameServices>(); }

void MultiplayerManager::start() {
    if (auto* scroll = scrollView.get()) {
        engine::Ref<MultiplayerManager> self(this);
        // Only the vertical part of the scroll position matters to Continue.
        scrollListener_ = scroll->onValueChanged.addListener([self](glm::vec2 v) {
            if (auto* m = self.get()) m->Continue(v.y);
        });
    }
    world().runTask(startRoutine(), "MultiplayerManager start");
}

void MultiplayerManager::onDestroy() {
    refreshing = false;
    // An id of 0 means that no listener was added, as when start() found no scroll view.
    if (auto* scroll = scrollView.get(); scroll && scrollListener_) scroll->onValueChanged.removeListener(scrollListener_);
}

void MultiplayerManager::update() {
    engine::Preferences& prefs = world().prefs();
    if (prefs.getInt("message", 0) == 1) {
        // The flag is cleared before the message is shown, so one request opens it once and later
        // frames leave it alone.
        prefs.setInt("message", 0);
        if (auto* go = DesatualizadoMessage.get()) go->setActive(true);
    }
}

engine::Task<void> MultiplayerManager::startRoutine() {
    engine::Ref<MultiplayerManager> self(this);
    co_await InitializeServices();
    // The browser may be destroyed during the wait, so self is tested before the member is read. A
    // failed sign-in skips the clean-up, which needs a player id.
    if (!self || !isInitialized) co_return;
    co_await CleanupExistingLobbies();
}

bool MultiplayerManager::AreServicesReady() const {
    auto* s = services();
    // isInitialized only records that this browser's sign-in once succeeded, so the service is
    // also asked for its present state.
    return isInitialized && s && s->state() == services::InitState::Initialized && s->isSignedIn();
}

// Steps already done are skipped, so this can be called again after a failure, as RefreshAsync
// does. Errors are logged and leave isInitialized false instead of reaching the caller.
engine::Task<void> MultiplayerManager::InitializeServices() {
    engine::Ref<MultiplayerManager> self(this);
    // The world and the service are fetched before the first wait, because world() must not be
    // called on a browser that has since been destroyed.
    engine::World& w = world();
    auto* s = services();
    try {
        if (!s) throw engine::AsyncError("no game services in this world");
        if (s->state() != services::InitState::Initialized) {
            w.log().info("Initializing game services...");
            auto init = s->initialize();
            co_await init;
        }
        if (!self) co_return;
        if (!s->isSignedIn()) {
            w.log().info("Signing in anonymously...");
            auto signIn = s->signInAnonymously();
            co_await signIn;
        }
        if (!self) co_return;
        isInitialized = true;
        w.log().info("Game services initialized successfully");
    } catch (const std::exception& e) {
        w.log().error("Failed to initialize game services: " + services::fullText(e));
        if (self) isInitialized = false;
    }
}

engine::Task<void> MultiplayerManager::CleanupExistingLobbies() {
    engine::Ref<MultiplayerManager> self(this);
    engine::World& w = world();
    auto* s = services();
    try {
        if (!s) throw engine::AsyncError("no game services in this world");
        auto joinedF = s->getJoinedLobbies();
        std::vector<std::string> joined = co_await joinedF;
        const std::string me = s->playerId();
        // The player leaves the lobbies one after another. The first failure ends the loop and is
        // logged, leaving the remaining ones joined.
        for (const std::string& id : joined) {
            auto removeF = s->removePlayer(id, me);
            co_await removeF;
        }
        w.log().info("Cleaned up existing lobbies");
    } catch (const std::exception& e) {
        w.log().error("Error cleaning up lobbies: " + services::fullText(e));
    }
}

int MultiplayerManager::rowCount() const {
    auto* parent = ContentParent.get();
    if (!parent) return 0;
    // Rows marked for destruction can still be among the children, so they are left out of the
    // count.
    int n = 0;
    for (engine::Transform* child : parent->transform().children())
        if (!child->gameObject().isDestroying()) ++n;
    return n;
}

void MultiplayerManager::addRows(const std::vector<services::Lobby>& page) {
    engine::GameObject* parent = ContentParent.get();
    for (const services::Lobby& l : page) {
        engine::GameObject* row =
            world().instantiate(ServerPanelPrefab, {.parent = parent ? &parent->transform() : nullptr});
        // A missing template would fail for every lobby, so the whole page is given up. A row
        // without its panel component is only removed, and the loop goes on with the next lobby.
        if (!row) {
            world().log().error("Row template not found: " + ServerPanelPrefab);
            return;
        }
        auto* panel = row->getComponent<ServerPanelManager>();
        if (!panel) {
            world().log().error("ServerPanelManager component not found on prefab!");
            world().destroy(*row);
            continue;
        }
        panel->lobby = l;
    }
}

void MultiplayerManager::Refresh() { world().runTask(RefreshAsync(), "MultiplayerManager.Refresh"); }

engine::Task<void> MultiplayerManager::RefreshAsync() {
    engine::Ref<MultiplayerManager> self(this);
    engine::World& w = world();
    // A refresh also serves as a retry when the sign-in at start failed or has not finished.
    if (!isInitialized) {
        co_await InitializeServices();
        if (!self) co_return;
    }
    if (!AreServicesReady()) {
        w.log().warning("Game services not ready for refresh");
        co_return;
    }
    auto* s = services();
    try {
        if (auto* parent = ContentParent.get()) {
            // The rows are gathered first so that destroying them cannot disturb the child list
            // while it is being walked.
            std::vector<engine::GameObject*> rows;
            for (engine::Transform* child : parent->transform().children()) rows.push_back(&child->gameObject());
            for (engine::GameObject* row : rows) w.destroy(*row);
        }
        // Starting a new generation makes replies to earlier requests stale. The old rows are
        // already gone, so the list stays empty until the reply arrives, or if the query fails.
        const std::uint64_t generation = pager_.beginRefresh();
        queryOptions = services::QueryLobbiesOptions{};
        queryOptions.sampleResults = false;
        // More than -1 free slots holds for 0 as well, so full lobbies are listed too.
        queryOptions.filters.push_back(
            {.field = services::QueryField::AvailableSlots, .op = services::QueryOp::Gt, .value = "-1"});
        queryOptions.order.push_back({.field = services::QueryField::Created, .ascending = false});
        const std::string search = labelText(SearchBar);
        const std::string needle = stripZeroWidthSpace(search);
        // Length is measured on the raw text but the search uses the stripped one. A single letter
        // followed by a zero-width space counts as 2 units and filters by that letter; the letter
        // alone counts as 1 and adds no filter.
        if (utf16Units(search) >= 2 && !needle.empty()) {
            queryOptions.filters.push_back(
                {.field = services::QueryField::Name, .op = services::QueryOp::Contains, .value = needle});
            w.log().info("Added search filter");
        }
        auto queryF = s->queryLobbies(queryOptions);
        services::QueryResponse r = co_await queryF;
        if (!self || generation != pager_.generation()) co_return;  // a newer refresh owns the list
        std::vector<services::Lobby> fresh = pager_.accept(generation, r);
        // The results are copied before r is moved into response, since the move may leave r
        // empty.
        lobbies = r.results;
        response = std::move(r);
        addRows(fresh);
        w.log().info("Refreshed lobbies: {0} found", lobbies.size());
    } catch (const std::exception& e) {
        w.log().error("Error refreshing lobbies: " + services::fullText(e));
    }
}

void MultiplayerManager::Continue(float v) {
    // The list must have been filled, no other page may be loading, and the scroll value must be
    // 0.1 or less: 0.05 passes, 0.5 does not. Writing the test as a negated comparison also
    // rejects NaN.
    if (lobbies.empty() || !(v <= 0.1f) || refreshing || !pager_.canLoadMore()) return;
    if (!AreServicesReady()) {
        world().log().warning("Game services not ready for continue");
        return;
    }
    world().log().info("Continue: {0}", v);
    // Set before the task starts, so further scroll events during its delay do not start a second
    // load. LoadSalasAsync clears it.
    refreshing = true;
    world().runTask(LoadSalasAsync(), "MultiplayerManager.LoadSalasAsync");
}

engine::Task<void> MultiplayerManager::LoadSalasAsync() {
    engine::Ref<MultiplayerManager> self(this);
    engine::World& w = world();
    auto* s = services();
    // Declared outside the try block so that the code after it can end the page even when the
    // query threw.
    std::optional<LobbyPager::PageRequest> request;
    try {
        auto delay = w.delayRealtime(1.2);
        co_await delay;
        if (!self) co_return;
        // The token is taken after the wait: a refresh during it has replaced the list.
        if (pager_.canLoadMore()) request = pager_.beginPage();
        if (request) {
            queryOptions.continuationToken = request->token;
            w.log().info("Continuation token: " + request->token.value_or(""));
            w.log().info("Loading more lobbies...");
            // The query gets its own copy, because a refresh may rebuild queryOptions while this
            // one is waiting.
            services::QueryLobbiesOptions options = queryOptions;
            auto queryF = s->queryLobbies(options);
            services::QueryResponse r = co_await queryF;
            if (!self) co_return;
            std::vector<services::Lobby> fresh = pager_.accept(request->generation, r);
            // If the page was requested under generation 4 and a refresh has since begun
            // generation 5, the reply is dropped and the newer list stays as it is.
            if (request->generation == pager_.generation()) {
                lobbies = r.results;
                response = r;
                addRows(fresh);
                w.log().info("Loaded {0} more lobbies", r.results.size());
            }
        }
    } catch (const std::exception& e) {
        w.log().error("Error loading more lobbies: " + services::fullText(e));
    }
    // Reached after success and failure alike, so an error does not block later loads. The page is
    // ended only if one was begun, and a destroyed browser is left untouched.
    if (self) {
        if (request) pager_.endPage(request->generation);
        refreshing = false;
    }
}

void MultiplayerManager::showWarning() {
    if (auto* go = warning.get()) go->setActive(true);
}

// No lobby is created here: the checked form is written to the preferences, which must happen
// before the scene change so that the gameplay scene can find it.
void MultiplayerManager::Host() {
    if (!AreServicesReady()) {
        world().log().warning("Game services not ready for hosting");
        return;
    }
    HostForm form;
    const std::string count = labelText(PlayerAmount);
    auto* toggle = isPrivate.get();
    // A missing toggle counts as not private. The form is used only when the result is None; both
    // error cases open the warning and stay in the menu.
    switch (validateHostForm(labelText(ServerName), count, toggle && toggle->getIsOn(), form)) {
        case HostFormError::Name:
            showWarning();
            return;
        case HostFormError::PlayerCount:
            world().log().error("Invalid player count: " + count);
            showWarning();
            return;
        case HostFormError::None:
            break;
    }
    writeHost(world().prefs(), form);
    world().scenes().loadScene(kGameplayScene);
}

void MultiplayerManager::Join(const std::string& lobby) {
    if (!AreServicesReady()) {
        world().log().warning("Game services not ready for joining");
        return;
    }
    // The mode stored with the string marks it as a lobby id, as opposed to the typed code that
    // JoinWithCode stores.
    writeJoin(world().prefs(), Mode::JoinById, lobby);
    world().log().info("LobbyCode: " + lobby);
    world().scenes().loadScene(kGameplayScene);
}

void MultiplayerManager::JoinWithCode() {
    if (!AreServicesReady()) {
        world().log().warning("Game services not ready for joining with code");
        return;
    }
    // The text is stripped and upper-cased before the check, because the check is case-sensitive:
    // a typed "ab12cd" is tested and stored as "AB12CD".
    const std::string code = upperCaseCode(stripZeroWidthSpace(labelText(LobbyCode)));
    if (IsValidLobbyCode(code)) {
        writeJoin(world().prefs(), Mode::JoinByCode, code);
        world().log().info("LobbyCode: " + code);
        world().scenes().loadScene(kGameplayScene);
    } else {
        world().log().error("Invalid lobby code format: " + code);
        showWarning();
    }
}

bool MultiplayerManager::IsValidLobbyCode(const std::string& code) {
    CodeCheck r = checkLobbyCode(code);
    // The bad character is optional, so this detail is logged only when there is one; JoinWithCode
    // reports the rejected code itself.
    if (r.badCharacter) world().log().error("Invalid character in lobby code: " + *r.badCharacter);
    return r.ok;
}

}  // namespace game::menu
