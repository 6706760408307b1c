/*
 * Compares, hashes and serializes one chat record, whose wire order is sender, body, time.
 */
#include "game/appearance/QMChatMessageNet.h"

#include <cmath>
#include <functional>
#include <string>

#include "engine/text/Unicode.h"

namespace game::appearance {

namespace {

// Reading is done by hand so that malformed text can be converted instead of rejected. A length
// above N or negative, such as 0xFFFFFFFF read as -1, fails the stream before any text is taken.
template <std::size_t N>
void serializeText(net::BufferSerializer& s, net::FixedText<N>& v) {
    if (s.isWriter()) return s.serialize(v);
    net::ByteReader& r = *s.reader();
    const auto len = static_cast<std::int32_t>(r.u32());
    if (r.failed() || len < 0 || static_cast<std::size_t>(len) > N) return s.fail();
    auto raw = r.bytes(static_cast<std::size_t>(len));
    if (r.failed()) return;
    std::string text(reinterpret_cast<const char*>(raw.data()), raw.size());
    if (!net::isValidUtf8(text)) text = engine::text::toUtf8(engine::text::toUtf16(text));
    v = net::FixedText<N>(text);
}

}  // namespace

bool QMChatMessageNet::operator==(const QMChatMessageNet& o) const {
    return Sender == o.Sender && Body == o.Body && std::abs(TimeUtc - o.TimeUtc) < 0.001;
}

// Leaves out the time: records whose times differ by less than 0.001 are equal, and equal records
// must hash alike.
std::size_t QMChatMessageNet::hash() const {
    std::hash<std::string> h;
    return h(Sender.str()) ^ h(Body.str());
}

void QMChatMessageNet::serialize(net::BufferSerializer& s) {
    serializeText(s, Sender);
    serializeText(s, Body);
    s.serialize(TimeUtc);
}

}  // namespace game::appearance
