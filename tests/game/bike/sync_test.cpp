// Bike state replication between peers over the loopback network: copies follow the owner's
// ride within the easing, received values are sanitised, and the server relays no value out of
// range.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "SyncFixture.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "physics/Components.h"

namespace {

using namespace bike_test;
using game::bike::BikeInput;
using game::bike::BikeSync;
using game::bike::MototrixControllerPro;
namespace math = engine::math;

// Dereferences the reference unchecked, so every node handed in must be assigned on the bike under
// test.
engine::Transform& node(const engine::Ref<engine::GameObject>& r) {
    return r.get()->transform();
}

// Measures degrees round the circle: 350 and 10 are 20 apart, not 340. Plain subtraction would
// report a huge gap whenever two nearly equal Euler readings fall on opposite sides of 0.
float angleGap(float a, float b) {
    return std::fabs(math::deltaAngle(a, b));
}

// How far a copy's pose is from its owner's.
struct PoseGap {
    // position and wheels are in metres; the other four are in degrees and never negative.
    float position = 0, heading = 0, lean = 0, wheelie = 0, steer = 0, wheels = 0;
};

// Reads the poses from the scene nodes rather than from the network values, so it measures what a
// player would see on each peer, easing included.
PoseGap gap(const BikeSync& owner, const BikeSync& copy) {
    PoseGap g;
    g.position = glm::distance(owner.transform().position(), copy.transform().position());
    // The full angle between the two orientations, so a stray pitch or roll of the rotator counts
    // as well as yaw.
    g.heading = engine::quat::angle(node(owner.rotator).rotation(), node(copy.rotator).rotation());
    g.lean = angleGap(node(owner.leanTransform).localEulerAngles().z, node(copy.leanTransform).localEulerAngles().z);
    g.wheelie =
        angleGap(node(owner.wheelieTransform).localEulerAngles().x, node(copy.wheelieTransform).localEulerAngles().x);
    // The worse of the two wheels, so one limit on this number bounds both.
    g.wheels = std::max(std::fabs(node(owner.frontWheel).localPosition().y - node(copy.frontWheel).localPosition().y),
                        std::fabs(node(owner.rearWheel).localPosition().y - node(copy.rearWheel).localPosition().y));
    g.steer = angleGap(node(owner.bikeSteering).localEulerAngles().y, node(copy.bikeSteering).localEulerAngles().y);
    return g;
}

// Brakes to a stop without rolling backward.
BikeInput brake(const MototrixControllerPro& b) {
    // Reverse slows the bike only while it still rolls forward faster than 0.5 m/s; at 3 m/s it is
    // used, at 0.4 m/s the handbrake takes over. Holding Reverse to the end would carry the bike
    // through zero and drive it backward.
    return b.localBikeVelocity().z > 0.5f ? BikeInput{.Reverse = 1} : BikeInput{.HandBrake = 1};
}

// Brakes until the bike stands, then holds it a second.
void stop(SyncPeers& peers, MototrixControllerPro& b) {
    // The cap of 500 frames, 10 s at 50 frames a second, ends the loop for a bike that never comes
    // to rest; callers then see it in their own checks.
    for (int i = 0; i < 500 && glm::length(b.localBikeVelocity()) > 0.01f; ++i)
        peers.step(1, [&] { b.bikeInput = brake(b); });
    // The empty input is set each frame and releases whatever brake() last held. The second also
    // gives the copies time to close the gap that their easing leaves.
    peers.run(1.0f, [&] { b.bikeInput = {}; });
}

struct FollowCase {
    std::string name;
    net::ClientId owner;  // peer index = client id
    net::LinkConditions link;
};

class Follow : public testing::TestWithParam<FollowCase> {};

// A ride with throttle, a turn and a wheelie, then braking to a stop: every other peer's copy
// trails by at most the easing's v/15 m, a tick's travel and the link's delay, and settles on
// the owner's pose within 1 cm and 0.5 degrees a second after the owner stops. A client's bike
// reaches the other client through the host's relay.
TEST_P(Follow, CopiesTrailWithinTheEasingAndSettleOnTheOwner) {
    const FollowCase& c = GetParam();
    SyncPeers peers(2, c.link);
    const net::NetworkObjectId id = peers.spawn(c.owner);
    // An id of 0 counts as no object, and all the lookups below depend on it.
    ASSERT_NE(id, 0u);
    // The spawn has to cross the link, and for a client's bike the relay too, before the other
    // peers have an object to look up.
    peers.run(1.0f);
    MototrixControllerPro* bike = peers.bike(c.owner, id);
    BikeSync* owner = peers.sync(c.owner, id);
    ASSERT_TRUE(bike && owner);
    std::vector<BikeSync*> copies;
    // Peer 0 is the host and 1 and 2 are the clients, so two copies remain whichever peer owns the
    // bike.
    for (std::size_t p = 0; p < peers.worlds.size(); ++p)
        if (p != c.owner) copies.push_back(peers.sync(p, id));
    for (BikeSync* copy : copies) ASSERT_NE(copy, nullptr);
    // The test assigns bikeInput itself each frame; switching the provider off leaves it a single
    // writer.
    bike->getComponent<game::bike::BikeInputProvider>()->setEnabled(false);

    // Values go out once per network tick, so a copy can be a thirtieth of a second out of date
    // even on a perfect link: about 0.33 m at 10 m/s.
    const float tick = 1.0f / 30.0f;
    const struct {
        BikeInput input;
        float seconds;
    } phases[] = {
        {{.Accelerate = 1}, 1.5f},
        {{.Accelerate = 0.3f, .SteeringRight = 1}, 1.5f},
        {{.Accelerate = 1, .Wheelie = 1}, 1.5f},
    };
    // The trail is judged against the fastest speed of the last half second (a braking copy
    // still trails by its earlier speed); a lost packet costs one more tick.
    std::vector<float> recent;
    const float ticks = c.link.loss > 0.0 ? 2.0f : 1.0f;
    // worst holds the largest excess over the allowance, not the largest gap. A copy within its
    // allowance gives a negative excess and leaves it at 0, so the final check passes only if no
    // frame went over.
    float worst = 0.0f, maxLean = 0.0f, maxWheelie = 0.0f;
    const auto watch = [&] {
        recent.push_back(glm::length(bike->localBikeVelocity()));
        // 25 samples at 0.02 s a frame make up the half second.
        if (recent.size() > 25) recent.erase(recent.begin());
        const float v = *std::max_element(recent.begin(), recent.end());
        maxLean = std::max(maxLean, angleGap(node(owner->leanTransform).localEulerAngles().z, 0.0f));
        maxWheelie = std::max(maxWheelie, angleGap(node(owner->wheelieTransform).localEulerAngles().x, 0.0f));
        for (BikeSync* copy : copies) {
            // A client's bike seen on the other client crosses two links, owner to host and host
            // to client. The host's view of it, and a client's view of the host's bike, cross one.
            const float hops = (c.owner != 0 && !copy->isServer()) ? 2.0f : 1.0f;
            // At 15 m/s on a clean link this is 1 + 0.5 + 0 + 0.05 = 1.55 m. With loss, 0.1 s
            // latency and two hops it is 1 + 1 + 3 + 0.05 = 5.05 m. The last 0.05 m is slack that
            // also covers a bike standing still.
            const float allowed =
                v / 15.0f + v * tick * ticks + v * static_cast<float>(c.link.latency) * hops + 0.05f;
            worst = std::max(worst, gap(*owner, *copy).position - allowed);
        }
    };
    for (const auto& ph : phases)
        peers.run(ph.seconds, [&] {
            bike->bikeInput = ph.input;
            watch();
        });
    // The same braking as stop(), written out because watch() must also run on each of these
    // frames: slowing down is where a copy's lag outlives the speed that caused it.
    for (int i = 0; i < 500 && glm::length(bike->localBikeVelocity()) > 0.01f; ++i)
        peers.step(1, [&] {
            bike->bikeInput = brake(*bike);
            watch();
        });
    peers.run(1.0f, [&] {
        bike->bikeInput = {};
        watch();
    });
    EXPECT_LE(worst, 0.0f) << "a copy trailed farther than the easing allows";
    // This and the wheelie check guard the comparisons below: on a bike that stayed upright, a
    // copy that ignored lean and wheelie would match its owner anyway.
    EXPECT_GT(maxLean, 5.0f) << "the ride leaned";
    EXPECT_GT(maxWheelie, 5.0f) << "the ride wheelied";
    EXPECT_LT(glm::length(bike->localBikeVelocity()), 0.01f) << "the owner stopped";
    for (BikeSync* copy : copies) {
        const PoseGap g = gap(*owner, *copy);
        EXPECT_LT(g.position, 0.01f);
        EXPECT_LT(g.heading, 0.5f);
        EXPECT_LT(g.lean, 0.5f);
        EXPECT_LT(g.wheelie, 0.5f);
        EXPECT_LT(g.steer, 0.5f);
        EXPECT_LT(g.wheels, 0.01f);
        // A kinematic body is not moved by forces or gravity, so a copy's pose comes from the
        // received values alone. Only the owner's body stays dynamic; two simulating bodies would
        // drift apart.
        EXPECT_TRUE(copy->mototrixController->bikeReferences.BikeRb->isKinematic());
    }
    EXPECT_FALSE(bike->bikeReferences.BikeRb->isKinematic());
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FollowCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const FollowCase& c, std::ostream* os) {
    *os << c.name;
}

// Crosses host and client ownership with a clean and a poor link. latency is in seconds and loss
// is a fraction, so 0.05 means 5 %. The last argument turns each case's name into the test suffix,
// so names must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    BikeSync, Follow,
    testing::Values(FollowCase{"host_bike", 0, {}}, FollowCase{"client_bike_relayed", 1, {}},
                    FollowCase{"host_bike_100ms_5pc_loss", 0, {.latency = 0.1, .loss = 0.05}},
                    FollowCase{"client_bike_100ms_5pc_loss", 1, {.latency = 0.1, .loss = 0.05}}),
    [](const testing::TestParamInfo<FollowCase>& i) { return i.param.name; });

