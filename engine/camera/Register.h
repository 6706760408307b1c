#pragma once

namespace engine {

class TypeRegistry;

// Registers the media module's components and records: cameras and virtual camera rigs, audio,
// particles, renderers and materials, dynamic meshes, splines and navigation.
void registerMediaTypes(TypeRegistry& reg);

}  // namespace engine
