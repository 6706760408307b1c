#pragma once

// Message framing. A transport packet carries one or more messages, each
//   type: u8, length: packed unsigned, payload: `length` bytes.
// The reader hands each payload to its handler as a bounded span, so a decoder can never read
// into the next message; a length that runs past the packet ends the packet with a warning.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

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
};
inline constexpr std::uint8_t kLastMessageType = static_cast<std::uint8_t>(MessageType::SceneObjectsDone);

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

}  // namespace net
