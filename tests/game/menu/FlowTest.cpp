/*
 * Runs the boot, menu, lobby and network start flows end to end, with several worlds in one
 * process acting as separate players. The worlds share one LocalService, so what one peer creates
 * the others can find, and step() advances them all together. A typical test sets the prefs that
 * choose a mode, adds the gameplay manager and steps until a log line shows how far the flow got.
 * It then compares the manager's own lobby record with what the service reports. await() turns an
 * asynchronous service call into a plain value by stepping the worlds until it arrives.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <memory>

#include "engine/audio/Audio.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Widgets.h"
#include "game/GameWorld.h"
#include "game/menu/Boot.h"
#include "game/menu/GameNetwork.h"
#include "game/menu/LoadScreens.h"
#include "game/menu/LobbyBrowser.h"
#include "game/menu/NetworkGameStart.h"
#include "game/menu/ServerPanel.h"
#include "physics/Physics.h"
#include "services/GameServices.h"
#include "services/LocalService.h"
#include "GatedServices.h"

using namespace game::menu;
using menu_test::GatedServices;

namespace {


// Worlds on one in-process service, stepped together.
class Flow : public ::testing::Test {
protected:
    // The registry is filled before any world exists, since peer() hands each world a pointer to
    // it.
    Flow() {
        game::registerAllTypes(reg);
    }
    // Adds one more world and returns a reference that stays valid while others are added, because
    // the vector holds pointers. The seed and name come from the count before insertion: the first
    // world gets seed 1 and the name peer0. Without services, the caller either supplies its own
    // or tests a flow that needs none.
    engine::World& peer(bool withServices = true) {
        worlds.push_back(
            std::make_unique<engine::World>(engine::WorldDesc{.registry = &reg,
                                                              .contentDir = GARUPA_CONTENT_DIR,
                                                              .seed = worlds.size() + 1,
                                                              .name = "peer" + std::to_string(worlds.size()),
                                                              .echoLog = false}));
        engine::World& w = *worlds.back();
        game::setUpGameWorld(w);
        if (withServices) services::addEmbeddedServices(w, {.service = service});
        return w;
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            for (auto& w : worlds) w->step();
    }
    // Steps until `done` holds, for waits on real loopback sockets: bounded by frames and by
    // a short pause per frame so packets in flight can arrive.
    template <class F>
    bool stepUntil(F&& done, int maxFrames = 3000) {
        // The condition is asked before each step and once more on return, so it must give the
        // same answer when asked twice. With the default limit the pauses add up to at least 1.5 s
        // before giving up.
        for (int i = 0; i < maxFrames && !done(); ++i) {
            step();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return done();
    }
    services::GameServices& servicesOf(engine::World& w) { return *w.system<services::GameServices>(); }
    // A peer whose service calls pass through a gate.
    GatedServices& gatedPeer() {
        engine::World& w = peer(false);
        auto& gate = w.addSystem<GatedServices>(w);
        // The gate's calls go through `inner`, so it has to be set before anyone uses the returned
        // gate.
        gate.inner = &services::addEmbeddedServices(w, {.service = service});
        return gate;
    }
    // A lobby hosted by a peer that only talks to the services: allocation, join code, lobby.
    services::Lobby hostedLobby(engine::World& w) {
        signIn(w);
        services::Allocation a = await(w, servicesOf(w).createAllocation(4));
        services::CreateLobbyOptions o;
        // The join code travels as lobby data that only members can read, so a client has to join
        // the lobby before it can reach the allocation.
        o.data["joinCode"] = {.visibility = services::Visibility::Member,
                              .value = await(w, servicesOf(w).getJoinCode(a.allocationId))};
        return await(w, servicesOf(w).createLobby("Sala", 4, o));
    }
    std::size_t playersIn(engine::World& w, const std::string& lobbyId) {
        return await(w, servicesOf(w).getLobby(lobbyId)).players.size();
    }
    // Runs the future's call to completion by stepping every world.
    template <class T>
    T await(engine::World& w, engine::Future<T> f) {
        // The lambda takes the future and the result as parameters instead of capturing them: a
        // coroutine keeps its parameters in its own frame, while the captures would die with the
        // temporary lambda. The result is held by reference and written when the call completes.
        std::optional<T> out;
        w.runTask([](engine::Future<T> f, std::optional<T>& out) -> engine::Task<void> { out = co_await f; }(
                                                                     f, out));
        for (int i = 0; i < 600 && !out; ++i) step();
        EXPECT_TRUE(out.has_value());
        // A call that fails or takes longer than 600 steps has already failed the expectation; a
        // default value lets the test go on without reading an empty optional.
        return out ? *out : T{};
    }
    void signIn(engine::World& w) {
        await(w, servicesOf(w).initialize());
        await(w, servicesOf(w).signInAnonymously());
    }
    GameplayNetworkManager& gameplay(engine::World& w, bool withNetwork) {
        auto& go = w.createObject("Network");
        // The network components go on before the manager. Leaving them out is how a test makes
        // the start fail on a missing network manager.
        if (withNetwork) {
            go.addComponent<NetworkTransport>();
            go.addComponent<NetworkManagerComponent>();
        }
        return go.addComponent<GameplayNetworkManager>();
    }
    std::vector<services::Lobby> listed(engine::World& w) {
        return await(w, servicesOf(w).queryLobbies({})).results;
    }

    // Declaration order matters: members are destroyed in reverse, so the worlds go first while
    // the registry and the service they use still exist.
    engine::TypeRegistry reg;
    std::shared_ptr<services::LocalService> service = std::make_shared<services::LocalService>();
    std::vector<std::unique_ptr<engine::World>> worlds;
};

}  // namespace

TEST_F(Flow, BootLoadsTheMenusOnTheHundredAndFiftiethCall) {
    engine::World& w = peer();
    verifiedState(w) = {.isVerified = true, .version = "0.9.9"};  // left by an earlier build
    ASSERT_TRUE(w.scenes().loadSceneNow(0));
    auto* loading = w.findFirstObjectOfType<Loading>();
    ASSERT_NE(loading, nullptr);
    w.step();
    // The boot copies the build's own flag and version.
    EXPECT_EQ(verifiedState(w).version, "1.0.0");
    EXPECT_FALSE(verifiedState(w).isVerified);
    int callsAtLoad = -1;
    for (int i = 0; i < 400 && w.scenes().activeScene().buildIndex == 0; ++i) {
        // Read before each step, because the step that changes the scene may remove the object.
        // What remains is the count at the start of that last step.
        if (auto* l = w.findFirstObjectOfType<Loading>()) callsAtLoad = l->calls();
        w.step();
    }
    EXPECT_EQ(w.scenes().activeScene().buildIndex, 1);
    EXPECT_EQ(callsAtLoad, 150);
    // The menus find the player signed in by the boot routine.
    for (int i = 0; i < 300 && !w.log().contains("Cleaned up existing lobbies"); ++i) w.step();
    EXPECT_TRUE(w.log().contains("Cleaned up existing lobbies"));
    // This line would mean that the menus had signed in a second time instead of using the session
    // from the boot.
    EXPECT_FALSE(w.log().contains("Signing in anonymously..."));
}

TEST_F(Flow, BootSceneShowsTheOverlayAndTheSplash) {
    engine::World& w = peer();
    ASSERT_TRUE(w.scenes().loadSceneNow(0));
    w.step();
    auto* overlay = w.findFirstObjectOfType<LoadScreen>();
    auto* splash = w.findFirstObjectOfType<LoadingScreenUI_FadeBlack>();
    ASSERT_TRUE(overlay && splash);
    ASSERT_TRUE(overlay->Icone1 && overlay->Icone2 && overlay->Icone3 && overlay->Fundo &&
                overlay->SliderXPB);
    // The background is drawn from the overlay's list, so the test accepts any member of it rather
    // than one fixed sprite.
    EXPECT_NE(std::find(overlay->Sprites.begin(), overlay->Sprites.end(), overlay->Fundo->sprite),
              overlay->Sprites.end());
    ASSERT_TRUE(splash->image1 && splash->image2 && splash->blackOverlay);
    EXPECT_EQ(splash->image1->color.a, 1.0f);
    auto* listener = w.findFirstObjectOfType<engine::AudioListener>();
    ASSERT_NE(listener, nullptr);
    EXPECT_FALSE(listener->enabled());  // muted while the splash runs
    EXPECT_FALSE(w.log().contains("Precisa atribuir"));
}

TEST_F(Flow, MenusOpenedWithoutSignInSignInThemselves) {
    engine::World& w = peer();
    ASSERT_TRUE(w.scenes().loadSceneNow(1));
    for (int i = 0; i < 300 && !w.log().contains("Cleaned up existing lobbies"); ++i) w.step();
    EXPECT_TRUE(w.log().contains("Signing in anonymously..."));
    EXPECT_TRUE(w.log().contains("Game services initialized successfully"));
    EXPECT_TRUE(w.log().contains("Cleaned up existing lobbies"));
    EXPECT_TRUE(servicesOf(w).isSignedIn());
}

TEST_F(Flow, SinglePlayerUsesNoServiceAndInvalidModeStartsNothing) {
    engine::World& solo = peer(false);  // no services at all: any call would fail
    // The mode selects the start: in these tests 0 hosts, 1 and 3 join a lobby, and 2 is single
    // player.
    solo.prefs().setInt("Mode", 2);
    gameplay(solo, true);
    step(3);
    EXPECT_TRUE(solo.log().contains("Single Player mode started successfully"));
    EXPECT_TRUE(solo.system<net::NetworkManager>()->session().isHost());

    engine::World& none = peer();
    // No mode was stored for this world, so the manager falls back to a value that it rejects.
    gameplay(none, true);
    step(60);
    EXPECT_TRUE(none.log().contains("Invalid network mode!", engine::LogLevel::Error));
    // Signing in comes before the mode is rejected, so the player is signed in although no session
    // was started.
    EXPECT_TRUE(servicesOf(none).isSignedIn());
    EXPECT_EQ(none.system<net::NetworkManager>()->session().role(), net::NetworkRole::None);
}

TEST_F(Flow, FailedHostStartDeletesItsLobby) {
    engine::World& host = peer();
    host.prefs().setInt("Mode", 0);
    host.prefs().setString("LobbyName", "Sala");
    host.prefs().setInt("IsPrivate", 2);  // only 1 is private
    auto& gm = gameplay(host, false);     // no network manager: the start fails after the lobby exists
    step(120);
    EXPECT_TRUE(host.log().contains("HostLobby failed: NetworkManager not found", engine::LogLevel::Error));
    EXPECT_TRUE(host.log().contains("(NetworkTransport) not found", engine::LogLevel::Error));
    EXPECT_TRUE(host.log().contains("Deleted the lobby of the failed host start"));
    EXPECT_FALSE(host.log().contains("Started as Host"));
    EXPECT_FALSE(gm._lobby.has_value());
    // The lobby was public, so an empty listing shows that it was really deleted; a private one
    // would be absent from the list either way.
    EXPECT_TRUE(listed(host).empty());
}

TEST_F(Flow, HostPublicLobbyAndClientJoinsByLowerCaseCode) {
    engine::World& host = peer();
    host.prefs().setInt("Mode", 0);
    host.prefs().setString("LobbyName", "Sala");
    host.prefs().setInt("IsPrivate", 2);
    auto& hostGm = gameplay(host, true);
    // Waits for the log line rather than a fixed number of frames, since the start is a chain of
    // service calls that each take some steps.
    for (int i = 0; i < 300 && !host.log().contains("Started as Host"); ++i) step();
    ASSERT_TRUE(hostGm._lobby.has_value());
    EXPECT_FALSE(hostGm._lobby->isPrivate);
    EXPECT_EQ(listed(host).size(), 1u);

    engine::World& client = peer();
    std::string lower = hostGm._lobby->lobbyCode;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, which a plain char may hold.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    client.prefs().setInt("Mode", 1);
    client.prefs().setString("ID", lower);
    gameplay(client, true);
    // From here packets cross real sockets, so the wait also pauses between frames. The log line
    // sits on the host's side and proves that the connection was accepted, not just attempted.
    stepUntil([&] { return host.log().contains("Player object spawned for client 1"); });
    EXPECT_TRUE(client.log().contains("Joining by lobby code: " + lower));
    EXPECT_TRUE(client.log().contains("Started as Client. Joined Lobby: Sala"));
    EXPECT_TRUE(host.log().contains("Player object spawned for client 1"));
}

TEST_F(Flow, PrivateFlagOneHostsAnUnlistedLobby) {
    engine::World& host = peer();
    host.prefs().setInt("Mode", 0);
    host.prefs().setString("LobbyName", "Secreta");
    host.prefs().setInt("IsPrivate", 1);
    auto& gm = gameplay(host, true);
    for (int i = 0; i < 300 && !host.log().contains("Started as Host"); ++i) step();
    ASSERT_TRUE(gm._lobby.has_value());
    EXPECT_TRUE(gm._lobby->isPrivate);
    // The manager still holds the lobby, so the empty listing comes from its being private and not
    // from a failed creation.
    EXPECT_TRUE(listed(host).empty());
}

TEST_F(Flow, JoinOfALobbyWithoutJoinCodeLeavesIt) {
    engine::World& other = peer();
    signIn(other);
    // Created without options, so it carries no join code and a client that gets in has no
    // allocation to connect to.
    services::Lobby lobby = await(other, servicesOf(other).createLobby("Vazia", 4));

    engine::World& client = peer();
    client.prefs().setInt("Mode", 3);
    client.prefs().setString("ID", lobby.id);  // not a code: joined by id
    auto& gm = gameplay(client, true);
    step(200);
    EXPECT_TRUE(client.log().contains("Joining by lobby ID: " + lobby.id));
    EXPECT_TRUE(client.log().contains("JoinLobby failed: ", engine::LogLevel::Error));
    EXPECT_FALSE(gm._lobby.has_value());
    // Only the creator is left. The client had joined before it found the code missing, so it must
    // have given its place back.
    EXPECT_EQ(await(other, servicesOf(other).getLobby(lobby.id)).players.size(), 1u);

    // Six characters that fail the code rule (I, O or S) are a lobby id too.
    engine::World& third = peer();
    third.prefs().setInt("Mode", 1);
    third.prefs().setString("ID", "ABCDIS");
    gameplay(third, true);
    step(100);
    EXPECT_TRUE(third.log().contains("Joining by lobby ID: ABCDIS"));
    EXPECT_TRUE(third.log().contains("JoinLobby failed: ", engine::LogLevel::Error));
}

// Stops the start at one service call after another, destroys the manager while the reply is
// pending, then lets the reply through. Whatever the call produced arrives after its owner is
// gone, so the start itself has to release the allocation, delete its own lobby or leave the
// joined one.
TEST_F(Flow, LeavingTheSceneDuringEachStartCallGivesBackWhatTheStartMade) {
    struct Case {
        const char* held;
        bool host;
    } cases[] = {{"createAllocation", true}, {"getJoinCode", true}, {"createLobby", true},
                 {"joinLobbyById", false}, {"joinAllocation", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        // Each case starts with new peers, and references into the previous ones end here. The
        // service belongs to the fixture and lives on.
        worlds.clear();
        engine::World& other = peer();
        const services::Lobby theirs = hostedLobby(other);
        GatedServices& gate = gatedPeer();
        // gatedPeer() returns the gate and not its world; the world is the one added last.
        engine::World& w = *worlds.back();
        signIn(w);
        // Set after signing in and before the manager starts, so the first matching call of the
        // start is the one held.
        gate.held = c.held;
        w.prefs().setInt("Mode", c.host ? 0 : 1);
        w.prefs().setString("LobbyName", "Minha");
        w.prefs().setString("ID", theirs.id);
        GameplayNetworkManager& gm = gameplay(w, true);
        for (int i = 0; i < 300 && !gate.called; ++i) step();
        ASSERT_TRUE(gate.called);
        w.destroy(gm.gameObject());  // the scene is left while the call is in flight
        // Two steps let the destruction take effect before the reply comes in; released at once,
        // the reply could still find a living manager.
        step(2);
        gate.release();
        step(120);
        const char* failed = c.host ? "HostLobby failed: the gameplay scene was left"
                                    : "JoinLobby failed: the gameplay scene was left";
        EXPECT_TRUE(w.log().contains(failed, engine::LogLevel::Error));
        EXPECT_FALSE(w.log().contains("Started as"));
        // Asks the backend itself, since the gate only knows what was handed out and not whether
        // it was given back.
        for (const std::string& id : gate.allocations) EXPECT_FALSE(service->backend().allocationAlive(id)) << id;
        // For getJoinCode, createLobby and joinAllocation an allocation must have been recorded;
        // otherwise the loop above would pass with nothing to check.
        if (std::string(c.held) != "createAllocation" && std::string(c.held) != "joinLobbyById")
            EXPECT_EQ(gate.allocations.size(), 1u);
        for (const services::Lobby& l : listed(other)) EXPECT_NE(l.name, "Minha");
        // One player means that the other peer's lobby holds just its host: a client that had
        // joined has left again.
        EXPECT_EQ(playersIn(other, theirs.id), 1u);
    }
}

TEST_F(Flow, LobbyMembershipFollowsTheConnections) {
    engine::World& host = peer();
    host.prefs().setInt("Mode", 0);
    host.prefs().setString("LobbyName", "Sala");
    auto& hostGm = gameplay(host, true);
    for (int i = 0; i < 300 && !host.log().contains("Started as Host"); ++i) step();
    ASSERT_TRUE(hostGm._lobby.has_value());
    const std::string lobbyId = hostGm._lobby->id;
    // Adds a client and waits until the host counts one connection more than before, so that joins
    // do not overlap and client ids follow the order of the calls. Returns the index of the new
    // world, since a caller may want to erase it later.
    const auto join = [&] {
        engine::World& client = peer();
        client.prefs().setInt("Mode", 3);
        client.prefs().setString("ID", hostGm._lobby->lobbyCode);
        gameplay(client, true);
        const std::size_t clients = host.system<net::NetworkManager>()->session().connectedClientIds().size();
        EXPECT_TRUE(stepUntil(
            [&] { return host.system<net::NetworkManager>()->session().connectedClientIds().size() > clients; }));
        return worlds.size() - 1;
    };
    join();
    const std::size_t second = join();
    // The host and its two clients. Disconnecting has to bring this number down, first to 2 and
    // then to 1.
    EXPECT_EQ(playersIn(host, lobbyId), 3u);

    // A client that quits without a word is taken out of the lobby by the host.
    worlds.erase(worlds.begin() + static_cast<std::ptrdiff_t>(second));
    EXPECT_TRUE(stepUntil([&] { return host.log().contains("Removed the player of client 2 from the lobby"); }));
    EXPECT_EQ(playersIn(host, lobbyId), 2u);

    // A client whose host goes away leaves the lobby itself.
    engine::World& client = *worlds[1];
    host.system<net::NetworkManager>()->shutdown(true);
    EXPECT_TRUE(stepUntil([&] { return client.log().contains("Client left lobby."); }));
    EXPECT_EQ(playersIn(host, lobbyId), 1u);
    EXPECT_FALSE(client.findFirstObjectOfType<GameplayNetworkManager>()->_lobby.has_value());
}

TEST_F(Flow, APageAskedForDuringARefreshUsesTheNewListsToken) {
    engine::World& other = peer();
    signIn(other);
    // One more than the ten rows of a page, so the first response carries a token for the rest.
    for (int i = 0; i < 11; ++i) await(other, servicesOf(other).createLobby("S" + std::to_string(i), 4));
    GatedServices& gate = gatedPeer();
    engine::World& w = *worlds.back();
    ASSERT_TRUE(w.scenes().loadSceneNow(1));
    auto* browser = w.findFirstObjectOfType<MultiplayerManager>();
    ASSERT_NE(browser, nullptr);
    for (int i = 0; i < 300 && !w.log().contains("Cleaned up existing lobbies"); ++i) step();
    const auto quiet = [&] {
        for (int i = 0; i < 300 && !w.log().contains("Refreshed lobbies"); ++i) step();
    };
    browser->Refresh();
    quiet();
    ASSERT_EQ(browser->rowCount(), 10);
    // A copy, because the refresh below replaces the response.
    const std::optional<std::string> oldToken = browser->response->continuationToken;
    browser->Continue(0.11f);  // not yet within a tenth of the bottom
    EXPECT_FALSE(browser->refreshing);
    browser->Continue(0.0f);  // waits 1.2 s before asking
    EXPECT_TRUE(browser->refreshing);
    step(10);
    await(other, servicesOf(other).createLobby("Nova", 4));  // the new list ends one lobby earlier
    // Without this, quiet() would find the line of the first refresh and return before the second
    // had finished.
    w.log().clear();
    browser->Refresh();
    quiet();
    ASSERT_TRUE(browser->response->continuationToken.has_value());
    const std::string newToken = *browser->response->continuationToken;
    // The test depends on the two tokens being different; with equal ones the check of the last
    // query would prove nothing.
    ASSERT_NE(oldToken, newToken);
    // Twelve lobbies now exist and ten are on the first page, so two more arrive, and only when
    // the new token is used.
    for (int i = 0; i < 300 && !w.log().contains("Loaded 2 more lobbies"); ++i) step();
    EXPECT_EQ(gate.queries.back().continuationToken, newToken);
    for (const auto& q : gate.queries) {
        // A query object reused between calls would pile up filters and orders, and the later
        // entries would show more than one.
        EXPECT_EQ(q.filters.size(), 1u);  // each refresh builds its query afresh
        EXPECT_EQ(q.order.size(), 1u);
    }
    EXPECT_EQ(browser->rowCount(), 12);
}

TEST_F(Flow, RowShowsOtherPeersTextAsPlainText) {
    engine::World& w = peer();
    verifiedState(w).version = "1.0.0";
    engine::GameObject* row = w.instantiate("LobbyRow");
    ASSERT_NE(row, nullptr);
    auto* panel = row->getComponent<ServerPanelManager>();
    services::Lobby l;
    l.id = "x";
    l.name = "<color=#ff0000>Sala</color>";
    l.maxPlayers = 4;
    // Only the number of players counts for the label, so empty entries will do: 3 of 4.
    l.players.resize(3);
    l.data["VERSION"] = {.value = "1.1.0"};
    panel->lobby = l;
    w.step();
    auto* name = panel->ServerName->getComponent<engine::ui::Text>();
    EXPECT_FALSE(name->richText);
    // The tags must come out as typed characters. Lobby names are written by other players, who
    // could otherwise style the text in this list.
    EXPECT_EQ(name->displayText(), l.name);
    EXPECT_EQ(panel->PlayerCount->getComponent<engine::ui::Text>()->text, "3/4");
    EXPECT_EQ(row->getComponent<engine::ui::Image>()->color.g, 0.0f);  // red: other version
    EXPECT_EQ(w.prefs().getInt("message", 0), 1);                      // the lobby is newer
}

TEST_F(Flow, RowPreviewShowsTheModifierEveryFrame) {
    engine::World& w = peer(false);
    engine::GameObject* row = w.instantiate("LobbyRow");
    ASSERT_NE(row, nullptr);
    auto* panel = row->getComponent<ServerPanelManager>();
    services::Lobby l;
    l.id = "x";
    l.name = "Sala";
    l.maxPlayers = 4;
    l.players.resize(3);
    panel->lobby = l;
    auto* count = panel->PlayerCount->getComponent<engine::ui::Text>();
    auto* indicator = panel->Indicator.get();

    w.step();  // set-up; preview off
    panel->PlayerModifier = 0.25f;
    w.step();
    // The modifier is ignored while the preview is off: 0.25 of 4 would read 1/4, but the label
    // shows the three real players.
    EXPECT_EQ(count->text, "3/4");
    EXPECT_EQ(indicator->sprite, "players_mid");

    panel->simulate = true;
    struct Case {
        float modifier;
        const char* label;
        const char* icon;
    };
    // Rounded to the nearest, halves to even; a fill outside every range keeps the last icon.
    for (const Case& c : {Case{0.125f, "0/4", "players_low"}, Case{0.625f, "2/4", "players_mid"},
                          Case{0.875f, "4/4", "players_mid"}, Case{1.0f, "4/4", "players_full"},
                          Case{0.995f, "4/4", "players_full"}, Case{0.3f, "1/4", "players_low"}}) {
        SCOPED_TRACE(c.modifier);
        panel->PlayerModifier = c.modifier;
        w.step();
        EXPECT_EQ(count->text, c.label);
        EXPECT_EQ(indicator->sprite, c.icon);
    }

    panel->lobby.reset();  // no lobby: the preview stops
    panel->PlayerModifier = 1.0f;
    w.step();
    // 1/4 is left from the last case, 0.3 * 4 = 1.2. A preview still running would have turned it
    // into 4/4.
    EXPECT_EQ(count->text, "1/4");
}
