/*
 * Sends values of the replicated kinds through serializeNet and back, and checks that they return
 * unchanged. One helper does the writing, reading and comparing, then retries with the bytes cut
 * short. A separate test covers decoding into an object that already holds data.
 */
#include <gtest/gtest.h>

#include <limits>

#include "net/Replicated.h"

namespace {

using namespace net;

enum class Gear : std::uint8_t { Neutral, First, Second };

struct Outfit {
    std::uint8_t hat = 0;
    float hue = 0;
    std::int32_t pieces = 0;
    void serialize(BufferSerializer& s) {
        s.serialize(hat);
        s.serialize(hue);
        s.serializePacked(pieces);
    }
    bool operator==(const Outfit&) const = default;
};

// write -> read -> compare through the very path a replicated value takes.
template <class T>
void roundTrip(const T& value) {
    Bytes wire;
    ByteWriter w(wire);
    BufferSerializer ws(w);
    // serializeNet takes a mutable reference, as the same function both writes and reads, so the
    // const input is copied.
    T copy = value;
    serializeNet(ws, copy);
    ASSERT_FALSE(w.overflowed());
    T back{};
    ByteReader r(wire);
    BufferSerializer rs(r);
    serializeNet(rs, back);
    EXPECT_FALSE(r.failed());
    // The reader must use up exactly what was written; a leftover byte would shift whatever
    // follows it in a packet.
    EXPECT_TRUE(r.atEnd());
    EXPECT_TRUE(exactlyEqual(back, value));
    // Every cut of the wire form is refused.
    for (std::size_t n = 0; n < wire.size(); ++n) {
        // Tries each proper prefix: a 4-byte form is read with 0, 1, 2 and 3 bytes, and each read
        // must set the failed flag.
        ByteReader cut{std::span<const std::uint8_t>(wire).first(n)};
        BufferSerializer cs(cut);
        T t{};
        serializeNet(cs, t);
        EXPECT_TRUE(cut.failed()) << n;
    }
}

TEST(ReplicatedKinds, EveryKindRoundTrips) {
    roundTrip(true);
    roundTrip(false);
    roundTrip(std::int8_t{-5});
    roundTrip(std::uint8_t{250});
    roundTrip(std::int16_t{-30000});
    roundTrip(std::uint16_t{65000});
    roundTrip(std::numeric_limits<std::int32_t>::min());
    roundTrip(std::int32_t{-1});
    roundTrip(std::numeric_limits<std::uint32_t>::max());
    roundTrip(std::numeric_limits<std::int64_t>::min());
    roundTrip(std::numeric_limits<std::uint64_t>::max());
    roundTrip(-0.0f);
    roundTrip(3.25f);
    roundTrip(1e300);
    roundTrip(glm::vec3(1.5f, -2.0f, 1e-9f));
    roundTrip(glm::quat(0.5f, -0.5f, 0.5f, -0.5f));
    roundTrip(Color{0.1f, 0.2f, 0.3f, 1.0f});
    roundTrip(FixedText64("Oficina do Z\xC3\xA9"));
    // The id needs more than 32 bits; cut to 32 it would come back as 3.
    roundTrip(NetworkObjectReference{(std::uint64_t{1} << 62) + 3});
    roundTrip(Gear::Second);
    roundTrip(Outfit{.hat = 3, .hue = 0.75f, .pieces = -40});
    roundTrip(std::optional<std::string>("ol\xC3\xA1 \xF0\x9F\x98\x80"));
    // An empty optional must stay distinct from one that holds a string, so presence has to travel
    // as well.
    roundTrip(std::optional<std::string>());
}

TEST(ReplicatedKinds, CustomValuesDecodeInPlace) {
    // A record whose packet carries only some fields keeps the others.
    struct Partial {
        std::uint8_t a = 0, b = 0;
        void serialize(BufferSerializer& s) { s.serialize(a); }  // b is local only
    };
    // b starts at 9 to expose a decoder that builds a fresh Partial and assigns it, since b would
    // then read 0.
    Partial p{.a = 1, .b = 9};
    Bytes wire = {5};
    ASSERT_TRUE(fromBytes(wire, p));
    EXPECT_EQ(p.a, 5);
    EXPECT_EQ(p.b, 9);
}

}  // namespace
