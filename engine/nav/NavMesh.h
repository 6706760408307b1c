#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/math/Types.h"

namespace engine {

// Agent and voxel settings of a navigation mesh bake.
struct NavBuildSettings {
    float cellSize = 0.3f;
    float cellHeight = 0.2f;
    float agentHeight = 2.0f;
    float agentRadius = 0.5f;
    float agentMaxClimb = 0.4f;
    float agentMaxSlope = 45.0f;  // degrees
    int minRegionArea = 8;        // cells
    int mergeRegionArea = 20;     // cells
    float maxEdgeLength = 12.0f;
    float maxSimplificationError = 1.3f;
    float detailSampleDistance = 6.0f;
    float detailSampleMaxError = 1.0f;
};

// Triangle soup the mesh is baked from (winding does not matter: floors face up either way).
struct NavGeometry {
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;

    void addTriangle(Vec3 a, Vec3 b, Vec3 c);
    // Axis-aligned when rotation is identity; a box collider's world shape.
    void addBox(Vec3 center, Vec3 halfExtents, Quat rotation = Quat(1.0f, 0.0f, 0.0f, 0.0f));
};

inline constexpr uint32_t kNavAllAreas = 0xFFFFu;
inline constexpr uint32_t kNavWalkable = 1u << 0;  // area 0

enum class NavPathStatus { Complete, Partial, Invalid };

struct NavPath {
    NavPathStatus status = NavPathStatus::Invalid;
    std::vector<Vec3> corners;  // from the start to the end (or the nearest reachable point)
};

struct NavEdgeHit {
    Vec3 position{0.0f};  // nearest point on a boundary edge
    Vec3 normal{0.0f};
    float distance = 0.0f;
};

// A baked Recast/Detour navigation mesh with its queries. Empty until build() or fromJson().
class NavMesh {
public:
    NavMesh();
    ~NavMesh();
    NavMesh(NavMesh&&) noexcept;
    NavMesh& operator=(NavMesh&&) noexcept;

    // Bakes from geometry; false with a reason in *error when nothing walkable results or the
    // input is bad (non-finite vertices, indices out of range).
    bool build(const NavGeometry& geometry, const NavBuildSettings& settings = {},
               std::string* error = nullptr);
    bool empty() const;
    int polygonCount() const;

    // The nearest point on the mesh within maxDistance of p (searched in a box of half-size
    // maxDistance on every axis); none when there is none that close.
    std::optional<Vec3> samplePosition(Vec3 p, float maxDistance, uint32_t areaMask = kNavAllAreas) const;
    // Path over polygons whose area is in areaMask. Partial when the end cannot be reached (the
    // corners then lead to the nearest reachable point); invalid when either end is off the mesh.
    NavPath calculatePath(Vec3 from, Vec3 to, uint32_t areaMask = kNavAllAreas) const;
    // Nearest boundary edge to p (p snapped to the mesh first).
    std::optional<NavEdgeHit> findClosestEdge(Vec3 p, uint32_t areaMask = kNavAllAreas) const;

    // Baked mesh as scene data: the source geometry and settings, rebaked when read.
    nlohmann::json toJson() const;
    bool fromJson(const nlohmann::json& j, std::string* error = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The world's navigation mesh (one per world). Add with world.addSystem<NavMeshSystem>() or
// NavMeshSystem::of(world).
class NavMeshSystem : public WorldSystem {
public:
    NavMesh mesh;

    // The world's system, added when missing (not mid-frame from a system's own callback).
    static NavMeshSystem& of(World& world);
};

// A scene's baked navigation mesh as data: the source triangles and the bake settings (designer
// fields "vertices", "indices", "settings"). The mesh is baked into the world's NavMeshSystem.
//
// Lifecycle: awake bakes when there are triangles (a warning names the object when the bake
// fails); the world's mesh stays after the component is destroyed, until the next bake.
class NavMeshSurface : public Component {
public:
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;
    NavBuildSettings settings;

    void awake() override;
    // Bakes the stored triangles into the world's mesh; false with a reason in *error.
    bool bake(std::string* error = nullptr);
    // Stores geometry (as the scene's data) and bakes it.
    bool setGeometry(const NavGeometry& geometry, std::string* error = nullptr);
    NavGeometry geometry() const { return {vertices, indices}; }
};

}  // namespace engine
