#pragma once
// An upright capsule moved by game code, not by the solver. It is a collider of its own type
// (queries and contact calls report a CharacterController, never a CapsuleCollider).
//
// move(delta) sweeps the capsule against the other colliders (triggers skipped, layers by the
// collision matrix) in three passes: up by the step offset (when moving sideways) plus any upward
// part of delta; sideways with sliding (up to four hits; a face steeper than the slope limit, or
// an edge too high to step over, is a wall; a walkable face is climbed); down by what was stepped
// up plus any downward part. The capsule keeps skinWidth away from what it touches. Colliders it
// already overlaps are not obstacles, nor are the colliders of its own object and descendants (a
// ragdoll's bones, what it carries). Its axis is the world's up whatever the object's rotation.
//
// Lifecycle: as every Collider; move() may be called from awake on (not inside the physics step).

#include <vector>

#include "physics/Components.h"

namespace physics {

enum CollisionFlags : int { CollidedNone = 0, CollidedSides = 1, CollidedAbove = 2, CollidedBelow = 4 };

class CharacterController : public Collider {
public:
    float radius_ = 0.5f;
    float height_ = 2.0f;       // end to end, caps included
    float slopeLimit_ = 45.0f;  // degrees
    float stepOffset_ = 0.3f;
    float skinWidth_ = 0.08f;

    ShapeDesc shapeDesc() const override;

    float radius() const { return radius_; }
    void setRadius(float r);
    float height() const { return height_; }
    void setHeight(float h);

    // Moves by delta (world units) and returns the CollisionFlags of this move; a non-finite
    // delta is refused (no move, no flags).
    int move(glm::vec3 delta);
    int collisionFlags() const { return flags_; }
    bool isGrounded() const { return (flags_ & CollidedBelow) != 0; }

private:
    // Its own colliders and those below it, kept until colliders or the hierarchy change.
    const std::vector<ColliderHandle>& ownColliders();

    int flags_ = CollidedNone;
    std::vector<ColliderHandle> own_;
    uint64_t ownHierarchy_ = 0;
    uint64_t ownColliders_ = 0;
};

}  // namespace physics
