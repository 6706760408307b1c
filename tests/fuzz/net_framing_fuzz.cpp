// Message framing: every payload handed over lies inside the packet, and framing the messages
// that were read again reads back the same messages without a warning.

#include <cstdlib>
#include <vector>

#include "net/Message.h"

using namespace net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    struct Read {
        MessageType type;
        Bytes payload;
    };
    std::vector<Read> read;
    const std::size_t handled = readMessages({data, size}, [&](MessageType type, std::span<const std::uint8_t> p) {
        // An empty payload is exempt because its pointer need not point into the packet.
        if (!p.empty() && (p.data() < data || p.data() + p.size() > data + size)) std::abort();
        if (p.size() > kMaxMessageBytes) std::abort();
        // The payload is copied because the span is only a view, and the second pass compares
        // against it.
        read.push_back({type, Bytes(p.begin(), p.end())});
    });
    if (handled != read.size()) std::abort();

    Bytes again;
    std::size_t framing = 0;
    for (const auto& m : read) {
        if (!appendMessage(again, m.type, m.payload)) std::abort();
        framing += framingBytes(m.payload.size()) + m.payload.size();
    }
    // The size must be exactly the sum of framing and payload bytes, which ties framingBytes() to
    // what appendMessage() writes.
    if (again.size() != framing) std::abort();
    std::size_t i = 0;
    bool warned = false;
    readMessages(
        again,
        [&](MessageType type, std::span<const std::uint8_t> p) {
            if (i >= read.size() || type != read[i].type ||
                !std::equal(p.begin(), p.end(), read[i].payload.begin(), read[i].payload.end()))
                std::abort();
            ++i;
        },
        [&](LogLevel, std::string_view) { warned = true; });
    // The callback catches extra or differing messages; this count catches missing ones. Warnings
    // matter only in this pass, since the first reads arbitrary bytes.
    if (i != read.size() || warned) std::abort();
    return 0;
}
