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

#include <functional>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/World.h"
#include "net/NetworkSession.h"
#include "net/Replicated.h"

namespace net {

class NetworkObject;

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

    void onNetworkReceive(engine::World&) override { session_.receive(); }
    void onNetworkFlush(engine::World&) override { session_.flush(); }

private:
    engine::World& world_;
    NetworkSession session_;
    std::map<TemplateId, TemplateFactory> factories_;
};

class NetworkObject : public engine::Component, public NetworkObjectBase {
public:
    void awake() override;
    std::vector<NetworkBehaviourBase*> collectBehaviours() override;
    glm::vec3 spawnPosition() const override;
    glm::quat spawnRotation() const override;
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
