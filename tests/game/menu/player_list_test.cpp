// The in-game lobby panel: the scene's lobby, the local name written into it, the members
// listed by name and refreshed, the code copied; and the single name writer.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Widgets.h"
#include "game/GameWorld.h"
#include "game/menu/NetworkGameStart.h"
#include "game/menu/PlayerListUI.h"
#include "game/menu/PlayerNameToLobby.h"
#include "services/GameServices.h"
#include "services/LocalService.h"
#include "GatedServices.h"

namespace {

using game::menu::GameplayNetworkManager;
using game::menu::PlayerListUI;

// The fallback label takes up to four characters of the id: "abcdef123" gives "Player abcd", "abc"
// is used whole, and an empty id gives "Player" with no trailing space. A stored name keeps its
// colour tags but loses the line break and the U+202E direction mark.
TEST(PlayerList, EntryNames) {
    struct Case {
        const char* id;
        std::optional<std::string> name;
        const char* shown;
    };
    const Case cases[] = {
        {"abcdef123", std::nullopt, "Player abcd"},
        {"abc", std::nullopt, "Player abc"},
        {"", std::nullopt, "Player"},
        {"abcdef123", "Bia", "Bia"},
        {"abcdef123", "<color=#FF0000>Bia</color>\nerror: forjado\u202E", "<color=#FF0000>Bia</color>error: forjado"},
    };
    for (const Case& c : cases) {
        services::LobbyPlayer p{.id = c.id};
        // A missing name leaves the key out of the data altogether, which is the condition for the
        // id fallback.
        if (c.name) p.data["PlayerName"] = {services::Visibility::Member, *c.name};
        EXPECT_EQ(PlayerListUI::EntryName(p), c.shown) << c.id;
    }
}

// Worlds on one in-process service, stepped together; each may carry the gameplay scene's panel
// and a network game manager (not started) holding the world's lobby.
struct LobbyPeers : testing::Test {
    // Declared before worlds so that it is destroyed after them: each world is given a pointer to
    // this registry.
    engine::TypeRegistry reg;
    std::shared_ptr<services::LocalService> service = std::make_shared<services::LocalService>();
    std::vector<std::unique_ptr<engine::World>> worlds;

    LobbyPeers() { game::registerAllTypes(reg); }

    // gated: the world's service calls pass through a gate that counts them and can hold one.
    engine::World& peer(const std::string& name, menu_test::GatedServices** gated = nullptr) {
        // The size is read before the new world is added, so the first peer gets seed 1 and the
        // name "peer0".
        worlds.push_back(std::make_unique<engine::World>(engine::WorldDesc{
            .registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .seed = worlds.size() + 1,
            .name = "peer" + std::to_string(worlds.size()), .echoLog = false}));
        // The vector holds pointers, so this reference stays valid when later peer() calls make
        // the vector grow.
        engine::World& w = *worlds.back();
        game::setUpGameWorld(w);
        // Both branches pass the fixture's one LocalService, which is how a lobby created by one
        // peer can be joined by another.
        if (gated) {
            *gated = &w.addSystem<menu_test::GatedServices>(w);
            (*gated)->inner = &services::addEmbeddedServices(w, {.service = service});
        } else {
            services::addEmbeddedServices(w, {.service = service});
        }
        // An empty argument leaves the preference unset. That differs from a stored empty string,
        // which a test has to write itself.
        if (!name.empty()) w.prefs().setString("PlayerName", name);
        // Each call is awaited before the next starts, so the returned world is already signed in
        // and its playerId() can be used.
        await(w, svc(w).initialize());
        await(w, svc(w).signInAnonymously());
        return w;
    }
    static services::GameServices& svc(engine::World& w) { return *w.system<services::GameServices>(); }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            for (auto& w : worlds) w->step(0.02f);
    }
    // Adding 0.5 rounds to the nearest frame, so a quotient just under a whole number loses no
    // frame: 1.6 s is 80 frames.
    void run(float seconds) { step(static_cast<int>(seconds / 0.02f + 0.5f)); }
    // Steps all worlds, not just w, until the future resolves or 600 frames (12 s of world time)
    // have passed. A timeout records a failure and returns a default T, so T must be default
    // constructible.
    template <class T>
    T await(engine::World& w, engine::Future<T> f) {
        std::optional<T> out;
        // The future and the result slot are passed as parameters because a coroutine keeps its
        // parameters in its frame. Captures would live in the temporary lambda, which is gone
        // after this statement.
        w.runTask([](engine::Future<T> f, std::optional<T>& out) -> engine::Task<void> { out = co_await f; }(f, out));
        for (int i = 0; i < 600 && !out; ++i) step();
        EXPECT_TRUE(out.has_value());
        return out ? *out : T{};
    }
    // The gameplay scene's panel; `lobby` as the scene's network game lobby.
    PlayerListUI& panel(engine::World& w, std::optional<services::Lobby> lobby) {
        // Reads the shipped gameplay scene but keeps only the panel object, so the test runs on
        // the real layout without the rest of the scene.
        std::ifstream in(std::string(GARUPA_CONTENT_DIR) + "/scenes/gameplay.json");
        engine::Json scene = engine::Json::parse(in);
        engine::Json objects = engine::Json::array();
        for (const auto& o : scene["objects"])
            if (o["name"] == "PlayerListPanel") objects.push_back(o);
        engine::Json only = engine::Json::object();
        only["objects"] = objects;
        EXPECT_TRUE(w.scenes().loadSceneFromJson(only, "lobby_panel"));
        // Without a lobby no manager is created at all, so the panel finds nothing to read one
        // from.
        if (lobby) {
            auto& gnm = w.createObject("Network").addComponent<GameplayNetworkManager>();
            gnm.setEnabled(false);  // holds the lobby; starts no game
            gnm._lobby = lobby;
        }
        return *w.find("PlayerListPanel")->getComponent<PlayerListUI>();
    }
    // Takes the first Text under each child of the content, in child order, so comparisons also
    // check the order of the rows.
    static std::vector<std::string> entries(PlayerListUI& p) {
        std::vector<std::string> out;
        for (auto* c : p.content.get()->transform().children())
            out.push_back(c->gameObject().getComponentsInChildren<engine::ui::Text>(true).front()->text);
        return out;
    }
    // Counts matching lines, not occurrences. A bare tag such as "[PlayerListUI]" therefore counts
    // every line that carries it.
    static int logged(engine::World& w, std::string_view text) {
        int n = 0;
        for (const auto& l : w.log().lines())
            if (l.text.find(text) != std::string::npos) ++n;
        return n;
    }
};

