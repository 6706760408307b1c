#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Handle.h"

namespace engine {

struct ContactPoint {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};  // points from the other collider towards this one
    float separation = 0.0f;
};

// What a component receives for a contact with another collider. Filled by the physics layer
// after its step, from the receiving side's point of view.
struct Collision {
    Ref<GameObject> gameObject;   // the other object
    Ref<Component> collider;      // the other collider
    Ref<Component> rigidbody;     // the other body, none for a static collider
    Ref<Component> thisCollider;  // our collider in the contact
    glm::vec3 relativeVelocity{0.0f};
    glm::vec3 impulse{0.0f};
    std::vector<ContactPoint> contacts;
};

}  // namespace engine
