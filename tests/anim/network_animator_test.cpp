// Animator synchronisers between a host and clients over the loopback transport: owner-written
// parameters, ordered triggers, late joiners, refused writers, the value encoding.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "engine/anim/AnimationSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "net/LoopbackTransport.h"
#include "net/anim/NetworkAnimator.h"

namespace {

using namespace net;
using engine::anim::AnimationSystem;
using engine::anim::Animator;
using Json = nlohmann::json;

// Idle -> Shoot on the "Fire" trigger; "Jump" is never consumed.
Json controller() {
    // The states have no motion, since only parameters and state changes are compared. "Grounded"
    // defaults to true, so a false seen on another peer must have come over the network. The
    // transition has duration 0, so a peer is in Shoot as soon as it handles "Fire".
    return {{"name", "Sync"},
            {"parameters", Json::array({{{"name", "Speed"}, {"type", "float"}},
                                        {{"name", "Fire"}, {"type", "trigger"}},
                                        {{"name", "Weapon"}, {"type", "int"}},
                                        {{"name", "Grounded"}, {"type", "bool"}, {"default", true}},
                                        {{"name", "Jump"}, {"type", "trigger"}}})},
            {"layers",
             Json::array({{{"name", "Base"},
                           {"states",
                            Json::array({{{"name", "Idle"},
                                          {"transitions",
                                           Json::array({{{"to", "Shoot"},
                                                         {"duration", 0.0},
                                                         {"conditions", Json::array({{{"parameter", "Fire"},
                                                                                      {"mode", "if"}}})}}})}},
                                         {{"name", "Shoot"}}})}}})}};
}

// One end of the connection with its own type registry, world and network manager. Host and
// clients run the same constructor, so they know the same controller and the same template names,
// which a spawn by name depends on.
struct Peer {
    // Declared before the world, which keeps a pointer to it: members are destroyed in reverse
    // order, so the registry outlives the world.
    engine::TypeRegistry reg;
    std::unique_ptr<engine::World> world;
    // Not owned: the manager is a system of the world and goes with it.
    NetworkManager* net = nullptr;

    Peer(LoopbackNetwork& network, const char* name) {
        // Both sets of types are registered before the world is made and before any component of
        // them is added.
        engine::anim::registerAnimTypes(reg);
        registerNetAnimTypes(reg);
        world = std::make_unique<engine::World>(
            engine::WorldDesc{.registry = &reg, .name = name, .echoLog = false});
        auto& anim = world->addSystem<AnimationSystem>(*world);
        std::string error;
        auto c = anim.library().addController(controller(), &error);
        EXPECT_TRUE(c) << error;
        net = &world->addSystem<NetworkManager>(*world,
                                                NetworkManagerDesc{.transport = network.createTransport()});
        // Builds a spawn function for one kind of synchroniser. Both lambdas capture by value
        // because the manager calls them long after this constructor has returned.
        auto make = [c](bool owner) {
            return [c, owner](engine::World& w, const SpawnInfo&) {
                auto& go = w.createObject("Character");
                go.addComponent<NetworkObject>();
                // The Animator sits on a child object and the synchroniser on the root, so the
                // synchroniser has to find it below itself. The child gets its controller before
                // the synchroniser is added.
                auto& model = w.createObject("Model", &go.transform());
                model.addComponent<Animator>().setController(c);
                if (owner)
                    go.addComponent<OwnerNetworkAnimator>();
                else
                    go.addComponent<NetworkAnimator>();
                return &go;
            };
        };
        net->registerTemplate("OwnerCharacter", make(true));
        net->registerTemplate("ServerCharacter", make(false));
    }
    // Null while this peer has no object with that id, for example before the spawn has arrived.
    Animator* animator(NetworkObjectId id) const {
        NetworkObject* o = net->networkObject(id);
        return o ? o->getComponentInChildren<Animator>() : nullptr;
    }
    NetworkAnimator* sync(NetworkObjectId id) const {
        NetworkObject* o = net->networkObject(id);
        // Asking for the base type also finds an OwnerNetworkAnimator, so the same helper serves
        // both templates.
        return o ? o->getComponent<NetworkAnimator>() : nullptr;
    }
};

// A host and one client, joined over one loopback network and stepped together. Tests add more
// clients with addClient() and move time with step().
struct Sync : ::testing::Test {
    // Declared before the peers so that it is destroyed after them; their transports were created
    // from it.
    LoopbackNetwork network;
    std::vector<std::unique_ptr<Peer>> peers;  // 0 host, then clients

