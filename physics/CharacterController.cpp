#include "physics/CharacterController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "physics/PhysicsSystem.h"

namespace physics {

ShapeDesc CharacterController::shapeDesc() const {
    glm::vec3 s = glm::abs(transform().lossyScale());
    return {.type = ShapeType::Capsule,
            .radius = radius_ * std::max(s.x, s.z),
            .height = height_ * s.y,
            .direction = 1};
}

void CharacterController::setRadius(float r) {
    if (!std::isfinite(r)) return;
    radius_ = std::max(0.0f, r);
    shapeChanged();
}
void CharacterController::setHeight(float h) {
    if (!std::isfinite(h)) return;
    height_ = std::max(0.0f, h);
    shapeChanged();
}

const std::vector<ColliderHandle>& CharacterController::ownColliders() {
    PhysicsSystem& sys = PhysicsSystem::of(world());
    const uint64_t hierarchy = world().hierarchyVersion();
    if (own_.empty() || hierarchy != ownHierarchy_ || sys.colliderVersion() != ownColliders_) {
        handle();
        sys.collidersUnder(gameObject(), own_);
        ownHierarchy_ = hierarchy;
        ownColliders_ = sys.colliderVersion();
    }
    return own_;
}

int CharacterController::move(glm::vec3 delta) {
    if (!std::isfinite(delta.x) || !std::isfinite(delta.y) || !std::isfinite(delta.z)) return CollidedNone;
    PhysicsSystem& sys = PhysicsSystem::of(world());
    PhysicsWorld& pw = sys.physics();
    if (pw.stepping()) return flags_;
    sys.syncTransforms();
    const std::vector<ColliderHandle>& own = ownColliders();

    const ShapeDesc shape = shapeDesc();
    const float r = std::max(shape.radius, 1e-3f);
    const float half = std::max(0.0f, shape.height * 0.5f - r);  // centre to a cap's centre
    const float skin = std::max(skinWidth_, 1e-4f);
    const float step = std::max(stepOffset_, 0.0f);
    const float minUp = std::cos(glm::radians(std::clamp(slopeLimit_, 0.0f, 90.0f)));
    const uint32_t mask = pw.layerCollisionMask(gameObject().layer());
    const glm::vec3 up(0, 1, 0);

    glm::vec3 start = transform().transformPoint(center_);
    glm::vec3 pos = start;
    // Distance free along dir (keeping the skin), and the hit if something is within length.
    auto sweep = [&](glm::vec3 dir, float length, RaycastHit& hit) {
        bool found = pw.capsuleCast(pos - up * half, pos + up * half, r, dir, length + skin, &hit, mask,
                                    QueryTriggers::Ignore, own);
        return found ? std::clamp(hit.distance - skin, 0.0f, length) : length;
    };

    float vertical = glm::dot(delta, up);
    glm::vec3 side = delta - up * vertical;
    const float wantUp = std::max(vertical, 0.0f);
    const float startFeet = glm::dot(start, up) - half - r;

    // One try of the three passes; `lift` is the step offset used.
    auto attempt = [&](float lift, int& flags, float& groundHeight, bool& steepGround) {
        pos = start;
        flags = CollidedNone;
        groundHeight = -std::numeric_limits<float>::infinity();
        steepGround = false;
        RaycastHit hit;
        float stepped = 0.0f;
        if (float rise = wantUp + lift; rise > 0.0f) {
            float d = sweep(up, rise, hit);
            pos += up * d;
            if (d < wantUp) flags |= CollidedAbove;
            stepped = std::max(0.0f, d - wantUp);
        }

        glm::vec3 rest = side;
        for (int i = 0; i < 4 && glm::length(rest) > 1e-6f; ++i) {
            float len = glm::length(rest);
            glm::vec3 dir = rest / len;
            float d = sweep(dir, len, hit);
            pos += dir * d;
            if (d >= len) break;
            glm::vec3 n = hit.normal;
            float nUp = glm::dot(n, up);
            // An edge met by the rounded bottom has a contact normal that can look walkable: only
            // a face whose own normal is the contact's is a slope.
            RaycastHit face;
            bool slope = nUp >= minUp &&
                         pw.raycast(hit.point + n * 0.05f, -n, 0.1f, &face, mask, QueryTriggers::Ignore) &&
                         glm::dot(face.normal, n) > 0.99f;
            if (!slope) {
                flags |= nUp < -0.01f ? CollidedAbove : CollidedSides;
                glm::vec3 flat = n - up * nUp;  // a wall
                if (glm::length(flat) > 1e-6f) n = glm::normalize(flat);
            }
            rest = dir * (len - d);
            rest -= n * glm::dot(rest, n);
        }

        // Down by what was stepped up and any fall; within the skin of the ground is standing on it.
        float drop = stepped + std::max(-vertical, 0.0f);
        if (pw.capsuleCast(pos - up * half, pos + up * half, r, -up, drop + 2.0f * skin, &hit, mask,
                           QueryTriggers::Ignore, own)) {
            pos -= up * std::clamp(hit.distance - skin, 0.0f, drop);
            flags |= CollidedBelow;
            groundHeight = glm::dot(hit.point, up);
            // The face under the contact, a little outwards (an edge's contact normal is no face's).
            glm::vec3 out = hit.point - pos;
            out -= up * glm::dot(out, up);
            if (glm::length(out) > 1e-6f) out = glm::normalize(out) * 0.02f;
            RaycastHit face;
            steepGround =
                !pw.raycast(hit.point + out + up * 0.05f, -up, 0.1f, &face, mask, QueryTriggers::Ignore) ||
                glm::dot(face.normal, up) < minUp;
        } else {
            pos -= up * drop;
        }
    };

    int flags;
    float ground;
    bool steep;
    bool sideways = glm::length(side) > 1e-6f;
    attempt(sideways ? step : 0.0f, flags, ground, steep);
    // Stepping up only onto what is at most a step high (not an edge caught by the rounded
    // bottom) and walkable (not a steep slope climbed step by step); else move without stepping.
    if (sideways && step > 0.0f && (ground > startFeet + step + skin || (steep && ground > startFeet + skin)))
        attempt(0.0f, flags, ground, steep);

    transform().setPosition(transform().position() + (pos - start));
    flags_ = flags;
    return flags;
}

}  // namespace physics
