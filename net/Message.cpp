#include "net/Message.h"

#include <string>

namespace net {

std::string_view messageTypeName(MessageType type) {
    switch (type) {
    case MessageType::ConnectionRequest: return "ConnectionRequest";
    case MessageType::ConnectionApproved: return "ConnectionApproved";
    case MessageType::ConnectionRefused: return "ConnectionRefused";
    case MessageType::TimeRequest: return "TimeRequest";
    case MessageType::TimeReply: return "TimeReply";
    case MessageType::Spawn: return "Spawn";
    case MessageType::Despawn: return "Despawn";
    case MessageType::Ownership: return "Ownership";
    case MessageType::Variables: return "Variables";
    case MessageType::ServerRpc: return "ServerRpc";
    case MessageType::ClientRpc: return "ClientRpc";
    case MessageType::SceneObjectsDone: return "SceneObjectsDone";
    }
    return "Unknown";
}

bool appendMessage(Bytes& packet, MessageType type, std::span<const std::uint8_t> payload) {
    if (payload.size() > kMaxMessageBytes) return false;
    ByteWriter w(packet, SIZE_MAX);
    w.u8(static_cast<std::uint8_t>(type));
    w.packed(payload.size());
    w.bytes(payload);
    return true;
}

std::size_t framingBytes(std::size_t size) { return 1 + ByteWriter::packedSize(size); }

std::size_t readMessages(std::span<const std::uint8_t> packet, const MessageHandler& handler,
                         const LogSink& log) {
    ByteReader r(packet);
    std::size_t handled = 0;
    while (!r.atEnd()) {
        const std::uint8_t type = r.u8();
        const std::uint64_t length = r.packed();
        if (r.failed() || length > r.remaining()) {
            logTo(log, LogLevel::Warning, "[Network] Dropped a truncated message");
            break;
        }
        auto payload = r.bytes(static_cast<std::size_t>(length));
        if (length > kMaxMessageBytes) {
            logTo(log, LogLevel::Warning,
                  "[Network] Dropped an oversize message of " + std::to_string(length) + " bytes");
            continue;
        }
        if (type == 0 || type > kLastMessageType) {
            logTo(log, LogLevel::Warning, "[Network] Dropped a message of unknown type " + std::to_string(type));
            continue;
        }
        handler(static_cast<MessageType>(type), payload);
        ++handled;
    }
    return handled;
}

}  // namespace net
