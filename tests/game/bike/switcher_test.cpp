// The bike tools of the test scene: the switcher cycles its bikes and their cameras, the reset
// puts the current bike back where it joined, and the scene's spawner hands the host's bike to
// the switcher and gives each joining client a bike of its own.
#include <fstream>
#include <string>

#include "SyncFixture.h"
#include "engine/math/Mathf.h"
#include "engine/ui/UiDriver.h"
#include "engine/ui/Widgets.h"
#include "game/bike/BikeSwitcher.h"
#include "game/bike/CameraController.h"
#include "game/bike/ResetBike.h"

namespace {

using namespace bike_test;
using game::bike::BikeSwitcher;
using game::bike::MototrixControllerPro;

// A bike world with its switcher and any extra bikes. `bikes` keeps the order in which they joined
// the switcher, so position i here is index i there.
struct Tools {
    BikeWorld b;
    BikeSwitcher* switcher = nullptr;
    std::vector<MototrixControllerPro*> bikes;
    explicit Tools(int extra = 0, glm::vec3 at = {0.0f, 0.45f, 0.0f}, float heading = 0.0f) : b(at, heading) {
        switcher = b.w().findFirstObjectOfType<BikeSwitcher>();
        bikes.push_back(b.bike);
        auto* manager = b.w().system<net::NetworkManager>();
        for (int i = 0; i < extra; ++i) {
            // Extra bikes belong to the local client and stand 6 m apart along x, at 6, 12 and so
            // on, clear of a first bike at the origin.
            auto* no = manager->spawnTemplate("Bike", {.owner = manager->session().localClientId()},
                                              {.position = glm::vec3(6.0f * static_cast<float>(i + 1), 0.45f, 0.0f)});
            bikes.push_back(no->getComponent<MototrixControllerPro>());
            switcher->AddBike(*bikes.back());
        }
        b.run(0.1f);
    }
    // "1" for an active bike with an active camera, "0" for both off, "?" otherwise, per bike.
    std::string states() const {
        // One character per bike in joining order, so "010" means that the second bike and its
        // camera are on and the others fully off. A "?" shows a bike and a camera that disagree.
        std::string out;
        for (auto* bike : bikes) {
            const bool on = bike->gameObject().activeSelf();
            const bool camera = bike->bikeReferences.cameraController->gameObject().activeSelf();
            out += on && camera ? "1" : !on && !camera ? "0" : "?";
        }
        return out;
    }
};

TEST(BikeSwitcher, CyclesBikesAndTheirCameras) {
    Tools t(2);
    ASSERT_NE(t.switcher, nullptr);
    ASSERT_EQ(t.switcher->bikes.size(), 3u);
    EXPECT_EQ(t.switcher->GetCurrentBike(), t.bikes[0]);  // the spawner's bike came first
    EXPECT_EQ(t.states(), "100");
    struct Step {
        bool next;
        int index;
        const char* states;
    };
    // The steps run on from one another and cover both wraps: forwards from 2 to 0 and backwards
    // from 0 to 2.
    for (const Step& s : {Step{true, 1, "010"}, Step{true, 2, "001"}, Step{true, 0, "100"}, Step{false, 2, "001"},
                          Step{false, 1, "010"}}) {
        if (s.next)
            t.switcher->SwitchToNextBike();
        else
            t.switcher->SwitchToPreviousBike();
        EXPECT_EQ(t.switcher->currentBikeIndex, s.index);
        EXPECT_EQ(t.states(), s.states);
    }
    // The scene's buttons drive it.
    ASSERT_TRUE(engine::ui::click(t.b.w(), "Next Bike"));
    // Starts from index 1, where the table above ended, so one click forwards gives 2 and one back
    // gives 1.
    t.b.run(0.1f);
    EXPECT_EQ(t.switcher->currentBikeIndex, 2);
    ASSERT_TRUE(engine::ui::click(t.b.w(), "Previous Bike"));
    t.b.run(0.1f);
    EXPECT_EQ(t.switcher->currentBikeIndex, 1);
    // Indices outside the list do nothing.
    t.switcher->EnableBike(-1);
    // 3 is one past the end of the three bikes. Acting on either call would change the "010"
    // below.
    t.switcher->DisableBike(3);
    EXPECT_EQ(t.states(), "010");
}

TEST(BikeSwitcher, NamesTheCameraAfterTheBikeWithoutThePrefix) {
    Tools t(1);
    // Renamed before the switches, which give each camera its name from the bike's name. The
    // prefix is dropped at the start, leaving "Sport", while in "Street_RFT_Pro" it stands in the
    // middle and the name stays whole.
    t.bikes[1]->gameObject().setName("RFT_ProSport");
    t.bikes[0]->gameObject().setName("Street_RFT_Pro");
    t.switcher->SwitchToNextBike();
    EXPECT_EQ(t.bikes[1]->bikeReferences.cameraController->gameObject().name(), "CameraController_Sport");
    // With two bikes the second switch wraps round to the first.
    t.switcher->SwitchToNextBike();
    EXPECT_EQ(t.bikes[0]->bikeReferences.cameraController->gameObject().name(), "CameraController_Street_RFT_Pro");
    EXPECT_EQ(game::bike::RemovePrefix("RFT_Pro", "RFT_Pro"), "");
}

TEST(BikeSwitcher, AnEmptyListSwitchesNothing) {
    // The last argument leaves this world without a bike, so the switcher's list is empty.
    BikeWorld b(glm::vec3(0.45f), 0.0f, false);
    auto* switcher = b.w().findFirstObjectOfType<BikeSwitcher>();
    ASSERT_NE(switcher, nullptr);
    switcher->currentBikeIndex = 0;
    // Wrapping the index by the list size would divide by zero here, so an empty list has to be
    // handled before that.
    switcher->SwitchToNextBike();
    switcher->SwitchToPreviousBike();
    EXPECT_EQ(switcher->currentBikeIndex, 0);
    EXPECT_EQ(switcher->GetCurrentBike(), nullptr);
    auto* reset = b.w().findFirstObjectOfType<game::bike::ResetBike>();
    ASSERT_NE(reset, nullptr);
    // Nothing is expected of these two calls beyond returning normally with no current bike.
    reset->ResetCurrentBike();
    reset->UnRagdollBike();
}

TEST(ResetBike, PutsTheBikeBackWhereItJoinedTheSwitcher) {
    // Starts away from the origin and turned by 90 degrees, so a reset to the origin or to heading
    // 0 would fail.
    Tools t(0, {5.0f, 0.45f, 7.0f}, 90.0f);
    t.b.provider->setEnabled(false);
    t.b.drive({.Accelerate = 1, .SteeringLeft = 1}, 3.0f);
    // Makes sure the bike has really left; otherwise the checks after the reset would pass without
    // one.
    ASSERT_GT(glm::distance(t.b.position(), glm::vec3(5.0f, 0.45f, 7.0f)), 5.0f);
    ASSERT_TRUE(engine::ui::click(t.b.w(), "Reset Bike"));
    t.b.w().step(kStep);
    t.b.w().step(kStep);
    const glm::vec3 p = t.b.position();
    EXPECT_NEAR(p.x, 5.0f, 0.05f);
    EXPECT_NEAR(p.z, 7.0f, 0.05f);
    // Compared as an angle difference, so -270 or 450 would count as 90 too.
    EXPECT_NEAR(engine::math::deltaAngle(t.b.heading(), 90.0f), 0.0f, 0.5f);
    // The reset must also take away the speed, or the bike would roll off from the restored place.
    EXPECT_LT(glm::length(t.b.rb->velocity()), 1.0f);
    t.b.drive({}, 1.0f);
    // Settling there (the lean it kept rolls it a little), not at its parent's origin.
    EXPECT_NEAR(t.b.position().x, 5.0f, 0.2f);
    EXPECT_NEAR(t.b.position().z, 7.0f, 0.05f);
    ASSERT_TRUE(engine::ui::click(t.b.w(), "Unragdoll"));  // the crash component ignores it
    t.b.run(0.1f);
}

// The whole bike_test scene on a host and a client over one loopback network.
struct ScenePeers {
    // The registry and the network come before the worlds, so they outlive the worlds that use
    // them. `managers` holds plain pointers to systems owned by those worlds, in the same order.
    engine::TypeRegistry reg;
    // A fixed seed keeps the runs repeatable.
    net::LoopbackNetwork network{net::LoopbackDesc{.seed = 5}};
    std::vector<std::unique_ptr<engine::World>> worlds;
    std::vector<net::NetworkManager*> managers;
    ScenePeers() { registerAll(reg); }
    // Builds one peer. The session starts before the scene is loaded, so the scene's objects come
    // up with the host or client role already set.
    engine::World& add(bool host) {
        auto w = std::make_unique<engine::World>(
            engine::WorldDesc{.registry = &reg, .contentDir = GARUPA_CONTENT_DIR, .echoLog = false});
        w->device().setScreenSize(1920, 1080);
        game::setUpGameWorld(*w);
        auto& m = w->addSystem<net::NetworkManager>(*w, net::NetworkManagerDesc{.transport = network.createTransport()});
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this method
        // returns a reference.
        if (host)
            EXPECT_TRUE(m.startHost({.address = "h", .port = 3}).ok);
        else
            EXPECT_TRUE(m.startClient({.address = "h", .port = 3}).ok);
        std::ifstream in(std::string(GARUPA_CONTENT_DIR) + "/scenes/bike_test.json");
        EXPECT_TRUE(w->scenes().loadSceneFromJson(engine::Json::parse(in), "bike_test"));
        // Moving the pointer leaves the world where it is, so `m` stays valid for the line below.
        worlds.push_back(std::move(w));
        managers.push_back(&m);
        return *worlds.back();
    }
    void step(int frames) {
        for (int i = 0; i < frames; ++i) {
            for (auto& w : worlds) w->step(kStep);
            // Advances once per frame after all worlds have stepped, which keeps network time
            // level with world time.
            network.advance(kStep);
        }
    }
    // Peer 0 is the first one added, which in the test below is the host.
    std::vector<MototrixControllerPro*> bikes(std::size_t peer) const {
        return worlds[peer]->findObjectsOfType<MototrixControllerPro>();
    }
};

TEST(LocalBikeSpawner, TheHostGivesEachJoiningClientABikeAndAClientSpawnsNone) {
    ScenePeers peers;
    peers.add(true);
    // The host runs alone first, to show that it has its own bike before anyone joins.
    peers.step(5);
    ASSERT_EQ(peers.bikes(0).size(), 1u);
    peers.add(false);
    peers.add(false);
    // Time for both clients to connect and for all three bikes to reach every peer.
    peers.step(60);
    const auto onHost = peers.bikes(0);
    ASSERT_EQ(onHost.size(), 3u);
    auto* spawner = peers.worlds[0]->findFirstObjectOfType<game::bike::LocalBikeSpawner>();
    const glm::vec3 home = spawner->transform().position();
    const glm::vec3 right = spawner->transform().right();
    for (std::size_t c = 1; c <= 2; ++c) {
        SCOPED_TRACE(c);
        const net::ClientId id = peers.managers[c]->session().localClientId();
        int owned = 0;
        for (auto* b : peers.bikes(c))
            if (b->isOwner()) {
                ++owned;
                const glm::vec3 offset = b->transform().position() - home;
                // Sideways distance from the spawner: 3 m for the first client and 6 m for the
                // second. The absolute value accepts either side.
                EXPECT_NEAR(std::abs(glm::dot(offset, right)), 3.0f * static_cast<float>(c), 0.1f);
                EXPECT_EQ(b->ownerClientId(), id);
            }
        // Each client sees all three bikes but owns exactly one, so it has not spawned an extra
        // one itself.
        EXPECT_EQ(owned, 1);
        EXPECT_EQ(peers.bikes(c).size(), 3u);
        for (const auto& l : peers.worlds[c]->log().lines()) EXPECT_EQ(l.text.find("[Bike] Cannot"), std::string::npos);
        // The client's switcher holds nothing of the host's.
        EXPECT_TRUE(peers.worlds[c]->findFirstObjectOfType<BikeSwitcher>()->bikes.empty());
    }
    // The clients' bikes also exist in the host's world, yet they must not join its switcher.
    EXPECT_EQ(peers.worlds[0]->findFirstObjectOfType<BikeSwitcher>()->bikes.size(), 1u);
}

}  // namespace
