// Driver and passenger seats, host and clients on the loopback transport.
#include <gtest/gtest.h>

#include "SeatsFixture.h"
#include "engine/ui/Controls.h"
#include "game/appearance/PlayerCustomizationManager.h"
#include "game/appearance/SkinSelector.h"
#include "game/bike/BikeInputProvider.h"
#include "game/world/GameManager_Tevro.h"
#include "game/world/VehicleRiders.h"
#include "physics/Components.h"

namespace world_test {
namespace {

using game::world::PassengerInteraction;
using game::world::VehicleInteraction;

// Where the bike is parked. Player offsets use -0.43 in height, which puts their origin at 0.45 -
// 0.43 = 0.02, just above zero.
constexpr glm::vec3 kBikeAt{0.0f, 0.45f, -10.0f};
// Log texts written on a peer when it mirrors a seat change. The tests search for them literally
// and also compare their order, so they must stay equal to what the seats log.
constexpr const char* kDriverIn = "Driver entered vehicle (ClientRpc, mirrored for all peers)";
constexpr const char* kDriverOut = "Driver exited vehicle (ClientRpc, mirrored for all peers)";
constexpr const char* kPassengerIn = "Passenger entered vehicle (ClientRpc, mirrored for all peers)";
constexpr const char* kPassengerOut = "Passenger exited vehicle (ClientRpc, mirrored for all peers)";

// Host (peer 0, client 0) and two clients (peers 1 and 2, clients 1 and 2), each player standing
// beside one parked bike.
struct Town {
    // The argument counts clients, so three peers exist. Here a peer's index is also its client
    // id, which drive and ride rely on when a test names a rider by peer.
    Peers p{2};
    net::NetworkObjectId bike = 0;
    net::NetworkObjectId players[3] = {};

