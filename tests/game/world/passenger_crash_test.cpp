// The passenger's crash ragdoll: one request per crash with the collision pose, one ragdoll per
// peer, the passenger's own view, its end with the bike's, the server's checks and its own ends.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "../bike/CrashFixture.h"
#include "net/Serializer.h"
#include "physics/Components.h"

namespace {

using namespace crash_test;
using game::world::PassengerRagdollActivator;

// Client ids, which here equal the peer indexes used below: peer 1 is the driver's machine, peer 2
// the passenger's, and peer 0 the server.
constexpr net::ClientId kDriver = 1, kPassenger = 2;

// A fresh world with one bike owned by client 1 and client 2 in its passenger seat. The argument 2
// counts the clients, so with the host there are three peers, 0 to 2.
struct Ride {
    CrashPeers peers{2};
    net::NetworkObjectId id = 0;
    Ride() {
        id = peers.spawn(kDriver);
        peers.seat(id, kPassenger);
    }
    // Dereferences the lookup unchecked, so call it only while the bike exists on that peer. The
    // test that shuts a peer down asks peers.passenger itself and tests for null.
    PassengerRagdollActivator& at(std::size_t peer) { return *peers.passenger(peer, id); }
    engine::GameObject* seatBody(std::size_t peer) { return peers.component<StandInSeat>(peer, id)->passengerCharacter.get(); }
};

TEST(PassengerCrash, OneRagdollPerPeerFromTheCollisionPoseAndTheViewOnThePassengersPeer) {
    Ride ride;
    auto& owner = *ride.peers.crash(1, ride.id);
    // The bike needs speed before the crash, because the ragdoll's own velocity is expected to
    // exceed 1 m/s ten steps later.
    owner.bikeRigidbody->setVelocity({0.0f, 0.0f, 12.0f});
    // Read before the crash, since the model may move during the steps. A model at (0, 0.5, 0)
    // would make the server log (1, 0.5, 0).
    const glm::vec3 model = owner.bikeController->bikeReferences.BikeModel->transform().position();
    owner.ForceActivateRagdoll();
    ride.peers.step(10);
    for (std::size_t p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        PassengerRagdollActivator& pa = ride.at(p);
        ASSERT_TRUE(pa.isPassengerRagdollActivated());
        engine::GameObject* copy = pa.passengerRagdollInstance.get();
        ASSERT_TRUE(copy);
        // The camera belongs to the copy on peer 2 alone; the host and the driver get the same
        // ragdoll without its view.
        EXPECT_EQ(CrashPeers::cameraOn(copy), p == 2);
        EXPECT_FALSE(ride.seatBody(p)->activeSelf());
        // No skip message and exactly one receipt together show that a peer was told once, rather
        // than told twice with the second call ignored.
        EXPECT_EQ(ride.peers.count(p, "Passenger ragdoll already activated, skipping"), 0);
        EXPECT_EQ(ride.peers.count(p, "Received passenger ragdoll activation for client 2"), 1);
    }
    // Thrown from where the bike was, 1 m aside, still moving: not placed at rest beside it.
    auto* rb = ride.at(0).passengerRagdollInstance->getComponentInChildren<physics::Rigidbody>(true);
    ASSERT_TRUE(rb);
    EXPECT_GT(glm::length(rb->velocity()), 1.0f);
    EXPECT_EQ(ride.peers.count(0, "[SERVER] [PassengerRagdollActivator] Activating passenger ragdoll for client 2"), 1);
    EXPECT_TRUE(ride.peers.logged(0, "Passenger ragdoll position calculated: " +
                                         game::bike::vectorText(model + glm::vec3(1, 0, 0))));
    EXPECT_TRUE(ride.at(0).netIsPassengerRagdollActive.value());
    EXPECT_EQ(ride.at(0).netPassengerRagdollClientId.value(), kPassenger);

    // Long enough for the crash to end by itself. The ragdoll copy must be gone and the seated
    // dummy visible again, as client 2 still holds the seat.
    ride.peers.run(3.2f);
    for (std::size_t p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        EXPECT_FALSE(ride.at(p).isPassengerRagdollActivated());
        EXPECT_FALSE(ride.at(p).passengerRagdollInstance);
        EXPECT_TRUE(ride.seatBody(p)->activeSelf());
        EXPECT_TRUE(ride.peers.logged(p, "[PassengerRagdollActivator] Passenger ragdoll deactivated successfully"));
    }
    EXPECT_FALSE(ride.at(0).netIsPassengerRagdollActive.value());

    // The next crash throws the passenger again.
    owner.ForceActivateRagdoll();
    // A second activation works only if the end of the first cleared the active state on the
    // server as well as on the peers.
    ride.peers.step(10);
    EXPECT_TRUE(ride.at(2).isPassengerRagdollActivated());
}

TEST(PassengerCrash, AnEmptySeatSendsAndShowsNothing) {
    Ride ride;
    // Emptiness is carried by the false flag, not by the id, because 0 is also the host's client
    // id.
    ride.peers.seat(ride.id, 0, false);
    ride.peers.crash(1, ride.id)->ForceActivateRagdoll();
    ride.peers.step(10);
    // The message is looked for on peer 1: the driver's side finds the empty seat, and the
    // server's activation message must then stay absent.
    EXPECT_TRUE(ride.peers.logged(1, "[PassengerRagdollActivator] No passenger found in seat"));
    for (std::size_t p = 0; p < 3; ++p) EXPECT_FALSE(ride.at(p).isPassengerRagdollActivated()) << p;
    EXPECT_FALSE(ride.peers.logged(0, "[SERVER] [PassengerRagdollActivator] Activating"));
}

TEST(PassengerCrash, ALeavingSeatKeepsTheDummyHiddenAtTheEnd) {
    Ride ride;
    ride.peers.crash(1, ride.id)->ForceActivateRagdoll();
    ride.peers.step(10);
    // The seat empties while the ragdoll is already out, so it is the end of the crash that has to
    // notice there is nobody left to show.
    ride.peers.seat(ride.id, 0, false);
    ride.peers.run(3.2f);
    EXPECT_FALSE(ride.at(2).isPassengerRagdollActivated());
    EXPECT_FALSE(ride.seatBody(2)->activeSelf());
}

// Builds the raw argument bytes of the activation call: passenger id (packed), position, rotation,
// velocity, spin. The order has to match what the call reads. Rotation is identity and spin zero,
// so the tests vary only the other three.
net::Bytes atPositionPayload(std::uint64_t passenger, glm::vec3 pos, glm::vec3 vel) {
    net::Bytes out;
    net::ByteWriter w(out);
    net::BufferSerializer s(w);
    s.serializePacked(passenger);
    glm::quat q{1, 0, 0, 0};
    glm::vec3 spin{0.0f};
    s.value(pos);
    s.value(q);
    s.value(vel);
    s.value(spin);
    return out;
}

TEST(PassengerCrash, TheServerRefusesBadActivations) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::uint64_t passenger;
        glm::vec3 pos, vel;
        net::ClientId sender;
        // Expected outcome, checked both on the passenger's peer and in the server's replicated
        // flag.
        bool shown;
    };
    // The first row is the accepted one, and each later row changes a single value of it, so a
    // refusal can be put down to that value.
    const Case cases[] = {
        {"the seated passenger", kPassenger, {0, 1, 0}, {0, 0, 5}, kDriver, true},
        {"someone not seated", 3, {0, 1, 0}, {0, 0, 5}, kDriver, false},
        {"the driver as passenger", kDriver, {0, 1, 0}, {0, 0, 5}, kDriver, false},
        {"non-owner", kPassenger, {0, 1, 0}, {0, 0, 5}, kPassenger, false},
        {"NaN", kPassenger, {nan, 1, 0}, {0, 0, 5}, kDriver, false},
        {"position 1e30", kPassenger, {0, 1e30f, 0}, {0, 0, 5}, kDriver, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new ride per row, because a ragdoll left active by one row would make the server
        // refuse the next.
        Ride ride;
        PassengerRagdollActivator& server = ride.at(0);
        const net::RpcEntry* call = nullptr;
        // The entry is invoked directly on the server's component with a sender chosen by hand.
        // That skips whatever the driver's side checks before sending, so the server has to decide
        // alone.
        for (const auto& e : server.rpcs())
            if (e->name == "PassengerRagdollActivator.ActivatePassengerRagdollAtPositionServerRpc") call = e.get();
        ASSERT_TRUE(call);
        call->invoke(atPositionPayload(k.passenger, k.pos, k.vel), {.sender = k.sender});
        ride.peers.step(5);
        EXPECT_EQ(ride.at(2).isPassengerRagdollActivated(), k.shown);
        EXPECT_EQ(server.netIsPassengerRagdollActive.value(), k.shown);
    }
}