// Two clients and a host; the bike belongs to client 1. The owner's controller is switched off
// so that the test sets the owner's nodes and values itself.
class Edges : public testing::Test {
protected:
    SyncPeers peers{2};
    net::NetworkObjectId id = 0;
    // The same bike as seen by client 1, the host and client 2, in that order.
    BikeSync *owner = nullptr, *onHost = nullptr, *other = nullptr;
    MototrixControllerPro* bike = nullptr;

    void SetUp() override {
        // The heading of 90 degrees matters to the zero-rotation case: a copy that fell back to
        // identity would read 0 and be caught.
        id = peers.spawn(1, {0.0f, 0.45f, 0.0f}, 90.0f);
        peers.run(0.5f);
        owner = peers.sync(1, id);
        onHost = peers.sync(0, id);
        other = peers.sync(2, id);
        bike = peers.bike(1, id);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use these
        // pointers without checking them.
        ASSERT_TRUE(owner && onHost && other && bike);
        // Only the controller stops; BikeSync keeps running and sends whatever the tests put into
        // the nodes and the velocity.
        bike->setEnabled(false);
    }
    std::vector<BikeSync*> copies() const { return {onHost, other}; }
};

TEST_F(Edges, LeanAcrossZeroIsFollowedTheShortWay) {
    node(owner->leanTransform).setLocalEulerAngles({0, 0, 350});
    // Lets both copies settle at 350 first, so that the next change starts them just below 0.
    peers.run(1.0f);
    node(owner->leanTransform).setLocalEulerAngles({0, 0, 10});
    float farthest = 0.0f;
    peers.run(1.0f, [&] {
        // Samples the path on each frame, not just its end. From 350 through 0 to 10 the distance
        // from 0 never exceeds 10, while the long way round would reach 180.
        for (BikeSync* c : copies()) farthest = std::max(farthest, angleGap(node(c->leanTransform).localEulerAngles().z, 0.0f));
    });
    EXPECT_LE(farthest, 10.01f) << "through 0, never through 180";
    for (BikeSync* c : copies()) EXPECT_NEAR(node(c->leanTransform).localEulerAngles().z, 10.0f, 0.1f);
}

