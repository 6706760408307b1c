// Decoder fuzz target. With clang and -DGARUPA_FUZZER it is a libFuzzer entry point (see
// fuzz.cmake); otherwise its seed corpus runs as a test.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "game/menu/TransformPkt.h"

namespace {

// Decodes the input under every coding; whatever decodes cleanly must write back to the same
// bytes it was read from (unused header bits aside), and never read past the input.
void decodeEveryWay(const std::uint8_t* data, std::size_t size) {
    using namespace game;
    for (auto mode : {CompressionMode::Float32, CompressionMode::Half16, CompressionMode::Short16}) {
        for (bool euler : {false, true}) {
            TransformPkt p;
            p.coding =
                std::make_shared<TransformCoding>(TransformCoding{.compression = mode, .useEuler = euler});
            net::ByteReader r(std::span<const std::uint8_t>(data, size));
            net::BufferSerializer s(r);
            p.networkSerialize(s);
            if (r.failed()) continue;
            if (r.position() != p.wireSize()) std::abort();
            const net::Bytes again = net::toBytes(p);
            if (again.size() != p.wireSize()) std::abort();
            for (std::size_t i = 4; i < again.size(); ++i)
                if (again[i] != data[i] && p.fault == PacketFault::None) std::abort();
        }
    }
}

}  // namespace

#ifdef GARUPA_FUZZER
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    decodeEveryWay(data, size);
    return 0;
}
#else
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

TEST(TransformPacketFuzz, SeedCorpusDecodesSafely) {
    const std::filesystem::path dir =
        std::filesystem::path(GARUPA_CONTENT_DIR) / ".." / "tests" / "game" / "menu" / "transform_pkt_corpus";
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        decodeEveryWay(bytes.data(), bytes.size());
        // Every prefix too: short buffers must fail cleanly.
        for (std::size_t n = 0; n < bytes.size(); ++n) decodeEveryWay(bytes.data(), n);
        ++seeds;
    }
    EXPECT_GT(seeds, 0);
}
#endif
