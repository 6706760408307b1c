#pragma once
// Plain types of the rigid-body layer: handles, descriptors, query results and events.
// Units: metres, seconds, kilograms; angles in degrees at the API, angular velocity in rad/s.

#include <cstdint>
#include <functional>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace physics {

// {index, generation} handle into one PhysicsWorld's pools; generation 0 is "none".
template <class Tag>
struct Handle {
    uint32_t index = 0;
    uint32_t generation = 0;
    explicit operator bool() const { return generation != 0; }
    friend bool operator==(const Handle&, const Handle&) = default;
};
using BodyHandle = Handle<struct BodyTag>;
using ColliderHandle = Handle<struct ColliderTag>;
using MaterialHandle = Handle<struct MaterialTag>;
using JointHandle = Handle<struct JointTag>;

constexpr int kLayerCount = 32;
constexpr int kIgnoreRaycastLayer = 2;
constexpr uint32_t kAllLayers = 0xffffffffu;
// Default mask of every query: all layers but the ray-ignoring one.
constexpr uint32_t kDefaultQueryMask = kAllLayers & ~(1u << kIgnoreRaycastLayer);

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// How two materials' values combine; when the two differ the later one in this list wins.
enum class CombineMode { Average = 0, Minimum = 1, Multiply = 2, Maximum = 3 };

enum class CollisionDetection { Discrete, Continuous, ContinuousDynamic, ContinuousSpeculative };
enum class Interpolation { None = 0, Interpolate = 1 };

// Freeze bits on world axes.
enum Constraints : uint32_t {
    FreezeNone = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};

// Whether a query reports trigger colliders: the world's setting, or an explicit choice.
enum class QueryTriggers { UseGlobal, Ignore, Collide };

enum class ShapeType { Box, Sphere, Capsule, ConvexMesh, TriangleMesh };

struct MeshData {
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> indices;  // triangles; empty for a convex point cloud
};

// Shape in the collider's own frame (its centre offset is part of the collider pose).
struct ShapeDesc {
    ShapeType type = ShapeType::Box;
    glm::vec3 size{1.0f};   // box full extents
    float radius = 0.5f;    // sphere, capsule
    float height = 2.0f;    // capsule total height, caps included
    int direction = 1;      // capsule axis: 0 x, 1 y, 2 z
    const MeshData* mesh = nullptr;  // copied at creation
    // Meshes: vertices are multiplied by this (a mirroring scale keeps the faces' outward side).
    glm::vec3 scale{1.0f};
};

struct MaterialDesc {
    float staticFriction = 0.6f;
    float dynamicFriction = 0.6f;
    float bounciness = 0.0f;
    CombineMode frictionCombine = CombineMode::Average;
    CombineMode bounceCombine = CombineMode::Average;
};

struct BodyDesc {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool kinematic = false;
    bool detectCollisions = true;
    uint32_t constraints = FreezeNone;
    Interpolation interpolation = Interpolation::None;
    CollisionDetection collisionDetection = CollisionDetection::Discrete;
    float maxAngularVelocity = 7.0f;  // rad/s
};

// A collider on a body (body set) or static (no body). `localPosition`/`localRotation` place it
// in the body's frame; for a static collider `position`/`rotation` are its world pose.
struct ColliderDesc {
    ShapeDesc shape;
    BodyHandle body;
    glm::vec3 localPosition{0.0f};
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    int layer = 0;
    bool isTrigger = false;
    bool enabled = true;
    MaterialHandle material;  // none: the default material
    uint64_t userData = 0;    // opaque id for the owner (the engine keeps a component handle)
};

struct RaycastHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
    ColliderHandle collider;
    BodyHandle body;
};

struct ContactPointData {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};  // from B towards A
    float separation = 0.0f;
    float impulse = 0.0f;    // normal impulse of this point in the step
};

enum class EventPhase { Enter, Stay, Exit };

// One pair's event of a step. For contacts `a`/`b` are the two solid colliders; impulse is the
// vector sum of the pair's contact impulses over the step acting on A (N·s); relativeVelocity
// is B's velocity minus A's at the first contact point before the step's solve.
struct ContactEvent {
    EventPhase phase = EventPhase::Enter;
    ColliderHandle a, b;
    BodyHandle bodyA, bodyB;
    uint64_t userA = 0, userB = 0;  // the colliders' user data (still set once they are gone)
    glm::vec3 impulse{0.0f};
    glm::vec3 relativeVelocity{0.0f};
    std::vector<ContactPointData> points;
};

// Trigger pair: `trigger` is a trigger collider, `other` the collider inside it (possibly also
// a trigger).
struct TriggerEvent {
    EventPhase phase = EventPhase::Enter;
    ColliderHandle trigger, other;
    uint64_t userTrigger = 0, userOther = 0;
};

// Receives events after a step, in this order: contact exits, then contact enters and stays
// (ordered by collider index pair), then trigger exits, then trigger enters and stays. Exits
// synthesised by disable, destruction, layer change or pair ignore arrive as soon as the world
// is not stepping or dispatching (a destroyed collider's handle is already invalid then: use
// the user data). The world may be changed from inside a callback: destruction is applied after
// the events already collected have been delivered.
class EventListener {
public:
    virtual ~EventListener() = default;
    virtual void onContact(const ContactEvent&) {}
    virtual void onTrigger(const TriggerEvent&) {}
};

// Decides, before contacts are generated, whether two colliders may touch (self is the
// collider the filter was set on). Runs inside the step for each candidate pair every step:
// it must not change the world.
using ContactFilter = std::function<bool(ColliderHandle self, ColliderHandle other)>;

}  // namespace physics
