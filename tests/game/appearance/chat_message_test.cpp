// The chat record's wire form and equality.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/appearance/QMChatMessageNet.h"
#include "net/Replicated.h"

namespace {

using game::appearance::QMChatMessageNet;
using Bytes = std::vector<std::uint8_t>;

// Takes a copy because the serializer's value call serves reading and writing alike and needs an
// object it may change.
Bytes encode(QMChatMessageNet m) {
    Bytes out;
    net::ByteWriter w(out);
    net::BufferSerializer s(w);
    s.value(m);
    return out;
}

// Bytes left over after the record count as a failure, so a reader that stops too early is caught
// as well.
std::optional<QMChatMessageNet> decode(const Bytes& in) {
    net::ByteReader r(in);
    net::BufferSerializer s(r);
    QMChatMessageNet m;
    s.value(m);
    if (!s.ok() || !r.atEnd()) return std::nullopt;
    return m;
}

// Lowest byte first: 510 gives FE 01 00 00, and -1 gives four FF bytes.
Bytes le32(std::int32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

// The lengths are passed apart from the texts, so a test can write one that is negative or does
// not match. The eight zero bytes are a time of 0.0.
Bytes record(std::int32_t n, const std::string& sender, std::int32_t m, const std::string& body) {
    Bytes b = le32(n);
    b.insert(b.end(), sender.begin(), sender.end());
    Bytes lm = le32(m);
    b.insert(b.end(), lm.begin(), lm.end());
    b.insert(b.end(), body.begin(), body.end());
    for (int i = 0; i < 8; ++i) b.push_back(0);
    return b;
}

TEST(ChatMessage, EncodesTheDocumentedBytes) {
    QMChatMessageNet m{"Bia", "oi", 1.5};
    // Two lengths of 4 bytes, 3 and 2 bytes of text and an 8-byte double make 21. The double 1.5
    // ends in F8 3F because its low byte comes first.
    EXPECT_EQ(encode(m), (Bytes{0x03, 0, 0, 0, 'B', 'i', 'a', 0x02, 0, 0, 0, 'o', 'i', 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));
    auto back = decode(encode(m));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Sender.str(), "Bia");
    EXPECT_EQ(back->Body.str(), "oi");
    EXPECT_EQ(back->TimeUtc, 1.5);

    QMChatMessageNet full{std::string(100, 'a'), std::string(600, 'b'), 2.0};
    // Both texts are cut to their capacity, 61 and 509 bytes: 4 + 61 + 4 + 509 + 8 = 586.
    EXPECT_EQ(encode(full).size(), QMChatMessageNet::kMaxWireBytes);
    EXPECT_EQ(QMChatMessageNet::kMaxWireBytes, 586u);
}

struct Refusal {
    const char* name;
    Bytes bytes;
};

TEST(ChatMessage, RefusesMalformedRecords) {
    const Bytes ok = record(3, "Bia", 2, "oi");
    Bytes shortTime(ok.begin(), ok.end() - 1);
    // The first two are one byte over capacity and otherwise well formed, so they are refused for
    // their length alone and not cut to fit.
    const std::vector<Refusal> cases = {
        {"sender of 62 bytes", record(62, std::string(62, 'a'), 0, "")},
        {"body of 510 bytes", record(0, "", 510, std::string(510, 'b'))},
        {"negative sender length", record(-1, "", 0, "")},
        {"negative body length", record(0, "", -5, "")},
        {"short time", shortTime},
        {"sender runs past the end", Bytes{10, 0, 0, 0, 'a'}},
        {"empty", Bytes{}},
    };
    for (const auto& c : cases) EXPECT_FALSE(decode(c.bytes)) << c.name;
    // Shows that the helper's own layout is right, so the refusals above come from the faults put
    // in.
    EXPECT_TRUE(decode(ok));
}

TEST(ChatMessage, IllFormedUtf8ReadsAsReplacementWithinCapacity) {
    auto m = decode(record(3, "B\xFFz", 1, "\xC3"));
    ASSERT_TRUE(m);
    // One bad byte becomes the three bytes of U+FFFD, so a text can grow while it is read.
    EXPECT_EQ(m->Sender.str(), "B\xEF\xBF\xBDz");
    EXPECT_EQ(m->Body.str(), "\xEF\xBF\xBD");
    // 61 bad bytes grow to 183 as U+FFFD and are cut at a whole character.
    auto wide = decode(record(61, std::string(61, '\xFF'), 0, ""));
    ASSERT_TRUE(wide);
    // Twenty replacement characters take 60 bytes; one more would need 63, over the capacity of
    // 61.
    EXPECT_EQ(wide->Sender.str().size(), 60u);
}

TEST(ChatMessage, CutsTextsAtWholeCharacters) {
    QMChatMessageNet m;
    m.Body = net::FixedText<509>(std::string(600, 'x'));
    EXPECT_EQ(m.Body.str().size(), 509u);
    m.Body = net::FixedText<509>(std::string(508, 'x') + "\xC3\xA9");  // é across byte 509
    EXPECT_EQ(m.Body.str().size(), 508u);
    m.Sender = net::FixedText<61>(std::string(70, 'a'));
    EXPECT_EQ(m.Sender.str().size(), 61u);
}

TEST(ChatMessage, EqualityToleratesLessThanOneMillisecondAndHashesAlike) {
    QMChatMessageNet a{"Ana", "oi", 10.0};
    QMChatMessageNet b{"Ana", "oi", 10.0005};
    QMChatMessageNet c{"Ana", "oi", 10.002};
    QMChatMessageNet d{"Ana", "oi!", 10.0};
    EXPECT_EQ(a, b);
    // Values that compare equal must hash alike, so a time difference within the tolerance must
    // not show in the hash.
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_FALSE(a == c);
    EXPECT_FALSE(a == d);
}

}  // namespace
