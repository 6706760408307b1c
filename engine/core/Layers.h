#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

// The 32 named layers of a World. 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water",
// 5 "UI" are built in; content names the rest (content/layers.json).
class LayerTable {
public:
    LayerTable();
    const std::string& name(int layer) const;
    int find(std::string_view name) const;  // -1 when unknown
    bool setName(int layer, std::string name);
    // Bit mask of the named layers; unknown names are skipped.
    uint32_t mask(std::initializer_list<std::string_view> names) const;

private:
    std::array<std::string, 32> names_;
};

}  // namespace engine
