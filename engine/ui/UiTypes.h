#pragma once

namespace engine {
class TypeRegistry;

// Registers every UI component, record and enum so content data can build them.
void registerUiTypes(TypeRegistry& reg);
}  // namespace engine
