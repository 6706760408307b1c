#pragma once

// Bounds-checked little-endian byte codec and the two-way serializer built on it.
//
// ByteWriter appends to a vector and refuses to grow past its limit (the message cap).
// ByteReader never reads past its span: a short read sets failed(), returns zeros, and every
// later read fails too, so a decoder can read a whole record and test failed() once.
// BufferSerializer wraps one of them; a state type writes one `serialize(BufferSerializer&)`
// visit function that serves writing, reading and (through serialized bytes) comparing.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace net {

using Bytes = std::vector<std::uint8_t>;

// Largest message the layer sends or accepts (a full chat list is about 58.6 KB).
inline constexpr std::size_t kMaxMessageBytes = 128 * 1024;
// Largest transport packet the layer sends or accepts: one message of kMaxMessageBytes with its
// framing (a stream of several messages is cut into packets at message boundaries).
inline constexpr std::size_t kMaxPacketBytes = kMaxMessageBytes + 16;
// Receivers refuse text arguments longer than this many UTF-16 units.
inline constexpr std::uint32_t kMaxTextUnits = 4096;
// Receivers refuse optional arrays longer than this.
inline constexpr std::int32_t kMaxArrayCount = 65536;

class ByteWriter {
public:
    explicit ByteWriter(Bytes& out, std::size_t limit = kMaxMessageBytes) : out_(out), limit_(limit) {}

    void u8(std::uint8_t v);
    void u16(std::uint16_t v);
    void u32(std::uint32_t v);
    void u64(std::uint64_t v);
    void f32(float v);
    void f64(double v);
    void bytes(std::span<const std::uint8_t> data);
    // Packed unsigned form: low nibble of the first byte = byte count n (1..8), the value shifted
    // left by four fills the n bytes little-endian; values >= 2^60 are the byte 9 then 8 bytes.
    void packed(std::uint64_t v);
    // Bytes the packed form of v takes.
    static std::size_t packedSize(std::uint64_t v);
    // Zigzag, then the packed form.
    void packedSigned(std::int64_t v);

    // Bytes that can still be written before the limit (0 once overflowed).
    std::size_t room() const { return overflowed_ || out_.size() >= limit_ ? 0 : limit_ - out_.size(); }

    // Marks the output unusable (a value could not be encoded).
    void fail() { overflowed_ = true; }
    // True once a write would have passed the limit; the buffer then holds a partial record.
    bool overflowed() const { return overflowed_; }
    std::size_t size() const { return out_.size(); }

private:
    bool reserve(std::size_t n);
    void little(std::uint64_t v, std::size_t n);

    Bytes& out_;
    std::size_t limit_;
    bool overflowed_ = false;
};

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}

    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::uint64_t u64();
    float f32();
    double f64();
    // Returns an empty span (and fails) if fewer than n bytes remain.
    std::span<const std::uint8_t> bytes(std::size_t n);
    std::uint64_t packed();
    std::int64_t packedSigned();

    // Marks the input malformed (a decoder found an out-of-range value).
    void fail() { failed_ = true; }
    bool failed() const { return failed_; }
    std::size_t remaining() const { return failed_ ? 0 : data_.size() - pos_; }
    std::size_t position() const { return pos_; }
    bool atEnd() const { return remaining() == 0; }

private:
    bool take(std::size_t n);
    template <class U>
    U little();

    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

// Text of at most N bytes of UTF-8; assignment cuts at a code point boundary.
template <std::size_t N>
class FixedText {
public:
    static constexpr std::size_t kCapacity = N;
    FixedText() = default;
    FixedText(std::string_view s) { assign(s); }  // NOLINT: implicit on purpose
    FixedText(const char* s) { assign(s); }        // NOLINT
    FixedText(const std::string& s) { assign(s); } // NOLINT
    const std::string& str() const { return text_; }
    std::string& mutableStr() { return text_; }
    bool operator==(const FixedText&) const = default;

private:
    void assign(std::string_view s);
    std::string text_;
};

using FixedText64 = FixedText<61>;
using FixedText512 = FixedText<509>;

// Longest prefix of `s` of at most `maxBytes` bytes that does not split a UTF-8 sequence.
std::string_view cutUtf8(std::string_view s, std::size_t maxBytes);
bool isValidUtf8(std::string_view s);

template <std::size_t N>
void FixedText<N>::assign(std::string_view s) {
    text_ = std::string(cutUtf8(s, N));
}

// A colour as four floats r, g, b, a.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    bool operator==(const Color&) const = default;
};

class BufferSerializer {
public:
    explicit BufferSerializer(ByteWriter& w) : writer_(&w) {}
    explicit BufferSerializer(ByteReader& r) : reader_(&r) {}

    bool isReader() const { return reader_ != nullptr; }
    bool isWriter() const { return writer_ != nullptr; }
    // False after a short read, a malformed value or a write past the limit.
    bool ok() const { return reader_ ? !reader_->failed() : !writer_->overflowed(); }
    void fail();
    ByteReader* reader() { return reader_; }
    ByteWriter* writer() { return writer_; }

