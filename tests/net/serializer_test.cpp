/*
 * Checks the wire format of the net library, from single packed integers up to framed messages and
 * packet splitting. A test writes values through ByteWriter or BufferSerializer into a byte
 * buffer, compares the bytes with literals or sizes, and reads them back through ByteReader or
 * net::fromBytes. The layers build on each other: message lengths are packed integers, and a
 * record goes through one serialize function in both directions. Short, oversized and badly
 * encoded input has to end in a reported failure, so many cases are built by cutting or altering
 * valid bytes.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "net/Message.h"
#include "net/RpcId.h"
#include "net/Serializer.h"

namespace {

using net::BufferSerializer;
using net::ByteReader;
using net::ByteWriter;
using net::Bytes;

// ByteWriter appends straight into the buffer it was given, so the result is complete without a
// flush or close step.
Bytes packedBytes(std::uint64_t v) {
    Bytes out;
    ByteWriter w(out);
    w.packed(v);
    return out;
}

struct PackedCase {
    std::uint64_t value;
    Bytes wire;
};

// The low nibble of the first byte is the total byte count, the high nibble holds the low four
// bits of the value, and the rest follows little-endian. For 4096 the count is 3, the low bits are
// 0 and 4096 >> 4 = 256 gives 00 01, hence 03 00 01. Eight bytes carry 4 + 7 * 8 = 60 bits, so
// from 2^60 on the count is 9, the high nibble is 0 and the whole value follows in eight bytes.
TEST(PackedInteger, BoundaryValuesHaveTheDefinedWireForm) {
    const std::uint64_t big = std::uint64_t{1} << 60;
    const PackedCase cases[] = {
        {0, {0x01}},
        {15, {0xF1}},
        {16, {0x02, 0x01}},
        {(1u << 12) - 1, {0xF2, 0xFF}},
        {1u << 12, {0x03, 0x00, 0x01}},
        {(std::uint64_t{1} << 20) - 1, {0xF3, 0xFF, 0xFF}},
        {(std::uint64_t{1} << 52) - 1, {0xF7, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {std::uint64_t{1} << 52, {0x08, 0, 0, 0, 0, 0, 0, 0x01}},
        {big - 1, {0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {big, {0x09, 0, 0, 0, 0, 0, 0, 0, 0x10}},
        {~std::uint64_t{0}, {0x09, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(packedBytes(c.value), c.wire);
        ByteReader r(c.wire);
        EXPECT_EQ(r.packed(), c.value);
        EXPECT_FALSE(r.failed());
        // Being at the end proves that the reader took exactly as many bytes as the count nibble
        // announced.
        EXPECT_TRUE(r.atEnd());
    }
    // Every power-of-two edge round-trips with the fewest bytes.
    for (int bit = 0; bit < 64; ++bit) {
        // Each pair sits on both sides of a bit-width step: bit 12 gives 4095, which fits two
        // bytes, and 4096, which needs three.
        for (std::uint64_t v : {(std::uint64_t{1} << bit) - 1, std::uint64_t{1} << bit}) {
            const Bytes b = packedBytes(v);
            ByteReader r(b);
            EXPECT_EQ(r.packed(), v);
            EXPECT_TRUE(r.atEnd());
            // The value bits plus four bits for the count are rounded up to whole bytes: 4095
            // gives (12 + 4 + 7) / 8 = 2 and 4096 gives (13 + 4 + 7) / 8 = 3.
            const std::size_t expected = v >= big ? 9 : std::max<std::size_t>(1, (std::bit_width(v) + 4 + 7) / 8);
            EXPECT_EQ(b.size(), expected) << v;
        }
    }
}

// Zigzag maps n >= 0 to 2n and n < 0 to -2n - 1, so small magnitudes of either sign stay short. -8
// becomes 15 and still fits one byte, while -9 becomes 17 and takes two.
TEST(PackedInteger, SignedFormIsZigzag) {
    const std::pair<std::int64_t, std::uint64_t> cases[] = {
        {0, 0}, {-1, 1}, {1, 2}, {-2, 3}, {-8, 15}, {7, 14}, {-9, 17},
        {INT32_MIN, 0xFFFFFFFFull}, {INT32_MAX, 0xFFFFFFFEull},
        {INT64_MIN, ~std::uint64_t{0}}, {INT64_MAX, ~std::uint64_t{0} - 1},
    };
    for (auto [value, zig] : cases) {
        SCOPED_TRACE(value);
        Bytes out;
        ByteWriter w(out);
        w.packedSigned(value);
        EXPECT_EQ(out, packedBytes(zig));
        ByteReader r(out);
        EXPECT_EQ(r.packedSigned(), value);
    }
    // -1 stays one byte.
    Bytes out;
    ByteWriter(out).packedSigned(-1);
    EXPECT_EQ(out.size(), 1u);
}

TEST(PackedInteger, MalformedFormsAreRefused) {
    const Bytes cases[] = {
        {},                          // empty
        {0x00},                      // count 0
        {0x0A, 0, 0},                // count 10
        {0x19, 0, 0, 0, 0, 0, 0, 0, 0},  // 9 with high bits set
        {0x03, 0x00},                // count 3, one byte short
        {0x09, 1, 2, 3},             // 9 then too few bytes
    };
    for (const auto& c : cases) {
        ByteReader r(c);
        // The returned value is not looked at: a failure has to show in failed(), and it also uses
        // up the rest of the buffer, so remaining() drops to 0 even where bytes were left.
        r.packed();
        EXPECT_TRUE(r.failed());
        EXPECT_EQ(r.remaining(), 0u);
    }
    // A packed int32 outside the range of int32 is refused.
    Bytes out;
    // INT32_MAX is widened to 64 bits before the addition, so the sum is 2147483648 and does not
    // overflow. The packed form itself is valid; the refusal comes from the narrower target type.
    ByteWriter(out).packedSigned(std::int64_t{INT32_MAX} + 1);
    ByteReader r(out);
    BufferSerializer s(r);
    std::int32_t v = 0;
    s.serializePacked(v);
    EXPECT_FALSE(s.ok());
}

TEST(ByteReader, NeverReadsPastItsBuffer) {
    const Bytes three = {1, 2, 3};
    ByteReader r(three);
    EXPECT_EQ(r.u16(), 0x0201);
    // u16 took two of the three bytes, so one is left where four are needed. That last byte is not
    // handed out later either, because the failure sticks.
    EXPECT_EQ(r.u32(), 0u);  // short: fails, returns zero
    EXPECT_TRUE(r.failed());
    EXPECT_EQ(r.u8(), 0u);  // stays failed
    EXPECT_TRUE(r.bytes(1).empty());
}

TEST(ByteWriter, RefusesToGrowPastItsLimit) {
    Bytes out;
    ByteWriter w(out, 6);
    w.u32(1);
    EXPECT_FALSE(w.overflowed());
    // The second u32 would bring the buffer to 8 bytes with a limit of 6. It is refused as a
    // whole, so the size stays 4 and no partial value is left behind.
    w.u32(2);
    EXPECT_TRUE(w.overflowed());
    EXPECT_EQ(out.size(), 4u);
}

TEST(FixedWidth, LittleEndianAndIeeeFloats) {
    Bytes out;
    ByteWriter w(out);
    BufferSerializer s(w);
    float f = 1.0f;
    // The glm constructor takes w first, but the wire order is x, y, z, w, so the 4.0f given first
    // comes out last.
    glm::quat q(4.0f, 1.0f, 2.0f, 3.0f);  // w, x, y, z
    bool b = true;
    // -2 is 0xFFFE in two's complement and travels low byte first, as FE FF.
    std::int16_t i16 = -2;
    s.serialize(f);
    s.serialize(q);
    s.serialize(b);
    s.serialize(i16);
    const Bytes expected = {0x00, 0x00, 0x80, 0x3F,                                              // 1.0f
                            0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40,                      // x y
                            0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0x80, 0x40,                      // z w
                            0x01, 0xFE, 0xFF};
    EXPECT_EQ(out, expected);
}

// A custom record with one visit function serving all directions.
struct Record {
    std::uint8_t kind = 0;
    std::int32_t index = -1;
    glm::vec3 at{0};
    std::optional<std::string> name;
    net::FixedText64 label;
    std::optional<std::vector<std::uint16_t>> pieces;
    // The call order is the wire order, so moving a line changes the format for sender and
    // receiver alike. The function is not const because the same calls overwrite the fields when s
    // is reading.
    void serialize(BufferSerializer& s) {
        s.serialize(kind);
        s.serializePacked(index);
        s.serialize(at);
        s.serializeText(name);
        s.serialize(label);
        s.serializeOptionalArray(pieces);
    }
    bool operator==(const Record&) const = default;
};

TEST(BufferSerializer, RoundTripOfEveryValueKind) {
    // The emoji lies outside the basic plane. serializeText sends 16-bit units, so this character
    // needs a surrogate pair on the wire and must come back as the same four UTF-8 bytes.
    Record r{.kind = 3, .index = -77, .at = {1.5f, -2.0f, 1e6f}, .name = "Jogador \xF0\x9F\x8F\x8D", .label = "oficina",
             .pieces = std::vector<std::uint16_t>{1, 2, 65535}};
    const Bytes wire = net::toBytes(r);
    Record back;
    ASSERT_TRUE(net::fromBytes(wire, back));
    EXPECT_EQ(back, r);
    EXPECT_TRUE(net::serializedEqual(back, r));

    Record empty;
    // `back` still holds the name and pieces of the first round trip, so this also shows that an
    // absent optional clears an engaged one.
    ASSERT_TRUE(net::fromBytes(net::toBytes(empty), back));
    EXPECT_FALSE(back.name.has_value());
    EXPECT_FALSE(back.pieces.has_value());

    // Every truncation of a valid record is refused and leaves the target untouched.
    for (std::size_t n = 0; n < wire.size(); ++n) {
        Record target = empty;
        EXPECT_FALSE(net::fromBytes(std::span(wire).first(n), target)) << n;
        EXPECT_EQ(target, empty);
    }
    // Trailing bytes are refused too.
    Bytes longer = wire;
    longer.push_back(0);
    EXPECT_FALSE(net::fromBytes(longer, back));
}

TEST(BufferSerializer, ComparisonIsBitwise) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN is unequal to itself under ==, and 0.0f equals -0.0f although the sign bit differs.
    // Comparing the serialized bits reverses both answers.
    EXPECT_TRUE(net::serializedEqual(nan, nan));
    EXPECT_FALSE(net::serializedEqual(0.0f, -0.0f));
    EXPECT_TRUE(net::serializedEqual(glm::vec3(1, 2, 3), glm::vec3(1, 2, 3)));
}

TEST(Text, FixedTextCutsAtCodePointBoundary) {
    // 60 + 2 = 62 bytes exceed the capacity of 61, and cutting at 61 would keep half of the last
    // character, so the text shrinks to 60. With 59 letters the total is exactly 61 and nothing is
    // cut.
    std::string s(60, 'a');
    s += "\xC3\xA9";  // 2-byte character straddling byte 61
    net::FixedText64 t = s;
    EXPECT_EQ(t.str().size(), 60u);
    s = std::string(59, 'a') + "\xC3\xA9";
    t = s;
    EXPECT_EQ(t.str().size(), 61u);
    EXPECT_TRUE(net::isValidUtf8(t.str()));
}

TEST(Text, ReceiversRefuseBadLengthsAndEncodings) {
    struct Case {
        const char* what;
        Bytes wire;
    };
    // A fixed text is a four-byte little-endian length followed by UTF-8 bytes. 62 is one above
    // the capacity, C3 must be followed by a continuation byte and 28 is none, and C0 AF spells a
    // one-byte character in two bytes.
    const Case fixedCases[] = {
        {"length above capacity", {62, 0, 0, 0}},
        {"negative length", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"invalid utf-8", {2, 0, 0, 0, 0xC3, 0x28}},
        {"overlong utf-8", {2, 0, 0, 0, 0xC0, 0xAF}},
        {"short", {5, 0, 0, 0, 'a'}},
    };
    for (const auto& c : fixedCases) {
        net::FixedText64 t;
        EXPECT_FALSE(net::fromBytes(c.wire, t)) << c.what;
    }
    struct TextArg {
        std::optional<std::string> v;
        void serialize(BufferSerializer& s) { s.serializeText(v); }
    };
    TextArg arg;
    // Optional text starts with a presence byte, then a four-byte count of 16-bit units. Here the
    // count bytes 01 10 00 00 read as 0x1001 = 4097.
    EXPECT_FALSE(net::fromBytes(Bytes{1, 0x01, 0x10, 0, 0}, arg));   // 4097 units
    EXPECT_FALSE(net::fromBytes(Bytes{2, 0, 0, 0, 0}, arg));         // presence byte 2
    // A lone surrogate becomes U+FFFD.
    ASSERT_TRUE(net::fromBytes(Bytes{1, 2, 0, 0, 0, 'o', 0, 0x00, 0xD8}, arg));
    EXPECT_EQ(*arg.v, "o\xEF\xBF\xBD");
}

TEST(Framing, MessagesSplitAndMalformedFramesAreDropped) {
    Bytes packet;
    const Bytes a = {1, 2, 3};
    const Bytes b(300, 7);
    ASSERT_TRUE(net::appendMessage(packet, net::MessageType::Variables, a));
    ASSERT_TRUE(net::appendMessage(packet, net::MessageType::ClientRpc, b));
    std::vector<std::pair<net::MessageType, std::size_t>> seen;
    auto collect = [&](net::MessageType t, std::span<const std::uint8_t> p) { seen.emplace_back(t, p.size()); };
    EXPECT_EQ(net::readMessages(packet, collect), 2u);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].second, 300u);
    // A frame is one type byte, the packed payload length and the payload. 300 is above 15, so its
    // length takes two bytes.
    EXPECT_EQ(net::framingBytes(300), 1u + 2u);

    // Oversize payloads are refused when sending.
    Bytes huge(net::kMaxMessageBytes + 1);
    Bytes untouched;
    EXPECT_FALSE(net::appendMessage(untouched, net::MessageType::Spawn, huge));
    EXPECT_TRUE(untouched.empty());

    // Truncated packet: the first message survives, the cut one is dropped with a warning.
    int warnings = 0;
    net::LogSink log = [&](net::LogLevel, std::string_view) { ++warnings; };
    seen.clear();
    EXPECT_EQ(net::readMessages(std::span(packet).first(packet.size() - 1), collect, log), 1u);
    EXPECT_EQ(warnings, 1);
    // Unknown type is skipped, the next message still read.
    Bytes mixed = {0xEE, 0x11, 0x00};  // type 0xEE, one byte of payload
    net::appendMessage(mixed, net::MessageType::Despawn, a);
    seen.clear();
    EXPECT_EQ(net::readMessages(mixed, collect, log), 1u);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, net::MessageType::Despawn);
    EXPECT_EQ(warnings, 2);
}

TEST(Framing, FuzzedPacketsNeverCrash) {
    // Deterministic corpus: mutations of a valid packet plus random bytes.
    Bytes valid;
    net::appendMessage(valid, net::MessageType::Spawn, Bytes{1, 2, 3, 4, 5});
    net::appendMessage(valid, net::MessageType::Variables, Bytes(40, 9));
    std::uint64_t seed = 12345;
    auto next = [&] {
        // A linear congruential generator with a fixed seed repeats the same packets on each run.
        // The shift keeps the upper 31 bits, since the low bits of such a generator have short
        // periods.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(seed >> 33);
    };
    std::size_t total = 0;
    for (int i = 0; i < 5000; ++i) {
        Bytes p = valid;
        const int flips = 1 + next() % 4;
        // The right side of an assignment is evaluated before the left since C++17, so the value
        // is drawn before the index and the sequence does not depend on the compiler.
        for (int k = 0; k < flips; ++k) p[next() % p.size()] = static_cast<std::uint8_t>(next());
        if (next() % 3 == 0) p.resize(next() % (p.size() + 1));
        net::readMessages(p, [&](net::MessageType, std::span<const std::uint8_t> m) {
            total += m.size();
            Record r;
            // The result is ignored, as most mutated payloads are no valid Record; what counts is
            // that reading them ends normally.
            net::fromBytes(m, r);
        });
    }
    SUCCEED() << total;
}

TEST(RpcId, Fnv1aOfFullName) {
    // Call ids are this hash of the full call name, so a change in the hash would alter them on
    // the wire.
    EXPECT_EQ(net::fnv1a32("a"), 0xE40C292Cu);
    EXPECT_EQ(net::fnv1a32("foobar"), 0xBF9CF968u);
}

TEST(Framing, StreamsAreCutIntoPacketsBetweenMessages) {
    // Messages of 10, 10, 30 and 5 payload bytes: 12, 12, 33 and 7 framed bytes.
    net::Bytes stream;
    // The 30-byte payload needs a two-byte packed length, hence 1 + 2 + 30 = 33, while 10 and 5
    // fit a one-byte length.
    for (std::size_t n : {10u, 10u, 30u, 5u}) ASSERT_TRUE(net::appendMessage(stream, net::MessageType::Variables, net::Bytes(n, 1)));
    ASSERT_EQ(stream.size(), 64u);
    using Cuts = std::vector<std::pair<std::size_t, std::size_t>>;
    // Each cut is a half-open byte range, and a packet is filled until the next message would pass
    // the limit. With 63 the first three messages give 12 + 12 + 33 = 57, and 57 + 7 = 64 is too
    // much, so the last one starts a new packet.
    const struct {
        std::size_t max;
        Cuts cuts;
    } cases[] = {
        {64, {{0, 64}}},
        {63, {{0, 57}, {57, 64}}},
        {24, {{0, 24}, {24, 57}, {57, 64}}},  // the 33-byte message keeps a packet of its own
        {12, {{0, 12}, {12, 24}, {24, 57}, {57, 64}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(net::splitPackets(stream, c.max), c.cuts) << c.max;
        std::size_t messages = 0;
        for (auto [b, e] : net::splitPackets(stream, c.max))
            messages += net::readMessages(std::span(stream).subspan(b, e - b), [](net::MessageType, auto) {});
        EXPECT_EQ(messages, 4u) << "every packet holds whole messages";
    }
    EXPECT_TRUE(net::splitPackets({}, 10).empty());
}

}  // namespace
