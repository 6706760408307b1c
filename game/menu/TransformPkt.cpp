/*
 * Turns a pose packet into bytes and back, as full floats, halves or scaled 16-bit integers,
 * whichever the packet's coding says. headerParts and bodyParts fix the byte order once for both
 * directions; they run over either of two carriers, the serializer with its check per value or a
 * raw buffer whose size wireSize() has settled beforehand. After a read, check() judges the values
 * and leaves its verdict in `fault`, apart from the serializer's own error state, so a receiver
 * has to look at both. A change to the layout must be made in wireSize() as well.
 */
#include "game/menu/TransformPkt.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace game {

namespace {

constexpr TransformCoding kDefaultCoding{};
constexpr float kEulerRange = 360.0f;
constexpr std::size_t kHeaderBytes = 4;  // flags, isTeleport, hasParentChange, authorityMask
constexpr std::size_t kMaxWireBytes = kHeaderBytes + 8 + 5 * 12;  // parent id, every part as floats

bool finite3(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool within(const glm::vec3& v, float limit) {
    return std::fabs(v.x) <= limit && std::fabs(v.y) <= limit && std::fabs(v.z) <= limit;
}

}  // namespace

std::uint16_t floatToHalfBits(float v) {
    const std::uint32_t f = std::bit_cast<std::uint32_t>(v);
    const auto sign = static_cast<std::uint16_t>((f >> 16) & 0x8000u);
    const std::uint32_t mag = f & 0x7FFFFFFFu;
    if (mag > 0x7F800000u) return sign | 0x7E00u;   // NaN
    if (mag >= 0x477FF000u) return sign | 0x7C00u;  // >= 65520 rounds past 65504 (and infinity)
    // Removes the single exponent bias of 127; the half bias of 15 is added further down. For 1.0,
    // e is 0 and 15 << 10 gives 0x3C00.
    const int e = static_cast<int>(mag >> 23) - 127;
    const std::uint32_t mant = mag & 0x7FFFFFu;
    if (e >= -14) {
        // Normal half: keep 10 mantissa bits, round on the first dropped bit (ties away).
        std::uint32_t h = (static_cast<std::uint32_t>(e + 15) << 10) | (mant >> 13);
        // Just below 2.0 the bits 0x3FFF plus a rounding bit of 1 become 0x4000, which is exactly
        // 2.0.
        h += (mant >> 12) & 1u;  // a carry moves into the exponent correctly
        return static_cast<std::uint16_t>(sign | h);
    }
    if ((mag >> 23) == 0) return sign;  // single subnormals are far below the half range
    // Subnormal half: value = m * 2^(e-23), unit 2^-24, so h = m >> (-(e+1)).
    const std::uint32_t m = mant | 0x800000u;
    // 2^-24 has e = -24, so the shift is 23 and h is 1, the smallest half. 2^-25 shifts by 24 to 0
    // and its rounding bit lifts it to 1; magnitudes below that get a larger shift and become
    // zero.
    const int shift = -(e + 1);
    if (shift > 24) return sign;
    std::uint32_t h = m >> shift;
    h += (m >> (shift - 1)) & 1u;
    return static_cast<std::uint16_t>(sign | h);
}

float halfBitsToFloat(std::uint16_t h) {
    const std::uint32_t sign = static_cast<std::uint32_t>(h & 0x8000u) << 16;
    const std::uint32_t exp = (h >> 10) & 0x1Fu;
    std::uint32_t mant = h & 0x3FFu;
    std::uint32_t f;
    if (exp == 0x1F) {
        f = sign | 0x7F800000u | (mant << 13);
    } else if (exp != 0) {
        // Adding 112 moves the exponent from the half bias of 15 to the single bias of 127: 0x3C00
        // has exponent 15, which becomes 127, the value 1.0.
        f = sign | ((exp + 112u) << 23) | (mant << 13);
    } else if (mant == 0) {
        f = sign;
    } else {
        // Subnormal: normalise.
        std::uint32_t e = 113;
        // Shifts until the leading one reaches the implicit-bit place, lowering the exponent each
        // time. A pattern of 1 takes ten shifts and ends at e = 103, which is 2^-24. mant is not
        // zero here, so the loop ends.
        while ((mant & 0x400u) == 0) {
            mant <<= 1;
            --e;
        }
        f = sign | (e << 23) | ((mant & 0x3FFu) << 13);
    }
    return std::bit_cast<float>(f);
}

std::int16_t quantizeComponent(float v, float scale) {
    const float p = v * scale;
    // The clamps come before the cast, since converting an out-of-range float to int16 is
    // undefined. They also keep the rounding below inside the type: a p under 32767 can round up
    // to 32767 at most.
    if (std::isnan(p) || p >= 32767.0f) return 32767;
    if (p <= -32768.0f) return -32768;
    float r = std::floor(p);
    const float frac = p - r;  // exact for |p| < 2^23
    // A tie goes to the even neighbour: 2.5 stays 2, 3.5 becomes 4, and -2.5 (floor -3, odd)
    // becomes -2.
    if (frac > 0.5f || (frac == 0.5f && std::fmod(r, 2.0f) != 0.0f)) r += 1.0f;
    return static_cast<std::int16_t>(r);
}

Vec3Short::Vec3Short(const glm::vec3& v, float range) {
    // With a range of 512 the scale is about 64 steps per unit: 256 gives 16383.5, a tie that
    // becomes 16384 and decodes to about 256.008. Values beyond the range saturate and do not
    // wrap.
    const float s = 32767.0f / range;
    x = quantizeComponent(v.x, s);
    y = quantizeComponent(v.y, s);
    z = quantizeComponent(v.z, s);
}

glm::vec3 Vec3Short::dequantize(float range) const {
    const float f = range / 32767.0f;
    return {f * static_cast<float>(x), f * static_cast<float>(y), f * static_cast<float>(z)};
}

void Vec3Short::networkSerialize(net::BufferSerializer& s) {
    s.serialize(x);
    s.serialize(y);
    s.serialize(z);
}

QuatHalf::QuatHalf(const glm::quat& q)
    : x(floatToHalfBits(q.x)), y(floatToHalfBits(q.y)), z(floatToHalfBits(q.z)), w(floatToHalfBits(q.w)) {}

glm::quat QuatHalf::toQuat() const {
    return glm::quat(halfBitsToFloat(w), halfBitsToFloat(x), halfBitsToFloat(y), halfBitsToFloat(z));
}

void QuatHalf::networkSerialize(net::BufferSerializer& s) {
    s.serialize(x);
    s.serialize(y);
    s.serialize(z);
    s.serialize(w);
}

const char* codingProblem(const TransformCoding& c) {
    // Zero, negative, infinite and NaN limits all fail this test. A zero range would make the
    // quantising scale, 32767 / range, infinite.
    const auto positive = [](float f) { return std::isfinite(f) && f > 0.0f; };
    if (c.compression != CompressionMode::Float32 && c.compression != CompressionMode::Half16 &&
        c.compression != CompressionMode::Short16)
        return "unknown compression mode";
    if (!positive(c.posRange) || !positive(c.sclRange)) return "quantisation ranges must be positive";
    if (!positive(c.maxLinearVelocity) || !positive(c.maxAngularVelocity))
        return "velocity limits must be positive";
    return nullptr;
}

// The reference points into the shared coding or at a static default, so it stays valid while the
// packet keeps its `coding`.
const TransformCoding& TransformPkt::codingOrDefault() const {
    return coding ? *coding : kDefaultCoding;
}

namespace {

// Moves fixed-width values through a serializer (the checked path, value by value).
class SerializerIo {
public:
    explicit SerializerIo(net::BufferSerializer& s) : s_(s) {}
    bool writing() const { return s_.isWriter(); }
    template <class T>
    void io(T& v) {
        s_.serialize(v);
    }

private:
    net::BufferSerializer& s_;
};

// Moves fixed-width little-endian values through bytes already known to be there.
template <bool Writing>
class RawIo {
public:
    using Ptr = std::conditional_t<Writing, std::uint8_t*, const std::uint8_t*>;
    // The pointer moves forward with each value and nothing here checks for the end; the caller
    // must have made sure of the full size first.
    explicit RawIo(Ptr p) : p_(p) {}
    static constexpr bool writing() { return Writing; }
    template <class T>
    void io(T& v) {
        if constexpr (std::is_same_v<T, bool>) {
            std::uint8_t b = v ? 1 : 0;  // read back only through the serializer, which checks 0/1
            io(b);
            if constexpr (!Writing) v = b == 1;
        } else {
            static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
            using U = std::conditional_t<
                sizeof(T) == 1, std::uint8_t,
                std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                   std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
            U u;
            if constexpr (Writing) {
                u = swapToLittle(std::bit_cast<U>(v));
                std::memcpy(p_, &u, sizeof u);
            } else {
                std::memcpy(&u, p_, sizeof u);
                v = std::bit_cast<T>(swapToLittle(u));
            }
            p_ += sizeof u;
        }
    }

private:
    template <class U>
    static U swapToLittle(U u) {
        if constexpr (std::endian::native == std::endian::big) {
            if constexpr (sizeof(U) == 2) return __builtin_bswap16(u);
            if constexpr (sizeof(U) == 4) return __builtin_bswap32(u);
            if constexpr (sizeof(U) == 8) return __builtin_bswap64(u);
        }
        return u;
    }
    Ptr p_;
};

template <class Io>
void vec3Short(Io& io, Vec3Short& q) {
    io.io(q.x);
    io.io(q.y);
    io.io(q.z);
}

// A vector part by mode; Short16 quantises with `range` (posS/sclS go through vec3Short).
template <class Io>
void vectorPart(Io& io, glm::vec3& v, CompressionMode mode, float range) {
    switch (mode) {
        case CompressionMode::Float32:
            io.io(v.x);
            io.io(v.y);
            io.io(v.z);
            break;
        case CompressionMode::Half16: {
            std::uint16_t h[3] = {};
            // Writing converts first and then moves the three words; reading moves them first and
            // converts afterwards. The shared loop in between keeps one order for both.
            if (io.writing()) {
                h[0] = floatToHalfBits(v.x);
                h[1] = floatToHalfBits(v.y);
                h[2] = floatToHalfBits(v.z);
            }
            for (auto& e : h) io.io(e);
            if (!io.writing()) v = {halfBitsToFloat(h[0]), halfBitsToFloat(h[1]), halfBitsToFloat(h[2])};
            break;
        }
        case CompressionMode::Short16: {
            Vec3Short q = io.writing() ? Vec3Short(v, range) : Vec3Short{};
            vec3Short(io, q);
            if (!io.writing()) v = q.dequantize(range);
            break;
        }
    }
}

// Flags, the two bools, the authority mask (written as 0, ignored on reading) and the parent id
// with a parent change.
template <class Io>
void headerParts(Io& io, TransformPkt& p) {
    io.io(p.flags);
    io.io(p.isTeleport);
    io.io(p.hasParentChange);
    p.authorityMask = 0;
    io.io(p.authorityMask);
    p.authorityMask = 0;
    // Reading takes hasParentChange from the wire just above, so it has to be moved before this
    // test decides on the eight extra bytes.
    if (p.hasParentChange) io.io(p.parentNetworkObjectId);
}

// The flagged parts, in wire order.
template <class Io>
void bodyParts(Io& io, TransformPkt& p, const TransformCoding& c) {
    const CompressionMode mode = c.compression;
    const bool shortMode = mode == CompressionMode::Short16;
    // In Short16 mode posS is what travels and pos is not touched, so a sender must fill posS
    // itself; sclS and scl behave alike.
    if (p.flags & pkt::Position) {
        if (shortMode)
            vec3Short(io, p.posS);
        else
            vectorPart(io, p.pos, mode, c.posRange);
    }
    if (p.flags & pkt::Rotation) {
        if (c.useEuler) {
            vectorPart(io, p.eulerRot, mode, kEulerRange);
        } else {
            io.io(p.rot.x);
            io.io(p.rot.y);
            io.io(p.rot.z);
            io.io(p.rot.w);
        }
    }
    if (p.flags & pkt::Scale) {
        if (shortMode)
            vec3Short(io, p.sclS);
        else
            vectorPart(io, p.scl, mode, c.sclRange);
    }
    if (p.flags & pkt::Velocity) vectorPart(io, p.velocity, mode, c.maxLinearVelocity);
    if (p.flags & pkt::AngularVelocity) vectorPart(io, p.angularVelocity, mode, c.maxAngularVelocity);
}

}  // namespace

void TransformPkt::halfVec3Serialize(net::BufferSerializer& s, glm::vec3& v) {
    SerializerIo io(s);
    vectorPart(io, v, CompressionMode::Half16, 1.0f);
}

void TransformPkt::networkSerialize(net::BufferSerializer& s) {
    const TransformCoding& c = codingOrDefault();
    // Sizes follow from the flags and the coding. With room for the whole packet (or the whole
    // body to read), one bounds check covers every value; otherwise value by value, failing
    // where the limit or the bytes run out.
    if (net::ByteWriter* w = s.writer()) {
        const std::size_t size = wireSize();
        if (w->room() >= size) {
            // The buffer fits the largest packet: 4 header bytes, 8 for the parent id and five
            // parts of 12, 72 in all.
            std::uint8_t raw[kMaxWireBytes];
            RawIo<true> io(raw);
            headerParts(io, *this);
            bodyParts(io, *this, c);
            w->bytes({raw, size});
        } else {
            SerializerIo io(s);
            headerParts(io, *this);
            if (flags != 0 && s.ok()) bodyParts(io, *this, c);
        }
        return;
    }
    SerializerIo header(s);
    headerParts(header, *this);
    // Reset before the early return, so a reused packet does not keep the verdict of an earlier
    // read.
    fault = PacketFault::None;
    if (flags == 0 || !s.ok()) return;
    // In Float32 mode, position plus a quaternion make 4 + 12 + 8 = 24 bytes, of which 20 are
    // body. A parent id has already been read with the header, so its 8 bytes are taken off too.
    const std::size_t body = wireSize() - kHeaderBytes - (hasParentChange ? 8 : 0);
    net::ByteReader& r = *s.reader();
    if (r.remaining() >= body) {
        RawIo<false> io(r.bytes(body).data());
        bodyParts(io, *this, c);
    } else {
        bodyParts(header, *this, c);
    }
    if (c.compression == CompressionMode::Short16) {
        // Fills pos and scl from the integers, because check() and users of the floats would
        // otherwise see stale values.
        if (flags & pkt::Position) pos = posS.dequantize(c.posRange);
        if (flags & pkt::Scale) scl = sclS.dequantize(c.sclRange);
    }
    fault = check();
}

PacketFault TransformPkt::check() const {
    if (flags & ~pkt::AllParts) return PacketFault::UnknownFlags;
    const TransformCoding& c = codingOrDefault();
    glm::quat q{1, 0, 0, 0};
    if (flags & pkt::Rotation) q = rot.toQuat();
    const bool finite =
        (!(flags & pkt::Position) || finite3(pos)) &&
        (!(flags & pkt::Rotation) || (c.useEuler ? finite3(eulerRot)
                                                 : std::isfinite(q.x) && std::isfinite(q.y) &&
                                                       std::isfinite(q.z) && std::isfinite(q.w))) &&
        (!(flags & pkt::Scale) || finite3(scl)) && (!(flags & pkt::Velocity) || finite3(velocity)) &&
        (!(flags & pkt::AngularVelocity) || finite3(angularVelocity));
    // NaN must be caught here: the < and > comparisons on angles and lengths below are false for
    // NaN and would let it through.
    if (!finite) return PacketFault::NonFinite;
    // Limits allow for the coding's rounding.
    const auto slack = [](float limit) { return limit * 1.002f + 0.01f; };
    if ((flags & pkt::Position) && !within(pos, kMaxPacketCoordinate)) return PacketFault::OutOfRange;
    if (flags & pkt::Rotation) {
        // Euler angles are accepted from 0 to 360 inclusive. A quaternion needs a length within
        // 0.01 of 1, which leaves room for half rounding.
        if (c.useEuler) {
            for (int i = 0; i < 3; ++i)
                if (eulerRot[i] < 0.0f || eulerRot[i] > kEulerRange) return PacketFault::OutOfRange;
        } else if (std::fabs(glm::length(q) - 1.0f) > 0.01f) {
            return PacketFault::OutOfRange;
        }
    }
    if ((flags & pkt::Scale) && !within(scl, kMaxPacketScale)) return PacketFault::OutOfRange;
    // With a limit of 100 the slack allows a speed up to 100.21.
    if ((flags & pkt::Velocity) && glm::length(velocity) > slack(c.maxLinearVelocity))
        return PacketFault::OutOfRange;
    if ((flags & pkt::AngularVelocity) && glm::length(angularVelocity) > slack(c.maxAngularVelocity))
        return PacketFault::OutOfRange;
    return PacketFault::None;
}

// Has to mirror headerParts and bodyParts: the raw path relies on this number for the bytes it
// sends and the bytes it takes. A further part needs a line here and room in kMaxWireBytes.
std::size_t TransformPkt::wireSize() const {
    const TransformCoding& c = codingOrDefault();
    const std::size_t vec = c.compression == CompressionMode::Float32 ? 12 : 6;
    std::size_t n = kHeaderBytes + (hasParentChange ? 8 : 0);
    if (flags & pkt::Position) n += vec;
    if (flags & pkt::Rotation) n += c.useEuler ? vec : 8;
    if (flags & pkt::Scale) n += vec;
    if (flags & pkt::Velocity) n += vec;
    if (flags & pkt::AngularVelocity) n += vec;
    return n;
}

}  // namespace game
