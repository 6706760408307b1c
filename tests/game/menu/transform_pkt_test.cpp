/*
 * Pins the byte layout of TransformPkt and the number codings beneath it: binary16 halves and
 * 16-bit integers scaled to a range. Most packet tests fill in the fields, encode them, and decode
 * into a second packet that must already hold the same coding, since the bytes do not say which
 * mode wrote them. Bad input ends in one of two ways. Broken structure fails the serializer and
 * decode returns nullopt, while well-formed bytes with unusable values decode and leave the reason
 * in fault.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "game/menu/TransformPkt.h"

namespace {

using namespace game;

// Sets only the mode and the rotation form; the ranges keep their defaults, which the expected
// bytes and tolerances below depend on.
std::shared_ptr<const TransformCoding> codingOf(CompressionMode mode, bool euler) {
    return std::make_shared<TransformCoding>(TransformCoding{.compression = mode, .useEuler = euler});
}

net::Bytes encode(const TransformPkt& p) {
    return net::toBytes(p);
}

// Decodes into a copy of `into`; nullopt when the serializer failed or bytes were left over.
std::optional<TransformPkt> decode(const net::Bytes& bytes, TransformPkt into) {
    // The coding and the previous field values both come from the caller's packet: the first
    // decides how the bytes are read, the second survive where the packet carries nothing.
    if (!net::fromBytes(bytes, into)) return std::nullopt;
    return into;
}

TEST(HalfCoding, SingleToHalfRoundsTiesAwayFromZero) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Near 1 a half has steps of 2^-10, so 1 + 2^-11 lies midway between 0x3C00 and 0x3C01 and
    // moves up, while 1 + 2^-12 is only a quarter step and stays. At the top, 65520 is midway
    // between 65504 and 65536 and becomes infinity, but 65519 still gives 0x7BFF. NaNs keep their
    // sign and are written as the one quiet pattern.
    struct Case {
        float in;
        std::uint16_t bits;
    } cases[] = {
        {1.0f, 0x3C00},
        {-0.5f, 0xB800},
        {0.70710678f, 0x39A8},
        {1.0f + std::ldexp(1.0f, -11), 0x3C01},  // a tie: IEEE would give 0x3C00
        {1.0f + 3 * std::ldexp(1.0f, -11), 0x3C02},
        {1.0f + std::ldexp(1.0f, -12), 0x3C00},
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {65504.0f, 0x7BFF},
        {65519.0f, 0x7BFF},
        {65520.0f, 0x7C00},
        {-1e9f, 0xFC00},
        {inf, 0x7C00},
        {-inf, 0xFC00},
        {nan, 0x7E00},
        {-nan, 0xFE00},
        {std::bit_cast<float>(0x7F800001u), 0x7E00},  // signalling NaN
        {std::ldexp(1.0f, -14), 0x0400},              // smallest normal
        {std::ldexp(1.0f, -24), 0x0001},              // smallest subnormal
        {std::ldexp(1.0f, -25), 0x0001},              // half a step: tie, away from zero
        {3 * std::ldexp(1.0f, -25), 0x0002},
        {std::ldexp(1.0f, -26), 0x0000},
        {-std::ldexp(1.0f, -25), 0x8001},
        {1e-40f, 0x0000},  // single subnormal
    };
    for (const auto& c : cases) {
        EXPECT_EQ(floatToHalfBits(c.in), c.bits) << c.in;
        // HalfBits must carry the pattern through unchanged, including infinities and NaNs.
        EXPECT_EQ(HalfBits::toUShort(HalfBits::toHalf(c.bits)), c.bits);
    }
}

TEST(HalfCoding, EveryHalfConvertsToSingleExactlyAndBack) {
    // The counter is wider than 16 bits because a uint16_t would wrap from 0xFFFF to 0 and the
    // loop would never end.
    for (std::uint32_t h = 0; h <= 0xFFFF; ++h) {
        const float f = halfBitsToFloat(static_cast<std::uint16_t>(h));
        // An exponent of all ones with a non-zero mantissa is a NaN; with a zero mantissa it is
        // infinity, which has to round trip exactly.
        const bool nan = (h & 0x7C00) == 0x7C00 && (h & 0x3FF) != 0;
        if (nan) {
            EXPECT_TRUE(std::isnan(f));
            // The payload is not kept: 0x7C01 comes back as 0x7E00 and 0xFC01 as 0xFE00.
            EXPECT_EQ(floatToHalfBits(f), (h & 0x8000) | 0x7E00);
        } else {
            ASSERT_EQ(floatToHalfBits(f), h) << std::hex << h;
        }
    }
    // Absolute values, since the round trip above would also pass if both directions were wrong in
    // the same way. The subnormals are multiples of 2^-24, and 0x3555 is (1 + 341/1024) / 4.
    EXPECT_EQ(halfBitsToFloat(0x0001), std::ldexp(1.0f, -24));
    EXPECT_EQ(halfBitsToFloat(0x03FF), 1023 * std::ldexp(1.0f, -24));
    EXPECT_EQ(halfBitsToFloat(0x3555), 0.333251953125f);
}

TEST(Quantisation, RoundsHalfToEvenAndSaturates) {
    // With a scale of 1 only rounding and saturation are left to see. Ties go to the even
    // neighbour, so 2.5 gives 2 and 3.5 gives 4, unlike the half coding, which rounds ties away
    // from zero. NaN ends up at the upper limit, so it cannot be recognised after quantising.
    struct Case {
        float in, scale;
        std::int16_t out;
    } cases[] = {
        {2.5f, 1.0f, 2},
        {3.5f, 1.0f, 4},
        {-2.5f, 1.0f, -2},
        {-3.5f, 1.0f, -4},
        {2.4999f, 1.0f, 2},
        {2.5001f, 1.0f, 3},
        {0.5f, 1.0f, 0},
        {-0.5f, 1.0f, 0},
        {32767.4f, 1.0f, 32767},
        {40000.0f, 1.0f, 32767},
        {-40000.0f, 1.0f, -32768},
        {std::numeric_limits<float>::quiet_NaN(), 1.0f, 32767},
        {std::numeric_limits<float>::infinity(), 1.0f, 32767},
        {-std::numeric_limits<float>::infinity(), 1.0f, -32768},
    };
    for (const auto& c : cases) EXPECT_EQ(quantizeComponent(c.in, c.scale), c.out) << c.in;

    // The range maps to 32767, so 1.0 becomes 1 * 32767 / 512 = 63.998, rounded to 64. Reading it
    // back gives 64 * 512 / 32767 = 1.0000305, not 1.
    const Vec3Short q(glm::vec3(1.0f, -1.0f, 0.5f), 512.0f);
    EXPECT_EQ(q, Vec3Short(64, -64, 32));
    const glm::vec3 back = q.dequantize(512.0f);
    EXPECT_FLOAT_EQ(back.x, 1.0000305f);
    EXPECT_FLOAT_EQ(back.y, -1.0000305f);
    EXPECT_FLOAT_EQ(back.z, 0.5000153f);
    EXPECT_EQ(back.z, 32.0f * (512.0f / 32767.0f));  // f computed once, times the integer
    // The negative side saturates at -32768, one step further than the positive side, so it reads
    // back as -512.0156, slightly outside the range.
    const Vec3Short sat(glm::vec3(600.0f, -600.0f, 0.0f), 512.0f);
    EXPECT_EQ(sat, Vec3Short(32767, -32768, 0));
    EXPECT_EQ(sat.dequantize(512.0f).x, 512.0f);
    EXPECT_FLOAT_EQ(sat.dequantize(512.0f).y, -512.0156f);
}

TEST(TransformPacket, SizesFollowFlagsModeAndParentChange) {
    // The header takes 4 bytes and a parent change adds 8. A vector part takes 12 bytes as floats
    // or 6 in either compressed mode, but a quaternion takes 8 in every mode. All parts in Half16
    // with a quaternion are therefore 4 + 6 + 8 + 6 + 6 + 6 = 36.
    struct Case {
        CompressionMode mode;
        bool euler;
        std::uint8_t flags;
        bool parent;
        std::size_t size;
    } cases[] = {
        {CompressionMode::Float32, false, 0, false, 4},
        {CompressionMode::Short16, false, 0, true, 12},
        {CompressionMode::Float32, false, pkt::Position | pkt::Rotation, false, 24},
        {CompressionMode::Short16, false, pkt::Position | pkt::Rotation, false, 18},
        {CompressionMode::Half16, false, pkt::Position | pkt::Rotation, false, 18},
        {CompressionMode::Float32, false, pkt::Rotation, false, 12},
        {CompressionMode::Half16, false, pkt::Rotation, false, 12},
        {CompressionMode::Short16, false, pkt::Rotation, false, 12},
        {CompressionMode::Float32, true, pkt::Rotation, false, 16},
        {CompressionMode::Short16, true, pkt::Rotation, false, 10},
        {CompressionMode::Float32, false, pkt::Position | pkt::Rotation, true, 32},
        {CompressionMode::Float32, true, pkt::AllParts, false, 64},
        {CompressionMode::Float32, true, pkt::AllParts, true, 72},
        {CompressionMode::Half16, false, pkt::AllParts, false, 36},
    };
    for (const auto& c : cases) {
        TransformPkt p;
        p.coding = codingOf(c.mode, c.euler);
        p.flags = c.flags;
        p.hasParentChange = c.parent;
        p.rot = QuatHalf(glm::quat(1, 0, 0, 0));
        EXPECT_EQ(encode(p).size(), c.size) << int(c.mode) << " " << int(c.flags);
        // wireSize() is worked out separately from the writing, so both are held to the same
        // number.
        EXPECT_EQ(p.wireSize(), c.size);
    }
}

TEST(TransformPacket, Float32ParentPositionRotationBytesInOrder) {
    // No coding is assigned here, and the packet is still written with full floats and a
    // quaternion.
    TransformPkt p;
    p.flags = pkt::Position | pkt::Rotation;
    p.hasParentChange = true;
    // Eight different byte values make the little-endian order visible in the expected bytes.
    p.parentNetworkObjectId = 0x0102030405060708ull;
    p.pos = {1.0f, -2.0f, 0.5f};
    p.rot = QuatHalf(glm::quat(0.70710678f, 0.0f, 0.70710678f, 0.0f));  // w, x, y, z
    p.authorityMask = 0x55;                                             // always written as 0
    const net::Bytes expected = {
        0x03, 0x00, 0x01, 0x00,                          // flags, teleport, parent change, authority
        0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  // parent id
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F,  // 1, -2, 0.5
        0x00, 0x00, 0xA8, 0x39, 0x00, 0x00, 0xA8, 0x39,                          // x, y, z, w as binary16
    };
    EXPECT_EQ(encode(p), expected);
}

TEST(TransformPacket, ShortModeBytesAndReadBack) {
    TransformPkt p;
    p.coding = codingOf(CompressionMode::Short16, true);
    p.flags = pkt::Position | pkt::Rotation;
    p.isTeleport = true;
    // In Short16 mode the position is written from posS, not from pos, so whoever fills the packet
    // has to quantise it first.
    p.posS = Vec3Short(glm::vec3(1.0f, -1.0f, 0.5f), 512.0f);
    // Euler angles are quantised while writing, over a range of 360. 359.99 becomes 32766 (0x7FFE)
    // and reads back as 359.98901. 180 falls on the tie 16383.5 and goes to the even 16384
    // (0x4000).
    p.eulerRot = {359.99f, 0.0f, 180.0f};
    const net::Bytes bytes = encode(p);
    const net::Bytes expected = {0x03, 0x01, 0x00, 0x00, 0x40, 0x00, 0xC0, 0xFF,
                                 0x20, 0x00, 0xFE, 0x7F, 0x00, 0x00, 0x00, 0x40};
    EXPECT_EQ(bytes, expected);
    TransformPkt into;
    into.coding = p.coding;
    auto back = decode(bytes, into);
    ASSERT_TRUE(back);
    // The reader also fills the float position from the shorts, so users of the packet can read
    // pos in this mode too.
    EXPECT_EQ(back->pos, Vec3Short(64, -64, 32).dequantize(512.0f));
    EXPECT_FLOAT_EQ(back->pos.x, 1.0000305f);
    EXPECT_FLOAT_EQ(back->eulerRot.x, 359.98901f);
    EXPECT_TRUE(back->isTeleport);
    EXPECT_EQ(back->fault, PacketFault::None);
    // The parts on their own write the same bytes as inside the packet.
    const auto partBytes = [](auto part) {
        net::Bytes out;
        net::ByteWriter w(out);
        net::BufferSerializer ws(w);
        part.networkSerialize(ws);
        return out;
    };
    // The position follows the 4-byte header directly and takes three shorts, hence bytes 4 to 9.
    EXPECT_EQ(partBytes(p.posS), net::Bytes(bytes.begin() + 4, bytes.begin() + 10));
    const QuatHalf q(glm::quat(0.70710678f, 0.0f, 0.70710678f, 0.0f));
    const net::Bytes qBytes = partBytes(q);
    EXPECT_EQ(qBytes, (net::Bytes{0x00, 0x00, 0xA8, 0x39, 0x00, 0x00, 0xA8, 0x39}));
    QuatHalf qBack;
    net::ByteReader r(qBytes);
    net::BufferSerializer rs(r);
    qBack.networkSerialize(rs);
    EXPECT_EQ(qBack, q);
    // A header-only packet clears a fault left from an earlier read.
    TransformPkt still;
    // Its flags stay empty, so there is no value to check on reading; the old fault has to be
    // reset all the same.
    still.isTeleport = true;
    TransformPkt faulty;
    faulty.fault = PacketFault::NonFinite;
    auto cleared = decode(encode(still), faulty);
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->fault, PacketFault::None);
}

TEST(TransformPacket, RoundTripsEveryPartInEveryMode) {
    const glm::vec3 pos{123.456f, -7.25f, 0.001f};
    const glm::quat rot = glm::normalize(glm::quat(0.9f, 0.1f, -0.3f, 0.2f));
    // Angles stay within 0 to 360 because the reader reports negative Euler angles as out of
    // range; angular velocity may be negative.
    const glm::vec3 euler{10.5f, 359.9f, 0.25f};
    const glm::vec3 scl{1.5f, 2.0f, 0.75f};
    const glm::vec3 vel{12.0f, -3.5f, 40.0f};
    const glm::vec3 ang{-90.0f, 360.0f, 5.0f};
    // The tolerances are about half a coding step. In Half16, 123.456 lies between 64 and 128,
    // where the step is 0.0625, which gives 0.032. In Short16 the position step is 512 / 32767,
    // which gives 0.0079. Changing a test value or a default range means working these out again.
    struct Case {
        CompressionMode mode;
        bool euler;
        float posTol, angTol, sclTol, velTol, angVelTol;
    } cases[] = {
        {CompressionMode::Float32, false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {CompressionMode::Float32, true, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {CompressionMode::Half16, false, 0.032f, 0.25f, 0.001f, 0.016f, 0.125f},
        {CompressionMode::Half16, true, 0.032f, 0.125f, 0.001f, 0.016f, 0.125f},
        {CompressionMode::Short16, false, 0.0079f, 0.0f, 0.00025f, 0.0016f, 0.011f},
        {CompressionMode::Short16, true, 0.0079f, 0.0055f, 0.00025f, 0.0016f, 0.011f},
    };
    // The comparison includes equality, so a tolerance of 0 asks for exact values in the Float32
    // rows.
    const auto near3 = [](const glm::vec3& a, const glm::vec3& b, float tol) {
        return glm::all(glm::lessThanEqual(glm::abs(a - b), glm::vec3(tol)));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " euler " << c.euler);
        TransformPkt p;
        p.coding = codingOf(c.mode, c.euler);
        p.flags = pkt::AllParts;
        p.pos = pos;
        p.rot = QuatHalf(rot);
        p.eulerRot = euler;
        p.scl = scl;
        p.velocity = vel;
        p.angularVelocity = ang;
        // Position and scale have separate quantised fields that Short16 writes from; the
        // velocities and Euler angles are given as floats in every mode.
        if (c.mode == CompressionMode::Short16) {
            p.posS = Vec3Short(pos, 512.0f);
            p.sclS = Vec3Short(scl, 16.0f);
        }
        const net::Bytes bytes = encode(p);
        EXPECT_EQ(bytes.size(), p.wireSize());
        TransformPkt into;
        into.coding = p.coding;
        auto back = decode(bytes, into);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->fault, PacketFault::None);
        EXPECT_TRUE(near3(back->pos, pos, c.posTol)) << back->pos.x;
        // QuatHalf has already rounded the rotation to halves before it is written, so it must
        // come back exactly and angTol applies to Euler angles only.
        if (c.euler)
            EXPECT_TRUE(near3(back->eulerRot, euler, c.angTol));
        else
            EXPECT_EQ(back->rot, p.rot);
        EXPECT_TRUE(near3(back->scl, scl, c.sclTol));
        EXPECT_TRUE(near3(back->velocity, vel, c.velTol));
        EXPECT_TRUE(near3(back->angularVelocity, ang, c.angVelTol));
        // In Short16 this also requires the reader to fill posS and sclS, since those are what the
        // writer uses.
        EXPECT_EQ(encode(*back), bytes);  // what was read writes the same bytes
    }
}

// Short buffers take the value-by-value path: every cut of a packet fails the reader, a writer
// limit one byte short overflows, and an exact limit writes the same bytes as no limit.
TEST(TransformPacket, ShortBuffersFailInEveryMode) {
    for (CompressionMode mode : {CompressionMode::Float32, CompressionMode::Half16, CompressionMode::Short16}) {
        SCOPED_TRACE(int(mode));
        TransformPkt p;
        p.coding = codingOf(mode, false);
        p.flags = pkt::AllParts;
        p.hasParentChange = true;
        p.parentNetworkObjectId = 0x0102030405060708ull;
        p.pos = {1, 2, 3};
        p.rot = QuatHalf(glm::quat(1, 0, 0, 0));
        p.scl = {1, 1, 1};
        const net::Bytes full = encode(p);
        ASSERT_EQ(full.size(), p.wireSize());
        // Stops before the full length, so each buffer lacks at least one byte, and a cut of 0
        // covers the empty buffer.
        for (std::size_t cut = 0; cut < full.size(); ++cut) {
            // A fresh packet for each cut, so nothing read from a longer prefix carries over.
            TransformPkt into;
            into.coding = p.coding;
            net::ByteReader r(std::span<const std::uint8_t>(full.data(), cut));
            net::BufferSerializer rs(r);
            into.networkSerialize(rs);
            EXPECT_TRUE(r.failed()) << "cut at " << cut;
        }
        for (std::size_t limit : {full.size() - 1, full.size()}) {
            net::Bytes out;
            net::ByteWriter w(out, limit);
            net::BufferSerializer ws(w);
            p.networkSerialize(ws);
            // Only the limit of size - 1 may overflow; a limit equal to the size must fit.
            EXPECT_EQ(w.overflowed(), limit < full.size()) << "limit " << limit;
            if (!w.overflowed()) EXPECT_EQ(out, full);
        }
    }
}

TEST(TransformPacket, ReaderKeepsFieldsThePacketDoesNotCarry) {
    TransformPkt sent;
    sent.flags = pkt::Rotation;
    sent.rot = QuatHalf(glm::quat(1, 0, 0, 0));
    // The preset position, scale and parent id must survive a packet that carries only a rotation.
    // Old values therefore look just like new ones, and only the flags and hasParentChange tell
    // which were sent.
    TransformPkt into;
    into.pos = {5, 6, 7};
    into.scl = {2, 2, 2};
    into.parentNetworkObjectId = 9;
    auto back = decode(encode(sent), into);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pos, glm::vec3(5, 6, 7));
    EXPECT_EQ(back->scl, glm::vec3(2, 2, 2));
    EXPECT_EQ(back->parentNetworkObjectId, 9u);
    EXPECT_EQ(back->rot, sent.rot);
}

TEST(TransformPacket, ReaderRefusesUnusableValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each row is complete in structure and fails on its values. In the Short16 rows, 0xFFFF is -1
    // as a signed short, just below zero degrees. 0x7FFF on all three velocity axes is within
    // range for each axis, but the vector is about 1.73 times the limit long.
    struct Case {
        const char* what;
        CompressionMode mode;
        bool euler;
        net::Bytes bytes;
        PacketFault fault;
    } cases[] = {
        {"NaN position", CompressionMode::Float32, false,
         [&] {
             TransformPkt p;
             p.flags = pkt::Position;
             // The writer lets a NaN through, so encode can build this input, and it is the reader
             // that reports it.
             p.pos = {nan, 0, 0};
             return encode(p);
         }(),
         PacketFault::NonFinite},
        {"infinite half scale",
         CompressionMode::Half16,
         false,
         {0x04, 0, 0, 0, 0x00, 0x7C, 0x00, 0x3C, 0x00, 0x3C},
         PacketFault::NonFinite},
        {"NaN half quaternion",
         CompressionMode::Float32,
         false,
         {0x02, 0, 0, 0, 0x00, 0x7E, 0, 0, 0, 0, 0x00, 0x3C},
         PacketFault::NonFinite},
        {"zero quaternion",
         CompressionMode::Float32,
         false,
         {0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         PacketFault::OutOfRange},
        {"negative Euler angle",
         CompressionMode::Short16,
         true,
         {0x02, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0},
         PacketFault::OutOfRange},
        {"velocity longer than the limit",
         CompressionMode::Short16,
         false,
         {0x08, 0, 0, 0, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F},
         PacketFault::OutOfRange},
        {"far position", CompressionMode::Float32, false,
         [&] {
             TransformPkt p;
             p.flags = pkt::Position;
             p.pos = {2e5f, 0, 0};
             return encode(p);
         }(),
         PacketFault::OutOfRange},
        {"unknown flag bits", CompressionMode::Float32, false, {0x20, 0, 0, 0}, PacketFault::UnknownFlags},
    };
    for (const auto& c : cases) {
        TransformPkt into;
        into.coding = codingOf(c.mode, c.euler);
        auto back = decode(c.bytes, into);
        // The read itself succeeds, so a caller that checks only the result of fromBytes would
        // miss the problem; fault has to be looked at as well.
        ASSERT_TRUE(back) << c.what;
        EXPECT_EQ(back->fault, c.fault) << c.what;
    }
    // Malformed structure fails the serializer (the networking layer drops the message).
    const net::Bytes malformed[] = {
        {}, {0x01, 0, 0}, {0x01, 0, 0, 0, 1, 2, 3}, {0x00, 2, 0, 0}, {0x00, 0, 1, 0, 1, 2, 3}};
    // In order: no bytes, a header of three bytes, 3 of the 12 position bytes, a teleport byte of
    // 2, and 3 of the 8 parent id bytes. The teleport case has its full length and fails because
    // that byte is neither 0 nor 1.
    for (const auto& m : malformed) EXPECT_FALSE(decode(m, TransformPkt{})) << m.size();
}

TEST(TransformPacket, CodingsWithBadRangesAreNamed) {
    // A null result means the coding is usable, and the defaults must pass.
    EXPECT_EQ(codingProblem(TransformCoding{}), nullptr);
    // A range of zero leaves no usable scale, since quantising divides by it.
    EXPECT_NE(codingProblem(TransformCoding{.posRange = 0.0f}), nullptr);
    EXPECT_NE(codingProblem(TransformCoding{.maxAngularVelocity = std::numeric_limits<float>::infinity()}),
              nullptr);
    // The cast produces a mode outside the three that exist, which the enum type alone does not
    // prevent.
    EXPECT_NE(codingProblem(TransformCoding{.compression = static_cast<CompressionMode>(7)}), nullptr);
}

}  // namespace
