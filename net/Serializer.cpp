/*
 * Turns integers, text and byte blocks into a compact wire form and back. One BufferSerializer
 * call serves both directions: with a writer set it encodes its argument, otherwise it decodes
 * into it, so both peers must make the same calls in the same order. Malformed input marks the
 * reader as failed rather than throwing, and callers have to check that state before they use a
 * value.
 */
#include "net/Serializer.h"

#include <bit>
#include <cstring>

namespace net {

// ---- ByteWriter ----

void ByteWriter::bytes(std::span<const std::uint8_t> data) {
    if (!reserve(data.size())) return;
    out_.insert(out_.end(), data.begin(), data.end());
}

// Bytes that packed() emits for v, counting the four low bits it spends on the length: 15 still
// fits in one byte, 16 needs two.
std::size_t ByteWriter::packedSize(std::uint64_t v) {
    if (v >= (std::uint64_t{1} << 60)) return 9;
    const std::uint64_t shifted = v << 4;
    // Stopping at 8 keeps the shift below 64, since shifting by the full width is undefined.
    std::size_t n = 1;
    while (n < 8 && (shifted >> (8 * n)) != 0) ++n;
    return n;
}

// The low four bits of the first byte hold the total length. For 300, the shifted value 0x12C0
// takes two bytes, so 0x12C2 goes out as C2 12. From 2^60 up the shift would lose high bits, so a
// marker byte 9 precedes the plain eight bytes.
void ByteWriter::packed(std::uint64_t v) {
    if (v >= (std::uint64_t{1} << 60)) {
        u8(9);
        u64(v);
        return;
    }
    const std::size_t n = packedSize(v);
    little((v << 4) | n, n);
}

// Zigzag mapping keeps small negatives short: 0, -1, 1, -2 become 0, 1, 2, 3.
void ByteWriter::packedSigned(std::int64_t v) {
    const auto u = static_cast<std::uint64_t>(v);
    packed((u << 1) ^ static_cast<std::uint64_t>(v >> 63));
}

// ---- ByteReader ----

std::span<const std::uint8_t> ByteReader::bytes(std::size_t n) {
    // The result is a view into the reader's data. It is empty on failure as well as for n = 0, so
    // check failed() to tell them apart.
    if (!take(n)) return {};
    auto out = data_.subspan(pos_, n);
    pos_ += n;
    return out;
}

std::uint64_t ByteReader::packed() {
    if (!take(1)) return 0;
    const std::uint8_t first = data_[pos_];
    const int n = first & 0x0F;
    if (n == 9) {
        // Marker 9 carries no value bits, so a nonzero upper half is malformed.
        if (first != 9) {
            failed_ = true;
            return 0;
        }
        ++pos_;
        return u64();
    }
    // The length includes the first byte, which is why pos_ has not moved yet.
    if (n < 1 || n > 8 || !take(static_cast<std::size_t>(n))) {
        failed_ = true;
        return 0;
    }
    std::uint64_t word = 0;
    for (int i = 0; i < n; ++i) word |= static_cast<std::uint64_t>(data_[pos_ + i]) << (8 * i);
    pos_ += static_cast<std::size_t>(n);
    return word >> 4;
}

std::int64_t ByteReader::packedSigned() {
    const std::uint64_t u = packed();
    return static_cast<std::int64_t>((u >> 1) ^ (~(u & 1) + 1));
}

// ---- UTF-8 helpers ----

namespace {

// Length of the UTF-8 sequence starting with `lead`, 0 if `lead` cannot start one.
int utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Decodes one code point at s[i]; returns its length, or 0 if the sequence is invalid.
int decodeUtf8(std::string_view s, std::size_t i, char32_t& cp) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const int len = utf8Length(lead);
    if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) return 0;
    if (len == 1) {
        cp = lead;
        return 1;
    }
    // Keeps the payload bits of the lead byte: masks 1F, 0F and 07 for lengths 2, 3 and 4.
    cp = lead & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Smallest code point allowed per length: E0 80 80 decodes to 0, below 0x800, and is refused
    // as overlong.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

std::string_view cutUtf8(std::string_view s, std::size_t maxBytes) {
    if (s.size() <= maxBytes) return s;
    // s[end] is in range below because s is longer than maxBytes. Cutting C3 A9 to one byte steps
    // back to 0 and gives empty text.
    std::size_t end = maxBytes;
    // Step back over continuation bytes to the start of the sequence that would be split.
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    return s.substr(0, end);
}

bool isValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        const int len = decodeUtf8(s, i, cp);
        if (len == 0) return false;
        i += static_cast<std::size_t>(len);
    }
    return true;
}