TEST_F(LobbyPeers, ListsTheMembersAndFollowsJoinsAndLeaves) {
    engine::World& a = peer("Ana");
    engine::World& b = peer("");
    const services::Lobby lobby = await(a, svc(a).createLobby("Sala", 4, {}));
    await(b, svc(b).joinLobbyByCode(lobby.lobbyCode));
    // This lobby value was returned before b joined, so b's row has to come from a refresh through
    // the service.
    PlayerListUI& p = panel(a, lobby);
    p.CopyCodeToClipboard();  // before the code is known: nothing
    EXPECT_EQ(a.device().clipboard(), "");
    run(0.5f);
    EXPECT_EQ(logged(a, "[PlayerListUI] Nome enviado para o lobby: Ana"), 1);
    EXPECT_EQ(p.lobbyCodeText.get()->text, "CÓDIGO DA SALA: " + lobby.lobbyCode);
    // b has no stored name and is listed by the first four characters of its player id.
    EXPECT_EQ(entries(p), (std::vector<std::string>{"Ana", "Player " + svc(b).playerId().substr(0, 4)}));

    engine::World& c = peer("Cau");
    services::JoinLobbyOptions withName;
    withName.playerData["PlayerName"] = {services::Visibility::Member, "Cau"};
    await(c, svc(c).joinLobbyByCode(lobby.lobbyCode, withName));
    // Long enough for one periodic refresh: the tests below count one in 1.6 s and two in 3.1 s.
    run(1.6f);
    EXPECT_EQ(entries(p).size(), 3u);
    EXPECT_EQ(entries(p).back(), "Cau");
    await(c, svc(c).removePlayer(lobby.id, svc(c).playerId()));
    run(1.6f);
    EXPECT_EQ(entries(p).size(), 2u);

    // Goes through the button, so its wiring to the copy handler is tested as well.
    p.copyButton.get()->press();
    EXPECT_EQ(a.device().clipboard(), lobby.lobbyCode);
    EXPECT_EQ(logged(a, "[PlayerListUI] Código copiado: " + lobby.lobbyCode), 1);
}

TEST_F(LobbyPeers, WithoutALobbyOneWarningAndNoPolling) {
    engine::World& a = peer("Ana");
    PlayerListUI& p = panel(a, std::nullopt);
    run(4.0f);
    // The first count covers everything the panel logs and the second pins the text, so the
    // warning is its only line.
    EXPECT_EQ(logged(a, "[PlayerListUI]"), 1);
    EXPECT_EQ(logged(a, "[PlayerListUI] Nenhum lobby encontrado"), 1);
    EXPECT_FALSE(p.currentLobby.has_value());
    // After 4 s, time enough for two refreshes, the timer has not advanced.
    EXPECT_EQ(p.timer, 0.0f);
}