TEST(PassengerCrash, VelocitiesAreClampedAndASecondRequestIsRefused) {
    Ride ride;
    PassengerRagdollActivator& server = ride.at(0);
    const net::RpcEntry* call = nullptr;
    for (const auto& e : server.rpcs())
        if (e->name == "PassengerRagdollActivator.ActivatePassengerRagdollAtPositionServerRpc") call = e.get();
    call->invoke(atPositionPayload(kPassenger, {0, 1, 0}, {0, 0, 1e30f}), {.sender = kDriver});
    ride.peers.step(5);
    ASSERT_TRUE(ride.at(2).isPassengerRagdollActivated());
    // The extra 0.5 allows for what joints and gravity add during the five steps after the clamp.
    for (auto* rb : ride.at(2).passengerRagdollInstance->getComponentsInChildren<physics::Rigidbody>(true))
        EXPECT_LE(glm::length(rb->velocity()), game::bike::kCrashMaxSpeed + 0.5f);
    EXPECT_GT(glm::length(ride.at(2).passengerRagdollInstance->getComponentInChildren<physics::Rigidbody>(true)->velocity()),
              40.0f);  // held to the limit, not dropped to rest (five steps of joints and gravity since)
    // Valid apart from its timing: the first ragdoll is still active. The count on peer 2 staying
    // at 1 shows that the server did not pass the request on.
    call->invoke(atPositionPayload(kPassenger, {5, 1, 0}, {}), {.sender = kDriver});
    ride.peers.step(5);
    EXPECT_EQ(ride.peers.count(2, "Received passenger ragdoll activation"), 1);
}

