/*
 * Keeps the table of 32 layer names, resolving index to name, name to index and lists of names to
 * a bit mask.
 */
#include "engine/core/Layers.h"

namespace engine {

LayerTable::LayerTable() {
    names_[0] = "Default";
    names_[1] = "TransparentFX";
    names_[2] = "Ignore Raycast";
    names_[4] = "Water";
    names_[5] = "UI";
}

const std::string& LayerTable::name(int layer) const {
    static const std::string empty;
    return layer >= 0 && layer < 32 ? names_[static_cast<size_t>(layer)] : empty;
}

int LayerTable::find(std::string_view name) const {
    // Unnamed slots hold empty strings, so without this check an empty name would match the first
    // of them.
    if (name.empty()) return -1;
    for (int i = 0; i < 32; ++i)
        if (names_[static_cast<size_t>(i)] == name) return i;
    return -1;
}

bool LayerTable::setName(int layer, std::string name) {
    if (layer < 0 || layer >= 32) return false;
    names_[static_cast<size_t>(layer)] = std::move(name);
    return true;
}

uint32_t LayerTable::mask(std::initializer_list<std::string_view> names) const {
    uint32_t m = 0;
    // With the built-in names, {"Default", "UI"} gives 1 | 32 = 33.
    for (auto n : names)
        if (int l = find(n); l >= 0) m |= 1u << l;
    return m;
}

}  // namespace engine