TEST_F(Edges, RollingBackwardGivesANegativeSpeedAndAPositiveMagnitude) {
    bike->setLocalBikeVelocity({0.0f, 0.0f, -3.0f});
    peers.run(0.3f);
    for (BikeSync* c : copies()) {
        // For a velocity of (0, 0, -3) the speed is the forward component with its sign, -3, while
        // the magnitude is the vector's length, 3. Code that needs the direction has to read the
        // first.
        EXPECT_FLOAT_EQ(c->GetSyncedCurrentSpeed(), -3.0f);
        EXPECT_FLOAT_EQ(c->GetSyncedLocalVelocityMagnitude(), 3.0f);
    }
}

TEST_F(Edges, OnlyTheOwnersTrickSelectionReachesEveryone) {
    // Both calls come from peers that do not own the bike, the host among them, and must change
    // nothing, even locally. The wait gives a wrong write time to spread, and the index stays at
    // -1, no trick selected.
    other->UpdateSyncedTrickIndex(3);
    onHost->UpdateSyncedTrickIndex(4);
    peers.run(0.3f);
    for (BikeSync* s : {owner, onHost, other}) EXPECT_EQ(s->GetSyncedSelectedTrickIndex(), -1);
    owner->UpdateSyncedTrickIndex(2);
    peers.run(0.3f);
    for (BikeSync* s : {owner, onHost, other}) EXPECT_EQ(s->GetSyncedSelectedTrickIndex(), 2);
    // Going back to -1 shows that clearing the selection is replicated like any other change.
    owner->UpdateSyncedTrickIndex(-1);
    peers.run(0.3f);
    for (BikeSync* s : {owner, onHost, other}) EXPECT_EQ(s->GetSyncedSelectedTrickIndex(), -1);
}

