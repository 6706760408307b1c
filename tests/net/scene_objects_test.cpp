/*
 * Checks how networked objects placed in a scene file are matched between a host and a client.
 * Host and client load scenes from JSON built here, and an object's scene id comes from the
 * scene's name and build index plus the object's path, so equal scenes give equal ids. Once the
 * host runs it spawns its active lamps, and the client binds those spawns to the lamps it already
 * loaded instead of creating new ones. The tests follow that binding, what happens when the
 * client's scene differs, the rules for ids, and which objects outlive a change of scene. Lamp
 * notes its callbacks with its object's name, so order and count can be compared.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "net/LoopbackTransport.h"
#include "net/NetworkManager.h"
#include "net/Register.h"

namespace {

using namespace net;
using nlohmann::json;

// A networked behaviour that records its lifecycle (into `sink` when set, else its own log).
class Lamp : public NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "Lamp"; }
    void awake() override { note("awake"); }
    void onEnable() override { note("enable"); }
    void start() override { note("start"); }
    void onNetworkSpawn() override { note("spawn " + std::to_string(brightness.value())); }
    void onNetworkDespawn() override { note("despawn"); }

    // The object's name comes first, so notes from several lamps in one sink stay distinguishable.
    // A sink also remains readable after its lamp is destroyed, which the scene change test needs
    // for "despawn".
    void note(const std::string& what) { (sink ? *sink : log).push_back(gameObject().name() + " " + what); }

    std::vector<std::string> log;
    std::vector<std::string>* sink = nullptr;
    Replicated<int> brightness{*this, 0};
    // Written by the owner, unlike brightness, which the server sets; the test uses one of each to
    // check both directions.
    Replicated<float> ownerDial{*this, 0.0f, {.write = WritePermission::Owner}};
};

// The component names are looked up in the type registry when the scene loads, so they must match
// the registered ones.
json lampObject(const std::string& name, bool active = true) {
    return {{"name", name},
            {"active", active},
            {"components", json::array({{{"type", "NetworkObject"}}, {{"type", "Lamp"}}})}};
}

// Two lamps with the same name under one parent (told apart by sibling index), one inactive lamp
// at the root, and a plain object.
json garage() {
    return {{"objects",
             json::array({
                 {{"name", "Props"}, {"children", json::array({lampObject("Lamp"), lampObject("Lamp")})}},
                 {{"name", "Floor"}},
                 lampObject("Spare", false),
             })}};
}

json street() {
    return {{"objects", json::array({lampObject("StreetLamp")})}};
}

struct ScenePeers : testing::Test {
    engine::TypeRegistry reg;
    // Declared before the worlds on purpose to keep: members are destroyed in reverse order, so
    // lamps that still write a note during teardown find their sink alive. The registry and the
    // network outlive the worlds for the same reason.
    std::vector<std::string> hostSink, clientSink;  // lamps spawned from the template
    LoopbackNetwork network;
    std::unique_ptr<engine::World> hostWorld, clientWorld;
    NetworkManager* host = nullptr;
    NetworkManager* client = nullptr;

    void SetUp() override {
        // Both registrations must come before a scene load, because garage() and street() name
        // NetworkObject and Lamp as text.
        net::registerTypes(reg);
        reg.add<Lamp>("Lamp", "Test.Lamp");
        makePeers();
    }
    // Fresh host and client worlds (the previous ones go).
    void makePeers() {
        // From here until they are assigned again, host and client point at managers of worlds
        // that are gone. Pointers a test took from the old worlds become invalid as well.
        clientWorld.reset();
        hostWorld.reset();
        hostWorld = std::make_unique<engine::World>(
            engine::WorldDesc{.registry = &reg, .name = "host", .echoLog = false});
        clientWorld = std::make_unique<engine::World>(
            engine::WorldDesc{.registry = &reg, .name = "client", .echoLog = false});
        host = &hostWorld->addSystem<NetworkManager>(
            *hostWorld, NetworkManagerDesc{.transport = network.createTransport()});
        client = &clientWorld->addSystem<NetworkManager>(
            *clientWorld, NetworkManagerDesc{.transport = network.createTransport()});
        // Each peer's factory captures its own sink pointer by value. It refers to a fixture
        // member, so it stays good after the loop ends and across another makePeers().
        for (auto [m, sink] : {std::pair{host, &hostSink}, std::pair{client, &clientSink}}) {
            m->registerTemplate("Crate", [sink](engine::World& w, const SpawnInfo&) {
                auto& go = w.createObject("Crate");
                go.addComponent<NetworkObject>();
                // The sink is set once addComponent has returned, so notes made during that call
                // land in the lamp's own log.
                go.addComponent<Lamp>().sink = sink;
                return &go;
            });
        }
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            hostWorld->step();
            clientWorld->step();
            network.advance(1.0 / 60.0);
        }
    }
    // The host gets two frames to spawn its scene lamps before the client joins, so the client
    // learns of them on joining. Load the scenes before calling this. A failed ASSERT leaves only
    // this helper; the calling test goes on.
    void connect() {
        ASSERT_TRUE(host->startHost({.address = "h", .port = 1}));
        step(2);
        ASSERT_TRUE(client->startClient({.address = "h", .port = 1}));
        step(6);
        ASSERT_EQ(client->session().localClientId(), 1u);
    }
    // The true argument includes inactive objects; without "Spare" the garage would count 2 lamps
    // instead of 3.
    static std::vector<Lamp*> lamps(engine::World& w) { return w.findObjectsOfType<Lamp>(true); }
    // Counts the log lines that contain the text, whatever their level.
    static int errorsContaining(engine::World& w, const std::string& text) {
        int n = 0;
        for (auto& line : w.log().lines())
            if (line.text.find(text) != std::string::npos) ++n;
        return n;
    }
};

TEST_F(ScenePeers, SceneObjectsSpawnAfterStartAndBindToTheClientsCopies) {
    // An object kept from before the load shifts the client's root list; ids must not move.
    clientWorld->dontDestroyOnLoad(clientWorld->createObject("Menu"));
    // 2 is the build index. It is part of the scene's identity, so both peers must load with the
    // same name and the same index.
    ASSERT_TRUE(hostWorld->scenes().loadSceneFromJson(garage(), "Garage", 2));
    ASSERT_TRUE(clientWorld->scenes().loadSceneFromJson(garage(), "Garage", 2));
    auto hostLamps = lamps(*hostWorld), clientLamps = lamps(*clientWorld);
    ASSERT_EQ(hostLamps.size(), 3u);
    ASSERT_EQ(clientLamps.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(hostLamps[i]->networkObject()->sceneObjectId(),
                  clientLamps[i]->networkObject()->sceneObjectId());
    // The two lamps share a name and a parent, so their sibling index alone keeps the ids apart.
    EXPECT_NE(hostLamps[0]->networkObject()->sceneObjectId(), hostLamps[1]->networkObject()->sceneObjectId());

    step(2);
    EXPECT_FALSE(hostLamps[0]->isSpawned());  // not before the network runs
    hostLamps[0]->brightness = 3;             // pre-spawn write: the initial value
    connect();

    // Host: spawned after awake, enable and start; the inactive lamp stays out.
    EXPECT_EQ(hostLamps[0]->log,
              (std::vector<std::string>{"Lamp awake", "Lamp enable", "Lamp start", "Lamp spawn 3"}));
    EXPECT_TRUE(hostLamps[1]->isSpawned());
    EXPECT_FALSE(hostLamps[2]->isSpawned());
    // Three lamps are loaded, but "Spare" is inactive, which leaves two spawned.
    EXPECT_EQ(host->session().spawnedObjects().size(), 2u);

    // Client: the server's spawns bound to its own copies, nothing created.
    EXPECT_EQ(lamps(*clientWorld).size(), 3u);
    EXPECT_EQ(client->session().spawnedObjects().size(), 2u);
    for (int i : {0, 1}) {
        ASSERT_TRUE(clientLamps[i]->isSpawned()) << i;
        // A scene id pairs the copies, while the network object id is given at spawn; after
        // binding both peers must agree on the latter too.
        EXPECT_EQ(clientLamps[i]->networkObjectId(), hostLamps[i]->networkObjectId());
    }
    // The host's 3 is already in place when the client's spawn callback runs; the second lamp was
    // not touched and reports its default 0.
    EXPECT_EQ(clientLamps[0]->log.back(), "Lamp spawn 3");
    EXPECT_EQ(clientLamps[1]->log.back(), "Lamp spawn 0");

    // Values flow owner -> copy: the server's, then a client owner's after a hand-off.
    hostLamps[1]->brightness = 9;
    // Client 1 becomes the owner, which it must be before its write to ownerDial below counts. The
    // brightness set just before still has to arrive.
    ASSERT_TRUE(host->session().changeOwnership(*hostLamps[1]->networkObject(), 1));
    step(4);
    EXPECT_EQ(clientLamps[1]->brightness.value(), 9);
    EXPECT_EQ(clientLamps[0]->brightness.value(), 3);
    ASSERT_TRUE(clientLamps[1]->isOwner());
    clientLamps[1]->ownerDial = 0.5f;
    step(4);
    EXPECT_EQ(hostLamps[1]->ownerDial.value(), 0.5f);

    // The inactive one spawns once it is active and started, and binds as well.
    hostLamps[2]->gameObject().setActive(true);
    step(4);
    EXPECT_TRUE(hostLamps[2]->isSpawned());
    EXPECT_TRUE(clientLamps[2]->isSpawned());
    EXPECT_EQ(clientLamps[2]->networkObjectId(), hostLamps[2]->networkObjectId());
    EXPECT_EQ(lamps(*clientWorld).size(), 3u);
}

TEST_F(ScenePeers, ClientsWithoutTheSameSceneCreateNoCopies) {
    struct Case {
        const char* name;
        std::optional<std::pair<std::string, int>> clientScene;  // name, build index; none: no load
        // How many spawns the client should bind: both active garage lamps when the scene matches,
        // otherwise none.
        std::size_t bound;
    };
    const Case cases[] = {
        {"no scene", std::nullopt, 0},
        {"other name", std::pair{std::string("Garage2"), 2}, 0},
        {"other build index", std::pair{std::string("Garage"), 3}, 0},
        {"same scene", std::pair{std::string("Garage"), 2}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New worlds for each case, so the log lines and dropped message counts of one row do not
        // leak into the next.
        makePeers();
        ASSERT_TRUE(hostWorld->scenes().loadSceneFromJson(garage(), "Garage", 2));
        if (c.clientScene) {
            ASSERT_TRUE(clientWorld->scenes().loadSceneFromJson(garage(), c.clientScene->first,
                                                                c.clientScene->second));
        }
        // 0 lamps when the client loads no scene, 3 when it loads one. The count must be the same
        // after connecting, which shows that no copy was created.
        const std::size_t before = lamps(*clientWorld).size();
        connect();
        EXPECT_EQ(client->session().spawnedObjects().size(), c.bound);
        EXPECT_EQ(lamps(*clientWorld).size(), before);
        // Both unmatched spawns are dropped; the second line is held back as a repeat.
        EXPECT_EQ(errorsContaining(*clientWorld, "which is not in the loaded scene"), c.bound ? 0 : 1);
        // The statistic counts both dropped spawns, although the log shows one line for them.
        EXPECT_EQ(client->session().stats().messagesDropped, c.bound ? 0u : 2u);
    }
}

TEST_F(ScenePeers, SceneIdsAreRefusedWhenZeroOrTaken) {
    NetworkSession& s = host->session();
    // Bare network objects are enough here, as registration works on ids alone and needs no scene
    // or world object.
    NetworkObjectBase a, b;
    EXPECT_FALSE(s.registerSceneObject(a, kNoSceneObject));
    EXPECT_TRUE(s.registerSceneObject(a, 42));
    // The id already belongs to a, so a second object is refused and the first keeps its place.
    EXPECT_FALSE(s.registerSceneObject(b, 42));
    EXPECT_EQ(s.sceneObject(42), &a);
    EXPECT_TRUE(s.registerSceneObject(a, 43));  // re-registering moves it
    EXPECT_EQ(s.sceneObject(42), nullptr);

    const engine::SceneInfo garageInfo{.name = "Garage", .buildIndex = 2, .handle = 0};
    // Differs from garageInfo in the build index only, so unequal ids below can come from nothing
    // else.
    const engine::SceneInfo other{.name = "Garage", .buildIndex = 1, .handle = 0};
    // A path segment is the sibling index, a colon and the name: "0:Props/1:Lamp" is the second
    // lamp under the first root. The same scene and path must give the same id on repeated calls,
    // or two peers could not agree on it.
    EXPECT_EQ(sceneObjectIdOf(garageInfo, "0:Props/1:Lamp"), sceneObjectIdOf(garageInfo, "0:Props/1:Lamp"));
    EXPECT_NE(sceneObjectIdOf(garageInfo, "0:Props/1:Lamp"), sceneObjectIdOf(garageInfo, "0:Props/0:Lamp"));
    EXPECT_NE(sceneObjectIdOf(garageInfo, "0:Props/1:Lamp"), sceneObjectIdOf(other, "0:Props/1:Lamp"));
}

TEST_F(ScenePeers, DestroyWithSceneDecidesWhatASceneLoadTakes) {
    ASSERT_TRUE(hostWorld->scenes().loadSceneFromJson(garage(), "Garage", 2));
    ASSERT_TRUE(clientWorld->scenes().loadSceneFromJson(garage(), "Garage", 2));
    connect();
    NetworkObject* goes = host->spawnTemplate("Crate", {.destroyWithScene = true});
    NetworkObject* stays = host->spawnTemplate("Crate", {.destroyWithScene = false});
    ASSERT_TRUE(goes && stays);
    // The ids are saved now because the load below destroys the object behind goes, after which
    // that pointer must not be used.
    const NetworkObjectId goesId = goes->networkObjectId(), staysId = stays->networkObjectId();
    step(4);
    ASSERT_TRUE(client->networkObject(goesId) && client->networkObject(staysId));
    // The first garage lamp stands for objects that came with the old scene.
    const NetworkObjectId oldLampId = lamps(*hostWorld)[0]->networkObjectId();
    // Drops the notes from spawning, so the sinks hold just what the scene change causes.
    hostSink.clear();
    clientSink.clear();

    // The server changes scene; the client follows in the same frame.
    ASSERT_TRUE(hostWorld->scenes().loadSceneFromJson(street(), "Street", 3));
    // No step has run since the load, so the despawn on the host must have happened inside
    // loadSceneFromJson.
    EXPECT_EQ(host->networkObject(goesId), nullptr);
    EXPECT_EQ(host->networkObject(oldLampId), nullptr);
    EXPECT_EQ(hostSink, (std::vector<std::string>{"Crate despawn"}));  // despawned, callbacks included
    EXPECT_EQ(host->networkObject(staysId), stays);
    // destroyWithScene = false has to show up on the engine object as well, since the engine
    // decides what a load destroys.
    EXPECT_TRUE(stays->gameObject().survivesSceneLoad());
    ASSERT_TRUE(clientWorld->scenes().loadSceneFromJson(street(), "Street", 3));
    step(4);
    EXPECT_EQ(client->networkObject(goesId), nullptr);
    EXPECT_EQ(client->networkObject(oldLampId), nullptr);
    // Exactly one note: the crate that goes despawns once, even though the client both changes its
    // scene and hears from the server, and the crate that stays adds nothing.
    EXPECT_EQ(clientSink, (std::vector<std::string>{"Crate despawn"}));

    // The survivor's copy is kept on the client too, and the new scene's lamp is bound.
    NetworkObject* copy = client->networkObject(staysId);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->gameObject().name(), "Crate");
    EXPECT_EQ(lamps(*clientWorld).size(), 2u);  // the kept crate and the street lamp
    auto* streetLamp = clientWorld->find("StreetLamp");
    ASSERT_NE(streetLamp, nullptr);
    EXPECT_TRUE(streetLamp->getComponent<Lamp>()->isSpawned());
    // The kept crate and the street lamp; the two garage lamps and the other crate must have left
    // the session on both peers.
    EXPECT_EQ(client->session().spawnedObjects().size(), 2u);
    EXPECT_EQ(host->session().spawnedObjects().size(), 2u);
}

}  // namespace
