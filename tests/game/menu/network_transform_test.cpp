/*
 * Tests that poses, parents, scale and body velocities of networked objects reach the other peers,
 * and that the server refuses moves outside its rules. Peers gives a host and its clients a world
 * each over one loopback network; step() runs the worlds for a frame, then advances the network by
 * the same time, so latency is counted in simulated seconds. Objects are spawned on the host,
 * looked up elsewhere by network id, and mostly moved in a callback that runs before the frame.
 * ClientOwned wraps Peers for an object that a client owns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/math/Quaternion.h"
#include "game/menu/AdvancedNetworkTransform.h"
#include "game/menu/MenuNetTypes.h"
#include "net/LoopbackTransport.h"
#include "net/NetworkManager.h"
#include "physics/Components.h"

namespace {

using namespace game;
using net::NetworkManager;
using net::NetworkObject;

// At this step 60 frames are one simulated second, so the frame counts in the tests read as times.
constexpr float kDt = 1.0f / 60.0f;

using Configure = std::function<void(AdvancedNetworkTransform&)>;

// A host and N clients over one loopback network, stepped frame by frame.
struct Peers {
    // Declared ahead of worlds, which point to the registry and use transports made by the
    // network. Members are destroyed in reverse order, so the worlds go first.
    engine::TypeRegistry reg;
    net::LoopbackNetwork network;
    // Index 0 is the host. The same index in worlds and managers means the same peer.
    std::vector<std::unique_ptr<engine::World>> worlds;
    // Not owned; each manager lives in the world at the same index.
    std::vector<NetworkManager*> managers;
    Configure configure;

    // The fixed seed makes a run with jitter repeat exactly. The types are registered before the
    // first world is built on the registry.
    explicit Peers(int clients, net::LinkConditions link = {}, Configure c = {})
        : network(net::LoopbackDesc{.link = link, .seed = 7}), configure(std::move(c)) {
        registerMenuNetTypes(reg);
        addPeer(true);
        for (int i = 0; i < clients; ++i) addPeer(false);
    }

    // May also be called in the middle of a test to add a late joiner. The template callback keeps
    // this, so a Peers object must stay where it was built.
    void addPeer(bool host) {
        auto w = std::make_unique<engine::World>(engine::WorldDesc{.registry = &reg, .echoLog = false});
        auto& m =
            w->addSystem<NetworkManager>(*w, net::NetworkManagerDesc{.transport = network.createTransport()});
        // Each peer registers the same name, so that a spawn on the host can build a matching
        // object there.
        m.registerTemplate("Mover", [this](engine::World& world, const net::SpawnInfo& info) {
            return &makeMover(world, info.position, info.rotation);
        });
        if (host)
            EXPECT_TRUE(m.startHost({.address = "h", .port = 1}));
        else
            EXPECT_TRUE(m.startClient({.address = "h", .port = 1}));
        // Moving the unique_ptr does not move the world itself, so the reference m stays valid for
        // the next line.
        worlds.push_back(std::move(w));
        managers.push_back(&m);
    }

    engine::GameObject& makeMover(engine::World& world, glm::vec3 pos, glm::quat rot) {
        auto& go = world.createObject("Mover");
        go.setActive(false);  // settings are in place before the component wakes
        go.transform().setPositionAndRotation(pos, rot);
        go.addComponent<NetworkObject>();
        auto& t = go.addComponent<AdvancedNetworkTransform>();
        if (configure) configure(t);
        go.setActive(true);
        return go;
    }

    // beforeFrame receives the host's time as it stands before the frame runs. The network
    // advances after the last world, so all peers finish the same frame before time passes on the
    // links.
    void step(int frames = 1, const std::function<void(float)>& beforeFrame = {}, float dt = kDt) {
        for (int i = 0; i < frames; ++i) {
            if (beforeFrame) beforeFrame(hostTime());
            for (auto& w : worlds) w->step(dt);
            network.advance(dt);
        }
    }
    int warnings(std::size_t peer, std::string_view text) const {
        int n = 0;
        for (const auto& l : worlds[peer]->log().lines())
            if (l.level == engine::LogLevel::Warning && l.text.find(text) != std::string::npos) ++n;
        return n;
    }
    float hostTime() const { return static_cast<float>(managers[0]->session().serverTime()); }

    // Spawns on the host whoever the owner is; owner 0 is the host itself. Returns null if the
    // spawn fails.
    AdvancedNetworkTransform* spawn(net::ClientId owner = 0, glm::vec3 at = {}) {
        auto* no = managers[0]->spawnTemplate("Mover", {.owner = owner}, {.position = at});
        return no ? no->getComponent<AdvancedNetworkTransform>() : nullptr;
    }
    // peer is an index into managers, not a client id, and the two can differ. Returns null while
    // the object does not exist on that peer.
    AdvancedNetworkTransform* copy(std::size_t peer, net::NetworkObjectId id) {
        auto* no = managers[peer]->networkObject(id);
        return no ? no->getComponent<AdvancedNetworkTransform>() : nullptr;
    }
};

// The copy is compared with the pose the owner had one delay earlier, not with the owner's present
// pose, so steady lag is allowed and uneven motion is not.
TEST(NetworkTransform, CopiesFollowAMovingTurningOwnerUnderLatencyAndJitter) {
    for (int clients : {1, 2}) {
        SCOPED_TRACE(clients);
        Peers peers(clients, {.latency = 0.1, .jitter = 0.02});
        peers.step(60);
        auto* owner = peers.spawn(0, {20, 0, 0});
        ASSERT_NE(owner, nullptr);
        const auto id = owner->networkObjectId();
        // 10 m/s on a circle of 20 m, facing along the path.
        struct Pose {
            float t;
            glm::vec3 p;
            glm::quat q;
        };
        std::deque<Pose> history;
        // 0.5 rad/s on a radius of 20 m gives 10 m/s. The direction of travel at angle a is (-sin
        // a, 0, cos a), which is +z turned by -a about y. angleAxis takes degrees, hence the
        // factor 57.29578.
        const auto poseAt = [](float t) {
            const float a = 0.5f * t;
            return Pose{t,
                        {20.0f * std::cos(a), 0.0f, 20.0f * std::sin(a)},
                        engine::quat::angleAxis(-a * 57.29578f, {0, 1, 0})};
        };
        const auto move = [&](float now) {
            const float t = now + kDt;  // the time at the end of the frame that sends it
            const float a = 0.5f * t;
            const glm::vec3 p{20.0f * std::cos(a), 0.0f, 20.0f * std::sin(a)};
            const glm::quat q = engine::quat::angleAxis(-a * 57.29578f, {0, 1, 0});
            owner->transform().setPositionAndRotation(p, q);
            history.push_back({t, p, q});
        };
        // A copy shows the past: the link's latency plus the time it smooths over.
        const float delay = 0.1f + owner->interpTime;
        float worstPos = 0, worstAngle = 0;
        for (int frame = 0; frame < 600; ++frame) {
            peers.step(1, move);
            // The first two seconds are left out so that the spawn and the start of smoothing do
            // not count.
            if (frame < 120) continue;
            const Pose ref = poseAt(peers.hostTime() - delay);
            for (int peer = 1; peer <= clients; ++peer) {
                auto* c = peers.copy(static_cast<std::size_t>(peer), id);
                ASSERT_NE(c, nullptr);
                worstPos = std::max(worstPos, glm::length(c->transform().position() - ref.p));
                worstAngle = std::max(worstAngle, engine::quat::angle(c->transform().rotation(), ref.q));
            }
        }
        // At 10 m/s, 0.1 m is 10 ms of travel. The turn is about 28.6 degrees per second, so 2
        // degrees is about 70 ms.
        EXPECT_LT(worstPos, 0.1f);
        EXPECT_LT(worstAngle, 2.0f);
    }
}

// Each part is compared with the value last sent for that part, so a moving object does not resend
// its rotation and a turning one does not resend its position.
TEST(NetworkTransform, EachPartHasItsOwnBaseline) {
    struct Case {
        const char* motion;
        glm::vec3 velocity;
        float turnDegPerSecond;
        std::uint8_t flagsAfterFirst;  // 0: nothing is sent
    } cases[] = {
        {"still", {0, 0, 0}, 0.0f, 0},
        {"moving straight", {3, 0, 1}, 0.0f, pkt::Position},
        {"turning in place", {0, 0, 0}, 90.0f, pkt::Rotation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.motion);
        // The host is alone here; packets are counted at the sender even with nobody to receive
        // them.
        Peers peers(0);
        auto* t = peers.spawn(0, {5, 1, 2});
        ASSERT_NE(t, nullptr);
        peers.step(1);
        const int first = t->sentPackets();
        EXPECT_EQ(first, 1);  // the spawn packet
        int withOtherParts = 0;
        peers.step(120, [&](float) {
            t->transform().setPosition(t->transform().position() + c.velocity * kDt);
            t->transform().rotate(glm::vec3(0, c.turnDegPerSecond * kDt, 0));
            // The callback runs before the frame, so it looks at the packet of an earlier frame.
            // The spawn packet carries other parts too and is excluded by the count.
            if (t->lastSent().flags != c.flagsAfterFirst && t->sentPackets() > first) ++withOtherParts;
        });
        EXPECT_EQ(withOtherParts, 0);
        // 120 frames are 2 s, and 20 sends per second make 40 packets.
        EXPECT_EQ(t->sentPackets() - first, c.flagsAfterFirst ? 40 : 0);
    }
}

// A send interval of 0.05 s is 2.25 frames at 45 fps. If the remainder were dropped at each send,
// packets would leave every third frame, 45 in 3 s instead of 60.
TEST(NetworkTransform, SendRateKeepsTheRemainderOfTheInterval) {
    for (float fps : {30.0f, 60.0f, 45.0f}) {
        Peers peers(0);
        auto* t = peers.spawn();
        const int first = t->sentPackets();
        peers.step(
            static_cast<int>(fps * 3),
            [&](float) {
                t->transform().translate({0.1f, 0, 0});
            },
            1.0f / fps);
        // The tolerance of one covers where the first and last interval happen to fall.
        EXPECT_NEAR(t->sentPackets() - first, 60, 1) << fps;
    }
    // Far objects send less often.
    Peers peers(0);
    auto* t = peers.spawn(0, {100, 0, 0});
    peers.step(2);
    EXPECT_FLOAT_EQ(t->currentSendRate, 11.0f);
    // The estimate is rate times packet size, 11 x 22 = 242 bytes per second, so it falls together
    // with the rate.
    EXPECT_FLOAT_EQ(t->estimatedBandwidthBytesPerSecond, 11.0f * 22.0f);
    // Adapting the rate to distance must not be taken for a setting that was changed after wake.
    EXPECT_EQ(peers.warnings(0, "changed after wake"), 0);
    // 16-bit coding with both body velocities: 12 bytes each on top.
    Peers shortPeers(0, {}, [](AdvancedNetworkTransform& s) {
        s.compression = CompressionMode::Short16;
        s.syncRigidbodyVelocity = true;
        s.syncRigidbodyAngularVelocity = true;
    });
    auto* s = shortPeers.spawn();
    shortPeers.step(2);
    // 16 bytes plus two velocities of 12 make 40 bytes, and 20 sends per second make 800 bytes per
    // second.
    EXPECT_FLOAT_EQ(s->estimatedBandwidthBytesPerSecond, 20.0f * (16.0f + 24.0f));
}

// Frames in which the copy moved by more than `jump`.
int countJumps(Peers& peers, AdvancedNetworkTransform& owner, AdvancedNetworkTransform& copy, int frames,
               float jump, const std::function<void(int)>& atFrame) {
    int jumps = 0;
    glm::vec3 last = copy.transform().position();
    for (int f = 0; f < frames; ++f) {
        // The owner walks at 2 m/s, about 0.033 m per frame, so a jump of several metres cannot
        // come from walking. atFrame runs after this move, so a teleport there overrides it.
        peers.step(1, [&](float) {
            owner.transform().translate({2.0f * kDt, 0, 0});
            atFrame(f);
        });
        const glm::vec3 now = copy.transform().position();
        if (glm::length(now - last) > jump) ++jumps;
        last = now;
    }
    return jumps;
}

// The copy must cross the 499 m in a single frame. Smoothing towards the target would count
// several jumps, and older poses arriving after the teleport would pull the copy back and count
// more.
TEST(NetworkTransform, TeleportSnapsCopiesOnceAndTheyStayThere) {
    Peers peers(2, {.latency = 0.1, .jitter = 0.02});
    peers.step(30);
    auto* owner = peers.spawn(0, {1, 0, 0});
    peers.step(30);
    auto* copy = peers.copy(2, owner->networkObjectId());
    ASSERT_NE(copy, nullptr);
    const glm::vec3 far{500, 0, 0};
    const int jumps = countJumps(peers, *owner, *copy, 180, 5.0f, [&](int f) {
        if (f == 20) owner->teleport(far, glm::quat(1, 0, 0, 0), glm::vec3(1));
    });
    EXPECT_EQ(jumps, 1);
    // The owner walks on after the teleport, so the copy trails by its usual delay; at 2 m/s that
    // stays under a metre.
    EXPECT_LT(glm::length(copy->transform().position() - owner->transform().position()), 1.0f);
    EXPECT_GT(copy->transform().position().x, 400.0f);
    // Only the authority may teleport.
    copy->teleport({0, 0, 0}, glm::quat(1, 0, 0, 0), glm::vec3(1));
    EXPECT_GT(copy->transform().position().x, 400.0f);
}

// The teleport travels from the owner to the server and on to the other client, so it has to keep
// its meaning through the relay.
TEST(NetworkTransform, ClientOwnersTeleportReachesAThirdPeerOnceWithoutSnappingBack) {
    Peers peers(2, {.latency = 0.1, .jitter = 0.02},
                [](AdvancedNetworkTransform& t) { t.serverAuthoritative = false; });
    peers.step(30);
    const auto id = peers.spawn(1, {1, 0, 0})->networkObjectId();
    peers.step(30);
    // Under jitter the clients may have been approved in either order.
    const std::size_t ownerPeer = peers.managers[1]->session().localClientId() == 1 ? 1 : 2;
    auto* owner = peers.copy(ownerPeer, id);
    // The clients sit at 1 and 2, so 3 minus one index gives the other.
    auto* third = peers.copy(3 - ownerPeer, id);
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(third, nullptr);
    ASSERT_TRUE(owner->isAuthoritative());
    const glm::vec3 far{500, 0, 0};
    bool arrived = false;
    int framesBack = 0;
    const int jumps = countJumps(peers, *owner, *third, 180, 5.0f, [&](int f) {
        // Read before the frame runs, so this is where the third peer stood after the previous
        // frame. Once it has arrived, any frame below 400 m counts as falling back.
        const bool there = third->transform().position().x > 400.0f;
        if (arrived && !there) ++framesBack;
        arrived = arrived || there;
        if (f == 20) {
            owner->teleport(far, glm::quat(1, 0, 0, 0), glm::vec3(1));
            // A second write in the same frame; it must not take the teleport's place.
            owner->setState(far + glm::vec3(0.5f, 0, 0), glm::quat(1, 0, 0, 0), glm::vec3(1));
        }
    });
    EXPECT_TRUE(arrived);
    EXPECT_EQ(jumps, 1);
    EXPECT_EQ(framesBack, 0);
    EXPECT_LT(glm::length(third->transform().position() - owner->transform().position()), 1.0f);
    // The server's copy, which applies each write as it comes, agrees.
    EXPECT_LT(glm::length(peers.copy(0, id)->transform().position() - owner->transform().position()), 1.0f);
}

TEST(NetworkTransform, ParentChangesReachCurrentAndLateJoiners) {
    Peers peers(1, {.latency = 0.05});
    peers.step(20);
    // The child is spawned before its carrier, so a late joiner meets the parent id first.
    auto* owner = peers.spawn(0, {12, 0, 0});
    auto* carrier = peers.spawn(0, {10, 0, 0})->networkObject();
    peers.step(5);
    owner->transform().setParent(&carrier->transform(), true);  // noticed without setParent
    peers.step(30);
    // Parents are compared by network id, since each world has its own objects and pointers cannot
    // match. A failed ASSERT leaves just this lambda, not the whole test.
    const auto checkAttached = [&](std::size_t peer) {
        auto* c = peers.copy(peer, owner->networkObjectId());
        ASSERT_NE(c, nullptr);
        auto* parent = c->transform().parent();
        ASSERT_NE(parent, nullptr) << peer;
        EXPECT_EQ(parent->gameObject().getComponent<NetworkObject>()->networkObjectId(),
                  carrier->networkObjectId());
        EXPECT_LT(glm::length(c->transform().position() - owner->transform().position()), 0.01f);
    };
    checkAttached(1);
    // The carrier moves on; the child follows without packets of its own.
    const int sent = owner->sentPackets();
    peers.step(30, [&](float) { carrier->transform().translate({0, 0, 3.0f * kDt}); });
    EXPECT_EQ(owner->sentPackets(), sent);
    // This peer joins after the parent change was sent, so it has to learn the parent from the
    // state it gets on joining.
    peers.addPeer(false);
    peers.step(30);
    checkAttached(1);
    checkAttached(2);
    // Detaching reaches everyone too.
    owner->setParent(nullptr);
    peers.step(30);
    for (std::size_t p : {1u, 2u})
        EXPECT_EQ(peers.copy(p, owner->networkObjectId())->transform().parent(), nullptr);
}

// The third row splits the two ideas: a client owns the object, but its position comes from the
// server, so the server is the one whose movement counts.
TEST(NetworkTransform, AuthorityModesDecideWhoSends) {
    struct Case {
        const char* what;
        bool serverAuthoritative;
        AuthorityType position;
        net::ClientId owner;
        std::size_t mover;  // the peer whose movement the others must follow
    } cases[] = {
        {"server authority, server object", true, AuthorityType::Owner, 0, 0},
        {"owner authority, client object", false, AuthorityType::Owner, 1, 1},
        {"server authority, server-sent position of a client object", true, AuthorityType::Server, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Peers peers(2, {.latency = 0.03}, [&](AdvancedNetworkTransform& t) {
            t.serverAuthoritative = c.serverAuthoritative;
            t.positionXAuthority = c.position;
        });
        peers.step(20);
        auto* spawned = peers.spawn(c.owner, {1, 0, 0});
        peers.step(20);
        const auto id = spawned->networkObjectId();
        // Here the peer index doubles as the client id. The link has no jitter, so the first
        // client is expected to become client 1; if it did not, the authority check below would
        // fail.
        auto* mover = peers.copy(c.mover, id);
        ASSERT_NE(mover, nullptr);
        EXPECT_TRUE(mover->isAuthoritative());
        peers.step(60, [&](float) {
            mover->transform().translate({3.0f * kDt, 0, 0});
            // A peer without authority moving its copy changes nothing elsewhere.
            for (std::size_t p = 0; p < 3; ++p)
                if (p != c.mover) {
                    EXPECT_FALSE(peers.copy(p, id)->isAuthoritative());
                }
        });
        // Half a second without movement lets smoothing catch up, so the last poses can be
        // compared closely.
        peers.step(30);
        for (std::size_t p = 0; p < 3; ++p)
            EXPECT_LT(glm::length(peers.copy(p, id)->transform().position() - mover->transform().position()),
                      0.01f)
                << p;
    }
}

TEST(NetworkTransform, UnusablePacketsAreIgnoredWithOneWarning) {
    // Half precision cannot carry 70 km: the bytes arrive as infinity.
    Peers peers(1, {.latency = 0.02},
                [](AdvancedNetworkTransform& t) { t.compression = CompressionMode::Half16; });
    peers.step(20);
    auto* owner = peers.spawn(0, {3, 0, 0});
    peers.step(20);
    auto* copy = peers.copy(1, owner->networkObjectId());
    ASSERT_NE(copy, nullptr);
    const glm::vec3 good = copy->transform().position();
    EXPECT_LT(glm::length(good - glm::vec3(3, 0, 0)), 0.01f);
    // The largest finite half-precision value is 65504, so 70000 overflows. The changing y makes
    // the three teleports differ from one another.
    for (int i = 0; i < 3; ++i) {
        owner->teleport({70000.0f, static_cast<float>(i), 0}, glm::quat(1, 0, 0, 0), glm::vec3(1));
        peers.step(10);
    }
    // Each bad packet is counted, but the warning is logged once, so a stream of them cannot flood
    // the log.
    EXPECT_EQ(copy->rejectedPackets(), 3);
    // Compared exactly: a rejected packet must not move the copy even slightly.
    EXPECT_EQ(copy->transform().position(), good);
    EXPECT_EQ(peers.warnings(1, "Ignored a pose"), 1);
    // A good packet is applied again.
    owner->teleport({4, 0, 0}, glm::quat(1, 0, 0, 0), glm::vec3(1));
    peers.step(10);
    EXPECT_LT(glm::length(copy->transform().position() - glm::vec3(4, 0, 0)), 0.01f);
}

TEST(NetworkTransform, CodingIsFixedWhenTheObjectWakes) {
    engine::TypeRegistry reg;
    registerMenuNetTypes(reg);
    // This world has no NetworkManager; the coding is settled by waking alone, without a session.
    engine::World w({.registry = &reg, .echoLog = false});
    auto& go = w.createObject("Bad");
    go.setActive(false);
    auto& t = go.addComponent<AdvancedNetworkTransform>();
    t.compression = CompressionMode::Short16;
    t.shortPositionRange = -1.0f;
    // Waking checks the settings as a set. The negative range throws out the whole coding, so the
    // chosen Short16 is lost as well and Float32 takes its place.
    go.setActive(true);
    EXPECT_EQ(t.coding(), TransformCoding{});  // refused, logged, defaults used
    EXPECT_TRUE(w.log().contains("quantisation ranges", engine::LogLevel::Error));
    t.compression = CompressionMode::Half16;  // later changes do not reach the coding
    EXPECT_EQ(t.coding().compression, CompressionMode::Float32);
}

}  // namespace

namespace {

// A speed of 300 m/s arrives as 100, the limit. Spin is read in radians and sent in degrees: 2
// rad/s travels as about 114.59 and is turned back before it is written to the copy.
TEST(NetworkTransform, BodyVelocitiesTravelClampedAndInDegrees) {
    Peers peers(1, {.latency = 0.02}, [](AdvancedNetworkTransform& t) {
        t.syncRigidbodyVelocity = true;
        t.syncRigidbodyAngularVelocity = true;
        t.interpMode = InterpMode::None;
    });
    peers.step(20);
    BodyVelocities ownerBody{.linear = {300, 0, 0}, .angular = {0, 2, 0}};
    BodyVelocities copyBody;
    auto* owner = peers.spawn(0, {1, 0, 0});
    peers.step(20);
    auto* copy = peers.copy(1, owner->networkObjectId());
    ASSERT_NE(copy, nullptr);
    // The callbacks stand in for a physics body. Either pointer may be null, which leaves that
    // part as it is.
    copy->setVelocityBody({.read = [&] { return copyBody; },
                           .write =
                               [&](const glm::vec3* lin, const glm::vec3* ang) {
                                   if (lin) copyBody.linear = *lin;
                                   if (ang) copyBody.angular = *ang;
                               }});
    // The owner only reads its body, so no write callback is needed.
    owner->setVelocityBody({.read = [&] { return ownerBody; }, .write = {}});
    peers.step(20);
    // The object stands still, so its position and rotation are not sent again and just the
    // velocity parts remain.
    EXPECT_EQ(copy->lastReceived().flags, pkt::Velocity | pkt::AngularVelocity);
    EXPECT_NEAR(copy->lastReceived().angularVelocity.y, 114.59156f, 1e-3f);  // degrees per second
    EXPECT_EQ(copyBody.linear, glm::vec3(100, 0, 0));
    EXPECT_NEAR(copyBody.angular.y, 2.0f, 1e-5f);
    // Changes of 0.1 or less (m/s, degrees per second) are not sent.
    const int sent = owner->sentPackets();
    // The new speed is compared with the clamped value that was sent: 100 - 99.95 = 0.05, below
    // the limit. Measured against the raw 300 it would look like a large change.
    ownerBody.linear = {99.95f, 0, 0};
    peers.step(20);
    EXPECT_EQ(owner->sentPackets(), sent);
}

}  // namespace

namespace {

// Here real bodies are used instead of callbacks. The body is added before the component wakes,
// and the component picks it up as targetRigidbody without being told.
TEST(NetworkTransform, CopyBodiesFollowTheOwnersRigidbody) {
    Peers peers(2, {.latency = 0.03}, [](AdvancedNetworkTransform& t) {
        t.serverAuthoritative = false;
        t.syncRigidbodyVelocity = true;
        t.syncRigidbodyAngularVelocity = true;
        auto& rb = t.gameObject().addComponent<physics::Rigidbody>();
        // Gravity and drag would change the velocities between packets and blur the comparison.
        rb.useGravity_ = false;
        rb.angularDrag_ = 0.0f;
    });
    peers.step(20);
    const auto id = peers.spawn(1)->networkObjectId();
    peers.step(20);
    auto* owner = peers.copy(1, id);
    ASSERT_NE(owner, nullptr);
    auto* ownerBody = owner->getComponent<physics::Rigidbody>();
    ASSERT_NE(ownerBody, nullptr);
    ASSERT_EQ(owner->targetRigidbody.get(), ownerBody);
    const auto bodyOf = [&](std::size_t peer) {
        return peers.copy(peer, id)->getComponent<physics::Rigidbody>();
    };
    // The phases follow on from each other: each starts at the velocity where the one before it
    // ended.
    struct Phase {
        const char* what;
        glm::vec3 linear;
        glm::vec3 angular;  // radians per second
        int rampFrames;     // 0: a sudden change
    } phases[] = {
        {"speeding up and spinning", {6, 0, 0}, {0, 2, 0}, 60},
        {"sudden turn", {-3, 0, 4}, {0, -1, 0}, 0},
        {"stopping", {0, 0, 0}, {0, 0, 0}, 30},
    };
    glm::vec3 lin{0.0f}, ang{0.0f};
    for (const auto& ph : phases) {
        SCOPED_TRACE(ph.what);
        const glm::vec3 lin0 = lin, ang0 = ang;
        for (int f = 0; f < ph.rampFrames + 40; ++f) {
            // With 60 ramp frames u rises from 1/60 to 1 and then holds for 40 frames. With none
            // it is 1 at once, which also avoids dividing by zero.
            const float u = ph.rampFrames ? std::min(1.0f, static_cast<float>(f + 1) / ph.rampFrames) : 1.0f;
            lin = glm::mix(lin0, ph.linear, u);
            ang = glm::mix(ang0, ph.angular, u);
            peers.step(1, [&](float) {
                ownerBody->setVelocity(lin);
                ownerBody->setAngularVelocity(ang);
            });
        }
        // The owner's body must keep what was set on it; nothing from the network may overwrite
        // it.
        EXPECT_LT(glm::length(ownerBody->velocity() - ph.linear), 1e-3f);
        for (std::size_t peer : {0u, 2u}) {
            auto* body = bodyOf(peer);
            ASSERT_NE(body, nullptr);
            // Changes up to 0.1 m/s are not sent, so the end of a ramp can leave that much
            // difference. For spin the limit of 0.1 degrees per second is under 0.002 rad/s, well
            // inside 0.01.
            EXPECT_LT(glm::length(body->velocity() - ownerBody->velocity()), 0.15f) << peer;
            EXPECT_LT(glm::length(body->angularVelocity() - ownerBody->angularVelocity()), 0.01f) << peer;
        }
    }
}

}  // namespace

namespace {

// An owner-authority object owned by client 1, on a host and two clients.
struct ClientOwned {
    Peers peers;
    net::NetworkObjectId id = 0;
    std::size_t ownerPeer = 1;
    // The test's own settings run after serverAuthoritative is cleared and may override it. c is
    // captured by value because the lambda is kept for peers that are added later.
    explicit ClientOwned(Configure c, net::LinkConditions link = {.latency = 0.03})
        : peers(2, link, [c](AdvancedNetworkTransform& t) {
              t.serverAuthoritative = false;
              if (c) c(t);
          }) {
        // The clients need time to be approved before client 1 can own anything. The second wait
        // lets the spawn reach them before the accessors are used.
        peers.step(20);
        id = peers.spawn(1, {12, 0, 0})->networkObjectId();
        peers.step(20);
        ownerPeer = peers.managers[1]->session().localClientId() == 1 ? 1 : 2;
    }
    AdvancedNetworkTransform& owner() { return *peers.copy(ownerPeer, id); }
    AdvancedNetworkTransform& server() { return *peers.copy(0, id); }
    AdvancedNetworkTransform& third() { return *peers.copy(3 - ownerPeer, id); }
};

// Used as a Configure, so the body is there before the component wakes. Without gravity the owner
// moves only when the test moves it.
void addBody(AdvancedNetworkTransform& t) {
    auto& rb = t.gameObject().addComponent<physics::Rigidbody>();
    rb.useGravity_ = false;
}

// The server's poses reach the owner late. If they were applied to it, the owner would be dragged
// back and would cover less than the 3 m that 3 m/s gives in one second.
TEST(NetworkTransform, TheOwnersOwnMotionStandsWithPredictionOn) {
    ClientOwned o(addBody);
    AdvancedNetworkTransform& owner = o.owner();
    ASSERT_TRUE(owner.enablePrediction);
    ASSERT_NE(owner.targetRigidbody.get(), nullptr);
    const glm::vec3 start = owner.transform().position();
    o.peers.step(60, [&](float) { owner.transform().translate({3.0f * kDt, 0, 0}); });
    EXPECT_NEAR(owner.transform().position().x - start.x, 3.0f, 0.03f);
    o.peers.step(20);
    // A history that is not empty shows that prediction really ran; otherwise the lack of
    // corrections would prove little.
    EXPECT_FALSE(owner.predictionHistory().empty());
    EXPECT_EQ(o.server().refusedPackets(), 0);
    EXPECT_EQ(owner.corrections(), 0);
    EXPECT_LT(glm::length(o.third().transform().position() - owner.transform().position()), 0.01f);
}

// A small disagreement with the server is left alone to avoid visible twitching, and a larger one
// is snapped. Both offsets are measured from the accepted pose: 0.008 stays and 0.016 goes back to
// 0.
TEST(NetworkTransform, AServerCorrectionBeyondTwicePosThresholdSnapsTheOwner) {
    // A correction also carries rotation, so both ways of coding it are tried.
    for (bool euler : {false, true}) {
        SCOPED_TRACE(euler ? "Euler angles" : "quaternion");
        ClientOwned o([euler](AdvancedNetworkTransform& t) {
            addBody(t);
            t.useEulerRotation = euler;
        });
        AdvancedNetworkTransform& owner = o.owner();
        const glm::quat turned = engine::quat::angleAxis(30.0f, {0, 1, 0});
        owner.transform().setRotation(turned);
        // The server must accept this rotation before the limit is tightened, because the snap is
        // expected to restore it.
        o.peers.step(20);
        // Set on the server's copy alone. The owner keeps its normal limit and goes on sending, so
        // the refusal comes from the server.
        o.server().maxTeleportDistance = 0.001f;  // the server refuses every move from here on
        const glm::vec3 start = owner.transform().position();
        struct Step {
            float offset;     // from the accepted pose; each move is sent (beyond posThreshold)
            bool snapsBack;   // the correction is farther than 2 x posThreshold from the owner
        } steps[] = {{0.008f, false}, {0.016f, true}};
        int corrections = 0;
        for (const Step& s : steps) {
            SCOPED_TRACE(s.offset);
            const int sent = owner.sentPackets();
            owner.transform().setPosition(start + glm::vec3(s.offset, 0, 0));
            o.peers.step(30);
            // Makes sure the move was sent; an unsent move could not be refused and would pass the
            // first row for the wrong reason.
            EXPECT_GT(owner.sentPackets(), sent);
            if (s.snapsBack) ++corrections;
            EXPECT_EQ(owner.corrections(), corrections);
            EXPECT_NEAR(owner.transform().position().x - start.x, s.snapsBack ? 0.0f : s.offset, 1e-4f);
            // The refused pose must not be relayed to the other client.
            EXPECT_NEAR(o.third().transform().position().x, start.x, 1e-4f);
            // The snap takes the server's rotation and scale too (those it accepted).
            EXPECT_LT(engine::quat::angle(owner.transform().rotation(), turned), 0.1f);
            EXPECT_EQ(owner.transform().localScale(), glm::vec3(1.0f));
        }
    }
}

// Each case changes the owner's state in a way the server must not accept. The server has to keep
// its last good pose, relay nothing of the change and hand the good pose to later joiners.
TEST(NetworkTransform, ForgedPacketsReachNoOne) {
    struct Case {
        const char* what;
        std::function<void(ClientOwned&)> forge;
    } cases[] = {
        {"a jump of 5 km in one packet",
         [](ClientOwned& o) {
             o.owner().maxTeleportDistance = 1e9f;  // a hacked client checks nothing
             o.owner().transform().translate({5000, 0, 0});
         }},
        {"a parent that the server has despawned",
         [](ClientOwned& o) {
             auto* carrier = o.peers.spawn(0, {10, 0, 0});
             o.peers.step(20);
             auto* theirs = o.peers.copy(o.ownerPeer, carrier->networkObjectId());
             // The despawn takes 0.03 s to reach the owner, whose copy of the carrier still exists
             // when it is set as parent on the next line.
             o.peers.managers[0]->session().despawn(*carrier->networkObject(), true);
             o.owner().setParent(theirs->networkObject());  // before the despawn arrives
         }},
        {"a zero scale", [](ClientOwned& o) { o.owner().transform().setLocalScale(glm::vec3(0.0f)); }},
        {"a negative scale", [](ClientOwned& o) { o.owner().transform().setLocalScale({1, -1, 1}); }},
        {"an infinite scale",
         [](ClientOwned& o) { o.owner().transform().setLocalScale({1, INFINITY, 1}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Scale has to be synced, or the three scale cases would not send anything to refuse.
        ClientOwned o([](AdvancedNetworkTransform& t) { t.syncScale = true; });
        o.peers.step(10);
        const glm::vec3 pos = o.third().transform().position();
        c.forge(o);
        o.peers.step(30);
        // The owner may repeat a refused pose, so the count can exceed one, while the warning
        // appears once for the object.
        EXPECT_GE(o.server().refusedPackets(), 1);
        EXPECT_EQ(o.peers.warnings(0, "Refused a pose from client"), 1);
        o.peers.addPeer(false);  // a late joiner gets what the server kept
        o.peers.step(30);
        // Checks the server, the other client and the late joiner at index 3. The owner is left
        // out, as the rule concerns what reaches the others.
        for (std::size_t p : {std::size_t{0}, 3 - o.ownerPeer, std::size_t{3}}) {
            AdvancedNetworkTransform* copy = o.peers.copy(p, o.id);
            ASSERT_NE(copy, nullptr) << p;
            EXPECT_LT(glm::length(copy->transform().position() - pos), 0.01f) << p;
            EXPECT_EQ(copy->transform().parent(), nullptr) << p;
            EXPECT_EQ(copy->transform().localScale(), glm::vec3(1.0f)) << p;
        }
    }
}

// The server judges speed against its own copy's limit: 15 m/s stays under 20 and 30 m/s does not.
TEST(NetworkTransform, TheServerHoldsOwnersToTheMovementRule) {
    struct Case {
        float speed;  // metres per second, against a server limit of 20
        bool refused;
    } cases[] = {{15.0f, false}, {30.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        ClientOwned o([](AdvancedNetworkTransform& t) { t.maxTeleportDistance = 20.0f; },
                      {.latency = 0.05, .jitter = 0.01});
        // Lifts the owner's own limit, or it would hold back its fast moves itself and the server
        // would have nothing to refuse.
        o.owner().maxTeleportDistance = 1e9f;
        o.peers.step(60, [&](float) { o.owner().transform().translate({c.speed * kDt, 0, 0}); });
        EXPECT_EQ(o.server().refusedPackets() > 0, c.refused);
        EXPECT_EQ(o.peers.warnings(0, "Refused a pose"), c.refused ? 1 : 0);  // once per object
        // A teleport is not held to the rule and reaches everyone; it spends the allowance that
        // a second of standing still built up.
        o.peers.step(60);
        o.owner().teleport({-3000, 0, 0}, glm::quat(1, 0, 0, 0), glm::vec3(1));
        o.peers.step(1);
        // Five metres in one frame is 300 m/s. The second of rest at 20 m/s would have covered it,
        // but the teleport used that up, so the third peer must stay at the teleport's target.
        o.owner().transform().translate({5, 0, 0});
        o.peers.step(30);
        EXPECT_LT(glm::length(o.third().transform().position() - glm::vec3(-3000, 0, 0)), 0.01f);
    }
}

// The allowance grows with the time since the last accepted pose. At 1000 m/s, 600 m needs 0.6 s;
// at 3600 degrees per second, a half turn needs 180 / 3600 = 0.05 s. Until then the sender repeats
// its old pose or sends nothing.
TEST(NetworkTransform, ASenderHoldsItsLastAcceptedPoseUntilTheAllowanceCoversTheMove) {
    struct Case {
        const char* what;
        glm::vec3 move;
        float turnDegrees;
        float allowedAfter;  // seconds after the last accepted pose
    } cases[] = {
        {"600 m at 1000 m/s", {600, 0, 0}, 0.0f, 0.6f},
        {"a half turn at 3600 degrees per second", {0, 0, 0}, 180.0f, 0.05f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Keeps the full send rate 600 m away; a slower rate would delay the first send and blur
        // the timing.
        Peers peers(1, {}, [](AdvancedNetworkTransform& t) { t.maxDistanceForFullSendRate = 1e6f; });
        auto* t = peers.spawn(0, {1, 0, 0});
        peers.step(20);
        // A small ordinary move just before the big one, so that the waiting time is measured from
        // a fresh pose.
        peers.step(1, [&](float) { t->transform().translate({0.1f, 0, 0}); });
        const float accepted = peers.hostTime();
        const glm::vec3 before = t->transform().position();
        t->transform().translate(c.move);
        t->transform().rotate({0, c.turnDegrees, 0});
        float firstSent = -1.0f;
        // Gives up after 90 frames, 1.5 s, so a move that is never sent fails the check below
        // instead of looping on.
        for (int f = 0; f < 90 && firstSent < 0.0f; ++f) {
            peers.step(1);
            // A turn shows up as a rotation flag in the last packet, a move as a sent position
            // more than 1 m from the old one.
            const bool moved = c.turnDegrees > 0.0f ? t->lastSent().flags & pkt::Rotation
                                                    : glm::length(t->lastSent().pos - before) > 1.0f;
            if (moved) firstSent = peers.hostTime();
            else EXPECT_LT(glm::length(t->lastSent().pos - before), 1e-4f);
        }
        ASSERT_GT(firstSent, 0.0f);
        EXPECT_GE(firstSent - accepted, c.allowedAfter - 1e-4f);
        // 0.06 s is one send interval of 0.05 s plus a little, as the allowance can be reached
        // just after a send.
        EXPECT_LT(firstSent - accepted, c.allowedAfter + 0.06f);  // the next send after that
    }
}

// Trail is the owner's x minus the copy's, so a negative value means the copy has run ahead. The
// rows without position sync show that a carried velocity alone must not move the copy.
TEST(NetworkTransform, ExtrapolateRunsAheadByTheCarriedVelocityAndLerpSmooths) {
    struct Case {
        InterpMode mode;
        bool syncPosition;
        float minTrail, maxTrail;  // metres behind a 10 m/s owner
    } cases[] = {
        {InterpMode::Extrapolate, true, -0.1f, 0.5f},  // at most one send interval's travel
        {InterpMode::Lerp, true, 0.6f, 1.0f},          // shown about interpTime behind
        {InterpMode::Extrapolate, false, 9.0f, 31.0f},  // the copy stays where it was spawned
        {InterpMode::Lerp, false, 9.0f, 31.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Peers peers(1, {}, [&](AdvancedNetworkTransform& t) {
            t.interpMode = c.mode;
            t.syncRigidbodyVelocity = true;
            t.syncScale = true;
            t.syncPosition = c.syncPosition;
        });
        peers.step(20);
        auto* owner = peers.spawn(0, {0, 0, 0});
        const glm::vec3 v{10, 0, 0};
        // The reported velocity has to match the translation below, since extrapolation relies on
        // it between packets.
        owner->setVelocityBody({.read = [&] { return BodyVelocities{.linear = v}; }, .write = {}});
        owner->transform().setLocalScale(glm::vec3(2.0f));
        peers.step(10);
        auto* copy = peers.copy(1, owner->networkObjectId());
        ASSERT_NE(copy, nullptr);
        BodyVelocities copyBody;
        copy->setVelocityBody({.read = [&] { return copyBody; },
                               .write = [&](const glm::vec3* lin, const glm::vec3*) {
                                   if (lin) copyBody.linear = *lin;
                               }});
        float least = 1e9f, most = -1e9f;
        for (int f = 0; f < 180; ++f) {
            peers.step(1, [&](float) { owner->transform().translate(v * kDt); });
            // Measuring starts after one second. With position sync off the copy stays at 0 while
            // the owner goes from 61 x 10/60, about 10.2 m, to 180 x 10/60 = 30 m, hence the
            // limits 9 and 31.
            if (f < 60) continue;
            const float trail = owner->transform().position().x - copy->transform().position().x;
            least = std::min(least, trail);
            most = std::max(most, trail);
        }
        EXPECT_GE(least, c.minTrail);
        EXPECT_LE(most, c.maxTrail);
        // Scale and velocity must arrive in all four rows, also where position is not synced.
        EXPECT_LT(glm::length(copy->transform().localScale() - glm::vec3(2.0f)), 1e-3f);
        EXPECT_LT(glm::length(copyBody.linear - v), 1e-3f);
    }
}

}  // namespace

namespace {

TEST(NetworkTransform, ScaleTravelsWhenSyncedAndATeleportCarriesPoseAndScale) {
    Peers peers(1, {.latency = 0.02}, [](AdvancedNetworkTransform& t) { t.syncScale = true; });
    peers.step(20);
    auto* owner = peers.spawn(0, {1, 0, 0});
    peers.step(10);
    auto* copy = peers.copy(1, owner->networkObjectId());
    ASSERT_NE(copy, nullptr);
    owner->transform().setLocalScale({2, 1, 1});
    peers.step(20);
    EXPECT_LT(glm::length(copy->transform().localScale() - glm::vec3(2, 1, 1)), 1e-4f);
    owner->teleport({5, 0, 0}, glm::quat(1, 0, 0, 0), glm::vec3(3));
    // Checked before any step: a teleport is sent at once and carries every pose part, including
    // the unchanged rotation.
    EXPECT_EQ(owner->lastSent().flags, pkt::Position | pkt::Rotation | pkt::Scale);
    EXPECT_TRUE(owner->lastSent().isTeleport);
    // Three frames are 0.05 s, longer than the 0.02 s of latency, and the pose can be compared
    // exactly because it is set in one go.
    peers.step(3);  // applied on arrival, not smoothed
    EXPECT_EQ(copy->transform().localScale(), glm::vec3(3));
    EXPECT_EQ(copy->transform().position(), glm::vec3(5, 0, 0));
    // setState is an ordinary write that copies smooth towards, so it gets more frames and a
    // tolerance.
    owner->setState({6, 0, 0}, glm::quat(1, 0, 0, 0), glm::vec3(1.5f));
    peers.step(20);
    EXPECT_LT(glm::length(copy->transform().localScale() - glm::vec3(1.5f)), 1e-4f);
}

// Riding a carrier 2000 m away turns the owner's place at x = 12 into -1988 relative to the
// parent. The server must not take that change of reference for a jump, so no packet may be
// refused.
TEST(NetworkTransform, AClientOwnerMayRideAnotherObject) {
    ClientOwned o({});
    auto* carrier = o.peers.spawn(0, {2000, 0, 0});
    o.peers.step(20);
    // The parent has to be the owner's own copy of the carrier, because a transform can be
    // attached only within its world.
    auto* theirs = o.peers.copy(o.ownerPeer, carrier->networkObjectId());
    o.owner().setParent(theirs->networkObject());  // keeps its place in the world
    o.peers.step(20);
    o.owner().transform().translate({1, 0, 0});
    o.peers.step(20);
    EXPECT_EQ(o.server().refusedPackets(), 0);
    AdvancedNetworkTransform& third = o.third();
    ASSERT_NE(third.transform().parent(), nullptr);
    EXPECT_EQ(third.transform().parent()->gameObject().getComponent<NetworkObject>()->networkObjectId(),
              carrier->networkObjectId());
    EXPECT_LT(glm::length(third.transform().position() - o.owner().transform().position()), 0.01f);
}

}  // namespace
