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
    void onNetworkSpawn() override { log.push_back("spawn " + std::to_string(static_cast<int>(netSpeed.value()))); }

    std::vector<std::string> log;
    Replicated<float> netSpeed{*this, 0.0f, {.write = WritePermission::Owner}};
    Replicated<NetworkObjectReference> networkVehicle{*this};
};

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
        for (auto* m : {host, client}) m->registerTemplate("Rider", makeRider);
        ASSERT_TRUE(host->startHost({.address = "h", .port = 1}));
        ASSERT_TRUE(client->startClient({.address = "h", .port = 1}));
        step(5);
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            hostWorld.step();
            clientWorld.step();
            network.advance(1.0 / 60.0);
        }
    }
};

TEST_F(Peers, TemplatesSpawnAsEngineObjectsAndReplicate) {
    ASSERT_EQ(client->session().localClientId(), 1u);
    NetworkObject* spawned = host->spawnTemplate("Rider", {.owner = 1}, {.position = glm::vec3(1, 2, 3)});
    ASSERT_NE(spawned, nullptr);
    auto* hostRider = spawned->getComponent<Rider>();
    EXPECT_EQ(hostRider->log, (std::vector<std::string>{"awake", "enable", "spawn 0"}));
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
    rider->netSpeed = 12.5f;
    step(4);
    EXPECT_EQ(hostRider->netSpeed.value(), 12.5f);

    // Destroying the object on the server despawns it on the client.
    const NetworkObjectId id = spawned->networkObjectId();
    hostWorld.destroy(spawned->gameObject());
    step(4);
    EXPECT_EQ(client->networkObject(id), nullptr);
    EXPECT_TRUE(client->session().spawnedObjects().empty());
}

TEST_F(Peers, PlainObjectsAnswerFromThePeersRole) {
    auto& go = clientWorld.createObject("LocalBike");
    go.addComponent<NetworkObject>();
    auto& r = go.addComponent<Rider>();
    EXPECT_FALSE(r.isSpawned());
    EXPECT_FALSE(r.isOwner());
    EXPECT_TRUE(r.isClient());
    EXPECT_FALSE(r.isServer());
    EXPECT_EQ(networkObjectOf(r), go.getComponent<NetworkObject>());
    EXPECT_FALSE(host->spawnTemplate("Unknown"));
}

}  // namespace