    Peer& host() { return *peers[0]; }
    Peer& addClient(int settle = 6) {
        // Peers are held by pointer, so a Peer& or Animator* taken earlier stays valid when
        // another client makes the vector grow.
        peers.push_back(std::make_unique<Peer>(network, "client"));
        EXPECT_TRUE(peers.back()->net->startClient({.address = "h", .port = 1}));
        // Connecting takes several frames of messages in both directions; the returned client is
        // expected to be joined by then.
        step(settle);
        return *peers.back();
    }
    void SetUp() override {
        peers.push_back(std::make_unique<Peer>(network, "host"));
        // The host has to be up before the first client connects. That client is the one the tests
        // address as id 1 and as peers[1].
        ASSERT_TRUE(host().net->startHost({.address = "h", .port = 1}));
        addClient();
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            // All worlds step first and the network's clock moves after them, so every peer has
            // run the same number of frames when messages move on.
            for (auto& p : peers) p->world->step(1.0f / 60.0f);
            network.advance(1.0 / 60.0);
        }
    }
    NetworkObjectId spawn(const char* name, ClientId owner) {
        // Spawning goes through the host whoever the owner is; the frames after it let the object
        // reach the clients.
        NetworkObject* o = host().net->spawnTemplate(name, {.owner = owner});
        EXPECT_NE(o, nullptr);
        step(4);
        return o ? o->networkObjectId() : kNoNetworkObject;
    }
};

TEST_F(Sync, OwnerParametersReachEveryPeerAndLateJoinersStartWithThem) {
    const NetworkObjectId id = spawn("OwnerCharacter", 1);
    Peer& owner = *peers[1];
    ASSERT_TRUE(owner.sync(id)->hasAuthority());
    // Being the server gives the host no authority over an owner-written animator.
    EXPECT_FALSE(host().sync(id)->hasAuthority());
    EXPECT_FALSE(host().sync(id)->isServerAuthoritative());
    EXPECT_EQ(owner.sync(id)->networkTypeName(), "OwnerNetworkAnimator");

    Animator* a = owner.animator(id);
    // Parameters are written straight to the Animator and the synchroniser picks up the change.
    // Only triggers go through the synchroniser's own calls, as their order matters.
    a->setFloat("Speed", 1.0f);
    a->setFloat("Speed", 3.5f);  // latest value of the frame wins
    a->setInteger("Weapon", -7);
    a->setBool("Grounded", false);
    step(5);
    for (Peer* p : {&host()}) {
        Animator* b = p->animator(id);
        EXPECT_FLOAT_EQ(b->getFloat("Speed"), 3.5f);
        EXPECT_EQ(b->getInteger("Weapon"), -7);
        EXPECT_FALSE(b->getBool("Grounded"));
    }

    // A client joining now gets the current values with the spawn, and later changes after it.
    Peer& late = addClient(8);
    // Stops the test here if the spawn did not reach the new client, since the lines below use the
    // pointer.
    ASSERT_NE(late.animator(id), nullptr);
    EXPECT_FLOAT_EQ(late.animator(id)->getFloat("Speed"), 3.5f);
    EXPECT_EQ(late.animator(id)->getInteger("Weapon"), -7);
    EXPECT_FALSE(late.animator(id)->getBool("Grounded"));
    // This change starts at one client and has to show up both on the host and on the other
    // client.
    a->setFloat("Speed", 0.25f);
    step(5);
    EXPECT_FLOAT_EQ(late.animator(id)->getFloat("Speed"), 0.25f);
    EXPECT_FLOAT_EQ(host().animator(id)->getFloat("Speed"), 0.25f);
}

