/*
 * Keeps one directory per world that maps client ids to driver and passenger ragdoll components,
 * and offers lookup, validation and a debug report over it. Passenger activators enter themselves
 * at network spawn and leave on destruction; a client's disconnect also drops its entries. The
 * maps hold Refs, not ownership, so an entry can outlive its component and each reader tests for
 * null. The forced re-enable has a server half, which clears crash state and calls the clients,
 * and a local half, which works from this peer's own maps.
 */
#include "game/world/RagdollManager.h"

#include <sstream>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "game/bike/MototrixControllerPro.h"
#include "game/bike/RagdollActivator.h"
#include "game/world/PassengerRagdollActivator.h"
#include "net/NetworkSession.h"

namespace game::world {

namespace {

// Takes a bool, so GetDebugInfo can pass raw pointers as they are, while Refs are converted
// explicitly first.
const char* validText(bool ok) { return ok ? "Valid" : "NULL"; }
const char* boolText(bool b) { return b ? "True" : "False"; }

// Entries left by components of an earlier session (or already gone).
template <class Map>
void forgetStale(Map& map) {
    // Drops entries whose component is gone or not spawned and keeps the rest. It works on both
    // maps, since all it needs is a Ref-like value whose target has isSpawned.
    std::erase_if(map, [](const auto& e) {
        auto* c = e.second.get();
        return !c || !c->isSpawned();
    });
}

}  // namespace

// Returns null while no manager has claimed the world's slot or after it was released, so callers
// test the result.
RagdollManager* RagdollManager::Instance(engine::World& world) { return world.instance<RagdollManager>(); }

void RagdollManager::awake() {
    // The first manager keeps the slot. A later one destroys its own object and returns before it
    // could replace the first.
    if (RagdollManager* other = Instance(world()); other && other != this) {
        world().destroy(gameObject());
        return;
    }
    // Lives with its scene: an object kept across loads is no scene object of the next scene, so
    // the network would never spawn it there.
    world().setInstance(this);
}

void RagdollManager::onDestroy() {
    unsubscribe();
    // A duplicate rejected in awake is destroyed too, so the slot is cleared only by the manager
    // that holds it.
    if (Instance(world()) == this) world().setInstance<RagdollManager>(nullptr);
}

// The debug switch silences only messages sent through here. Errors go straight to the log and
// appear regardless.
void RagdollManager::info(const std::string& text) const {
    if (enableDebugLogging) world().log().info(text);
}

void RagdollManager::onNetworkSpawn() {
    // Filters instead of clearing, because a bike may have spawned and registered before this
    // manager did; such an entry is still valid and must survive.
    forgetStale(activeRagdolls);
    forgetStale(activePassengerRagdolls);
    info("[RagdollManager] Network spawned successfully");
    net::NetworkSession* s = session();
    if (!s) return;
    // Removes earlier subscriptions first, so spawning again does not leave two listeners handling
    // the same event.
    unsubscribe();
    // The callbacks hold a Ref rather than this, so an event that arrives after the manager is
    // gone resolves to null and does nothing.
    engine::Ref<engine::Component> self = ref();
    connectedToken_ = s->onClientConnected.add([self](net::ClientId id) {
        if (auto* m = static_cast<RagdollManager*>(self.get())) m->OnClientConnected(id);
    });
    disconnectedToken_ = s->onClientDisconnected.add([self](net::ClientId id) {
        if (auto* m = static_cast<RagdollManager*>(self.get())) m->OnClientDisconnected(id);
    });
}

// Empties both maps outright, unlike the spawn step: no entry is meant to carry over once this
// object leaves the network.
void RagdollManager::onNetworkDespawn() {
    unsubscribe();
    activeRagdolls.clear();
    activePassengerRagdolls.clear();
}

// Called from spawn, despawn and destroy in any order. The tokens go back to -1 even when the
// session no longer exists, so a stale token is never used against a later session.
void RagdollManager::unsubscribe() {
    net::NetworkSession* s = session();
    if (s && connectedToken_ >= 0) s->onClientConnected.remove(connectedToken_);
    if (s && disconnectedToken_ >= 0) s->onClientDisconnected.remove(disconnectedToken_);
    connectedToken_ = disconnectedToken_ = -1;
}

void RagdollManager::OnClientConnected(net::ClientId clientId) {
    info("[RagdollManager] Client " + std::to_string(clientId) + " connected");
    if (isServer()) SyncRagdollStatesToClient(clientId);
}

void RagdollManager::SyncRagdollStatesToClient(net::ClientId targetClientId) {
    if (!isServer()) return;
    for (const auto& [key, ref] : activeRagdolls)
        if (bike::RagdollActivator* a = ref.get(); a && a->isRagdollActivated())
            info("[RagdollManager] Syncing ragdoll state for client " + std::to_string(key) +
                 " to newly connected client " + std::to_string(targetClientId));
}

void RagdollManager::OnClientDisconnected(net::ClientId clientId) {
    info("[RagdollManager] Client " + std::to_string(clientId) + " disconnected");
    // Erased by key, whichever component is stored. An absent key is harmless, and a component
    // that unregisters later simply finds no entry.
    activeRagdolls.erase(clientId);
    activePassengerRagdolls.erase(clientId);
}

void RagdollManager::RegisterRagdollActivator(net::ClientId clientId, bike::RagdollActivator* activator) {
    // A component already being destroyed is refused like a null one, since its entry would go
    // dead almost at once.
    if (!activator || activator->isDestroying()) {
        world().log().error("[RagdollManager] Cannot register null RagdollActivator");
        return;
    }
    // The switch affects only the warning. The newest registration replaces the old one either
    // way, so there is at most one driver activator per client id.
    if (activeRagdolls.contains(clientId) && enableDebugLogging)
        world().log().warning("[RagdollManager] Overwriting existing ragdoll activator for client {0}", clientId);
    activeRagdolls[clientId] = engine::Ref<bike::RagdollActivator>(activator);
    info("[RagdollManager] Registered ragdoll activator for client " + std::to_string(clientId));
}

// With only set, the entry goes just if it still holds that component. If A registers under 3 and
// B then replaces it, A's later unregister finds B and leaves it alone. A null only removes
// whatever is stored.
void RagdollManager::UnregisterRagdollActivator(net::ClientId clientId, const bike::RagdollActivator* only) {
    auto it = activeRagdolls.find(clientId);
    if (it == activeRagdolls.end() || (only && it->second.get() != only)) return;
    activeRagdolls.erase(it);
    info("[RagdollManager] Unregistered ragdoll activator for client " + std::to_string(clientId));
}

// Null has two meanings here: nothing is registered for the client, or the registered component no
// longer exists.
bike::RagdollActivator* RagdollManager::GetRagdollActivator(net::ClientId clientId) const {
    auto it = activeRagdolls.find(clientId);
    return it == activeRagdolls.end() ? nullptr : it->second.get();
}

// Follows the same rules as the driver version on its own map, so one client id can have a driver
// and a passenger activator at once. The id is the one the caller passes, which for the passenger
// component is the bike's owner, not the person on the back seat.
void RagdollManager::RegisterPassengerRagdollActivator(net::ClientId clientId, PassengerRagdollActivator* activator) {
    if (!activator || activator->isDestroying()) {
        world().log().error("[RagdollManager] Cannot register null PassengerRagdollActivator");
        return;
    }
    if (activePassengerRagdolls.contains(clientId) && enableDebugLogging)
        world().log().warning("[RagdollManager] Overwriting existing passenger ragdoll activator for client {0}",
                              clientId);
    activePassengerRagdolls[clientId] = engine::Ref<PassengerRagdollActivator>(activator);
    info("[RagdollManager] Registered passenger ragdoll activator for client " + std::to_string(clientId));
}

void RagdollManager::UnregisterPassengerRagdollActivator(net::ClientId clientId,
                                                         const PassengerRagdollActivator* only) {
    auto it = activePassengerRagdolls.find(clientId);
    // The comparison protects a newer activator stored under the same id from the clean-up of the
    // one it replaced.
    if (it == activePassengerRagdolls.end() || (only && it->second.get() != only)) return;
    activePassengerRagdolls.erase(it);
    info("[RagdollManager] Unregistered passenger ragdoll activator for client " + std::to_string(clientId));
}

PassengerRagdollActivator* RagdollManager::GetPassengerRagdollActivator(net::ClientId clientId) const {
    auto it = activePassengerRagdolls.find(clientId);
    return it == activePassengerRagdolls.end() ? nullptr : it->second.get();
}

// Returns true when validation is switched off, so true can also mean that nothing was checked.
// Empty maps pass as well. Otherwise it carries on past failures and logs each one.
bool RagdollManager::ValidateAllRagdollComponents() {
    if (!enableValidation) return true;
    engine::Log& log = world().log();
    bool result = true;
    // Captures result by reference, so reporting a missing field also fails the whole run.
    auto missing = [&](net::ClientId key, const char* field) {
        log.error("[RagdollManager] Client " + std::to_string(key) + ": " + field + " is null");
        result = false;
    };
    for (const auto& [key, ref] : activeRagdolls) {
        bike::RagdollActivator* a = ref.get();
        if (!a) {
            log.error("[RagdollManager] Ragdoll activator for client " + std::to_string(key) + " is null");
            result = false;
            // Nothing further can be read from a dead entry, so the loop moves on to the next
            // client.
            continue;
        }
        if (a->dummyBikePrefab.empty()) missing(key, "dummyBikePrefab");
        if (a->characterRagdollPrefab.empty()) missing(key, "characterRagdollPrefab");
        if (!a->bikeController) missing(key, "bikeController");
        if (!a->characterAnimator) missing(key, "characterAnimator");
    }
    for (const auto& [key, ref] : activePassengerRagdolls) {
        PassengerRagdollActivator* p = ref.get();
        if (!p) {
            log.error("[RagdollManager] Passenger ragdoll activator for client " + std::to_string(key) + " is null");
            result = false;
            continue;
        }
        // Only tests that a name is set. PassengerRagdollActivator::ValidateComponents also
        // requires the world to know the template, so an unknown name passes here and fails there.
        if (p->passengerRagdollPrefab.empty()) missing(key, "passengerRagdollPrefab");
        if (!p->driverRagdollActivator) missing(key, "driverRagdollActivator");
        if (!p->passengerInteraction) missing(key, "passengerInteraction");
    }
    info(std::string("[RagdollManager] Component validation result: ") + (result ? "PASSED" : "FAILED"));
    return result;
}

// The two totals are map sizes, so they count registered components, dead entries included, not
// ragdolls on show. With three bikes registered and one crashed, the first total reads 3, and the
// per-client "Ragdoll Active" line tells which one it is.
std::string RagdollManager::GetDebugInfo() const {
    std::ostringstream o;
    o << "[RagdollManager] Debug Info:\n"
      << "  Active Driver Ragdolls: " << activeRagdolls.size() << "\n"
      << "  Active Passenger Ragdolls: " << activePassengerRagdolls.size() << "\n"
      << "  Validation Enabled: " << boolText(enableValidation) << "\n"
      << "  Debug Logging Enabled: " << boolText(enableDebugLogging) << "\n"
      << "  Max Retry Attempts: " << maxRetryAttempts << "\n"
      << "  Retry Delay: " << retryDelay << "s\n"
      << "  Driver Ragdolls:\n";
    for (const auto& [key, ref] : activeRagdolls) {
        bike::RagdollActivator* a = ref.get();
        o << "    Client " << key << ":\n" << "      Activator: " << validText(a) << "\n";
        // A dead entry still gets its "NULL" line above, then the fields that would need the
        // component are skipped.
        if (!a) continue;
        o << "      Ragdoll Active: " << boolText(a->isRagdollActivated()) << "\n"
          << "      Dummy Bike Prefab: " << validText(!a->dummyBikePrefab.empty()) << "\n"
          << "      Character Ragdoll Prefab: " << validText(!a->characterRagdollPrefab.empty()) << "\n"
          << "      Bike Controller: " << validText(bool(a->bikeController)) << "\n"
          << "      Character Animator: " << validText(bool(a->characterAnimator)) << "\n";
    }
    o << "  Passenger Ragdolls:\n";
    for (const auto& [key, ref] : activePassengerRagdolls) {
        PassengerRagdollActivator* p = ref.get();
        o << "    Client " << key << ":\n" << "      Activator: " << validText(p) << "\n";
        if (!p) continue;
        o << "      Passenger Ragdoll Active: " << boolText(p->isPassengerRagdollActivated()) << "\n"
          << "      Passenger Ragdoll Prefab: " << validText(!p->passengerRagdollPrefab.empty()) << "\n"
          << "      Driver Ragdoll Activator: " << validText(bool(p->driverRagdollActivator)) << "\n"
          << "      Passenger Interaction: " << validText(bool(p->passengerInteraction)) << "\n";
    }
    return o.str();
}

void RagdollManager::forceReEnableOnServer(const net::RpcContext& c) {
    // Only the server itself: the call's ownership rule already turns every client away.
    if (!isServer() || c.sender != localClientId()) return;
    info("[RagdollManager] Force re-enabling all ragdolls");
    // The server's crash state is cleared for every live driver before the clients are called,
    // whether or not that driver is ragdolled at the moment.
    for (const auto& [key, ref] : activeRagdolls)
        if (bike::RagdollActivator* a = ref.get()) a->serverForgetCrash();
    forceReEnableClientRpc_();
}

void RagdollManager::forceReEnableHere() {
    const auto drivers = activeRagdolls;  // a re-enable may change the maps
    for (const auto& [key, ref] : drivers)
        if (bike::RagdollActivator* a = ref.get(); a && a->isRagdollActivated()) {
            info("[RagdollManager] Force re-enabling ragdoll for client " + std::to_string(key));
            a->ReEnableBikeLocal();
        }
    const auto passengers = activePassengerRagdolls;
    for (const auto& [key, ref] : passengers)
        if (PassengerRagdollActivator* p = ref.get(); p && p->isPassengerRagdollActivated()) {
            info("[RagdollManager] Force deactivating passenger ragdoll for client " + std::to_string(key));
            // Only the bike's owner can ask for this, and the server's broadcast then removes the
            // copy on the other peers. Elsewhere the loop just logs, and the ragdoll stays until
            // that broadcast arrives.
            if (p->isOwner()) p->ForceDeactivatePassengerRagdoll();
        }
}

// Makes the settings and the forced re-enable reachable by name through the type registry. The
// unit given for retryDelay matches the "s" printed by GetDebugInfo.
void registerRagdollManagerTypes(engine::TypeRegistry& reg) {
    using M = RagdollManager;
    reg.add<M>("RagdollManager")
        .base<net::NetworkBehaviour>()
        .networkName("RagdollManager")
        .field("enableValidation", &M::enableValidation)
        .field("enableDebugLogging", &M::enableDebugLogging)
        .field("maxRetryAttempts", &M::maxRetryAttempts)
        .field("retryDelay", &M::retryDelay, {.unit = "s"})
        .method("ForceReEnableAllRagdolls", &M::ForceReEnableAllRagdolls);
}

}  // namespace game::world