TEST_F(Edges, ResetsOnACopyStraightenItsNodesAndTheOwnerPullsThemBack) {
    node(owner->leanTransform).setLocalEulerAngles({0, 0, 30});
    node(owner->wheelieTransform).setLocalEulerAngles({340, 0, 0});
    peers.run(1.0f);
    other->ResetLeanAngle();
    other->ResetWheelieAngle();
    // Checked before any frame runs, because the reset acts on the nodes at once and the following
    // would soon pull them away from 0 again.
    EXPECT_EQ(node(other->leanTransform).localEulerAngles(), glm::vec3(0.0f));
    EXPECT_EQ(node(other->wheelieTransform).localEulerAngles(), glm::vec3(0.0f));
    EXPECT_FLOAT_EQ(other->netLeanAngle.value(), 30.0f) << "a copy writes no value";
    peers.run(1.0f);
    EXPECT_NEAR(node(other->leanTransform).localEulerAngles().z, 30.0f, 0.1f);
    EXPECT_NEAR(node(other->wheelieTransform).localEulerAngles().x, 340.0f, 0.1f);
    // On the owner the same call also writes the network value, visible here without a step;
    // otherwise the copies would keep easing toward the old 30 degrees.
    owner->ResetLeanAngle();
    EXPECT_FLOAT_EQ(owner->netLeanAngle.value(), 0.0f);
}

TEST_F(Edges, FollowersWheelsRollWithTheOwnersSpeed) {
    // 30 m/s on 0.5 m wheels is about 69 degrees a frame and 115 a tick: a chase of the sampled
    // angle by the shortest way would run backward.
    bike->setLocalBikeVelocity({0.0f, 0.0f, 30.0f});
    peers.run(0.5f);
    float prev = other->frontWheelSpin();
    int backward = 0;
    float turned = 0.0f;
    peers.run(1.0f, [&] {
        const float now = other->frontWheelSpin();
        // The shortest signed turn since the last frame. Its sign can be trusted because a frame's
        // 69 degrees is well below 180, where forward and backward become indistinguishable.
        const float d = math::deltaAngle(prev, now);
        if (d < 0.0f) ++backward;
        turned += d;
        prev = now;
    });
    EXPECT_EQ(backward, 0);
    // 30 / 0.5 = 60 rad/s, or about 3438 degrees, some nine and a half turns. The tolerance of 100
    // degrees is roughly a frame and a half of rolling.
    EXPECT_NEAR(turned, 30.0f / 0.5f * 57.29578f, 100.0f) << "one second at 30 m/s on a 0.5 m wheel";
    // The angle that is sent stays within one turn however far the wheel has rolled, so it does
    // not lose float precision on a long ride.
    EXPECT_GE(owner->netFrontWheelXRot.value(), 0.0f);
    EXPECT_LT(owner->netFrontWheelXRot.value(), 360.0f);
}

// Values the owner's BikeSync would never write (it is switched off here, and the test writes
// them as a cheating owner would): what each copy ends with.
struct Received {
    std::string what;
    std::function<void(BikeSync&)> write;
    std::function<void(const BikeSync&)> check;  // on every copy
};