TEST_F(Sync, TriggersFromTheOwnerArriveInOrderAndDriveTransitions) {
    // Joins before the spawn, so this client receives the triggers as they happen and not as part
    // of a late join.
    Peer& other = addClient();
    const NetworkObjectId id = spawn("OwnerCharacter", 1);
    Peer& owner = *peers[1];
    NetworkAnimator* s = owner.sync(id);

    // Set, reset and set another in one frame: order decides what stays set.
    ASSERT_TRUE(s->setTrigger("Jump"));
    // Nothing consumes "Jump", so it would stay set on a peer that merged these calls or applied
    // the last reset before the last set.
    ASSERT_TRUE(s->resetTrigger("Jump"));
    ASSERT_TRUE(s->setTrigger("Fire"));
    ASSERT_TRUE(s->setTrigger("Jump"));
    ASSERT_TRUE(s->resetTrigger("Jump"));
    step(5);
    for (Peer* p : {&host(), &other, &owner}) {
        Animator* b = p->animator(id);
        EXPECT_FALSE(b->isTriggerSet("Jump"));
        EXPECT_FALSE(b->isTriggerSet("Fire"));  // consumed by the transition
        EXPECT_TRUE(b->getCurrentStateInfo(0).isName("Shoot"));
    }

    // A value written before a trigger is in place when the trigger lands.
    owner.animator(id)->setFloat("Speed", 9.0f);
    ASSERT_TRUE(s->setTrigger("Jump"));
    // Only the host's world steps and the network's clock stands still, so the owner has sent
    // nothing that could arrive.
    host().world->step(1.0f / 60.0f);  // no delivery yet: nothing has moved
    // The arrival frame is not fixed, so each frame is checked: wherever "Jump" is already set,
    // "Speed" must be 9 in that same frame, not one later.
    for (int i = 0; i < 6; ++i) {
        step();
        for (Peer* p : {&host(), &other})
            if (p->animator(id)->isTriggerSet("Jump")) {
                EXPECT_FLOAT_EQ(p->animator(id)->getFloat("Speed"), 9.0f);
            }
    }
    // Makes sure the check inside the loop ran for this client; if the trigger never arrived, the
    // loop would pass without comparing anything.
    EXPECT_TRUE(other.animator(id)->isTriggerSet("Jump"));
}

TEST_F(Sync, PeersWithoutAuthorityAreRefused) {
    const NetworkObjectId id = spawn("OwnerCharacter", 1);
    Peer& owner = *peers[1];
    // The host does not own the character: its trigger is refused and goes nowhere.
    EXPECT_FALSE(host().sync(id)->setTrigger("Jump"));
    // The owner has authority here, so the name alone causes the refusal: a float, an unknown name
    // and an empty one.
    EXPECT_FALSE(owner.sync(id)->setTrigger("Speed"));  // not a trigger
    EXPECT_FALSE(owner.sync(id)->setTrigger("Nope"));
    EXPECT_FALSE(owner.sync(id)->setTrigger(""));
    // A non-owner's local parameter change is not sent.
    host().animator(id)->setFloat("Speed", 4.0f);
    // Gives a message sent by mistake time to arrive, so that finding nothing afterwards means
    // something.
    step(5);
    EXPECT_FALSE(owner.animator(id)->isTriggerSet("Jump"));
    // The refused call must not set the trigger locally either, or the host would differ from all
    // other peers.
    EXPECT_FALSE(host().animator(id)->isTriggerSet("Jump"));
    // 0 is what "Speed" starts with, as the controller gives it no default.
    EXPECT_FLOAT_EQ(owner.animator(id)->getFloat("Speed"), 0.0f);
}

