#pragma once

// The engine binding: one NetworkManager system per World, NetworkObject and NetworkBehaviour
// components. Receive runs in the network receive phase, sends go out in the network flush phase.
//
//   auto& net = world.addSystem<net::NetworkManager>(world, net::NetworkManagerDesc{.transport = ...});
//   net.registerTemplate("Bike");              // id = FNV-1a of the name, equal on every peer
//   net.startHost({.address = "0.0.0.0", .port = 7777});
//
// NetworkObject: put it on the root of a networked template. Its behaviours are the
// NetworkBehaviour components of the object and its children (inactive included), in
// component order, taken when it spawns. NetworkBehaviour: derive game components from it;
// declare Replicated / ReplicatedList / ServerRpc / ClientRpc members with `*this`.
//
// Scene-placed network objects: when a scene finishes loading (and for the active scene when the
// manager is added), every NetworkObject in it, inactive included, is registered under its
// scene-stable id (sceneObjectIdOf). The server spawns each one, server-owned, at the first
// network flush after its NetworkObject's start has run while the network runs (so after the
// scene's start calls); clients bind the server's spawn to their own copy. A disabled
// NetworkObject, or one on an inactive object, stays out until it is live and has started.
//
// Destroy with scene: an object spawned with destroyWithScene false has its root kept across scene
// loads on every peer; one spawned with it true goes with the scene it was created in. A spawned
// object destroyed on the server (by a scene load or otherwise) is despawned, with its despawn
// callbacks, and every client destroys its copy.

#include <functional>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "net/NetworkSession.h"
#include "net/Replicated.h"

namespace net {

class NetworkObject;

// The scene-stable id of an object of `scene`: FNV-1a 64 over
//   "<build index>|<scene name>|<path>", path = "<i>:<root name>/<j>:<child name>/..."
// where i is the root's index among the scene's own roots in load order (objects kept from earlier
// scenes are not counted) and each j the child's sibling index at load. Equal on every peer that
// loaded the same scene data; never 0.
SceneObjectId sceneObjectIdOf(const engine::SceneInfo& scene, std::string_view path);

struct NetworkManagerDesc {
    std::unique_ptr<Transport> transport;
    double tickRate = 30.0;
    Bytes connectionPayload;
};

class NetworkManager final : public engine::WorldSystem {
public:
    // Builds the object of a template for a spawn from the server; default: world.instantiate.
    using TemplateFactory = std::function<engine::GameObject*(engine::World&, const SpawnInfo&)>;

    NetworkManager(engine::World& world, NetworkManagerDesc desc);
    ~NetworkManager() override;

    NetworkSession& session() { return session_; }
    engine::World& world() { return world_; }

    StartResult startHost(const Endpoint& at) { return session_.startHost(at); }
    StartResult startServer(const Endpoint& at) { return session_.startServer(at); }
    StartResult startClient(const Endpoint& server) { return session_.startClient(server); }
    void shutdown(bool sendQueued = true) { session_.shutdown(sendQueued); }

    TemplateId registerTemplate(const std::string& name, TemplateFactory factory = {});
    static TemplateId templateIdOf(std::string_view name) { return fnv1a32(name); }
    // Instantiates a registered template on the server and spawns it.
    NetworkObject* spawnTemplate(const std::string& name, SpawnDesc desc = {},
                                 const engine::InstantiateDesc& where = {});
    NetworkObject* networkObject(NetworkObjectId id) const;
    // Registers the network objects of the active scene (done on each scene load).
    void registerSceneObjects();

    void onNetworkReceive(engine::World&) override { session_.receive(); }
    void onNetworkFlush(engine::World&) override { session_.flush(); }
    void onSceneLoaded(engine::World&, int) override { registerSceneObjects(); }

private:
    engine::World& world_;
    NetworkSession session_;
    std::map<TemplateId, TemplateFactory> factories_;
};

class NetworkObject : public engine::Component, public NetworkObjectBase {
public:
    void awake() override;
    void start() override { started_ = true; }
    void onDestroy() override;
    bool readyForSceneSpawn() const override { return started_ && isActiveAndEnabled(); }
    void keepAcrossSceneLoads() override;
    std::vector<NetworkBehaviourBase*> collectBehaviours() override;
    glm::vec3 spawnPosition() const override;
    glm::quat spawnRotation() const override;

private:
    bool started_ = false;
};

class NetworkBehaviour : public engine::Component, public NetworkBehaviourBase {
public:
    // The network object of this object or its nearest ancestor, inactive included.
    NetworkObject* networkObject() const { return getComponentInParent<NetworkObject>(true); }

protected:
    NetworkSession* findSession() const override;
};

// The network object of `c`'s object or its nearest ancestor (null for plain local objects).
NetworkObject* networkObjectOf(const engine::Component& c);

}  // namespace net
