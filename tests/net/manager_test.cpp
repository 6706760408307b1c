/*
 * Runs a host and a client, each in its own engine world, over one in-memory network and checks
 * how NetworkManager turns templates into networked objects. The fixture registers the same two
 * templates on both peers, starts the host, joins the client and steps a few frames, so a test
 * begins with a connected pair. Tests then spawn on the host, step so the messages can travel, and
 * look up the client's copy by network object id. Rider records its callbacks in order, which lets
 * the tests compare lifecycles as lists of strings.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "net/LoopbackTransport.h"
#include "net/NetworkManager.h"

namespace {

using namespace net;

class Rider : public NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "Rider"; }
    void awake() override { log.push_back("awake"); }
    void onEnable() override { log.push_back("enable"); }
    void start() override { log.push_back("start"); }
    // Logs the value held at the moment of spawning, cut to an integer, so 0.0 reads "spawn 0".
    void onNetworkSpawn() override { log.push_back("spawn " + std::to_string(static_cast<int>(netSpeed.value()))); }

    std::vector<std::string> log;
    // Written by the owning peer: when client 1 owns the object, the value travels from the client
    // to the host.
    Replicated<float> netSpeed{*this, 0.0f, {.write = WritePermission::Owner}};
    Replicated<NetworkObjectReference> networkVehicle{*this};
};

// A bike whose seat dummy carries its own (disabled, never spawned) network object and rider.
engine::GameObject* makeBike(engine::World& w, const SpawnInfo& info) {
    auto& go = w.createObject("Bike");
    go.transform().setPosition(info.position);
    go.addComponent<NetworkObject>();
    auto& model = w.createObject("Model");
    model.transform().setParent(&go.transform(), false);
    model.addComponent<Rider>();
    auto& dummy = w.createObject("Dummy");
    dummy.transform().setParent(&model.transform(), false);
    // This second network object marks a border: the riders on Dummy and on Hand below it must not
    // be counted among the root's behaviours.
    dummy.addComponent<NetworkObject>().setEnabled(false);
    dummy.addComponent<Rider>();
    auto& hand = w.createObject("Hand");
    hand.transform().setParent(&dummy.transform(), false);
    hand.addComponent<Rider>();
    // Added last, yet expected first in behaviours(), so the list has to follow the hierarchy from
    // the root down and not the order in which components were added.
    go.addComponent<Rider>();
    return &go;
}

engine::GameObject* makeRider(engine::World& w, const SpawnInfo& info) {
    auto& go = w.createObject("Rider");
    go.transform().setPosition(info.position);
    go.addComponent<NetworkObject>();
    go.addComponent<Rider>();
    return &go;
}

struct Peers : testing::Test {
    LoopbackNetwork network;
    engine::World hostWorld{{.name = "host", .echoLog = false}};
    engine::World clientWorld{{.name = "client", .echoLog = false}};
    NetworkManager* host = nullptr;
    NetworkManager* client = nullptr;

    void SetUp() override {
        host = &hostWorld.addSystem<NetworkManager>(hostWorld, NetworkManagerDesc{.transport = network.createTransport()});
        client = &clientWorld.addSystem<NetworkManager>(clientWorld, NetworkManagerDesc{.transport = network.createTransport()});
        // Both peers need the same template names, since a spawn on the host is rebuilt on the
        // client by the client's own factory.
        for (auto* m : {host, client}) m->registerTemplate("Rider", makeRider);
        for (auto* m : {host, client}) m->registerTemplate("Bike", makeBike);
        // The host has to be listening before the client connects to the same address and port.
        ASSERT_TRUE(host->startHost({.address = "h", .port = 1}));
        ASSERT_TRUE(client->startClient({.address = "h", .port = 1}));
        step(5);
    }
    // Steps the host, then the client, then moves the network clock by one 60 Hz frame. A value
    // set on one peer needs a few of these before the other can see it, hence the step(4) calls in
    // the tests.
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            hostWorld.step();
            clientWorld.step();
            network.advance(1.0 / 60.0);
        }
    }
};

TEST_F(Peers, TemplatesSpawnAsEngineObjectsAndReplicate) {
    // The tests pass owner 1 as a literal, which is right only if the client was given that id.
    ASSERT_EQ(client->session().localClientId(), 1u);
    NetworkObject* spawned = host->spawnTemplate("Rider", {.owner = 1}, {.position = glm::vec3(1, 2, 3)});
    ASSERT_NE(spawned, nullptr);
    auto* hostRider = spawned->getComponent<Rider>();
    // No step has run since the spawn, so "start" is still missing: awake, enable and spawn happen
    // inside spawnTemplate.
    EXPECT_EQ(hostRider->log, (std::vector<std::string>{"awake", "enable", "spawn 0"}));
    // The object refers to itself, so on the client the reference must resolve to the client's
    // copy and not to the host's object.
    hostRider->networkVehicle = NetworkObjectReference{spawned->networkObjectId()};
    step(4);
    NetworkObject* copy = client->networkObject(spawned->networkObjectId());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->transform().position(), glm::vec3(1, 2, 3));
    auto* rider = copy->getComponent<Rider>();
    ASSERT_TRUE(rider->isOwner());
    EXPECT_EQ(rider->log.at(2), "spawn 0");  // spawn after wake and enable, before start
    EXPECT_EQ(rider->log.at(3), "start");
    EXPECT_EQ(client->session().resolve(rider->networkVehicle.value()), copy);
    // Set on the client, which owns the rider. 12.5 is exact as a float, so plain equality holds
    // on the host.
    rider->netSpeed = 12.5f;
    step(4);
    EXPECT_EQ(hostRider->netSpeed.value(), 12.5f);

    // Destroying the object on the server despawns it on the client.
    const NetworkObjectId id = spawned->networkObjectId();
    // The id was copied beforehand because the object behind the pointer goes away here.
    hostWorld.destroy(spawned->gameObject());
    step(4);
    EXPECT_EQ(client->networkObject(id), nullptr);
    EXPECT_TRUE(client->session().spawnedObjects().empty());
}

TEST_F(Peers, ANestedNetworkObjectKeepsItsBehavioursOutOfItsParents) {
    NetworkObject* bike = host->spawnTemplate("Bike", {.owner = 1});
    ASSERT_NE(bike, nullptr);
    ASSERT_EQ(bike->behaviours().size(), 2u) << "the root's and the model's riders, not the dummy's subtree";
    // The order of behaviours() is checked on its own, because the casts by index below depend on
    // root first and model second.
    EXPECT_EQ(&static_cast<Rider*>(bike->behaviours()[0])->gameObject(), &bike->gameObject());
    EXPECT_EQ(static_cast<Rider*>(bike->behaviours()[1])->gameObject().name(), "Model");
    step(4);
    NetworkObject* copy = client->networkObject(bike->networkObjectId());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->behaviours().size(), 2u);
    auto* dummyRider = copy->transform().find("Model/Dummy")->gameObject().getComponent<Rider>();
    EXPECT_FALSE(dummyRider->isSpawned());
    EXPECT_TRUE(static_cast<Rider*>(copy->behaviours()[1])->isOwner());
    // Values still reach the model's rider on the owner's copy.
    static_cast<Rider*>(copy->behaviours()[1])->netSpeed = 7.0f;
    step(4);
    EXPECT_EQ(static_cast<Rider*>(bike->behaviours()[1])->netSpeed.value(), 7.0f);
}

TEST_F(Peers, PlainObjectsAnswerFromThePeersRole) {
    // Created locally and not spawned, so there is no owner and no spawn state; isClient and
    // isServer still answer from the role of the peer whose world holds it.
    auto& go = clientWorld.createObject("LocalBike");
    go.addComponent<NetworkObject>();
    auto& r = go.addComponent<Rider>();
    EXPECT_FALSE(r.isSpawned());
    EXPECT_FALSE(r.isOwner());
    EXPECT_TRUE(r.isClient());
    EXPECT_FALSE(r.isServer());
    EXPECT_EQ(networkObjectOf(r), go.getComponent<NetworkObject>());
    // A name without a registered template yields null.
    EXPECT_FALSE(host->spawnTemplate("Unknown"));
}

}  // namespace
