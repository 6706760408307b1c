#pragma once
// One chat message as the server accepted it: sender name, body and the server's time stamp.
// Wire form: int32 LE n (0-61), n UTF-8 bytes, int32 LE m (0-509), m bytes, f64 LE time.
#include <cstddef>

#include "net/Serializer.h"

namespace game::appearance {

struct QMChatMessageNet {
    net::FixedText<61> Sender;
    net::FixedText<509> Body;
    double TimeUtc = 0.0;

    static constexpr std::size_t kMaxWireBytes = 4 + 61 + 4 + 509 + 8;

    // Texts byte-equal, times less than 1 ms apart.
    bool operator==(const QMChatMessageNet& o) const;
    // Leaves the time out, so records equal under the tolerance hash alike.
    std::size_t hash() const;

    // Readers refuse lengths outside the capacities and short input; ill-formed UTF-8 is read
    // as U+FFFD (cut again to the capacity).
    void serialize(net::BufferSerializer& s);
};

}  // namespace game::appearance
