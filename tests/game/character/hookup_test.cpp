// The local player's hook-up, the player spawner and the debug start buttons.
#include <set>

#include "NetFixture.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Gui.h"
#include "game/character/TPSCameraController.h"
#include "game/menu/AdvancedNetworkTransform.h"
#include "game/menu/NetworkButtons.h"
#include "game/menu/PlayerSpawner.h"
#include "game/world/GameManager_Tevro.h"

namespace {

using character_test::NetPeers;
using game::character::KQCharacterController;
using game::menu::PlayerSpawner;

// Follows a player from its spawn on the host to a character its owner can play, then covers the
// ways a spawn is asked for. The owner's copy claims the camera and the game manager of its own
// world. In the Spawning tests each client owns a network object with a PlayerSpawner; requests
// travel to the host, whose map of spawned players the assertions read. The last test clicks a
// debug button to start a host. Peers see each other's changes only once they are run, so the
// tests run or step them before checking results.
TEST(HookUp, TheOwnersCopyTakesTheCameraAndBecomesTheGameManagersPlayer) {
    NetPeers peers(2);
    auto* gmp = game::world::GameManager_Tevro::Instance(*peers.worlds[1]);  // the scene's
    ASSERT_NE(gmp, nullptr);
    auto& gm = *gmp;
    engine::GameObject* joined = nullptr;
    // Subscribed before the spawn so the event is not missed. The handler copies gm.player at the
    // moment of the event; if the player were assigned later, joined would stay null.
    gm.OnPlayerJoined.subscribe([&] { joined = gm.player.get(); });
    auto* onHost = peers.spawn(1);
    peers.run(0.3f);
    // The network object id is the same on all peers, so it leads from the host's object to the
    // owner's own copy.
    auto* mine = peers.copy(1, onHost->networkObjectId());
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(peers.logged(1, "SetupPlayerCamera"));
    EXPECT_FALSE(peers.logged(0, "SetupPlayerCamera")) << "other peers' copies do nothing";
    EXPECT_FALSE(peers.logged(2, "SetupPlayerCamera"));
    auto* cam = peers.worlds[1]->findFirstObjectOfType<game::character::TPSCameraController>(true);
    EXPECT_TRUE(cam->IsActive);
    EXPECT_EQ(cam->characterTarget.get(), mine);
    EXPECT_EQ(cam->TargetToFollow->name(), "CameraTarget");
    EXPECT_EQ(joined, &mine->gameObject()) << "the player is set before the event";
    EXPECT_TRUE(peers.logged(1, "Player object spawned for client 1 (local)"));
}

// Each client owns a network object carrying a spawner of the "Player" template.
struct Spawning : ::testing::Test {
    NetPeers peers{2};
    // Each peer needs its own spawn points and template, because each world builds its copy of a
    // spawned object itself. Registration has to come before the first spawnTemplate call.
    void SetUp() override {
        for (std::size_t i = 0; i < peers.worlds.size(); ++i) {
            engine::World& w = *peers.worlds[i];
            for (float x : {0.0f, 5.0f, 10.0f}) {
                auto& p = w.createObject("Spawner");
                p.setTag("Spawner");
                p.transform().setPosition({x, 0.02f, 0.0f});
            }
            peers.managers[i]->registerTemplate("SpawnerObject", [](engine::World& world, const net::SpawnInfo&) {
                auto& go = world.createObject("SpawnerObject");
                go.addComponent<net::NetworkObject>();
                go.addComponent<PlayerSpawner>().prefabs = {"Player"};
                return &go;
            });
        }
    }
    // Spawns on the host but returns client c's copy, so requests made through the result come
    // from that client. The run also leaves time for the first player, which appears without an
    // explicit request. Null if the template could not be spawned.
    PlayerSpawner* spawnerFor(net::ClientId c) {
        auto* no = peers.managers[0]->spawnTemplate("SpawnerObject", {.owner = c});
        peers.run(0.3f);
        return no ? peers.managers[c]->networkObject(no->networkObjectId())->getComponent<PlayerSpawner>() : nullptr;
    }
    // Counts on the host, so a player that exists there is included whether or not its owner has
    // received it.
    int players() const {
        return static_cast<int>(peers.worlds[0]->findObjectsOfType<KQCharacterController>().size());
    }
};

TEST_F(Spawning, EachOwnerGetsOnePlayerAndFurtherSpawnsAreRefusedWhileItLives) {
    PlayerSpawner* one = spawnerFor(1);
    PlayerSpawner* two = spawnerFor(2);
    ASSERT_TRUE(one && two);
    EXPECT_EQ(players(), 2);
    auto& spawned = PlayerSpawner::spawnedPlayers(*peers.worlds[0]);
    ASSERT_EQ(spawned.size(), 2u);
    EXPECT_TRUE(spawned.at(1) && spawned.at(2));
    one->SendSpawnRequest();
    peers.run(0.3f);
    EXPECT_EQ(players(), 2) << "no second player while the first lives";
}

TEST_F(Spawning, FirstSpawnsMayUseEverySpawnPoint) {
    std::set<int> drawn;
    // With even draws, the chance that 200 of them miss one of three points is about 3 *
    // (2/3)^200, far too small to make the test flaky.
    for (int i = 0; i < 200; ++i) drawn.insert(PlayerSpawner::DrawSpawnIndex(*peers.worlds[1], 3));
    EXPECT_EQ(drawn, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(PlayerSpawner::DrawSpawnIndex(*peers.worlds[1], 1), 0);
}

TEST_F(Spawning, ARespawnMovesTheSendersOwnPlayerAtMostOnceASecond) {
    spawnerFor(1);
    PlayerSpawner* two = spawnerFor(2);
    auto& spawned = PlayerSpawner::spawnedPlayers(*peers.worlds[0]);
    engine::GameObject* p1 = spawned.at(1).get();
    engine::GameObject* p2 = spawned.at(2).get();
    // The server's own copies here (an owner's pose sync would pull them back).
    for (engine::GameObject* p : {p1, p2}) p->getComponent<game::AdvancedNetworkTransform>()->setEnabled(false);
    // Both players are put far outside the spawn points, so a move back is unmistakable and a
    // player left alone keeps its exact position.
    p1->transform().setPosition({50, 0, 50});
    p2->transform().setPosition({-50, 0, -50});
    two->SendRespawnRequest(1);  // names client 1: the sender's own player moves
    two->SendRespawnRequest(2);  // the second in the same second is dropped
    // Only a few steps, so both requests fall within the same second and the rate limit applies to
    // the second.
    peers.step(3);
    EXPECT_EQ(p1->transform().position(), glm::vec3(50, 0, 50));
    // The spawn points lie at x = 0, 5 and 10, so any of them passes this bound while the starting
    // -50 does not.
    EXPECT_LT(std::abs(p2->transform().position().x), 11.0f);
    EXPECT_TRUE(peers.logged(0, "over its call rate"));
}

TEST_F(Spawning, ABikeChoiceBeyondTheTemplatesGetsNoPlayer) {
    // Set before the spawner exists, since the first spawn follows on its own. The list holds one
    // template, so index 3 is out of range.
    peers.worlds[1]->prefs().setInt("selected", 3);
    spawnerFor(1);
    EXPECT_EQ(players(), 0);
}

TEST(NetworkButtons, ShownOnlyWhileTheNetworkRunsInNoRole) {
    character_test::CharacterWorld f({}, 0.0f, false);
    auto& loopback = f.w().state<net::LoopbackNetwork>();
    // The manager is added but not started, which is the state with no role in which the buttons
    // appear.
    auto& m = f.w().addSystem<net::NetworkManager>(f.w(), net::NetworkManagerDesc{.transport = loopback.createTransport()});
    f.w().createObject("Buttons").addComponent<game::menu::NetworkButtons>();
    f.run(0.05f);
    engine::ui::Gui& gui = engine::ui::uiSystem(f.w()).gui();
    for (const char* b : {"Host", "Server", "Client"}) EXPECT_NE(gui.find(b), nullptr) << b;
    gui.clickButton("Host");
    // The buttons are drawn by running frames, so the click needs another run before their absence
    // can be checked.
    f.run(0.05f);
    EXPECT_TRUE(m.session().isHost());
    EXPECT_EQ(gui.find("Host"), nullptr);
    EXPECT_EQ(gui.find("Client"), nullptr);
}

}  // namespace
