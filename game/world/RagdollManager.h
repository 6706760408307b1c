#pragma once
// This peer's index of the crash components of the bikes in the world: drivers and passengers,
// each under the client id that owned its bike when it spawned. It replicates nothing; each peer
// fills its own maps. Tools without callers in the game: validation, a text report and a
// server-only "force re-enable all ragdolls".
//
// Lifecycle:
//   awake           the first registry becomes Instance (for as long as its scene lives); a
//                   later one destroys its own object.
//   onNetworkSpawn  forgets entries left from an earlier session; follows client connections
//                   (a dedicated server too, so a leaver's entries go everywhere).
//   onNetworkDespawn  stops following them and forgets every entry.
#include <map>
#include <string>

#include "engine/core/Handle.h"
#include "net/NetworkManager.h"
#include "net/Replicated.h"

namespace engine {
class TypeRegistry;
}

namespace game::bike {
class RagdollActivator;
}

namespace game::world {

class PassengerRagdollActivator;

class RagdollManager : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "RagdollManager"; }

    bool enableValidation = true;
    bool enableDebugLogging = true;
    int maxRetryAttempts = 3;
    float retryDelay = 0.5f;
    std::map<net::ClientId, engine::Ref<bike::RagdollActivator>> activeRagdolls;
    std::map<net::ClientId, engine::Ref<PassengerRagdollActivator>> activePassengerRagdolls;

    static RagdollManager* Instance(engine::World& world);

    void RegisterRagdollActivator(net::ClientId clientId, bike::RagdollActivator* activator);
    // Removes the entry under clientId; with `only`, just when it still holds that component (a
    // bike that was replaced under its key leaves its successor registered).
    void UnregisterRagdollActivator(net::ClientId clientId, const bike::RagdollActivator* only = nullptr);
    bike::RagdollActivator* GetRagdollActivator(net::ClientId clientId) const;
    void RegisterPassengerRagdollActivator(net::ClientId clientId, PassengerRagdollActivator* activator);
    void UnregisterPassengerRagdollActivator(net::ClientId clientId, const PassengerRagdollActivator* only = nullptr);
    PassengerRagdollActivator* GetPassengerRagdollActivator(net::ClientId clientId) const;
    bool ValidateAllRagdollComponents();
    std::string GetDebugInfo() const;
    // Server only (the registry is the server's object): ends every crash on every client.
    void ForceReEnableAllRagdolls() { forceReEnableServerRpc_(); }

    void OnClientConnected(net::ClientId clientId);
    void OnClientDisconnected(net::ClientId clientId);
    void SyncRagdollStatesToClient(net::ClientId targetClientId);

    void awake() override;
    void onDestroy() override;
    void onNetworkSpawn() override;
    void onNetworkDespawn() override;

private:
    void info(const std::string& text) const;
    void forceReEnableOnServer(const net::RpcContext& c);
    void forceReEnableHere();
    void unsubscribe();

    int connectedToken_ = -1;
    int disconnectedToken_ = -1;
    net::ServerRpc<> forceReEnableServerRpc_{*this, "RagdollManager.ForceReEnableAllRagdollsServerRpc", {},
                                             [this](const net::RpcContext& c) { forceReEnableOnServer(c); }};
    net::ClientRpc<> forceReEnableClientRpc_{*this, "RagdollManager.ForceReEnableAllRagdollsClientRpc",
                                             [this](const net::RpcContext&) { forceReEnableHere(); }};
};

void registerRagdollManagerTypes(engine::TypeRegistry& reg);

}  // namespace game::world
