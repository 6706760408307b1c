/*
 * The owner submits its stored name at spawn; the server collects the names of the other player
 * objects, cleans the submission against them and writes the replicated Name. submitted_ lets one
 * submission through per spawn.
 */
#include "game/appearance/QMPlayerNameSync.h"

#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "game/appearance/QMChatNameProvider.h"
#include "game/menu/MenuRules.h"

namespace game::appearance {

std::string QMPlayerNameSync::CleanName(std::string_view submitted, const std::vector<std::string>& taken) {
    return menu::cleanPlayerName(submitted, taken, "Player");
}

void QMPlayerNameSync::onNetworkSpawn() {
    // Reset before the call below, because on a host the RPC may run at once and would be refused
    // by a flag left from an earlier spawn.
    submitted_ = false;
    if (isOwner()) SubmitName(QMChatNameProvider::GetPlayerName(world()));
}

void QMPlayerNameSync::onSubmit(const net::RpcContext& ctx, const std::optional<std::string>& playerName) {
    if (!isServer()) return;
    if (submitted_) {
        world().log().warning("[QMPlayerNameSync] Nome de client " + std::to_string(ctx.sender) +
                              " recusado: já enviado");
        return;
    }
    std::vector<std::string> taken;
    if (auto* s = session())
        for (const auto& [client, id] : s->playerObjects()) {
            auto* po = s->playerObject(client);
            // Skips this very object, so a player's own name does not count as taken.
            if (!po || po == networkObjectBase()) continue;
            for (auto* b : po->behaviours())
                if (auto* other = dynamic_cast<QMPlayerNameSync*>(b); other && !other->Name.value().str().empty())
                    taken.push_back(other->Name.value().str());
        }
    // A missing name also uses up the submission; it is cleaned as an empty string.
    submitted_ = true;
    Name = net::FixedText<61>(CleanName(playerName.value_or(std::string()), taken));
}

void registerPlayerNameSyncTypes(engine::TypeRegistry& reg) {
    reg.add<QMPlayerNameSync>("QMPlayerNameSync").base<net::NetworkBehaviour>().networkName("QMPlayerNameSync");
}

}  // namespace game::appearance