TEST_F(Edges, ReceivedValuesAreSanitisedOrRefusedBeforeTheRelay) {
    // Otherwise the owner's own sync would overwrite the values written below with good ones from
    // its nodes.
    owner->setEnabled(false);
    // 0.5 + 0.5 / cos 15° is about 1.018, so the height of 10 below must end there.
    const float travel = 0.5f + 0.5f / std::cos(glm::radians(15.0f));
    // The cases fall into two groups. Angles, wheel heights and the current lean are brought into
    // range when used: 1e9 degrees is 2777777 full turns plus 280, and -20 becomes 340. Throttle,
    // steer, magnitude, trick index and non-finite numbers are refused, so the copies keep what
    // they held before.
    const std::vector<Received> cases = {
        {"lean of 1e9 degrees is wrapped", [](BikeSync& o) { o.netLeanAngle.set(1e9f); },
         [](const BikeSync& c) { EXPECT_NEAR(node(c.leanTransform).localEulerAngles().z, 280.0f, 0.1f); }},
        {"negative wheelie angle is wrapped", [](BikeSync& o) { o.netWheelieAngle.set(-20.0f); },
         [](const BikeSync& c) { EXPECT_NEAR(node(c.wheelieTransform).localEulerAngles().x, 340.0f, 0.1f); }},
        {"wheel height above the travel is held to it", [](BikeSync& o) { o.netFrontWheelYPos.set(10.0f); },
         [&](const BikeSync& c) { EXPECT_NEAR(node(c.frontWheel).localPosition().y, travel, 1e-3f); }},
        {"wheel height below the wheel's rest is held to 0", [](BikeSync& o) { o.netRearWheelYPos.set(-4.0f); },
         [](const BikeSync& c) { EXPECT_NEAR(node(c.rearWheel).localPosition().y, 0.0f, 1e-3f); }},
        {"lean beyond the bike's maximum is held to it", [](BikeSync& o) { o.netCurrentLeanAngle.set(-500.0f); },
         [](const BikeSync& c) {
             // The limit keeps the sign: -500 becomes minus the maximum, not plus.
             EXPECT_FLOAT_EQ(c.GetSyncedCurrentLeanAngle(), -c.mototrixController->bikeSettings.maxLeanAngle);
         }},
        {"zero rotation leaves the heading alone", [](BikeSync& o) { o.netRotation.set(glm::quat(0, 0, 0, 0)); },
         [](const BikeSync& c) {
             // A quaternion of length zero describes no rotation and cannot be normalised, so the
             // copies must keep the 90 degrees they were spawned with.
             EXPECT_NEAR(node(c.rotator).eulerAngles().y, 90.0f, 0.5f) << "not snapped to identity";
         }},
        {"throttle 2 is refused", [](BikeSync& o) { o.netInputAccelerate.set(2.0f); },
         [](const BikeSync& c) { EXPECT_NE(c.netInputAccelerate.value(), 2.0f); }},
        {"steer 5 is refused", [](BikeSync& o) { o.netCurrentSteerInput.set(5); },
         [](const BikeSync& c) { EXPECT_NE(c.netCurrentSteerInput.value(), 5); }},
        {"negative speed magnitude is refused", [](BikeSync& o) { o.netLocalVelocityMagnitude.set(-1.0f); },
         [](const BikeSync& c) { EXPECT_GE(c.netLocalVelocityMagnitude.value(), 0.0f); }},
        {"trick -7 is refused", [](BikeSync& o) { o.netSelectedTrickIndex.set(-7); },
         [](const BikeSync& c) { EXPECT_EQ(c.netSelectedTrickIndex.value(), -1) << "was -1"; }},
        {"NaN lean reaches no copy", [](BikeSync& o) { o.netCurrentLeanAngle.set(std::nanf("")); },
         [](const BikeSync& c) { EXPECT_TRUE(std::isfinite(c.netCurrentLeanAngle.value())); }},
        {"infinite position reaches no copy",
         [](BikeSync& o) { o.netPosition.set(glm::vec3(INFINITY, 0.0f, 0.0f)); },
         [](const BikeSync& c) {
             EXPECT_TRUE(std::isfinite(c.netPosition.value().x));
             // The transform is checked as well as the value: easing from an infinite position
             // yields only infinity or NaN, so a single bad frame would lose the bike for good.
             EXPECT_TRUE(std::isfinite(c.transform().position().x));
         }},
    };
    for (const Received& r : cases) {
        SCOPED_TRACE(r.what);
        // Each case from the values the copies hold, so one refusal does not hide the next.
        owner->netLeanAngle.set(onHost->netLeanAngle.value());
        r.write(*owner);
        peers.run(1.0f);
        for (BikeSync* c : copies()) r.check(*c);
        // After a refusal the owner still holds the bad value while the copies hold the old one.
        // Writing the copies' values back makes the peers agree before the next case; a case for
        // another refused value needs its own line here.
        for (BikeSync* c : copies()) {
            owner->netInputAccelerate.set(c->netInputAccelerate.value());
            owner->netCurrentSteerInput.set(c->netCurrentSteerInput.value());
            owner->netLocalVelocityMagnitude.set(c->netLocalVelocityMagnitude.value());
            owner->netSelectedTrickIndex.set(c->netSelectedTrickIndex.value());
            owner->netCurrentLeanAngle.set(c->netCurrentLeanAngle.value());
            owner->netPosition.set(c->netPosition.value());
        }
    }
}

