/*
 * Turns each send RPC into one record on the server: onSend flattens control characters, looks up
 * the sender's name by client id, filters or trims the body, stamps the time and appends to the
 * replicated list. List changes reach local listeners through a callback hooked at spawn and
 * unhooked at despawn. The event itself lives in a world system, not in the chat object, so
 * listeners can subscribe before a chat exists and stay subscribed after it is gone.
 */
#include "game/appearance/QMChatNetwork.h"

#include "engine/core/Registry.h"
#include "engine/core/Singleton.h"
#include "engine/text/Unicode.h"
#include "game/appearance/QMChatWordFilter.h"
#include "game/appearance/QMPlayerNameSync.h"

namespace game::appearance {

namespace text = engine::text;

namespace {

// Holds the world's chat event, so each world (peer) has its own listeners.
struct ChatEvents final : engine::WorldSystem {
    net::CallbackList<> changed;
};

bool isBidiControl(char16_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

// Control and line-break characters become spaces, so a body never breaks a row; direction
// overrides go, so a body cannot turn the rest of its row around.
std::string flattenControls(std::string_view s) {
    // Works on UTF-16 units: "a\nb" becomes "a b", and a CR LF pair becomes two spaces.
    const std::u16string u = text::toUtf16(s);
    std::u16string out;
    out.reserve(u.size());
    bool changed = false;
    for (char16_t c : u) {
        const auto cat = text::category(c);
        if (cat == text::Category::Cc || cat == text::Category::Zl || cat == text::Category::Zp) {
            out.push_back(u' ');
            changed = true;
        } else if (isBidiControl(c)) {
            changed = true;
        } else {
            out.push_back(c);
        }
    }
    return changed ? text::toUtf8(out) : std::string(s);
}

}  // namespace

QMChatNetwork* QMChatNetwork::Instance(engine::World& world) { return world.instance<QMChatNetwork>(); }

// Creates the world's event on first use, so the order in which listeners and the chat start does
// not matter.
net::CallbackList<>& QMChatNetwork::OnMessageListChanged(engine::World& world) {
    auto* events = world.system<ChatEvents>();
    if (!events) events = &world.addSystem<ChatEvents>();
    return events->changed;
}

std::string QMChatNetwork::SanitizeMessage(std::string_view input) { return std::string(text::trim(input)); }

void QMChatNetwork::awake() { claimed_ = engine::claimSingleton(*this); }

void QMChatNetwork::onNetworkSpawn() {
    // An instance that failed to claim the singleton never raises the event; the token check stops
    // a second subscription.
    if (!claimed_ || listToken_ >= 0) return;
    listToken_ = Messages.onListChanged.add([this](const net::ListEvent<QMChatMessageNet>&) {
        OnMessageListChanged(world())();
    });
}

void QMChatNetwork::onNetworkDespawn() {
    if (listToken_ >= 0) Messages.onListChanged.remove(listToken_);
    listToken_ = -1;
}

void QMChatNetwork::onDestroy() {
    onNetworkDespawn();
    engine::releaseSingleton(*this);
}

// Falls back to "Player" without a session or player object, and while the server has not yet
// accepted a name for that client.
std::string QMChatNetwork::senderNameOf(net::ClientId client) const {
    if (auto* s = session()) {
        if (auto* po = s->playerObject(client)) {
            for (auto* b : po->behaviours()) {
                if (auto* names = dynamic_cast<QMPlayerNameSync*>(b); names && !names->Name.value().str().empty())
                    return names->Name.value().str();
            }
        }
    }
    return "Player";
}

double QMChatNetwork::now() const {
    if (auto* s = session(); s && isSpawned()) return s->localTime();
    return world().time().realtimeSinceStartup;
}

void QMChatNetwork::onSend(const net::RpcContext& ctx, const std::optional<std::string>& /*senderName*/,
                           const std::optional<std::string>& message) {
    if (!isServer() || !message) return;
    const std::string flat = flattenControls(*message);
    // Tested after flattening, because a message made only of line breaks or direction controls
    // becomes blank just there.
    if (text::isWhiteSpaceOrEmpty(flat)) return;
    // The payload's name is never trusted: a client could speak as anyone.
    const std::string sender = senderNameOf(ctx.sender);
    std::string body;
    if (enableServerFilter) {
        // Set whenever ContainsBanned returns true, so the log line may dereference it.
        std::optional<std::string> term;
        if (QMChatWordFilter::ContainsBanned(flat, &term))
            world().log().warning("[ChatServer] Bloqueando termo '" + *term + "' de " + sender);
        // Unlike SanitizeMessage, this keeps leading and trailing spaces.
        body = QMChatWordFilter::Sanitize(flat);
    } else {
        body = SanitizeMessage(flat);
    }
    QMChatMessageNet record;
    record.Sender = net::FixedText<61>(sender);
    record.Body = net::FixedText<509>(body);
    record.TimeUtc = now();
    // Added first, then trimmed from the oldest end: with maxMessages 100, the 101st record pushes
    // out index 0. Zero or a negative limit empties the list.
    Messages.add(record);
    while (static_cast<std::int64_t>(Messages.size()) > std::max<std::int32_t>(maxMessages, 0)) Messages.removeAt(0);
}

void registerChatNetworkTypes(engine::TypeRegistry& reg) {
    using C = QMChatNetwork;
    reg.add<C>("QMChatNetwork")
        .base<net::NetworkBehaviour>()
        .networkName("QMChatNetwork")
        .field("maxMessages", &C::maxMessages)
        .field("enableServerFilter", &C::enableServerFilter);
}

}  // namespace game::appearance
