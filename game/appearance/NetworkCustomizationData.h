#pragma once
// One outfit choice as it passes between bodies and peers: category, piece and texture index.
// Wire form: three int32 LE, unpacked (12 bytes). An outfit is an array of them, one per category
// in category order; as a call argument it travels as an optional array (presence byte, int32 LE
// count, the 12-byte records).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "net/Serializer.h"

namespace engine {
class TypeRegistry;
}

namespace game::appearance {

struct NetworkCustomizationData {
    std::int32_t customizationIndex = 0;
    std::int32_t clothIndex = 0;
    std::int32_t textureIndex = 0;

    bool operator==(const NetworkCustomizationData&) const = default;
    void serialize(net::BufferSerializer& s) {
        s.serialize(customizationIndex);
        s.serialize(clothIndex);
        s.serialize(textureIndex);
    }
};

using Outfit = std::vector<NetworkCustomizationData>;

// An outfit as a remote-call argument, absent when the sender has none.
struct OptionalOutfit {
    std::optional<Outfit> items;
    void serialize(net::BufferSerializer& s) { s.serializeOptionalArray(items); }
};

void registerCustomizationDataTypes(engine::TypeRegistry& reg);

}  // namespace game::appearance

template <>
struct std::hash<game::appearance::NetworkCustomizationData> {
    std::size_t operator()(const game::appearance::NetworkCustomizationData& d) const noexcept {
        std::size_t h = std::hash<std::int32_t>{}(d.customizationIndex);
        h = h * 31 + std::hash<std::int32_t>{}(d.clothIndex);
        return h * 31 + std::hash<std::int32_t>{}(d.textureIndex);
    }
};
