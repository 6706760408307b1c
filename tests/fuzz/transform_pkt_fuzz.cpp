// Transform packet decoder.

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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    decodeEveryWay(data, size);
    return 0;
}
