#pragma once

// Content-side components of the drawing layer: primitive shapes that fill an object's mesh
// and material from designer fields, and the directional light. Both are plain data and run
// headless; the scene renderer reads them.
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/render/Render.h"
#include "platform/Mesh.h"

namespace engine {
class TypeRegistry;
}

namespace platform {

enum class PrimitiveShape { Box, Sphere, Capsule, Cylinder, Plane };

// Gives its object a MeshFilter with the shape's mesh and a MeshRenderer with its colours.
// Sizes are in metres along the object's local axes before its scale: box: size; sphere:
// diameter size.x; capsule and cylinder: diameter size.x, height size.y; plane: size.x by size.z.
//
// Lifecycle: awake() builds the mesh and material once (after the designer fields are loaded);
// rebuild() applies later changes.
class Primitive : public engine::Component {
public:
    PrimitiveShape shape = PrimitiveShape::Box;
    glm::vec3 size{1.0f};
    engine::Color color = engine::Color::white;
    engine::Color emission = engine::Color::black;
    std::string texture;   // a generated texture name ("checker", "asphalt", "grass", ...)
    float uvScale = 1.0f;  // texture repeats per metre on planes and boxes (0: once per face)
    // Boxes only: 2 splits the box along x into a left and a right half, submeshes 0 and 1, each
    // with its own material (colours from partColors, else color).
    int parts = 1;
    std::vector<engine::Color> partColors;

    void awake() override { rebuild(); }
    void rebuild();
};

// The scene's sun: light travels along its object's forward.
class Light : public engine::Component {
public:
    engine::Color color = engine::Color::white;
    float intensity = 1.0f;
    engine::Color ambient{0.35f, 0.38f, 0.45f, 1.0f};
    bool shadows = true;
    float shadowDistance = 60.0f;
};

MeshData primitiveMesh(PrimitiveShape shape, glm::vec3 size, float uvScale = 0.0f);
// Copies CPU mesh data into an engine mesh (positions, normals, uv, colours, indices).
void toEngineMesh(const MeshData& data, engine::Mesh& out);
MeshData fromEngineMesh(const engine::Mesh& mesh);

// Registers Primitive and Light. Call with the other modules' registrations (headless too).
void registerPlatformTypes(engine::TypeRegistry& reg);

}  // namespace platform