    // By default client 2 stands 1.2 m from the bike, within reach of the seats. Tests that need a
    // distant client pass a place 8 m away.
    explicit Town(glm::vec3 client2At = kBikeAt + glm::vec3(0.0f, -0.43f, 1.2f)) {
        bike = p.spawnBike(kBikeAt);
        players[0] = p.spawnPlayer(0, kBikeAt + glm::vec3(-0.8f, -0.43f, 1.5f));
        players[1] = p.spawnPlayer(1, kBikeAt + glm::vec3(0.0f, -0.43f, -1.2f));
        players[2] = p.spawnPlayer(2, client2At);
        // Lets the spawned objects reach all three peers and the zones notice who stands in them
        // before a test acts.
        p.step(10);
    }
    // The lookups dereference unchecked, so they are valid only while the bike exists on that
    // peer. After a despawn, tests go through p.object and compare with null.
    VehicleInteraction& seat(std::size_t peer) { return *p.driver(peer, bike); }
    PassengerInteraction& pillion(std::size_t peer) { return *p.passenger(peer, bike); }
    // The copy of a client's body in one peer's world. The same player has a separate object per
    // peer, so the index matters on both sides.
    engine::GameObject* body(std::size_t peer, net::ClientId client) { return p.object(peer, players[client]); }
    // Asks for the driver seat from the given peer and waits six steps for the answer to spread.
    // It does not check the outcome, so tests also use it for requests that are to be refused.
    void drive(std::size_t peer) {
        seat(peer).EnterVehicleServerRpc();
        p.step(6);
    }
    // The same for the passenger seat; the server grants it only behind a driver.
    void ride(std::size_t peer) {
        pillion(peer).EnterPassengerSeatServerRpc();
        p.step(6);
    }
};

TEST(Seats, TheHostInEitherSeatIsSeenTakenByEveryPeer) {
    {
        SCOPED_TRACE("host drives");
        Town t;
        t.drive(0);
        for (std::size_t peer = 0; peer < 3; ++peer) {
            EXPECT_TRUE(t.seat(peer).IsDriverSeatOccupied()) << peer;
            EXPECT_EQ(t.seat(peer).GetCurrentDriverId(), 0u);
            // Guards against a peer resolving the driver to somebody else's body, which is easy to
            // miss when the driver's id is 0.
            EXPECT_EQ(t.seat(peer).driverBody(), t.body(peer, 0)) << "the driver's own body on every peer";
            EXPECT_FALSE(t.body(peer, 0)->activeSelf());
            EXPECT_EQ(t.body(peer, 0)->transform().parent(), &t.p.object(peer, t.bike)->transform())
                << "the hidden body rides with the bike";
            EXPECT_TRUE(t.seat(peer).vehicleCharacter->activeSelf());
            EXPECT_TRUE(t.p.logged(peer, kDriverIn));
            // Only the driver's peer switches the bike on.
            auto* rb = t.p.object(peer, t.bike)->getComponent<physics::Rigidbody>();
            auto* input = t.p.object(peer, t.bike)->getComponent<game::bike::BikeInputProvider>();
            // A kinematic body is not moved by forces, so the other peers only follow the bike
            // while the driver's peer simulates it.
            EXPECT_EQ(rb->isKinematic(), peer != 0) << peer;
            EXPECT_EQ(input->enabled(), peer == 0) << peer;
        }
        // The host's id 0 is not "no driver": a client is refused and may ride behind instead.
        t.drive(1);
        EXPECT_EQ(t.seat(0).GetCurrentDriverId(), 0u);
        EXPECT_TRUE(t.p.logged(0, "Client 1 asked for a taken driver seat"));
        t.ride(1);
        // Looked at from client 2, which took no part, to show that the seat change reaches
        // bystanders too.
        EXPECT_TRUE(t.pillion(2).IsPassengerSeatOccupied());
        EXPECT_EQ(t.pillion(2).GetCurrentPassengerId(), 1u);
        EXPECT_TRUE(t.pillion(1).inPassengerSeat);
    }
    {
        SCOPED_TRACE("host rides behind a client");
        Town t;
        t.drive(1);
        // Taking the driver seat hands the bike to the client. The host then sits behind on a bike
        // it no longer owns.
        EXPECT_EQ(t.p.object(0, t.bike)->getComponent<net::NetworkObject>()->ownerClientId(), 1u);
        t.ride(0);
        for (std::size_t peer = 0; peer < 3; ++peer) {
            EXPECT_TRUE(t.pillion(peer).IsPassengerSeatOccupied()) << peer;
            EXPECT_EQ(t.pillion(peer).GetCurrentPassengerId(), 0u);
            EXPECT_FALSE(t.body(peer, 0)->activeSelf());
            EXPECT_TRUE(t.pillion(peer).passengerCharacter->activeSelf());
            EXPECT_TRUE(t.p.logged(peer, kPassengerIn));
        }
        EXPECT_TRUE(t.pillion(0).inPassengerSeat);
        // Another client cannot take the host's place.
        t.ride(2);
        // Id 0 must count as a real occupant here as well. A test such as "id is non-zero" would
        // let client 2 take the seat.
        EXPECT_EQ(t.pillion(0).GetCurrentPassengerId(), 0u);
        EXPECT_TRUE(t.p.logged(0, "Cannot enter passenger seat: Already occupied"));
    }
}

// Requests the server refuses: nothing changes, the server says why.
TEST(Seats, RefusedRequestsChangeNothing) {
    // One refused request: an optional preparation, the request itself, the host's expected
    // message, and who should sit where afterwards.
    struct Case {
        const char* what;
        std::function<void(Town&)> setUp;
        std::function<void(Town&)> request;
        // Null when the row expects no particular message; the seat states are then the whole
        // check.
        const char* hostLog;
        net::ClientId driver;  // expected afterwards; ~0 for a free seat
        net::ClientId passenger;
    };
    // All bits set, because 0 is the host's valid id and cannot stand for a free seat.
    constexpr net::ClientId kFree = ~net::ClientId{0};
    // Client 2 stands 8 m away in these rows. The first row still expects "taken" rather than "too
    // far", so the driver seat's occupancy has to be tested before the distance. The far rows
    // differ from it by having the wanted seat free.
    const Case cases[] = {
        {"second occupant", [](Town& t) { t.drive(1); }, [](Town& t) { t.drive(2); },
         "Client 2 asked for a taken driver seat", 1, kFree},
        {"far sender", {}, [](Town& t) { t.drive(2); }, "Client 2 is too far from the driver seat", kFree, kFree},
        {"far passenger", [](Town& t) { t.drive(1); }, [](Town& t) { t.ride(2); },
         "Client 2 is too far from the passenger seat", 1, kFree},
        {"the driver asks for the passenger seat", [](Town& t) { t.drive(1); }, [](Town& t) { t.ride(1); },
         "Client 1 already sits in a seat", 1, kFree},
        {"the host driver asks for the passenger seat", [](Town& t) { t.drive(0); }, [](Town& t) { t.ride(0); },
         "Client 0 already sits in a seat", 0, kFree},
        {"non-occupant exit", [](Town& t) { t.drive(1); },
         [](Town& t) {
             // Client 2 never sat down, so the server compares the sender with the current driver,
             // finds client 1 and keeps the seat as it is.
             t.seat(2).ExitVehicleServerRpc();
             t.p.step(6);
         },
         "Client 2 tried to exit but is not the current driver", 1, kFree},
        {"exit of a free seat by the host", {},
         [](Town& t) {
             // The host has id 0 and the seat is empty. An exit must not take the two for a match
             // and run for a driver who is not there.
             t.seat(0).ExitVehicleServerRpc();
             t.p.step(6);
         },
         nullptr, kFree, kFree},
        {"client forced exit", [](Town& t) { t.drive(1); },
         [](Town& t) {
             // On a client both forced exits return false at once, and after six steps the driver
             // is still seated on all peers.
             EXPECT_FALSE(t.seat(1).ForceExitDriverServerRpc());
             EXPECT_FALSE(t.pillion(2).ForceExitPassengerInternalServerRpc());
             t.p.step(6);
         },
         nullptr, 1, kFree},
        {"passenger seat without a driver", {}, [](Town& t) { t.ride(1); },
         "Cannot enter passenger seat: No driver present", kFree, kFree},
        {"passenger seat taken", [](Town& t) { t.drive(0), t.ride(1); }, [](Town& t) {
             // Brings client 2 to half a metre from the bike in the host's world, where the
             // request is judged. Left at 8 m, it could be refused for distance and the row would
             // not show the occupied case.
             t.p.object(0, t.players[2])->transform().setPosition(kBikeAt + glm::vec3(0.5f, -0.43f, 0.0f));
             t.ride(2);
         },
         "Cannot enter passenger seat: Already occupied", 0, 1},
        {"passenger exit by another client", [](Town& t) { t.drive(0), t.ride(1); },
         [](Town& t) {
             t.pillion(2).ExitPassengerSeatServerRpc();
             t.p.step(6);
         },
         "Client 2 tried to exit but is not the current passenger", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Town t(kBikeAt + glm::vec3(8.0f, -0.43f, 0.0f));  // client 2 stands 8 m away
        // Rows without preparation hold an empty std::function, and calling one would throw
        // std::bad_function_call.
        if (c.setUp) c.setUp(t);
        c.request(t);
        if (c.hostLog) EXPECT_TRUE(t.p.logged(0, c.hostLog));
        for (std::size_t peer = 0; peer < 3; ++peer) {
            // Occupancy is compared in all rows, but the id only when a seat should be taken,
            // because the id of a free seat carries no meaning.
            EXPECT_EQ(t.seat(peer).IsDriverSeatOccupied(), c.driver != kFree) << peer;
            if (c.driver != kFree) EXPECT_EQ(t.seat(peer).GetCurrentDriverId(), c.driver);
            EXPECT_EQ(t.pillion(peer).IsPassengerSeatOccupied(), c.passenger != kFree) << peer;
            if (c.passenger != kFree) EXPECT_EQ(t.pillion(peer).GetCurrentPassengerId(), c.passenger);
        }
        // Client 2 gets no seat in any of the rows, so its body has to stay visible on the host.
        EXPECT_TRUE(t.body(0, 2)->activeSelf()) << "the refused player stays on foot";
    }
}

TEST(Seats, TheDriverLeavingPutsThePassengerOutFirstAndBothStandBesideTheBike) {
    Town t;
    t.drive(1);
    t.ride(2);
    // Only the driver asks to leave. The passenger's exit has to follow from that, since nobody
    // may stay behind without a driver.
    t.seat(1).ExitVehicleServerRpc();
    t.p.step(6);
    const glm::vec3 right = t.p.object(0, t.bike)->transform().right();
    for (std::size_t peer = 0; peer < 3; ++peer) {
        SCOPED_TRACE(peer);
        EXPECT_FALSE(t.seat(peer).IsDriverSeatOccupied());
        EXPECT_FALSE(t.pillion(peer).IsPassengerSeatOccupied());
        // Positions of the two messages in the peer's log. The passenger's is first required to be
        // non-negative, as a message that was not found would otherwise pass the less-than test.
        const long passengerOut = t.p.lineOf(peer, kPassengerOut), driverOut = t.p.lineOf(peer, kDriverOut);
        ASSERT_GE(passengerOut, 0);
        EXPECT_LT(passengerOut, driverOut);
        engine::GameObject* driver = t.body(peer, 1);
        engine::GameObject* passenger = t.body(peer, 2);
        EXPECT_TRUE(driver->activeSelf());
        EXPECT_TRUE(passenger->activeSelf());
        // While seated the body hangs under the bike. Leaving has to detach it and restore scale
        // 1, or it would keep following the bike or stay distorted.
        EXPECT_EQ(driver->transform().parent(), nullptr);
        EXPECT_EQ(driver->transform().localScale(), glm::vec3(1.0f));
        // The passenger takes the right side; the driver finds it taken and leaves on the left.
        const glm::vec3 seatAt = t.p.object(peer, t.bike)->transform().position();
        // Projecting the offset on the bike's right axis gives a signed sideways distance: +1.5 m
        // is the right side, -1.5 m the left, whatever the height.
        EXPECT_NEAR(glm::dot(passenger->transform().position() - seatAt, right), 1.5f, 0.05f);
        EXPECT_NEAR(glm::dot(driver->transform().position() - seatAt, right), -1.5f, 0.05f);
        EXPECT_FALSE(t.seat(peer).vehicleCharacter->activeSelf());
        EXPECT_FALSE(t.pillion(peer).passengerCharacter->activeSelf());
        EXPECT_TRUE(t.p.object(peer, t.bike)->getComponent<physics::Rigidbody>()->isKinematic());
    }
    // An empty bike goes back to the host, so it has an owner that can hand it to the next driver.
    EXPECT_EQ(t.p.object(0, t.bike)->getComponent<net::NetworkObject>()->ownerClientId(), 0u);
}

TEST(Seats, ExitsTakeTheRightSideUnlessItIsBlocked) {
    // Walls on the right, then on both sides: the right, the left, then behind.
    for (int walls = 0; walls < 3; ++walls) {
        SCOPED_TRACE(walls);
        Town t;
        // Each peer has its own physics world, so the walls are built in all of them; the exit
        // place must come out the same everywhere.
        for (auto& w : t.p.worlds)
            for (int i = 0; i < walls; ++i) {
                auto& wall = w->createObject("Wall");
                // The first wall is centred 1.6 m to one side and is 0.4 m thick, so it covers 1.4
                // to 1.8 m and with it the exit place at 1.5 m. The second mirrors it.
                wall.transform().setPosition(kBikeAt + glm::vec3(i == 0 ? 1.6f : -1.6f, 0.5f, 0.0f));
                wall.addComponent<physics::BoxCollider>().setSize(glm::vec3(0.4f, 2.0f, 3.0f));
            }
        t.drive(1);
        t.seat(1).ExitVehicleServerRpc();
        t.p.step(6);
        for (std::size_t peer = 0; peer < 3; ++peer) {
            const engine::Transform& bike = t.p.object(peer, t.bike)->transform();
            const engine::Transform& body = t.body(peer, 1)->transform();
            const glm::vec3 d = body.position() - bike.position();  // then it settles on its feet
            // Expected offsets along the right and forward axes, indexed by walls. With two walls
            // they are 0 and -2, that is 2 m straight behind the bike.
            const float side[] = {1.5f, -1.5f, 0.0f}, back[] = {0.0f, 0.0f, -2.0f};
            EXPECT_NEAR(glm::dot(d, bike.right()), side[walls], 0.1f) << peer;
            EXPECT_NEAR(glm::dot(d, bike.forward()), back[walls], 0.1f) << peer;
            const glm::quat facing = t.seat(peer).exitPoint->transform().rotation();
            // A quaternion and its negative are the same rotation, hence the absolute value. A dot
            // product of 0.9999 allows a difference of about 1.6 degrees.
            EXPECT_GT(std::abs(glm::dot(body.rotation(), facing)), 0.9999f);
        }
    }
}

TEST(Seats, AnOccupantWhoLeavesFreesTheSeatAndTheBikeStays) {
    Town t;
    t.drive(1);
    t.ride(2);
    // The passenger's machine stops without asking to leave the seat, so the server has to free it
    // on the disconnect.
    t.p.managers[2]->shutdown();
    t.p.step(30);
    EXPECT_FALSE(t.pillion(0).IsPassengerSeatOccupied());
    EXPECT_FALSE(t.pillion(1).IsPassengerSeatOccupied());
    EXPECT_TRUE(t.seat(1).IsDriverSeatOccupied()) << "the driver rides on";
    // The remaining driver must not be put on foot by the passenger's departure, so the body still
    // exists and is still hidden.
    EXPECT_TRUE(t.body(1, 1) != nullptr && !t.body(1, 1)->activeSelf());
    // Now the bike's owner itself goes. The bike must pass to the host and be parked instead of
    // vanishing with the client that owned it.
    t.p.managers[1]->shutdown();
    t.p.step(30);
    ASSERT_NE(t.p.object(0, t.bike), nullptr) << "the bike outlives its riders";
    EXPECT_FALSE(t.seat(0).IsDriverSeatOccupied());
    EXPECT_EQ(t.p.object(0, t.bike)->getComponent<net::NetworkObject>()->ownerClientId(), 0u);
    EXPECT_TRUE(t.p.object(0, t.bike)->getComponent<physics::Rigidbody>()->isKinematic());
    EXPECT_TRUE(t.body(0, 0)->activeSelf());
    // The seat serves the next driver.
    t.drive(0);
    EXPECT_TRUE(t.seat(0).IsDriverSeatOccupied());
}

TEST(Seats, PuttingRidersOutBeforeTheBikeGoesKeepsTheirBodies) {
    Town t;
    t.drive(1);
    t.ride(2);
    // Through what the spawn menu sees of a vehicle's seats.
    auto* riders = t.p.object(0, t.bike)->getComponent<game::world::VehicleRiders>();
    ASSERT_NE(riders, nullptr);
    EXPECT_TRUE(riders->hasRiders());
    riders->putRidersOut();
    // The steps between putting out and destroying matter: riders' bodies are children of the bike
    // while seated, and destroying a parent would take them along on every peer.
    t.p.step(6);
    EXPECT_FALSE(t.seat(0).IsDriverSeatOccupied());
    EXPECT_FALSE(t.pillion(0).IsPassengerSeatOccupied());
    EXPECT_FALSE(riders->hasRiders());
    // Destroyed in the host's world only; the clients have to lose their copies through the
    // network.
    t.p.worlds[0]->destroy(*t.p.object(0, t.bike));
    t.p.step(6);
    for (std::size_t peer = 0; peer < 3; ++peer) {
        EXPECT_EQ(t.p.object(peer, t.bike), nullptr);
        for (net::ClientId c : {1u, 2u}) {
            ASSERT_NE(t.body(peer, c), nullptr) << peer << " " << c;
            EXPECT_TRUE(t.body(peer, c)->activeSelf());
        }
    }
}

TEST(Seats, TwentyRequestsInOneSecondReachTheSeatAtItsRate) {
    Town t(kBikeAt + glm::vec3(8.0f, -0.43f, 0.0f));  // too far: every request it handles is logged
    // The loop is meant to last about one second, which the bounds below depend on. Changing the
    // steps or the advance changes how many requests the limit lets through.
    for (int i = 0; i < 20; ++i) {
        t.seat(2).EnterVehicleServerRpc();
        t.p.step(2);
        t.p.network.advance(0.01);
    }
    t.p.step(4);
    const std::size_t handled = t.p.count(0, "Client 2 is too far from the driver seat");
    // A burst of 4 is let through at once, and 4 a second over one second adds up to 4 more, so 8
    // is the ceiling. The remaining requests are dropped without a message from the seat.
    EXPECT_GE(handled, 4u);
    EXPECT_LE(handled, 8u) << "4 at once, then 4 a second";
}

TEST(Seats, FInTheZoneAsksForTheSeatAndFAgainLeavesIt) {
    // Client 1 keeps its default place beside the bike and client 2 is moved 8 m off, which gives
    // one player inside the zone and one outside.
    Town t(kBikeAt + glm::vec3(8.0f, -0.43f, 0.0f));
    VehicleInteraction& mine = t.seat(1);
    EXPECT_TRUE(mine.canInteract) << "the local player stands in the zone";
    EXPECT_FALSE(t.seat(2).canInteract) << "client 2 stands outside it";
    // The key goes into client 1's world alone, so the request starts on that peer and the result
    // is read on the host.
    t.p.worlds[1]->input().pressKey(engine::Key::F);
    t.p.step(6);
    EXPECT_EQ(t.seat(0).GetCurrentDriverId(), 1u);
    EXPECT_TRUE(mine.inVehicle);
    t.p.worlds[1]->input().releaseKey(engine::Key::F);
    // Thirty steps give a repeated request time to show itself. The same key also means "leave",
    // so a second one would empty the seat again.
    t.p.step(30);
    EXPECT_TRUE(t.seat(0).IsDriverSeatOccupied()) << "one request per press";
    // The same key now finds its player seated and asks to leave instead. The release before it is
    // needed for this to count as a new press.
    t.p.worlds[1]->input().pressKey(engine::Key::F);
    t.p.step(6);
    EXPECT_FALSE(t.seat(0).IsDriverSeatOccupied());
    EXPECT_TRUE(t.body(0, 1)->activeSelf());
}

TEST(Seats, FInTheZoneOffersThePassengerSeatToOthersOnlyWhileSomeoneDrives) {
    Town t;
    PassengerInteraction& theirs = t.pillion(2);
    EXPECT_FALSE(theirs.canInteract) << "no driver yet";
    t.drive(1);
    // Client 2 has not moved, so entering the zone cannot have raised the offer. It has to be
    // worked out again when the driver changes.
    EXPECT_TRUE(theirs.canInteract) << "a driver arrived while client 2 waits in the zone";
    EXPECT_FALSE(t.pillion(1).canInteract) << "the driver owns the bike: no passenger seat for it";
    EXPECT_FALSE(t.seat(2).canInteract) << "the driver seat is taken";
    t.p.worlds[2]->input().pressKey(engine::Key::F);
    // Both seats of the bike read the same key in this world. Just the passenger seat is on offer,
    // so the press must not reach the driver seat too.
    t.p.step(6);
    // Without the release the key would still be down later, and the second press, meant to leave
    // the seat, would not be a new one.
    t.p.worlds[2]->input().releaseKey(engine::Key::F);
    EXPECT_EQ(t.pillion(0).GetCurrentPassengerId(), 2u);
    EXPECT_TRUE(theirs.inPassengerSeat);
    EXPECT_FALSE(t.pillion(1).inPassengerSeat);
    EXPECT_TRUE(t.seat(0).IsDriverSeatOccupied()) << "one press asks one seat";
    t.p.step(4);
    t.p.worlds[2]->input().pressKey(engine::Key::F);
    t.p.step(6);
    EXPECT_FALSE(t.pillion(0).IsPassengerSeatOccupied());
    EXPECT_FALSE(theirs.inPassengerSeat);
    EXPECT_TRUE(t.body(0, 2)->activeSelf());
    // A leaving passenger does not affect the driver; the dependence runs one way.
    EXPECT_TRUE(t.seat(0).IsDriverSeatOccupied());
}

TEST(Seats, WalkingOutOfTheZoneWithdrawsTheOffer) {
    Town t(kBikeAt + glm::vec3(8.0f, -0.43f, 0.0f));
    ASSERT_TRUE(t.seat(1).canInteract);
    // Moves client 1's body in all three worlds, so no peer is left with a copy that still stands
    // in the zone.
    for (std::size_t peer = 0; peer < 3; ++peer)
        t.body(peer, 1)->transform().setPosition(kBikeAt + glm::vec3(-9.0f, -0.43f, 0.0f));
    t.p.step(4);
    EXPECT_FALSE(t.seat(1).canInteract);
    // With the offer withdrawn, the press must not become a request, and the seat stays free on
    // the host.
    t.p.worlds[1]->input().pressKey(engine::Key::F);
    t.p.step(6);
    EXPECT_FALSE(t.seat(0).IsDriverSeatOccupied());
}

TEST(Seats, SwitchingTheBikeResetsItsInputAndLean) {
    Town t;
    VehicleInteraction& seat = t.seat(0);
    engine::GameObject& bike = *t.p.object(0, t.bike);
    auto* input = bike.getComponent<game::bike::BikeInputProvider>();
    auto* rb = bike.getComponent<physics::Rigidbody>();
    // The path has to match the bike's hierarchy. The assertion below stops the test if a renamed
    // node makes the lookup return null.
    auto* lean = bike.transform().find("Rotator/WheelieTransform/LeanTransform");
    ASSERT_TRUE(input && rb && lean);
    EXPECT_TRUE(rb->isKinematic()) << "a spawned bike starts parked";
    EXPECT_FALSE(seat.vehicleCharacter->activeSelf()) << "no dummy on an empty seat";
    EXPECT_FALSE(input->enabled());
    // Non-zero values are planted first, so that reading zero afterwards shows that enabling
    // cleared them and not that they were never set.
    input->Accelerate = input->Wheelie = 1.0f;
    // Called straight on the host's copy, without a seat request, so the switch is tested apart
    // from the server's decision.
    seat.EnableVehicle();
    EXPECT_FALSE(rb->isKinematic());
    EXPECT_TRUE(input->enabled());
    EXPECT_EQ(input->Accelerate, 0.0f);
    EXPECT_EQ(input->Wheelie, 0.0f);
    input->Accelerate = 1.0f;
    // A lean of 0.5 radians, about 29 degrees, together with full throttle. Disabling must undo
    // both, or the parked bike would stay tilted and the next driver would start with old input.
    lean->setLocalRotation(glm::quat(glm::vec3(0.0f, 0.0f, 0.5f)));
    seat.DisableVehicle();
    EXPECT_TRUE(rb->isKinematic());
    EXPECT_FALSE(input->enabled());
    EXPECT_EQ(input->Accelerate, 0.0f);
    EXPECT_EQ(lean->localRotation(), glm::quat(1, 0, 0, 0));
}

TEST(Seats, EveryPeerDressesTheDummyInTheOutfitTheServerSends) {
    Town t;
    // Registered in the host's world alone, so a client's dummy can get the outfit only from what
    // the server sends. The rows start with 0 and 2, the indexes at which they are read back;
    // index 1 is not checked.
    game::appearance::PlayerCustomizationManager::RegisterPlayerCustomization(*t.p.worlds[0], 1, {{0, 1, 2}, {2, 1, 1}});
    auto* dummyOn2 = t.seat(2).vehicleCharacter->getComponent<game::appearance::SkinSelector>();
    // Turned off beforehand on peer 2, so finding it true later shows that the driver's entry sets
    // it rather than that it began that way.
    dummyOn2->isDummyCharacter = false;
    t.drive(1);
    for (std::size_t peer = 0; peer < 3; ++peer) {
        auto* skin = t.seat(peer).vehicleCharacter->getComponent<game::appearance::SkinSelector>();
        EXPECT_TRUE(skin->isDummyCharacter) << peer;
        const auto outfit = skin->GetAllCustomizationData();
        EXPECT_EQ(outfit[0], (game::appearance::NetworkCustomizationData{0, 1, 2})) << peer;
        EXPECT_EQ(outfit[2], (game::appearance::NetworkCustomizationData{2, 1, 1})) << peer;
    }
    // The outfit goes to the dummy directly. Code on a client must therefore not expect to find
    // other players' outfits in its own registry.
    EXPECT_EQ(game::appearance::PlayerCustomizationManager::GetPlayerCustomizations(*t.p.worlds[2], 1), nullptr)
        << "a client's registry learns nothing from the call";
}

TEST(Seats, TheDriverGetsTheManagersOnScreenControls) {
    Town t;
    // Each world has its own manager, and the controls are filled in on the driver's peer, because
    // that is where the input is read.
    auto* gm = game::world::GameManager_Tevro::Instance(*t.p.worlds[1]);
    ASSERT_NE(gm, nullptr);
    auto& holder = t.p.worlds[1]->createObject("Controls");
    auto& b = gm->mobileInputButtons;
    // The buttons share one holder object but are separate components, so comparing pointers below
    // reveals two of them being swapped.
    b.AccelerateButton = &holder.addComponent<game::bike::UiButton_RFT_Pro>();
    b.ReverseButton = &holder.addComponent<game::bike::UiButton_RFT_Pro>();
    b.HandBrakeButton = &holder.addComponent<game::bike::UiButton_RFT_Pro>();
    b.SteeringLeftButton = &holder.addComponent<game::bike::UiButton_RFT_Pro>();
    b.SteeringRightButton = &holder.addComponent<game::bike::UiButton_RFT_Pro>();
    b.WheelieButton = &holder.addComponent<game::bike::UiButton_RFT_Pro>();
    b.joystick = &holder.addComponent<engine::ui::FloatingJoystick>();
    // The controls have to be in the manager before this point, as they are handed to the bike's
    // input when the driver gets on.
    t.drive(1);
    auto* input = t.p.object(1, t.bike)->getComponent<game::bike::BikeInputProvider>();
    EXPECT_EQ(input->AccelerateButton.get(), b.AccelerateButton.get());
    EXPECT_EQ(input->ReverseButton.get(), b.ReverseButton.get());
    EXPECT_EQ(input->HandBrakeButton.get(), b.HandBrakeButton.get());
    EXPECT_EQ(input->SteeringLeftButton.get(), b.SteeringLeftButton.get());
    EXPECT_EQ(input->SteeringRightButton.get(), b.SteeringRightButton.get());
    EXPECT_EQ(input->WheelieButton.get(), b.WheelieButton.get());
    EXPECT_EQ(input->joystick.get(), b.joystick.get());
}

}  // namespace
}  // namespace world_test
