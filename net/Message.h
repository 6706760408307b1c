#pragma once

// Message framing. A transport packet carries one or more messages, each
//   type: u8, length: packed unsigned, payload: `length` bytes.
// The reader hands each payload to its handler as a bounded span, so a decoder can never read
// into the next message; a length that runs past the packet ends the packet with a warning.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/Log.h"
#include "net/Serializer.h"

namespace net {

enum class MessageType : std::uint8_t {
    ConnectionRequest = 1,  // client -> server: approval payload
    ConnectionApproved,     // server -> client: client id, server time, tick rate
    ConnectionRefused,      // server -> client: reason
    TimeRequest,            // client -> server: client send time
    TimeReply,              // server -> client: echoed client time, server time
    Spawn,                  // server -> client: object, template, owner, flags, initial values
    Despawn,                // server -> client: object id, destroy flag
    Ownership,              // server -> client: object id, new owner
    Variables,              // replicated member deltas of one behaviour
    ServerRpc,              // client -> server call
    ClientRpc,              // server -> client call
    SceneObjectsDone,       // server -> client: initial synchronisation complete
    ValueSequence,          // either way: the value sequence the reliable values that follow are as of
};
inline constexpr std::uint8_t kLastMessageType = static_cast<std::uint8_t>(MessageType::ValueSequence);

std::string_view messageTypeName(MessageType type);

// Appends one framed message; false (packet unchanged) if the payload is above kMaxMessageBytes.
bool appendMessage(Bytes& packet, MessageType type, std::span<const std::uint8_t> payload);

// Bytes of framing appendMessage adds for a payload of `size` bytes.
std::size_t framingBytes(std::size_t size);

using MessageHandler = std::function<void(MessageType, std::span<const std::uint8_t>)>;

// Calls `handler` for each well-framed message in `packet`. Unknown types and oversize
// messages are skipped with a warning; a truncated frame stops the walk. Returns the number of
// messages handed over.
std::size_t readMessages(std::span<const std::uint8_t> packet, const MessageHandler& handler,
                         const LogSink& log = {});

// What makes a frame unreadable.
enum class FrameProblem : std::uint8_t { Truncated, Oversize, UnknownType };
// The one-line description of a frame problem ("Dropped a truncated message", ...).
std::string frameProblemText(FrameProblem problem, std::uint64_t detail);

// The walk under readMessages, for callers that judge the sender: `handler` gets each
// well-framed message, `problem` each unreadable frame (with the length or type byte as
// detail); either returns false to stop the walk. A truncated frame always ends it.
struct MessageVisitor {
    std::function<bool(MessageType, std::span<const std::uint8_t>)> message;
    std::function<bool(FrameProblem, std::uint64_t detail)> problem;
};
std::size_t visitMessages(std::span<const std::uint8_t> packet, const MessageVisitor& visitor);

// Cuts a stream of framed messages into packets of at most `maxPacket` bytes at message
// boundaries (a single larger message keeps a packet of its own). Returns [begin, end) offsets.
std::vector<std::pair<std::size_t, std::size_t>> splitPackets(std::span<const std::uint8_t> stream,
                                                              std::size_t maxPacket);

}  // namespace net