    // Fixed-width little-endian forms.
    void serialize(std::uint8_t& v);
    void serialize(std::int8_t& v);
    void serialize(bool& v);  // one byte, 0 or 1
    void serialize(std::int16_t& v);
    void serialize(std::uint16_t& v);
    void serialize(std::int32_t& v);
    void serialize(std::uint32_t& v);
    void serialize(std::int64_t& v);
    void serialize(std::uint64_t& v);
    void serialize(float& v);
    void serialize(double& v);
    void serialize(glm::vec3& v);  // 12 bytes
    void serialize(glm::quat& v);  // x y z w, 16 bytes
    void serialize(glm::vec4& v);
    void serialize(Color& v);      // r g b a, 16 bytes
    // Fixed text: int32 LE byte length, then the UTF-8 bytes; readers refuse lengths above N and
    // invalid UTF-8.
    template <std::size_t N>
    void serialize(FixedText<N>& v) {
        serializeFixedText(v.mutableStr(), N);
    }
    // Byte enums.
    template <class E>
        requires std::is_enum_v<E> && (sizeof(E) == 1)
    void serialize(E& v) {
        auto raw = static_cast<std::uint8_t>(v);
        serialize(raw);
        v = static_cast<E>(raw);
    }

    // Packed forms.
    void serializePacked(std::uint64_t& v);
    void serializePacked(std::uint32_t& v);
    void serializePacked(std::int64_t& v);  // zigzag
    void serializePacked(std::int32_t& v);  // zigzag; readers refuse values outside int32

    // Text argument: presence byte, u32 LE count of UTF-16 units, the units. Held as UTF-8;
    // readers refuse counts above kMaxTextUnits and replace lone surrogates with U+FFFD.
    void serializeText(std::optional<std::string>& v);
    void serializeFixedText(std::string& v, std::size_t capacity);
    // Raw bytes with an int32 LE length, at most `cap`.
    void serializeBlob(Bytes& v, std::size_t cap = kMaxMessageBytes);

    // Optional array: presence byte, int32 LE count, then each element through `element`.
    template <class T, class F>
    void serializeOptionalArray(std::optional<std::vector<T>>& v, F&& element,
                                std::int32_t maxCount = kMaxArrayCount);
    template <class T>
    void serializeOptionalArray(std::optional<std::vector<T>>& v, std::int32_t maxCount = kMaxArrayCount) {
        serializeOptionalArray(v, [](BufferSerializer& s, T& e) { s.value(e); }, maxCount);
    }

    // Any serializable value: a built-in form above, a member `serialize(BufferSerializer&)`,
    // or a free `serialize(BufferSerializer&, T&)` found by argument lookup.
    template <class T>
    void value(T& v);

private:
    ByteWriter* writer_ = nullptr;
    ByteReader* reader_ = nullptr;
};

// ---- Inline fixed-width forms (the per-value hot path of every codec) ----

inline bool ByteWriter::reserve(std::size_t n) {
    if (overflowed_ || out_.size() + n > limit_) {
        overflowed_ = true;
        return false;
    }
    return true;
}

// Appends the low `n` bytes of v, least significant first.
inline void ByteWriter::little(std::uint64_t v, std::size_t n) {
    if (!reserve(n)) return;
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    const std::size_t at = out_.size();
    out_.resize(at + n);
    std::memcpy(out_.data() + at, &v, n);
}

inline void ByteWriter::u8(std::uint8_t v) {
    if (reserve(1)) out_.push_back(v);
}
inline void ByteWriter::u16(std::uint16_t v) { little(v, 2); }
inline void ByteWriter::u32(std::uint32_t v) { little(v, 4); }
inline void ByteWriter::u64(std::uint64_t v) { little(v, 8); }
inline void ByteWriter::f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
inline void ByteWriter::f64(double v) { u64(std::bit_cast<std::uint64_t>(v)); }

inline bool ByteReader::take(std::size_t n) {
    if (failed_ || data_.size() - pos_ < n) {
        failed_ = true;
        return false;
    }
    return true;
}

template <class U>
inline U ByteReader::little() {
    if (!take(sizeof(U))) return 0;
    U v;
    std::memcpy(&v, data_.data() + pos_, sizeof v);
    pos_ += sizeof v;
    if constexpr (std::endian::native == std::endian::big) {
        if constexpr (sizeof(U) == 2) v = __builtin_bswap16(v);
        if constexpr (sizeof(U) == 4) v = __builtin_bswap32(v);
        if constexpr (sizeof(U) == 8) v = __builtin_bswap64(v);
    }
    return v;
}

inline std::uint8_t ByteReader::u8() {
    if (!take(1)) return 0;
    return data_[pos_++];
}
inline std::uint16_t ByteReader::u16() { return little<std::uint16_t>(); }
inline std::uint32_t ByteReader::u32() { return little<std::uint32_t>(); }
inline std::uint64_t ByteReader::u64() { return little<std::uint64_t>(); }
inline float ByteReader::f32() { return std::bit_cast<float>(u32()); }
inline double ByteReader::f64() { return std::bit_cast<double>(u64()); }

