#pragma once
// The gameplay scene's network pieces: the relay-capable transport, the scene's network manager
// (adds the world's net::NetworkManager with that transport and spawns each client's player
// object from its template at a "Spawner" point) and the placeholder networked player capsule.
//
// Lifecycle: NetworkManagerComponent::awake adds (or re-arms, after a scene reload) the world's
// NetworkManager; the transport component configures it before the host or client starts.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "net/EnetTransport.h"
#include "net/NetworkManager.h"
#include "services/RelayTransport.h"

namespace game::menu {

// Direct UDP until relay data is given, then through the relay (authenticated with the
// allocation key whatever the secure flag says).
class SceneTransport final : public net::Transport {
public:
    void setHostRelayData(services::RelayData data);
    void setClientRelayData(services::RelayData data);
    bool usesRelay() const { return relayData_; }
    std::uint16_t boundPort() const override { return active().boundPort(); }

    bool listen(const net::Endpoint& at, std::string& error) override;
    bool connect(const net::Endpoint& to, std::string& error) override;
    bool send(net::ConnectionId to, std::uint8_t channel, std::span<const std::uint8_t> data,
              net::Delivery delivery) override;
    bool poll(net::TransportEvent& out) override;
    void disconnect(net::ConnectionId which) override;
    void flush() override;
    void shutdown() override;
    std::size_t channelCount() const override { return active().channelCount(); }
    std::size_t maxPacketBytes() const override { return active().maxPacketBytes(); }

private:
    net::Transport& active() { return relayData_ ? static_cast<net::Transport&>(relay_) : enet_; }
    const net::Transport& active() const {
        return relayData_ ? static_cast<const net::Transport&>(relay_) : enet_;
    }
    net::EnetTransport enet_;
    services::RelayTransport relay_;
    bool relayData_ = false;
};

// The scene's transport settings and the way to give the world's transport its relay data.
class NetworkTransport : public engine::Component {
public:
    std::string address = "127.0.0.1";  // direct (no relay) address of a local host
    int port = 0;                       // 0: any free port

    net::Endpoint endpoint() const;
    // False when the world's network manager has no relay-capable transport.
    bool setHostRelayData(services::RelayData data);
    bool setClientRelayData(services::RelayData data);
    SceneTransport* transport() const;
};

class NetworkManagerComponent : public engine::Component {
public:
    std::string playerTemplate = "PlayerCapsule";
    std::vector<std::string> networkTemplates;  // further templates the network may spawn

    void awake() override;
    void onDestroy() override;
    net::NetworkManager* manager() const;

private:
    void spawnPlayer(net::ClientId client);
    std::optional<int> connectedToken_;
};

// Placeholder player object until the character lands: reports its spawn on every peer.
class NetworkPlayer : public net::NetworkBehaviour {
public:
    void onNetworkSpawn() override;
};

}  // namespace game::menu
