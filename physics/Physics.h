#pragma once
// Queries and world settings reached through an engine World (its PhysicsSystem). Transform
// writes are pushed to the physics before each query. Casts skip colliders holding their start
// point; masks default to every layer but 2; triggers follow the world setting (on) unless
// `triggers` says otherwise. A miss leaves a zeroed hit.

#include <initializer_list>
#include <limits>
#include <string_view>
#include <vector>

#include "engine/core/World.h"
#include "physics/Components.h"

namespace physics {

struct Hit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    engine::Transform* transform() const;  // the body's transform, else the collider's
};

constexpr float kInfinity = std::numeric_limits<float>::infinity();

bool raycast(engine::World& world, glm::vec3 origin, glm::vec3 direction, Hit* hit = nullptr,
             float maxDistance = kInfinity, uint32_t mask = kDefaultQueryMask,
             QueryTriggers triggers = QueryTriggers::UseGlobal);
std::vector<Hit> raycastAll(engine::World& world, glm::vec3 origin, glm::vec3 direction,
                            float maxDistance = kInfinity, uint32_t mask = kDefaultQueryMask,
                            QueryTriggers triggers = QueryTriggers::UseGlobal);
bool sphereCast(engine::World& world, glm::vec3 origin, float radius, glm::vec3 direction, Hit* hit = nullptr,
                float maxDistance = kInfinity, uint32_t mask = kDefaultQueryMask,
                QueryTriggers triggers = QueryTriggers::UseGlobal);
bool linecast(engine::World& world, glm::vec3 from, glm::vec3 to, Hit* hit = nullptr,
              uint32_t mask = kDefaultQueryMask, QueryTriggers triggers = QueryTriggers::UseGlobal);
std::vector<Collider*> overlapBox(engine::World& world, glm::vec3 center, glm::vec3 halfExtents,
                                  glm::quat rotation = {1, 0, 0, 0}, uint32_t mask = kAllLayers,
                                  QueryTriggers triggers = QueryTriggers::UseGlobal);
std::vector<Collider*> overlapSphere(engine::World& world, glm::vec3 center, float radius,
                                     uint32_t mask = kAllLayers, QueryTriggers triggers = QueryTriggers::UseGlobal);
std::vector<Collider*> overlapCapsule(engine::World& world, glm::vec3 point0, glm::vec3 point1, float radius,
                                      uint32_t mask = kAllLayers, QueryTriggers triggers = QueryTriggers::UseGlobal);
bool checkBox(engine::World& world, glm::vec3 center, glm::vec3 halfExtents, glm::quat rotation = {1, 0, 0, 0},
              uint32_t mask = kAllLayers, QueryTriggers triggers = QueryTriggers::UseGlobal);
bool checkSphere(engine::World& world, glm::vec3 center, float radius, uint32_t mask = kAllLayers,
                 QueryTriggers triggers = QueryTriggers::UseGlobal);
bool checkCapsule(engine::World& world, glm::vec3 point0, glm::vec3 point1, float radius,
                  uint32_t mask = kAllLayers, QueryTriggers triggers = QueryTriggers::UseGlobal);

void ignoreCollision(Collider& a, Collider& b, bool ignore = true);
bool getIgnoreCollision(Collider& a, Collider& b);
void ignoreLayerCollision(engine::World& world, int layerA, int layerB, bool ignore = true);
bool getIgnoreLayerCollision(engine::World& world, int layerA, int layerB);

// Layer masks from the world's layer names; unknown names are skipped.
uint32_t layerMask(engine::World& world, std::initializer_list<std::string_view> names);
int nameToLayer(engine::World& world, std::string_view name);

glm::vec3 gravity(engine::World& world);
void setGravity(engine::World& world, glm::vec3 g);
void syncTransforms(engine::World& world);

// Sets the velocities of every body in the object's subtree (ragdolls).
void setVelocityInChildren(engine::GameObject& root, glm::vec3 velocity, glm::vec3 angularVelocity = {});
// Switches every body in the subtree kinematic or dynamic, and its colliders on or off.
void setBodiesKinematic(engine::GameObject& root, bool kinematic, bool collidersEnabled);

// Registers the physics components and their fields.
void registerTypes(engine::TypeRegistry& registry);

}  // namespace physics