TEST_F(Sync, ServerAuthoritativeSynchroniserTakesTheServersValues) {
    const NetworkObjectId id = spawn("ServerCharacter", 1);
    Peer& client = *peers[1];
    ASSERT_TRUE(host().sync(id)->isServerAuthoritative());
    EXPECT_TRUE(host().sync(id)->hasAuthority());
    EXPECT_FALSE(client.sync(id)->hasAuthority());  // owning the object is not enough
    host().animator(id)->setFloat("Speed", 2.0f);
    EXPECT_TRUE(host().sync(id)->setTrigger("Jump"));
    EXPECT_FALSE(client.sync(id)->setTrigger("Fire"));
    step(5);
    EXPECT_FLOAT_EQ(client.animator(id)->getFloat("Speed"), 2.0f);
    // "Jump" has no transition, so it is still set whichever of the five frames it arrived in.
    EXPECT_TRUE(client.animator(id)->isTriggerSet("Jump"));
    EXPECT_FALSE(host().animator(id)->isTriggerSet("Fire"));
}

TEST(AnimatorParameterState, RoundTripsAndRejectsBadInput) {
    using engine::anim::ParameterKind;
    AnimatorParameterState st;
    // One entry for each kind the state carries, each filling only the member its kind uses. The
    // negative values check that the sign survives.
    st.values = {{.kind = ParameterKind::Float, .f = -2.5f},
                 {.kind = ParameterKind::Int, .i = -123456},
                 {.kind = ParameterKind::Bool, .b = true}};
    Bytes bytes;
    ByteWriter w(bytes);
    BufferSerializer ws(w);
    st.serialize(ws);
    AnimatorParameterState back;
    ByteReader r(bytes);
    BufferSerializer rs(r);
    back.serialize(rs);
    // Success needs both halves: no read error and no bytes left over. The cases below count as
    // refused when either fails.
    ASSERT_TRUE(rs.ok() && r.atEnd());
    ASSERT_EQ(back.values.size(), 3u);
    EXPECT_EQ(back.values[0].f, -2.5f);
    EXPECT_EQ(back.values[1].i, -123456);
    EXPECT_TRUE(back.values[2].b);

    // count, then per entry: kind byte and the value
    auto encode = [](std::uint64_t count, std::vector<std::uint8_t> kinds, float f = 1.0f) {
        // The count is written as given and need not match the kinds, which lets a case lie:
        // encode(2, {0}) announces two entries and carries one.
        Bytes out;
        ByteWriter bw(out);
        bw.packed(count);
        for (auto k : kinds) {
            bw.u8(k);
            // Only kind 0 gets a value here, so a buffer with another kind ends right after its
            // kind byte.
            if (k == 0) bw.f32(f);
        }
        return out;
    };
    struct Case {
        const char* what;
        Bytes data;
    };
    // Kind 3 is refused although it names a real parameter kind: triggers travel as ordered calls
    // and have no place in this state. "too many" is one over the limit and carries no entries.
    const Case cases[] = {
        {"trigger kind", encode(1, {3})},
        {"unknown kind", encode(1, {9})},
        {"too many", encode(AnimatorParameterState::kMaxParameters + 1, {})},
        {"truncated", encode(2, {0})},
        {"non-finite float", encode(1, {0}, std::numeric_limits<float>::quiet_NaN())},
        {"infinite float", encode(1, {0}, std::numeric_limits<float>::infinity())},
    };
    {
        // A valid buffer has to pass first; otherwise the cases below could all fail just because
        // the encoder is wrong.
        AnimatorParameterState ok;
        Bytes good = encode(1, {0}, 2.0f);
        ByteReader gr(good);
        BufferSerializer gs(gr);
        ok.serialize(gs);
        ASSERT_TRUE(gs.ok() && gr.atEnd());  // the encoder above matches the format
        EXPECT_EQ(ok.values.at(0).f, 2.0f);
    }
    for (const Case& c : cases) {
        AnimatorParameterState out;
        ByteReader cr(c.data);
        BufferSerializer cs(cr);
        out.serialize(cs);
        EXPECT_FALSE(cs.ok() && cr.atEnd()) << c.what;
    }
}

}  // namespace