TEST_F(Edges, NonOwnersCannotWrite) {
    // set() reports the refusal through its result, and the loop below confirms that nothing
    // changed on any peer either.
    EXPECT_FALSE(onHost->netLeanAngle.set(45.0f)) << "not even the server";
    EXPECT_FALSE(other->netPosition.set(glm::vec3(100.0f)));
    peers.run(0.5f);
    for (BikeSync* s : {owner, onHost, other}) {
        EXPECT_NE(s->netLeanAngle.value(), 45.0f);
        // The bike was spawned at x = 0 and the refused write asked for 100, so 50 separates the
        // two clearly.
        EXPECT_LT(s->transform().position().x, 50.0f);
    }
}

TEST(BikeSyncPeers, ALateJoinerGetsTheCurrentPose) {
    SyncPeers peers(1);
    const net::NetworkObjectId id = peers.spawn(0);
    MototrixControllerPro* bike = peers.bike(0, id);
    peers.run(2.0f, [&] { bike->bikeInput = {.Accelerate = 1, .SteeringLeft = 1}; });
    // The bike must stand before the new peer joins. With no further movement to send, the joiner
    // can get the pose only from the state handed over on joining.
    stop(peers, *bike);
    peers.addPeer(false);
    peers.run(1.0f, [&] { bike->bikeInput = {}; });
    // The host is peer 0 and the first client peer 1, so the peer just added is 2.
    BikeSync* late = peers.sync(2, id);
    ASSERT_NE(late, nullptr);
    const PoseGap g = gap(*peers.sync(0, id), *late);
    // A copy left at its spawn point would pass the position check if the bike had hardly moved.
    EXPECT_GT(glm::length(bike->transform().position()), 5.0f) << "the bike had moved";
    EXPECT_LT(g.position, 0.01f);
    EXPECT_LT(g.heading, 0.5f);
    EXPECT_EQ(late->GetSyncedSelectedTrickIndex(), -1);
}

TEST(BikeSyncPeers, OwnershipChangeSwitchesWriterAndFollower) {
    SyncPeers peers(1);
    const net::NetworkObjectId id = peers.spawn(0);
    peers.run(0.5f);
    auto* hostObj = peers.managers[0]->networkObject(id);
    // The change is made through the host's session, for both directions of the handover.
    ASSERT_TRUE(peers.managers[0]->session().changeOwnership(*hostObj, 1));
    peers.run(0.5f);
    MototrixControllerPro* onClient = peers.bike(1, id);
    BikeSync* hostCopy = peers.sync(0, id);
    // The two bodies must swap roles together: if both were dynamic the peers would simulate
    // separate rides, and if both were kinematic nobody would move the bike.
    EXPECT_TRUE(hostCopy->mototrixController->bikeReferences.BikeRb->isKinematic());
    EXPECT_FALSE(onClient->bikeReferences.BikeRb->isKinematic());
    peers.run(2.0f, [&] { onClient->bikeInput = {.Accelerate = 1}; });
    stop(peers, *onClient);
    EXPECT_GT(glm::length(onClient->transform().position()), 5.0f) << "the new owner rode";
    EXPECT_LT(gap(*peers.sync(1, id), *hostCopy).position, 0.01f);
    // And back to the host: it simulates and the client's copy follows.
    ASSERT_TRUE(peers.managers[0]->session().changeOwnership(*hostObj, net::kServerClientId));
    peers.run(0.5f);
    // The pointers taken before the handovers are still used here: a change of owner switches the
    // role of the existing objects and does not respawn them.
    EXPECT_FALSE(hostCopy->mototrixController->bikeReferences.BikeRb->isKinematic());
    EXPECT_TRUE(onClient->bikeReferences.BikeRb->isKinematic());
    MototrixControllerPro* onHost = peers.bike(0, id);
    peers.run(1.5f, [&] { onHost->bikeInput = {.Accelerate = 1}; });
    EXPECT_GT(onHost->localBikeVelocity().z, 5.0f);
    stop(peers, *onHost);
    // hostCopy is the owner again by now, despite its name, so it goes in first and the client's
    // copy second.
    EXPECT_LT(gap(*hostCopy, *peers.sync(1, id)).position, 0.01f);
}

}  // namespace