inline void BufferSerializer::serialize(std::uint8_t& v) {
    if (writer_) writer_->u8(v);
    else v = reader_->u8();
}

inline void BufferSerializer::serialize(std::int8_t& v) {
    auto u = static_cast<std::uint8_t>(v);
    serialize(u);
    v = static_cast<std::int8_t>(u);
}

inline void BufferSerializer::serialize(bool& v) {
    if (writer_) {
        writer_->u8(v ? 1 : 0);
        return;
    }
    const std::uint8_t b = reader_->u8();
    if (b > 1) reader_->fail();
    v = b == 1;
}

inline void BufferSerializer::serialize(std::int16_t& v) {
    auto u = static_cast<std::uint16_t>(v);
    serialize(u);
    v = static_cast<std::int16_t>(u);
}

inline void BufferSerializer::serialize(std::uint16_t& v) {
    if (writer_) writer_->u16(v);
    else v = reader_->u16();
}

inline void BufferSerializer::serialize(std::int32_t& v) {
    auto u = static_cast<std::uint32_t>(v);
    serialize(u);
    v = static_cast<std::int32_t>(u);
}

inline void BufferSerializer::serialize(std::uint32_t& v) {
    if (writer_) writer_->u32(v);
    else v = reader_->u32();
}

inline void BufferSerializer::serialize(std::int64_t& v) {
    auto u = static_cast<std::uint64_t>(v);
    serialize(u);
    v = static_cast<std::int64_t>(u);
}

inline void BufferSerializer::serialize(std::uint64_t& v) {
    if (writer_) writer_->u64(v);
    else v = reader_->u64();
}

inline void BufferSerializer::serialize(float& v) {
    if (writer_) writer_->f32(v);
    else v = reader_->f32();
}

inline void BufferSerializer::serialize(double& v) {
    if (writer_) writer_->f64(v);
    else v = reader_->f64();
}

inline void BufferSerializer::serialize(glm::vec3& v) {
    serialize(v.x);
    serialize(v.y);
    serialize(v.z);
}

inline void BufferSerializer::serialize(glm::quat& v) {
    serialize(v.x);
    serialize(v.y);
    serialize(v.z);
    serialize(v.w);
}

inline void BufferSerializer::serialize(glm::vec4& v) {
    serialize(v.x);
    serialize(v.y);
    serialize(v.z);
    serialize(v.w);
}

inline void BufferSerializer::serialize(Color& v) {
    serialize(v.r);
    serialize(v.g);
    serialize(v.b);
    serialize(v.a);
}

template <class T>
concept HasMemberSerialize = requires(T& t, BufferSerializer& s) { t.serialize(s); };
template <class T>
concept HasBuiltinSerialize = requires(T& t, BufferSerializer& s) { s.serialize(t); };
template <class T>
concept HasFreeSerialize = requires(T& t, BufferSerializer& s) { serialize(s, t); };
template <class T>
concept NetSerializable = HasBuiltinSerialize<T> || HasMemberSerialize<T> || HasFreeSerialize<T>;

template <class T>
void BufferSerializer::value(T& v) {
    if constexpr (HasBuiltinSerialize<T>) {
        serialize(v);
    } else if constexpr (HasMemberSerialize<T>) {
        v.serialize(*this);
    } else {
        static_assert(HasFreeSerialize<T>, "type has no network serializer");
        serialize(*this, v);
    }
}

template <class T, class F>
void BufferSerializer::serializeOptionalArray(std::optional<std::vector<T>>& v, F&& element,
                                              std::int32_t maxCount) {
    bool present = v.has_value();
    serialize(present);
    if (!present) {
        if (isReader()) v.reset();
        return;
    }
    std::int32_t count = isWriter() ? static_cast<std::int32_t>(v->size()) : 0;
    serialize(count);
    if (isReader()) {
        if (!ok() || count < 0 || count > maxCount || static_cast<std::size_t>(count) > reader_->remaining()) {
            fail();
            v.reset();
            return;
        }
        v.emplace(static_cast<std::size_t>(count));
    }
    for (auto& e : *v) {
        element(*this, e);
        if (!ok()) return;
    }
}

// Writes `v` into a fresh buffer (through the same visit function used for reading).
template <class T>
Bytes toBytes(const T& v, std::size_t limit = kMaxMessageBytes) {
    Bytes out;
    ByteWriter w(out, limit);
    BufferSerializer s(w);
    s.value(const_cast<T&>(v));  // a writer only reads the value
    return out;
}

// Decodes `data` into a temporary copy of `into` (so fields a packet does not carry keep their
// current values), requiring the whole span to be consumed; `into` changes only on success.
template <class T>
bool fromBytes(std::span<const std::uint8_t> data, T& into) {
    T temp = into;
    ByteReader r(data);
    BufferSerializer s(r);
    s.value(temp);
    if (r.failed() || !r.atEnd()) return false;
    into = std::move(temp);
    return true;
}

// Exact comparison through the serialized form (bitwise for floats, so NaN equals itself).
template <class T>
bool serializedEqual(const T& a, const T& b) {
    return toBytes(a) == toBytes(b);
}

}  // namespace net