// ---- BufferSerializer ----

void BufferSerializer::fail() {
    if (reader_) reader_->fail();
    if (writer_) writer_->fail();
}

void BufferSerializer::serializePacked(std::uint64_t& v) {
    if (writer_) writer_->packed(v);
    else v = reader_->packed();
}

void BufferSerializer::serializePacked(std::uint32_t& v) {
    std::uint64_t wide = v;
    serializePacked(wide);
    if (reader_ && wide > 0xFFFFFFFFu) reader_->fail();
    v = static_cast<std::uint32_t>(wide);
}

void BufferSerializer::serializePacked(std::int64_t& v) {
    if (writer_) writer_->packedSigned(v);
    else v = reader_->packedSigned();
}

void BufferSerializer::serializePacked(std::int32_t& v) {
    std::int64_t wide = v;
    serializePacked(wide);
    if (reader_ && (wide < INT32_MIN || wide > INT32_MAX)) reader_->fail();
    v = static_cast<std::int32_t>(wide);
}

void BufferSerializer::serializeText(std::optional<std::string>& v) {
    // Absent text is just the presence flag; empty text also carries a zero count, so the two stay
    // distinct.
    bool present = v.has_value();
    serialize(present);
    if (!present) {
        if (reader_) v.reset();
        return;
    }
    if (writer_) {
        std::u16string units;
        const std::string& s = *v;
        for (std::size_t i = 0; i < s.size();) {
            char32_t cp = 0xFFFD;
            int len = decodeUtf8(s, i, cp);
            if (len == 0) {
                // decodeUtf8 may have overwritten cp before refusing. Skipping a single byte lets
                // decoding resume at the next possible lead.
                cp = 0xFFFD;
                len = 1;
            }
            i += static_cast<std::size_t>(len);
            if (cp >= 0x10000) {
                // U+1F600 leaves 0xF600, which splits into D83D and DE00.
                cp -= 0x10000;
                units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
                units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
            } else {
                units.push_back(static_cast<char16_t>(cp));
            }
        }
        writer_->u32(static_cast<std::uint32_t>(units.size()));
        for (char16_t u : units) writer_->u16(u);
        return;
    }
    const std::uint32_t count = reader_->u32();
    // Tested before the buffer is sized from count; the 64-bit factor keeps the product from
    // wrapping.
    if (reader_->failed() || count > kMaxTextUnits || count * 2ull > reader_->remaining()) {
        reader_->fail();
        v.reset();
        return;
    }
    std::u16string units(count, u'\0');
    for (auto& u : units) u = reader_->u16();
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // lone surrogate
        }
        appendUtf8(out, cp);
    }
    v = std::move(out);
}

void BufferSerializer::serializeFixedText(std::string& v, std::size_t capacity) {
    if (writer_) {
        // Text over capacity is shortened at a character boundary when written, while the reader
        // rejects a longer length outright.
        const std::string_view cut = cutUtf8(v, capacity);
        writer_->u32(static_cast<std::uint32_t>(cut.size()));
        writer_->bytes({reinterpret_cast<const std::uint8_t*>(cut.data()), cut.size()});
        return;
    }
    const auto len = static_cast<std::int32_t>(reader_->u32());
    if (reader_->failed() || len < 0 || static_cast<std::size_t>(len) > capacity) {
        reader_->fail();
        return;
    }
    auto raw = reader_->bytes(static_cast<std::size_t>(len));
    if (reader_->failed()) return;
    std::string s(reinterpret_cast<const char*>(raw.data()), raw.size());
    if (!isValidUtf8(s)) {
        reader_->fail();
        return;
    }
    // On reading, v changes only here, so failed input leaves the old text in place.
    v = std::move(s);
}

void BufferSerializer::serializeBlob(Bytes& v, std::size_t cap) {
    if (writer_) {
        // Unlike fixed text, an oversized blob fails the write rather than being cut.
        if (v.size() > cap) {
            writer_->fail();
            return;
        }
        writer_->u32(static_cast<std::uint32_t>(v.size()));
        writer_->bytes(v);
        return;
    }
    const std::uint32_t len = reader_->u32();
    if (reader_->failed() || len > cap || len > reader_->remaining()) {
        reader_->fail();
        return;
    }
    auto raw = reader_->bytes(len);
    v.assign(raw.begin(), raw.end());
}

}  // namespace net
