#pragma once
// A player object's display name, written by the server. Its owner submits the local name once
// per spawn; the server cleans it (controls and format characters out, trimmed, "Player" when
// blank), makes it unique among connected players ignoring case (" (2)", " (3)"), and cuts it to
// 61 bytes keeping the suffix. The chat takes a message's sender from it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/NetworkManager.h"
#include "net/Replicated.h"

namespace game::appearance {

class QMPlayerNameSync : public net::NetworkBehaviour {
public:
    std::string networkTypeName() const override { return "QMPlayerNameSync"; }

    net::Replicated<net::FixedText<61>> Name{*this, {}, {.write = net::WritePermission::Server}};

    // The server's name rule; `taken` holds the other players' names.
    static std::string CleanName(std::string_view submitted, const std::vector<std::string>& taken);

    void onNetworkSpawn() override;

private:
    void onSubmit(const net::RpcContext& ctx, const std::optional<std::string>& playerName);

    bool submitted_ = false;  // server: a name was accepted for this spawn
    net::ServerRpc<std::optional<std::string>> submitNameServerRpc_{
        *this, "QMPlayerNameSync.SubmitNameServerRpc", {.requireOwnership = true},
        [this](const net::RpcContext& c, std::optional<std::string> name) { onSubmit(c, name); }};

public:
    net::RpcId submitNameRpcId() const { return submitNameServerRpc_.id(); }
    // What the owner does on spawn; public so a forged second call can be made in tests.
    bool SubmitName(const std::optional<std::string>& name) { return submitNameServerRpc_(name); }
};

void registerPlayerNameSyncTypes(engine::TypeRegistry& reg);

}  // namespace game::appearance
