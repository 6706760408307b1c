/*
 * Packs messages into packets and takes them apart again. A message is one type byte, the packed
 * payload length and the payload, and messages follow each other with no packet header.
 * appendMessage writes that layout, while visitMessages, splitPackets and framingBytes each rely
 * on it, so a change to the framing has to reach all four. readMessages runs on visitMessages,
 * logging problems and never stopping early.
 */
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
    case MessageType::ValueSequence: return "ValueSequence";
    }
    return "Unknown";
}

bool appendMessage(Bytes& packet, MessageType type, std::span<const std::uint8_t> payload) {
    // Tested before anything is written, so a refused message leaves the packet as it was.
    if (payload.size() > kMaxMessageBytes) return false;
    ByteWriter w(packet, SIZE_MAX);
    w.u8(static_cast<std::uint8_t>(type));
    w.packed(payload.size());
    w.bytes(payload);
    return true;
}

std::size_t framingBytes(std::size_t size) { return 1 + ByteWriter::packedSize(size); }

std::string frameProblemText(FrameProblem problem, std::uint64_t detail) {
    switch (problem) {
    case FrameProblem::Truncated: return "Dropped a truncated message";
    case FrameProblem::Oversize: return "Dropped an oversize message of " + std::to_string(detail) + " bytes";
    case FrameProblem::UnknownType: return "Dropped a message of unknown type " + std::to_string(detail);
    }
    return "Dropped a malformed message";
}

std::size_t visitMessages(std::span<const std::uint8_t> packet, const MessageVisitor& visitor) {
    ByteReader r(packet);
    std::size_t handled = 0;
    // Without a problem callback the answer is to carry on.
    auto problem = [&](FrameProblem p, std::uint64_t detail) { return !visitor.problem || visitor.problem(p, detail); };
    while (!r.atEnd()) {
        const std::uint8_t type = r.u8();
        const std::uint64_t length = r.packed();
        // Checked before the length is narrowed and used: a length of 10 with 4 bytes left is
        // truncated. Where the next message would start is then unknown, so the walk ends whatever
        // the visitor answers.
        if (r.failed() || length > r.remaining()) {
            problem(FrameProblem::Truncated, length);
            break;
        }
        // Consumed before the checks below, so that their continue lands on the start of the next
        // message.
        auto payload = r.bytes(static_cast<std::size_t>(length));
        if (length > kMaxMessageBytes) {
            if (!problem(FrameProblem::Oversize, length)) break;
            continue;
        }
        if (type == 0 || type > kLastMessageType) {
            if (!problem(FrameProblem::UnknownType, type)) break;
            continue;
        }
        // Counted before the call, so the message on which the visitor stops is included.
        ++handled;
        if (visitor.message && !visitor.message(static_cast<MessageType>(type), payload)) break;
    }
    return handled;
}

std::size_t readMessages(std::span<const std::uint8_t> packet, const MessageHandler& handler,
                         const LogSink& log) {
    return visitMessages(packet, {
        .message = [&](MessageType type, std::span<const std::uint8_t> payload) {
            handler(type, payload);
            return true;
        },
        .problem = [&](FrameProblem p, std::uint64_t detail) {
            logTo(log, LogLevel::Warning, "[Network] " + frameProblemText(p, detail));
            return true;
        },
    });
}

std::vector<std::pair<std::size_t, std::size_t>> splitPackets(std::span<const std::uint8_t> stream,
                                                              std::size_t maxPacket) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    ByteReader r(stream);
    std::size_t begin = 0;
    while (!r.atEnd()) {
        const std::size_t at = r.position();
        r.u8();
        const std::uint64_t length = r.packed();
        if (r.failed() || length > r.remaining()) break;
        r.bytes(static_cast<std::size_t>(length));
        // Cuts before the message that would overflow. With a maxPacket of 100 and framed messages
        // of 60, 30 and 40 bytes, the third ends at 130, so the ranges are (0, 90) and (90, 130).
        // The second test keeps a range from being empty: a message larger than maxPacket gets a
        // range of its own.
        if (r.position() - begin > maxPacket && at > begin) {
            out.emplace_back(begin, at);
            begin = at;
        }
    }
    // The last range takes all that is left, including a malformed tail at which the loop stopped;
    // an empty stream gives no ranges.
    if (begin < stream.size()) out.emplace_back(begin, stream.size());
    return out;
}

}  // namespace net