TEST_F(LobbyPeers, APanelDestroyedWhileItsCallsRunIsLeftAlone) {
    menu_test::GatedServices* gate = nullptr;
    engine::World& a = peer("Ana", &gate);
    const services::Lobby lobby = await(a, svc(a).createLobby("Sala", 4, {}));
    // One pass holds the write of the local name, the other the lobby refresh, so each call is
    // outstanding once when its panel goes.
    for (const char* held : {"updatePlayer", "getLobby"}) {
        gate->held = held;
        PlayerListUI& p = panel(a, lobby);
        run(0.2f);
        ASSERT_TRUE(gate->called) << held;
        a.destroy(p.gameObject());
        // A frame passes between destroy and release, so the answer arrives after the panel was
        // destroyed.
        step();
        gate->release();
        run(0.5f);
        // Reset so that the assertion in the next pass proves a new held call.
        gate->called = false;
    }
    for (const auto& l : a.log().lines()) EXPECT_NE(l.level, engine::LogLevel::Error) << l.text;
}

TEST_F(LobbyPeers, OneRefreshAtATime) {
    menu_test::GatedServices* gate = nullptr;
    engine::World& a = peer("Ana", &gate);
    const services::Lobby lobby = await(a, svc(a).createLobby("Sala", 4, {}));
    PlayerListUI& p = panel(a, lobby);
    run(0.5f);
    ASSERT_TRUE(p.currentLobby.has_value());
    // Later counts are relative to this one, so the number of loads made during start-up does not
    // matter.
    const int loads = gate->calls["getLobby"];
    gate->held = "getLobby";
    run(1.6f);
    EXPECT_EQ(gate->calls["getLobby"], loads + 1);
    run(3.0f);  // still held: no second refresh starts
    EXPECT_EQ(gate->calls["getLobby"], loads + 1);
    // Cleared before the release, otherwise the refresh that follows would be held too.
    gate->held.clear();
    gate->release();
    run(0.1f);  // overdue: the next starts as soon as the held one ends
    EXPECT_EQ(gate->calls["getLobby"], loads + 2);
    run(1.6f);
    EXPECT_EQ(gate->calls["getLobby"], loads + 3);
}

TEST_F(LobbyPeers, AFailedRefreshIsLoggedAndPollingGoesOn) {
    menu_test::GatedServices* gate = nullptr;
    engine::World& a = peer("Ana", &gate);
    const services::Lobby lobby = await(a, svc(a).createLobby("Sala", 4, {}));
    PlayerListUI& p = panel(a, lobby);
    run(0.5f);
    ASSERT_EQ(entries(p).size(), 1u);
    // Deletes the lobby behind the panel's back, so each later getLobby fails.
    await(a, svc(a).deleteLobby(lobby.id));
    const int before = gate->calls["getLobby"];
    run(3.1f);
    // Two attempts in 3.1 s show that a failure neither stops the polling nor triggers quick
    // retries.
    EXPECT_EQ(gate->calls["getLobby"], before + 2);
    EXPECT_EQ(logged(a, "[PlayerListUI] Falha ao atualizar lobby: "), 2);
    EXPECT_EQ(entries(p).size(), 1u);  // the list stays as it was
}

TEST_F(LobbyPeers, PlayerNameToLobbyWritesTheStoredNameOnce) {
    engine::World& a = peer("");
    // peer("") left the key unset; this stores a name that exists but is empty.
    a.prefs().setString("PlayerName", "");
    const services::Lobby lobby = await(a, svc(a).createLobby("Sala", 4, {}));
    auto& gnm = a.createObject("Network").addComponent<GameplayNetworkManager>();
    gnm.setEnabled(false);
    gnm._lobby = lobby;
    a.createObject("Name").addComponent<game::menu::PlayerNameToLobby>();
    run(1.0f);
    EXPECT_EQ(logged(a, "Nome enviado pro Lobby: "), 1);
    // Reads the lobby back from the service, since the copy held by the manager would not prove
    // that the write arrived. In the check below, at() throws if the key was never written, which
    // tells an empty name from a missing one.
    const services::Lobby now = await(a, svc(a).getLobby(lobby.id));
    EXPECT_EQ(now.players.front().data.at("PlayerName").value, "");  // an empty name stays empty here
}

}  // namespace
