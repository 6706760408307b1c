#pragma once
// The scene's chat: one server-written list of messages that every peer reads. Any client sends
// through SendMessageServerRpc; the server names the sender from the caller's player object,
// cleans the body, stamps the time and keeps at most maxMessages records. Every change of the
// list raises the world's OnMessageListChanged once (the join copy raises none).
#include <optional>
#include <string>

#include "game/appearance/QMChatMessageNet.h"
#include "net/NetworkManager.h"
#include "net/Replicated.h"

namespace game::appearance {

class QMChatNetwork : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "QMChatNetwork"; }

    // The world's live chat, or none.
    static QMChatNetwork* Instance(engine::World& world);
    // Listeners re-read the whole list after each call.
    static net::CallbackList<>& OnMessageListChanged(engine::World& world);

    std::int32_t maxMessages = 100;
    bool enableServerFilter = true;
    net::ReplicatedList<QMChatMessageNet> Messages{*this, {.write = net::WritePermission::Server}};

    // Sends a message to the server (any client; the host runs it at once).
    bool SendMessage(const std::optional<std::string>& senderName, const std::optional<std::string>& message) {
        return sendMessageServerRpc_(senderName, message);
    }
    net::RpcId sendMessageRpcId() const { return sendMessageServerRpc_.id(); }

    // The server's body rule with the filter off.
    static std::string SanitizeMessage(std::string_view input);

    void awake() override;
    void onNetworkSpawn() override;
    void onNetworkDespawn() override;
    void onDestroy() override;

private:
    void onSend(const net::RpcContext& ctx, const std::optional<std::string>& senderName,
                const std::optional<std::string>& message);
    std::string senderNameOf(net::ClientId client) const;
    double now() const;

    int listToken_ = -1;
    bool claimed_ = false;
    // Burst of 5, then 1 a second per sender.
    net::ServerRpc<std::optional<std::string>, std::optional<std::string>> sendMessageServerRpc_{
        *this, "QMChatNetwork.SendMessageServerRpc", {.requireOwnership = false, .maxPerSecond = 1, .burst = 5},
        [this](const net::RpcContext& c, std::optional<std::string> name, std::optional<std::string> msg) {
            onSend(c, name, msg);
        }};
};

void registerChatNetworkTypes(engine::TypeRegistry& reg);

}  // namespace game::appearance
