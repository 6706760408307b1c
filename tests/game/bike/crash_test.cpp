// The crash ragdoll across a host and clients: which contacts crash a bike, what every peer shows,
// how a crash ends (timed, early, by the server), late joiners, and the server calls it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "CrashFixture.h"
#include "engine/anim/HumanBones.h"
#include "game/bike/RagdollReference.h"
#include "net/Serializer.h"
#include "physics/Components.h"

namespace {

using namespace crash_test;
using game::bike::RagdollActivator;

// The centre of the bike's capsule in the lean node's frame.
float centreHeight(RagdollActivator& ra) {
    auto& lean = ra.bikeController->bikeReferences.LeanTransform->transform();
    // The bounds are in world space. Turning their centre into the lean node's frame keeps the
    // height right when the bike leans or stands on a slope.
    return lean.inverseTransformPoint(ra.bikeCollider->bounds().center).y;
}

// Searches the whole world by name, so it also finds a ragdoll that was left behind after its
// activator dropped the reference to it.
int riderRagdolls(engine::World& w) {
    int n = 0;
    w.visitObjects(true, [&](const engine::GameObject& go) {
        n += go.name().find("RiderRagdoll") != std::string::npos;
        return true;
    });
    return n;
}

struct ImpactCase {
    const char* name;
    float aboveCentre;   // contact height over the capsule's centre, metres
    float impulsePerMass;
    bool ridden = true;
    // When set, contacts below the head-on band are ignored however hard they are; when cleared,
    // only the impulse counts.
    bool ignoreBottom = true;
    bool crashes;
};

TEST(BikeCrash, WhichContactsCrashTheBike) {
    CrashPeers peers(1);
    // The impulse per mass has to exceed 10, and exactly 10 is not enough. A contact level with
    // the centre counts as head-on, while 0.011 m under it is already too low. The parked bike is
    // hit at ten times the threshold, so only the missing rider can be what prevents the crash.
    const ImpactCase cases[] = {
        {"impulse/mass exactly at the threshold", 0.3f, 10.0f, true, true, false},
        {"just over the threshold", 0.3f, 10.01f, true, true, true},
        {"below the centre", -0.2f, 40.0f, true, true, false},
        {"at the centre (a capsule's head-on point)", 0.0f, 40.0f, true, true, true},
        {"just under the head-on band", -0.011f, 40.0f, true, true, false},
        {"below the centre, bottom contacts counted", -0.2f, 40.0f, true, false, true},
        {"parked bike rammed", 0.3f, 100.0f, false, true, false},
    };
    float x = 0.0f;
    for (const ImpactCase& k : cases) {
        SCOPED_TRACE(k.name);
        // Bikes from earlier rows stay in the world, so each new one is put 6 m further along,
        // clear of the ragdolls already lying there.
        const auto id = peers.spawn(0, k.ridden, {x += 6.0f, 0.45f, 0.0f});
        RagdollActivator* ra = peers.crash(0, id);
        ASSERT_TRUE(ra && ra->bikeCollider);
        ra->IgnoreBottomCollision = k.ignoreBottom;
        ra->testImpact(hit(*ra, {0.0f, centreHeight(*ra) + k.aboveCentre, 0.9f}, k.impulsePerMass));
        peers.step(5);
        // A crash has to show in three places: the hit bike itself, the replicated flag on the
        // server, and the copy on the client. The steps before this give the messages time to
        // arrive.
        EXPECT_EQ(ra->isRagdollActivated(), k.crashes);
        EXPECT_EQ(ra->netIsRagdollActive.value(), k.crashes);
        EXPECT_EQ(peers.crash(1, id)->isRagdollActivated(), k.crashes);
    }
}

TEST(BikeCrash, TheHighestContactDecidesAndOnlyTheRidersCopyReacts) {
    CrashPeers peers(1);
    const auto id = peers.spawn(0);
    RagdollActivator& remote = *peers.crash(1, id);
    // The host owns this bike, and the client's copy of it takes the hit. At 50 it would be hard
    // enough, but neither peer may crash, or lagging copies could crash a bike its rider never
    // hit.
    remote.testImpact(hit(remote, {0.0f, centreHeight(remote) + 0.3f, 0.9f}, 50.0f));
    peers.step(5);
    EXPECT_FALSE(remote.isRagdollActivated());
    EXPECT_FALSE(peers.crash(0, id)->isRagdollActivated());

    RagdollActivator& ra = *peers.crash(0, id);
    engine::Collision c = hit(ra, {0.0f, centreHeight(ra) - 0.25f, 0.9f}, 50.0f);
    c.contacts.push_back(hit(ra, {0.0f, centreHeight(ra) + 0.25f, 0.9f}, 50.0f).contacts[0]);
    ra.testImpact(c);  // the first contact is low, the second high
    // Checked without a step in between: the rider's own peer reacts at once and does not wait for
    // an answer from the network.
    EXPECT_TRUE(ra.isRagdollActivated());
}

TEST(BikeCrash, HeadOnIntoTheWallAt15MetresPerSecond) {
    CrashPeers peers(0);
    const auto id = peers.spawn(0, true, {0.0f, 0.45f, 110.0f});  // the wall's face is at z 119.5
    RagdollActivator& ra = *peers.crash(0, id);
    auto* rb = ra.bikeRigidbody.get();
    // The speed is set again on each step, so nothing can slow the bike over the 9.5 m to the
    // wall. The count ends the loop if no crash comes, and the assertion after it then fails.
    for (int i = 0; i < 100 && !ra.isRagdollActivated(); ++i)
        peers.step(1, [&] { rb->setVelocity(glm::vec3(0.0f, 0.0f, 15.0f)); });
    ASSERT_TRUE(ra.isRagdollActivated());
    EXPECT_TRUE(peers.logged(0, "[RagdollActivator] Collision detected at visual position:"));
}

TEST(BikeCrash, EveryPeerShowsTheRagdollAndOnlyTheRiderMovesItsView) {
    // Peer 0 is the host, peer 1 the client that owns the bike and peer 2 a client that only
    // watches.
    CrashPeers peers(2);
    // Each peer starts with its player camera on, so that it is visible which of them the crash
    // turns off.
    for (std::size_t p = 0; p < 3; ++p) peers.view(p)->EnablePlayerCamera();
    const auto id = peers.spawn(1);
    RagdollActivator& owner = *peers.crash(1, id);
    owner.ForceActivateRagdoll();
    peers.step(10);
    for (std::size_t p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        RagdollActivator& ra = *peers.crash(p, id);
        EXPECT_TRUE(ra.isRagdollActivated());
        ASSERT_TRUE(ra.characterRagdollInstance());
        ASSERT_TRUE(ra.bikeRagdollInstance);
        EXPECT_EQ(CrashPeers::cameraOn(ra.characterRagdollInstance()), p == 1);
        if (p == 1) {  // it follows the flying body, not the ragdoll's resting root
            auto* cam = ra.characterRagdollInstance()->getComponentInChildren<engine::VirtualCamera>(true);
            auto* animator = ra.characterRagdollInstance()->getComponent<engine::anim::Animator>();
            EXPECT_EQ(cam->follow.get(), &animator->getBoneTransform(engine::anim::HumanBone::Hips)->gameObject());
        }
        EXPECT_EQ(peers.view(p)->gameObject().activeSelf(), p != 1);
        // The bike waits, still and out of the ragdoll's way.
        EXPECT_TRUE(ra.bikeRigidbody->isKinematic());
        EXPECT_FALSE(ra.bikeController->enabled());
        EXPECT_FALSE(ra.bikeController->bikeReferences.BikeModel->activeSelf());
        EXPECT_FALSE(ra.bikeController->bikeReferences.collider->enabled());
    }
    // The owner is a client, so the flag read on the host shows that the crash reached the server
    // and was recorded there.
    EXPECT_TRUE(peers.crash(0, id)->netIsRagdollActive.value());
    EXPECT_TRUE(peers.logged(2, "[CLIENT] [RagdollActivator] ActivateRagdollClientRpc RECEIVED. IsOwner: False, "
                                "IsServer: False, OwnerClientId: 1, LocalClientId: 2"));
    EXPECT_FALSE(peers.logged(1, "ActivateRagdollClientRpc RECEIVED"));  // the owner shows its own
    // A peer can learn of a crash both from the call and from the replicated flag; showing it must
    // not be attempted twice.
    EXPECT_EQ(peers.count(2, "Ragdoll already activated, skipping"), 0);
}

TEST(BikeCrash, TheOwnerEndsItAfterThreeSecondsUprightWhereTheDummyLies) {
    CrashPeers peers(1);
    peers.view(1)->EnablePlayerCamera();
    const auto id = peers.spawn(1);
    RagdollActivator& owner = *peers.crash(1, id);
    auto* rb = owner.bikeRigidbody.get();
    // The bike is made kinematic during the crash. Its earlier state is kept here because the end
    // must restore that state, whichever it was.
    const bool kinematicBefore = rb->isKinematic();
    // The speed must be on the body before the crash starts, since the dummy takes over the
    // momentum the bike has at that moment.
    peers.step(1, [&] { rb->setVelocity({0.0f, 0.0f, 12.0f}); });
    owner.ForceActivateRagdoll();
    // 2.9 s and then 0.2 s more bracket the timed end at 3 s: still lying at the first check, over
    // by the second.
    peers.run(2.9f);
    ASSERT_TRUE(owner.isRagdollActivated());
    ASSERT_TRUE(peers.crash(0, id)->isRagdollActivated());
    // Copied by value while the dummy still exists. The half metre allowed further down covers
    // what it may still slide before the end.
    const glm::vec3 dummyAt = owner.bikeRagdollInstance->transform().position();
    EXPECT_GT(dummyAt.z, 5.0f);  // the dummy carried the bike's momentum
    peers.run(0.2f);
    for (std::size_t p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        RagdollActivator& ra = *peers.crash(p, id);
        EXPECT_FALSE(ra.isRagdollActivated());
        EXPECT_FALSE(ra.characterRagdollInstance());
        EXPECT_EQ(riderRagdolls(*peers.worlds[p]), 0);
        EXPECT_TRUE(ra.bikeController->enabled());
        EXPECT_TRUE(ra.bikeController->bikeReferences.BikeModel->activeSelf());
        EXPECT_TRUE(ra.bikeController->bikeReferences.collider->enabled());
    }
    EXPECT_FALSE(peers.crash(0, id)->netIsRagdollActive.value());
    // The camera turned off at the start of the crash has to come back, or the rider would be left
    // without a view.
    EXPECT_TRUE(peers.view(1)->gameObject().activeSelf());
    EXPECT_EQ(rb->isKinematic(), kinematicBefore);
    const glm::vec3 at = owner.transform().position();
    EXPECT_NEAR(at.x, dummyAt.x, 0.5f);
    EXPECT_NEAR(at.z, dummyAt.z, 0.5f);
    EXPECT_NEAR(at.y, 0.45f, 0.2f);  // on the ground, not where the dummy's body lay
    // A product above 0.99 keeps the bike within about 8° of upright, however the dummy came to
    // rest.
    EXPECT_GT(glm::dot(owner.transform().up(), glm::vec3(0, 1, 0)), 0.99f);
    EXPECT_TRUE(peers.logged(1, "Re-enabling bike locally - IsOwner: True"));
    EXPECT_TRUE(peers.logged(0, "Re-enabling bike locally - IsOwner: False"));
}

TEST(BikeCrash, AnEarlyEndCancelsTheTimedOne) {
    struct Case {
        const char* name;
        // Takes the peers as an argument because each row builds its own set; the first row ends
        // the crash from the owner, the second from the server.
        std::function<void(CrashPeers&, net::NetworkObjectId)> end;
    };
    const Case cases[] = {
        {"bike tools", [](CrashPeers& p, net::NetworkObjectId id) { p.crash(1, id)->ReEnableBike(); }},
        {"registry", [](CrashPeers& p, net::NetworkObjectId) { p.registry(0)->ForceReEnableAllRagdolls(); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CrashPeers peers(1);
        const auto id = peers.spawn(1);
        RagdollActivator& owner = *peers.crash(1, id);
        owner.ForceActivateRagdoll();
        peers.run(1.0f);
        k.end(peers, id);
        peers.run(0.2f);
        ASSERT_FALSE(owner.isRagdollActivated());
        ASSERT_FALSE(peers.crash(0, id)->isRagdollActivated());
        // The pending call is looked up by name. If it stayed queued, it would end whichever crash
        // was running when its time came.
        EXPECT_FALSE(owner.isInvoking("ReEnableBike"));
        peers.run(0.5f);
        owner.ForceActivateRagdoll();  // a second crash 1.7 s after the first
        // Counted from the first crash, the early end comes at 1.0 s, the second crash at 1.7 s,
        // and this run stops at 3.3 s. A leftover timer would have fired at 3.0 s, while the
        // second crash's own end is not due before 4.7 s.
        peers.run(1.6f);               // past the first crash's 3 s
        EXPECT_TRUE(owner.isRagdollActivated());
        EXPECT_TRUE(peers.crash(0, id)->isRagdollActivated());
    }
}

TEST(BikeCrash, ALateJoinerSeesTheCrashOnceAndItsEnd) {
    CrashPeers peers(1);
    const auto id = peers.spawn(1);
    peers.crash(1, id)->ForceActivateRagdoll();
    peers.run(0.5f);
    // The new client was not connected when the crash was relayed, so it has to be told about it
    // separately, and exactly once.
    peers.addPeer(CrashPeers::Role::Client);
    peers.settle(3);
    RagdollActivator* late = peers.crash(2, id);
    ASSERT_TRUE(late);
    EXPECT_TRUE(late->isRagdollActivated());
    EXPECT_TRUE(late->characterRagdollInstance());
    EXPECT_EQ(peers.count(2, "ActivateRagdollClientRpc RECEIVED"), 1);
    // The crash was already running before the client joined, so its end falls within these 3 s
    // and must reach the late joiner as well.
    peers.run(3.0f);
    EXPECT_FALSE(late->isRagdollActivated());
    EXPECT_EQ(riderRagdolls(*peers.worlds[2]), 0);

    // Joining after the end shows the normal bike.
    peers.addPeer(CrashPeers::Role::Client);
    peers.settle(4);
    EXPECT_FALSE(peers.crash(3, id)->isRagdollActivated());
    EXPECT_FALSE(peers.logged(3, "ActivateRagdollClientRpc RECEIVED"));
}

TEST(BikeCrash, TheServerEndsACrashItsOwnerCannotEnd) {
    struct Case {
        const char* name;
        std::function<void(CrashPeers&, net::NetworkObjectId)> act;
        float wait;
    };
    // In the first two rows the server notices the change and ends the crash soon. In the third
    // the owner's timer is cancelled, so only the server's own, longer timeout is left, and the
    // wait has to outlast it.
    const Case cases[] = {
        {"owner leaves", [](CrashPeers& p, net::NetworkObjectId) { p.managers[1]->shutdown(); }, 0.5f},
        {"owner changes",
         [](CrashPeers& p, net::NetworkObjectId id) {
             p.managers[0]->session().changeOwnership(*p.managers[0]->networkObject(id), 2);
         },
         0.5f},
        {"owner never ends it", [](CrashPeers& p, net::NetworkObjectId id) { p.crash(1, id)->cancelInvoke(); },
         5.3f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CrashPeers peers(2);
        peers.view(1)->EnablePlayerCamera();
        const auto id = peers.spawn(1);
        peers.crash(1, id)->ForceActivateRagdoll();
        peers.run(0.5f);
        ASSERT_TRUE(peers.crash(2, id)->isRagdollActivated());
        k.act(peers, id);
        peers.run(k.wait);
        // Peer 1 is checked separately below, because it has left the session in the first row.
        for (std::size_t p : {0u, 2u}) {
            SCOPED_TRACE(p);
            EXPECT_EQ(riderRagdolls(*peers.worlds[p]), 0);
            // The bike may be gone altogether once its owner has left; having none is as good as
            // having one that is not crashed.
            if (RagdollActivator* ra = peers.crash(p, id)) EXPECT_FALSE(ra->isRagdollActivated());
        }
        if (RagdollActivator* ra = peers.crash(0, id)) EXPECT_FALSE(ra->netIsRagdollActive.value());
        if (peers.managers[1]->session().isClient()) {  // the first owner's peer is still in the game
            EXPECT_EQ(riderRagdolls(*peers.worlds[1]), 0);
            EXPECT_TRUE(peers.view(1)->gameObject().activeSelf());
        }
    }
}

// The crash call's bytes: 52 bytes of little-endian floats, then the packed owner id.
net::Bytes crashPayload(const game::bike::CrashPose& p, std::uint64_t owner) {
    net::Bytes out;
    auto put = [&](float f) {
        std::uint8_t b[4];
        std::memcpy(b, &f, 4);
        out.insert(out.end(), b, b + 4);
    };
    for (int i = 0; i < 3; ++i) put(p.position[i]);
    // The components are named one by one, so the order on the wire does not depend on how the
    // rotation type stores them.
    for (float f : {p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w}) put(f);
    for (int i = 0; i < 3; ++i) put(p.velocity[i]);
    for (int i = 0; i < 3; ++i) put(p.angularVelocity[i]);
    // The id goes through the game's own serializer because its packed length varies with the
    // value.
    net::Bytes id;
    net::ByteWriter w(id);
    net::BufferSerializer s(w);
    s.serializePacked(owner);
    out.insert(out.end(), id.begin(), id.end());
    return out;
}

// Returns a pointer borrowed from the activator, or null for an unknown id. Invoking the entry
// directly lets a test choose both the payload and the sender.
const net::RpcEntry* rpc(const RagdollActivator& ra, net::RpcId id) {
    for (const auto& e : ra.rpcs())
        if (e->id == id) return e.get();
    return nullptr;
}

TEST(BikeCrash, CallIdsAndPackedOwnerIds) {
    CrashPeers peers(0);
    RagdollActivator& ra = *peers.crash(0, peers.spawn(0));
    // Peers find a call by its number, so these must stay fixed. The tests below use some of them
    // directly, without checking for null.
    for (net::RpcId id : {3219528302u, 2120278018u, 897151650u, 392693292u, 308622501u, 788195438u})
        EXPECT_TRUE(rpc(ra, id)) << id;
    const struct {
        std::uint64_t id;
        net::Bytes packed;
    } ids[] = {{0, {0x01}}, {1, {0x11}}, {300, {0xC2, 0x12}}};
    for (const auto& k : ids) {
        const net::Bytes b = crashPayload({}, k.id);
        // Small ids pack into one byte and 300 needs two, so the payloads are 53, 53 and 54 bytes
        // long.
        ASSERT_EQ(b.size(), 52 + k.packed.size());
        EXPECT_EQ(net::Bytes(b.begin() + 52, b.end()), k.packed) << k.id;
    }
}

TEST(BikeCrash, TheServerRefusesBadCrashCalls) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const game::bike::CrashPose good{{0, 1, 0}, {0, 0, 0, 1}, {0, 0, 10}, {0, 1, 0}};
    struct Case {
        const char* name;
        game::bike::CrashPose pose;
        std::uint64_t ownerInPayload;
        net::ClientId sender;
        bool accepted;
    };
    // Changes a copy of the good pose, so each row differs from the accepted one in a single
    // respect and a refusal can be traced to it.
    auto with = [&](auto edit) {
        game::bike::CrashPose p = good;
        edit(p);
        return p;
    };
    // Client 1 owns the bike. Both the id in the payload and the actual sender must match it: the
    // last two rows are client 1 naming client 2, and client 2 naming itself. The 1e30 row is a
    // finite number, so a check for NaN alone would let it pass.
    const Case cases[] = {
        {"the owner's own crash", good, 1, 1, true},
        {"NaN position", with([&](auto& p) { p.position.x = nan; }), 1, 1, false},
        {"position 1e30", with([](auto& p) { p.position.z = 1e30f; }), 1, 1, false},
        {"rotation of zero length", with([](auto& p) { p.rotation = {0, 0, 0, 0}; }), 1, 1, false},
        {"wrong owner id", good, 2, 1, false},
        {"non-owner", good, 2, 2, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CrashPeers peers(2);
        const auto id = peers.spawn(1);
        RagdollActivator& server = *peers.crash(0, id);
        rpc(server, 3219528302u)->invoke(crashPayload(k.pose, k.ownerInPayload), {.sender = k.sender});
        peers.step(5);
        EXPECT_EQ(server.netIsRagdollActive.value(), k.accepted);
        // The uninvolved client shows whether the call was relayed, which a refused one must not
        // be.
        EXPECT_EQ(peers.crash(2, id)->isRagdollActivated(), k.accepted);
    }
}

TEST(BikeCrash, RelayedMomentumIsClampedAndOnlyOneCrashAtATime) {
    CrashPeers peers(2);
    const auto id = peers.spawn(1);
    RagdollActivator& server = *peers.crash(0, id);
    // Squaring 1e30 overflows a float, so a length taken directly would be infinite, and scaling
    // by limit / length would give zero. The clamp has to keep the direction and end at the limit.
    const game::bike::CrashPose fast{{0, 1, 0}, {0, 0, 0, 1}, {0, 0, 1e30f}, {1e30f, 0, 0}};
    rpc(server, 3219528302u)->invoke(crashPayload(fast, 1), {.sender = 1});
    // A single step delivers the call, leaving gravity and drag little time to change the speeds
    // before they are read.
    peers.step(1);
    RagdollActivator& other = *peers.crash(2, id);
    ASSERT_TRUE(other.isRagdollActivated());
    for (auto* rb : other.bikeRagdollInstance->getComponentsInChildren<physics::Rigidbody>(true)) {
        // Held to the limits (one physics step of gravity and drag since), not dropped to rest.
        EXPECT_NEAR(glm::length(rb->velocity()), game::bike::kCrashMaxSpeed, 0.5f);
        EXPECT_LE(glm::length(rb->angularVelocity()), game::bike::kCrashMaxSpin + 0.5f);
    }
    // While the flag is set no second crash is relayed, and the flag call is refused outright.
    const int received = peers.count(2, "ActivateRagdollClientRpc RECEIVED");
    rpc(server, 3219528302u)->invoke(crashPayload({}, 1), {.sender = 1});
    net::Bytes off{0x00};
    rpc(server, 2120278018u)->invoke(off, {.sender = 1});
    peers.step(5);
    EXPECT_EQ(peers.count(2, "ActivateRagdollClientRpc RECEIVED"), received);
    // The flag is still set after the owner's own call to it, so the server alone decides when the
    // crash is over.
    EXPECT_TRUE(server.netIsRagdollActive.value());
}

TEST(BikeCrash, AStateRequestIsAnsweredOncePerCrashToItsSender) {
    CrashPeers peers(2);
    const auto id = peers.spawn(1);
    peers.crash(1, id)->ForceActivateRagdoll();
    peers.step(5);
    RagdollActivator& server = *peers.crash(0, id);
    const net::RpcEntry* request = rpc(server, 897151650u);
    // named is the client id written into the request, and sender is the client it really comes
    // from; the server has to compare the two.
    auto ask = [&](std::uint64_t named, net::ClientId sender) {
        net::Bytes b;
        net::ByteWriter w(b);
        net::BufferSerializer s(w);
        s.serializePacked(named);
        request->invoke(b, {.sender = sender});
        peers.step(3);
    };
    // This client already received the original crash call, so the replies are counted from here
    // and not from zero.
    const int before = peers.count(2, "ActivateRagdollClientRpc RECEIVED");
    ask(1, 2);  // names another client
    EXPECT_EQ(peers.count(2, "ActivateRagdollClientRpc RECEIVED"), before);
    EXPECT_EQ(peers.count(1, "ActivateRagdollClientRpc RECEIVED"), 0);
    // The same valid request twice: only the first one is answered, so repeating it cannot make
    // the server send more.
    ask(2, 2);
    ask(2, 2);
    EXPECT_EQ(peers.count(2, "ActivateRagdollClientRpc RECEIVED"), before + 1);
    EXPECT_EQ(peers.count(1, "ActivateRagdollClientRpc RECEIVED"), 0);
}

TEST(BikeCrash, ABikeThatFailsValidationKeepsTheView) {
    CrashPeers peers(0);
    peers.view(0)->EnablePlayerCamera();
    const auto id = peers.spawn(0);
    RagdollActivator& ra = *peers.crash(0, id);
    ra.dummyBikePrefab.clear();
    // Validation must come before the camera is switched. If the view went off first, a crash that
    // never starts would leave the player without a camera.
    ra.ActivateRagdollImmediately({0, 1, 0}, {1, 0, 0, 0}, {}, {});
    EXPECT_FALSE(ra.isRagdollActivated());
    EXPECT_TRUE(peers.view(0)->gameObject().activeSelf());
    EXPECT_TRUE(peers.logged(0, "[RagdollActivator] Cannot activate ragdoll - component validation failed!"));
}

TEST(BikeCrash, AMissingReferenceIsNamedAndTheBikeNeverCrashes) {
    struct Case {
        const char* name;
        std::function<void(RagdollActivator&)> remove;
        const char* error;
    };
    // Each row removes one reference and expects the message that names it. The template rows use
    // names that match nothing, which must be reported just like a missing reference.
    const Case cases[] = {
        {"controller", [](RagdollActivator& r) { r.bikeController = {}; }, "[RagdollActivator] bikeController is null!"},
        {"visible model", [](RagdollActivator& r) { r.bikeController->bikeReferences.BikeModel = {}; },
         "[RagdollActivator] bikeController.bikeReferences.BikeModel is null!"},
        {"dummy template", [](RagdollActivator& r) { r.dummyBikePrefab = "NoSuchBike"; },
         "[RagdollActivator] dummyBikePrefab is null!"},
        {"ragdoll template", [](RagdollActivator& r) { r.characterRagdollPrefab = "NoSuchRagdoll"; },
         "[RagdollActivator] characterRagdollPrefab is null!"},
        {"rider body", [](RagdollActivator& r) { r.characterAnimator = {}; },
         "[RagdollActivator] characterAnimator is null!"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CrashPeers peers(0);
        RagdollActivator& ra = *peers.crash(0, peers.spawn(0));
        // The untouched bike has to validate first, so that the failure after remove() can come
        // only from the reference taken away.
        ASSERT_TRUE(ra.ValidateRagdollComponents());
        k.remove(ra);
        EXPECT_FALSE(ra.ValidateRagdollComponents());
        EXPECT_TRUE(peers.logged(0, k.error));
        ra.ForceActivateRagdoll();
        EXPECT_FALSE(ra.isRagdollActivated());
        EXPECT_FALSE(ra.netIsRagdollActive.value());
    }
}

TEST(BikeCrash, TheRagdollTakesTheRidersPoseAndTheBikesMomentum) {
    CrashPeers peers(0);
    RagdollActivator& ra = *peers.crash(0, peers.spawn(0));
    engine::Transform* head = ra.characterAnimator->getBoneTransform(engine::anim::HumanBone::Head);
    ASSERT_TRUE(head);
    const glm::quat bowed = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 0.2f, 0)));
    // Posed right before the crash with no step in between, so the rider's animation cannot
    // overwrite the head before it is copied.
    head->setRotation(bowed);
    ra.bikeRigidbody->setVelocity({0, 0, 9});
    ra.bikeRigidbody->setAngularVelocity({0, 2, 0});
    // Read back from the body instead of assuming 2, since the physics may store a slightly
    // different or limited value.
    const glm::vec3 spin = ra.bikeRigidbody->angularVelocity();
    ra.ForceActivateRagdoll();
    ASSERT_TRUE(ra.isRagdollActivated());
    auto* animator = ra.characterRagdollInstance()->getComponent<engine::anim::Animator>();
    const glm::quat copied = animator->getBoneTransform(engine::anim::HumanBone::Head)->rotation();
    // A quaternion and its negative are the same rotation, hence the absolute value. 0.9999 allows
    // a difference of about 1.6°.
    EXPECT_GT(std::abs(glm::dot(copied, head->rotation())), 0.9999f);
    for (engine::GameObject* go : {ra.bikeRagdollInstance.get(), ra.characterRagdollInstance()})
        for (auto* rb : go->getComponentsInChildren<physics::Rigidbody>(true)) {
            // No physics step has run since the crash, so each body in both ragdolls must hold the
            // bike's speed almost exactly, untouched by gravity.
            EXPECT_NEAR(rb->velocity().z, 9.0f, 1e-3f);
            EXPECT_NEAR(rb->angularVelocity().y, spin.y, 1e-3f);
        }
}

TEST(BikeCrash, TheServersTimeoutCountsFromEachCrash) {
    CrashPeers peers(1);
    const auto id = peers.spawn(1);
    RagdollActivator& owner = *peers.crash(1, id);
    owner.ForceActivateRagdoll();
    peers.run(3.2f);  // ended by its owner
    ASSERT_FALSE(peers.crash(0, id)->isRagdollActivated());
    owner.ForceActivateRagdoll();
    // Must follow the activation, which is what queues the owner's timed end; cancelling it leaves
    // the crash to the server.
    owner.cancelInvoke();  // this one its owner never ends
    // The second crash is 4.0 s old here and must still run, although 7.2 s have passed since the
    // first. A timeout left over from the first crash would have ended it early. After 1.3 s more
    // the server's own limit is reached.
    peers.run(4.0f);
    EXPECT_TRUE(peers.crash(0, id)->isRagdollActivated());
    peers.run(1.3f);
    EXPECT_FALSE(peers.crash(0, id)->isRagdollActivated());
    // The end decided by the server has to reach the owner as well, although its own timer is
    // gone.
    EXPECT_FALSE(owner.isRagdollActivated());
}

TEST(BikeCrash, AnotherClientLeavingLeavesTheCrash) {
    CrashPeers peers(2);
    const auto id = peers.spawn(1);
    peers.crash(1, id)->ForceActivateRagdoll();
    peers.step(5);
    // Client 2 does not own the bike. The server must look at who left, since only the owner's
    // leaving ends a crash.
    peers.managers[2]->shutdown();
    peers.run(0.5f);
    EXPECT_TRUE(peers.crash(0, id)->isRagdollActivated());
    EXPECT_TRUE(peers.crash(0, id)->netIsRagdollActive.value());
}

TEST(BikeCrash, ReceivedPosesAreBounded) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    using game::bike::CrashPose;
    struct Case {
        const char* name;
        CrashPose pose;
        bool ok;
        CrashPose bounded;
    };
    const CrashPose still{{1, 2, 3}, {0, 0, 0, 1}, {0, 0, 0}, {0, 0, 0}};
    auto with = [&](auto edit) {
        CrashPose p = still;
        edit(p);
        return p;
    };
    // Position is limited by size on either side of zero: -1e5 passes and -1.01e5 does not. A
    // rotation of length 1.2 is scaled back to 1, while 0.4 is refused. Excessive speed is not
    // refused but cut to 50 with its sign kept, so -1e30 becomes -50.
    const Case cases[] = {
        {"a pose at rest", still, true, still},
        {"NaN position", with([&](auto& p) { p.position.y = nan; }), false, {}},
        {"NaN rotation x", with([&](auto& p) { p.rotation.x = nan; }), false, {}},
        {"NaN rotation y", with([&](auto& p) { p.rotation.y = nan; }), false, {}},
        {"NaN rotation z", with([&](auto& p) { p.rotation.z = nan; }), false, {}},
        {"NaN rotation w", with([&](auto& p) { p.rotation.w = nan; }), false, {}},
        {"NaN velocity", with([&](auto& p) { p.velocity.x = nan; }), false, {}},
        {"infinite spin", with([&](auto& p) { p.angularVelocity.z = INFINITY; }), false, {}},
        {"at the world's edge", with([](auto& p) { p.position.x = -1e5f; }), true,
         with([](auto& p) { p.position.x = -1e5f; })},
        {"past it", with([](auto& p) { p.position.x = -1.01e5f; }), false, {}},
        {"a stretched rotation is normalised", with([](auto& p) { p.rotation = {0, 0, 0, 1.2f}; }), true, still},
        {"a rotation too short to trust", with([](auto& p) { p.rotation = {0, 0, 0, 0.4f}; }), false, {}},
        {"1e30 m/s and rad/s are clamped", with([](auto& p) { p.velocity = {0, 0, 1e30f}, p.angularVelocity = {0, -1e30f, 0}; }),
         true, with([](auto& p) { p.velocity = {0, 0, 50}, p.angularVelocity = {0, -50, 0}; })},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The function corrects the pose in place, so it works on a copy and the row stays as
        // written.
        CrashPose p = k.pose;
        ASSERT_EQ(game::bike::boundCrashPose(p), k.ok);
        // What a refused pose holds afterwards is left unspecified, and callers must not use it.
        if (!k.ok) continue;
        EXPECT_NEAR(glm::length(p.position - k.bounded.position), 0.0f, 1e-3f);
        EXPECT_GT(std::abs(glm::dot(p.rotation, k.bounded.rotation)), 0.9999f);
        EXPECT_NEAR(glm::length(p.velocity - k.bounded.velocity), 0.0f, 1e-3f);
        EXPECT_NEAR(glm::length(p.angularVelocity - k.bounded.angularVelocity), 0.0f, 1e-3f);
    }
}

}  // namespace