TEST(PassengerCrash, TheServerEndsItWhenTheDriverCannot) {
    // Each act removes the driver's way of ending the crash; wait is how many seconds the server
    // then gets to end it.
    struct Case {
        const char* name;
        std::function<void(Ride&)> act;
        float wait;
    };
    // The bike goes to the host, the driver's peer shuts down, or the driver's pending invoke is
    // cancelled. The last leaves nothing but the server's time limit, hence the longer wait of 5.3
    // s.
    const Case cases[] = {
        {"owner changes",
         [](Ride& r) { r.peers.managers[0]->session().changeOwnership(*r.peers.managers[0]->networkObject(r.id), 0); },
         0.3f},
        {"driver leaves", [](Ride& r) { r.peers.managers[1]->shutdown(); }, 0.3f},
        {"timeout", [](Ride& r) { r.peers.crash(1, r.id)->cancelInvoke(); }, 5.3f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Ride ride;
        ride.peers.crash(1, ride.id)->ForceActivateRagdoll();
        ride.peers.step(10);
        ASSERT_TRUE(ride.at(2).isPassengerRagdollActivated());
        k.act(ride);
        ride.peers.run(k.wait);
        // Peer 1 is left out because one case shuts it down. The null test covers a bike that went
        // away with its owner, which also counts as ended.
        for (std::size_t p : {0u, 2u})
            if (auto* pa = ride.peers.passenger(p, ride.id)) EXPECT_FALSE(pa->isPassengerRagdollActivated()) << p;
        if (auto* pa = ride.peers.passenger(0, ride.id)) EXPECT_FALSE(pa->netIsPassengerRagdollActive.value());
    }
}

}  // namespace
