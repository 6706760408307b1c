#pragma once

// The pose packet of a networked transform and its number codings.
//
// Wire layout (little-endian, no gaps): flags, isTeleport, hasParentChange, authorityMask (one
// byte each); the 8-byte parent id only with a parent change; then each flagged part in the order
// position, rotation, scale, linear velocity, angular velocity. A vector part is three floats,
// three binary16 or three quantised int16 by the coding's mode; a rotation not sent as Euler
// angles is always four binary16 (x, y, z, w).
//
// Which mode, Euler choice and ranges apply is not on the wire: each packet carries the coding of
// the object it belongs to (`coding`, shared by every copy of that object's packets), so two
// objects with different settings never decode each other's bytes.

#include <array>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>

#include "net/Serializer.h"

namespace game {

// One binary16 value held as its bit pattern.
struct Half {
    std::uint16_t bits = 0;
    bool operator==(const Half&) const = default;
};

// Single <-> binary16. Single to half rounds to nearest with ties away from zero (also into the
// subnormals); magnitudes that round past 65504 become infinity; every NaN becomes 0x7E00 with its
// sign. Half to single is exact.
std::uint16_t floatToHalfBits(float v);
float halfBitsToFloat(std::uint16_t h);

struct HalfBits {
    static std::uint16_t toUShort(Half h) { return h.bits; }
    static Half toHalf(std::uint16_t bits) { return Half{bits}; }
};

enum class CompressionMode : std::int32_t { Float32 = 0, Half16 = 1, Short16 = 2 };

// Three int16 quantised against a range: step = range / 32767.
struct Vec3Short {
    std::int16_t x = 0, y = 0, z = 0;

    Vec3Short() = default;
    Vec3Short(std::int16_t ax, std::int16_t ay, std::int16_t az) : x(ax), y(ay), z(az) {}
    // Rounds half to even, clamps to [-32768, 32767]; NaN gives 32767.
    Vec3Short(const glm::vec3& v, float range);
    glm::vec3 dequantize(float range) const;
    void networkSerialize(net::BufferSerializer& s);
    bool operator==(const Vec3Short&) const = default;
};

// One component quantised as in Vec3Short.
std::int16_t quantizeComponent(float v, float scale);

// A quaternion as four binary16 patterns.
struct QuatHalf {
    std::uint16_t x = 0, y = 0, z = 0, w = 0;

    QuatHalf() = default;
    explicit QuatHalf(const glm::quat& q);
    glm::quat toQuat() const;
    void networkSerialize(net::BufferSerializer& s);
    bool operator==(const QuatHalf&) const = default;
};

// The coding of one object's packets; fixed when the object wakes.
struct TransformCoding {
    CompressionMode compression = CompressionMode::Float32;
    bool useEuler = false;
    float posRange = 512.0f;
    float sclRange = 16.0f;
    float maxLinearVelocity = 100.0f;
    float maxAngularVelocity = 720.0f;
    bool operator==(const TransformCoding&) const = default;
};

// Empty when the coding is usable; else what is wrong with it.
const char* codingProblem(const TransformCoding& c);

// Why a decoded packet was refused (its values must not be applied).
enum class PacketFault : std::uint8_t { None, UnknownFlags, NonFinite, OutOfRange };

// Largest coordinate and scale component a packet may carry.
inline constexpr float kMaxPacketCoordinate = 100000.0f;
inline constexpr float kMaxPacketScale = 10000.0f;

namespace pkt {
inline constexpr std::uint8_t Position = 0x01;
inline constexpr std::uint8_t Rotation = 0x02;
inline constexpr std::uint8_t Scale = 0x04;
inline constexpr std::uint8_t Velocity = 0x08;
inline constexpr std::uint8_t AngularVelocity = 0x10;
inline constexpr std::uint8_t AllParts = 0x1F;
}  // namespace pkt

struct TransformPkt {
    std::uint8_t flags = 0;
    glm::vec3 pos{0.0f};
    QuatHalf rot{};
    glm::vec3 scl{0.0f};
    Vec3Short posS{};
    Vec3Short sclS{};
    bool isTeleport = false;
    glm::vec3 eulerRot{0.0f};
    glm::vec3 velocity{0.0f};
    glm::vec3 angularVelocity{0.0f};  // degrees per second
    std::uint64_t parentNetworkObjectId = 0;
    bool hasParentChange = false;
    std::uint8_t authorityMask = 0;

    // Not on the wire. The coding used to write and read; null: the default coding.
    std::shared_ptr<const TransformCoding> coding;
    // Set by reading: the decoded values are unusable (non-finite or out of range).
    PacketFault fault = PacketFault::None;

    const TransformCoding& codingOrDefault() const;

    // Writes or reads the packet (the serializer says which). Reading fills only the carried
    // fields; a short buffer or a bool byte other than 0/1 fails the serializer, values that are
    // non-finite or out of range set `fault`.
    void networkSerialize(net::BufferSerializer& s);
    void serialize(net::BufferSerializer& s) { networkSerialize(s); }  // for the net layer
    // Three binary16 (x, y, z); reading stores the decoded floats into v.
    static void halfVec3Serialize(net::BufferSerializer& s, glm::vec3& v);

    // Checks the carried values (what `fault` reports after a read).
    PacketFault check() const;
    // Wire size of this packet under its coding.
    std::size_t wireSize() const;
};

}  // namespace game
