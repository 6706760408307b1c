#pragma once
// Navigation geometry from a world's static colliders, and bakes of it.

#include <cstdint>
#include <string>

#include "engine/nav/NavMesh.h"

namespace engine {
class World;
}

namespace physics {

class Collider;

// Which colliders feed the bake. Static: no rigid body on the object or above it.
struct NavSourceDesc {
    uint32_t layerMask = 0xFFFFFFFFu;  // bit per layer of the collider's object
    bool includeTriggers = false;
    bool includeInactive = false;  // disabled colliders and inactive objects
};

// Adds the world-space triangles of one collider's shape (boxes exactly, spheres and capsules
// as faceted hulls, meshes as given, convex meshes as their hull). False when it has none.
bool appendColliderTriangles(Collider& collider, engine::NavGeometry& out);

// Adds every static collider of the world that passes `desc`, in scene order; the number taken.
int collectNavGeometry(const engine::World& world, engine::NavGeometry& out, const NavSourceDesc& desc = {});

// Bakes the world's navigation mesh (engine::NavMeshSystem, added when missing) from its static
// colliders. With a surface, the geometry is stored in it too, so a saved scene carries the bake.
// False with a reason in *error when nothing walkable results.
bool bakeNavMeshFromColliders(engine::World& world, const NavSourceDesc& desc = {},
                              const engine::NavBuildSettings& settings = {}, std::string* error = nullptr,
                              engine::NavMeshSurface* surface = nullptr);

}  // namespace physics
