/*
 * Gives the session a transport that can switch between direct UDP and a relay, and spawns a
 * player object when a client connects. SceneTransport passes its calls on to active(), which
 * picks the relay transport while relayData_ is set and the ENet one otherwise.
 * NetworkManagerComponent installs that transport in awake and subscribes to the session's connect
 * event, whose handler calls spawnPlayer. Relay data has to be set before listen or connect,
 * because it changes which transport all later calls reach.
 */
#include "game/menu/GameNetwork.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace game::menu {

void SceneTransport::setHostRelayData(services::RelayData data) {
    relay_.setHostRelayData(std::move(data));
    relayData_ = true;
}

void SceneTransport::setClientRelayData(services::RelayData data) {
    relay_.setClientRelayData(std::move(data));
    relayData_ = true;
}

bool SceneTransport::listen(const net::Endpoint& at, std::string& error) { return active().listen(at, error); }
bool SceneTransport::connect(const net::Endpoint& to, std::string& error) { return active().connect(to, error); }
bool SceneTransport::send(net::ConnectionId to, std::uint8_t channel, std::span<const std::uint8_t> data,
                          net::Delivery delivery) {
    return active().send(to, channel, data, delivery);
}
bool SceneTransport::poll(net::TransportEvent& out) { return active().poll(out); }
void SceneTransport::disconnect(net::ConnectionId which) { active().disconnect(which); }
void SceneTransport::flush() { active().flush(); }
void SceneTransport::shutdown() {
    // The flag must still be set here, or active() would pick the ENet transport and leave the
    // relay running. Clearing it afterwards makes the next session direct unless new relay data is
    // given.
    active().shutdown();
    relayData_ = false;
}

net::Endpoint NetworkTransport::endpoint() const {
    // A port outside 0 to 65535 becomes 0 instead of wrapping in the cast, which would turn 70000
    // into 4464.
    return net::Endpoint{.address = address, .port = static_cast<std::uint16_t>(port >= 0 && port <= 65535 ? port : 0)};
}

SceneTransport* NetworkTransport::transport() const {
    auto* nm = world().system<net::NetworkManager>();
    // The cast also yields null when the session runs on another kind of transport, so callers
    // handle both cases with one check.
    return nm ? dynamic_cast<SceneTransport*>(nm->session().transport()) : nullptr;
}

bool NetworkTransport::setHostRelayData(services::RelayData data) {
    SceneTransport* t = transport();
    if (t) t->setHostRelayData(std::move(data));
    return t != nullptr;
}

bool NetworkTransport::setClientRelayData(services::RelayData data) {
    SceneTransport* t = transport();
    if (t) t->setClientRelayData(std::move(data));
    return t != nullptr;
}

net::NetworkManager* NetworkManagerComponent::manager() const { return world().system<net::NetworkManager>(); }

void NetworkManagerComponent::awake() {
    engine::World& w = world();
    net::NetworkManager* nm = manager();
    // A missing manager is added, and an idle one with another transport gets a SceneTransport. A
    // manager whose session already has a role keeps the transport it is using.
    if (!nm) {
        nm = &w.addSystem<net::NetworkManager>(w, net::NetworkManagerDesc{.transport = std::make_unique<SceneTransport>()});
    } else if (nm->session().role() == net::NetworkRole::None &&
               !dynamic_cast<SceneTransport*>(nm->session().transport())) {
        nm->session().setTransport(std::make_unique<SceneTransport>());
    }
    if (!playerTemplate.empty()) nm->registerTemplate(playerTemplate);
    for (const std::string& t : networkTemplates) nm->registerTemplate(t);
    // The handler holds a Ref, not a bare this, so a connect event after the component has gone
    // does nothing.
    engine::Ref<NetworkManagerComponent> self(this);
    connectedToken_ = nm->session().onClientConnected.add([self](net::ClientId client) {
        if (auto* c = self.get()) c->spawnPlayer(client);
    });
}

void NetworkManagerComponent::onDestroy() {
    if (connectedToken_)
        if (net::NetworkManager* nm = manager()) nm->session().onClientConnected.remove(*connectedToken_);
}

void NetworkManagerComponent::spawnPlayer(net::ClientId client) {
    net::NetworkManager* nm = manager();
    // Only the server spawns players; an empty template name turns spawning off.
    if (!nm || !nm->session().isServer() || playerTemplate.empty()) return;
    engine::InstantiateDesc where;
    std::vector<engine::GameObject*> spawners = world().findAllWithTag("Spawner");
    if (!spawners.empty()) {
        // Spawn points are shared out by client id: with three of them, clients 0, 1, 2 and 3 get
        // points 0, 1, 2 and 0. With none, the default placement is used.
        engine::Transform& at = spawners[client % spawners.size()]->transform();
        where.position = at.position();
        where.rotation = at.rotation();
    }
    nm->spawnTemplate(playerTemplate, {.owner = client, .playerObject = true}, where);
}

void NetworkPlayer::onNetworkSpawn() {
    const net::ClientId owner = ownerClientId();
    gameObject().setName("Player_" + std::to_string(owner));
    world().log().info("Player object spawned for client " + std::to_string(owner) + (isOwner() ? " (local)" : ""));
}

}  // namespace game::menu
