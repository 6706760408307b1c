// Chat record and chat call arguments. The first byte picks the decoder, the rest is its input.
// Whatever decodes cleanly (texts well formed) must write back to the very bytes it was read from,
// and no decoder may read past its input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

#include "game/appearance/QMChatMessageNet.h"
#include "net/Replicated.h"

namespace {

using Span = std::span<const std::uint8_t>;

std::uint32_t le32(Span d, std::size_t at) {
    return static_cast<std::uint32_t>(d[at]) | static_cast<std::uint32_t>(d[at + 1]) << 8 |
           static_cast<std::uint32_t>(d[at + 2]) << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}

void checkSameBytes(Span in, const net::Bytes& out) {
    if (out.size() > in.size()) std::abort();
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i] != in[i]) std::abort();
}

void record(Span in) {
    net::ByteReader r(in);
    net::BufferSerializer s(r);
    game::appearance::QMChatMessageNet m;
    s.value(m);
    if (r.failed()) return;
    if (r.position() > in.size() || r.position() > game::appearance::QMChatMessageNet::kMaxWireBytes) std::abort();
    if (m.Sender.str().size() > 61 || m.Body.str().size() > 509) std::abort();
    if (!net::isValidUtf8(m.Sender.str()) || !net::isValidUtf8(m.Body.str())) std::abort();
    const std::size_t n = le32(in, 0);
    const std::string sender(reinterpret_cast<const char*>(in.data() + 4), n);
    const std::size_t m4 = 4 + n;
    const std::size_t bodyLen = le32(in, m4);
    const std::string body(reinterpret_cast<const char*>(in.data() + m4 + 4), bodyLen);
    const net::Bytes again = net::toBytes(m);
    if (net::isValidUtf8(sender) && net::isValidUtf8(body)) checkSameBytes(in, again);
}

// The chat call's two optional texts.
void sendArguments(Span in) {
    net::ByteReader r(in);
    net::BufferSerializer s(r);
    std::optional<std::string> name, message;
    s.serializeText(name);
    s.serializeText(message);
    if (r.failed()) return;
    for (const auto* t : {&name, &message})
        if (*t && !net::isValidUtf8(**t)) std::abort();
    net::Bytes again;
    net::ByteWriter w(again);
    net::BufferSerializer o(w);
    o.serializeText(name);
    o.serializeText(message);
    // Lone surrogates come back as U+FFFD; everything else is written as it was read.
    bool replaced = false;
    for (const auto* t : {&name, &message})
        if (*t && (*t)->find("\xEF\xBF\xBD") != std::string::npos) replaced = true;
    if (!replaced) checkSameBytes(in, again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Span in(data + 1, size - 1);
    if (data[0] % 2 == 0)
        record(in);
    else
        sendArguments(in);
    return 0;
}
