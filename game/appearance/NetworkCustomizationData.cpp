/*
 * Registers the three indices of an outfit record by name; the wire order comes from the record's
 * own serialize, not from the order here.
 */
#include "game/appearance/NetworkCustomizationData.h"

#include "engine/core/Registry.h"

namespace game::appearance {

void registerCustomizationDataTypes(engine::TypeRegistry& reg) {
    reg.record<NetworkCustomizationData>("NetworkCustomizationData")
        .field("customizationIndex", &NetworkCustomizationData::customizationIndex)
        .field("clothIndex", &NetworkCustomizationData::clothIndex)
        .field("textureIndex", &NetworkCustomizationData::textureIndex);
}

}  // namespace game::appearance
