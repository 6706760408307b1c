#include "game/appearance/QMPlayerNameSync.h"

#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/text/Unicode.h"
#include "game/appearance/QMChatNameProvider.h"

namespace game::appearance {

namespace text = engine::text;

namespace {

std::string withoutInvisible(std::string_view s) {
    std::u16string out;
    for (char16_t u : text::toUtf16(s)) {
        const auto cat = text::category(u);
        if (cat == text::Category::Cc || cat == text::Category::Cf || cat == text::Category::Zl ||
            cat == text::Category::Zp || u == 0x200B)
            continue;
        out.push_back(u);
    }
    return text::toUtf8(out);
}

bool takenIgnoringCase(const std::string& name, const std::vector<std::string>& taken) {
    for (const auto& t : taken)
        if (text::equalsIgnoreCase(t, name)) return true;
    return false;
}

}  // namespace

std::string QMPlayerNameSync::CleanName(std::string_view submitted, const std::vector<std::string>& taken) {
    std::string base(text::trim(withoutInvisible(submitted)));
    if (base.empty()) base = "Player";
    std::string name(text::truncateUtf8(base, 61));
    for (int n = 2; takenIgnoringCase(name, taken); ++n) {
        const std::string suffix = " (" + std::to_string(n) + ")";
        name = std::string(text::trimEnd(text::truncateUtf8(base, 61 - suffix.size()))) + suffix;
    }
    return name;
}

void QMPlayerNameSync::onNetworkSpawn() {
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
            if (!po || po == networkObjectBase()) continue;
            for (auto* b : po->behaviours())
                if (auto* other = dynamic_cast<QMPlayerNameSync*>(b); other && !other->Name.value().str().empty())
                    taken.push_back(other->Name.value().str());
        }
    submitted_ = true;
    Name = net::FixedText<61>(CleanName(playerName.value_or(std::string()), taken));
}

void registerPlayerNameSyncTypes(engine::TypeRegistry& reg) {
    reg.add<QMPlayerNameSync>("QMPlayerNameSync").base<net::NetworkBehaviour>().networkName("QMPlayerNameSync");
}

}  // namespace game::appearance
