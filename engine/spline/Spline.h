#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Types.h"

namespace engine {

// How a knot's tangents are set.
enum class TangentMode {
    AutoSmooth,  // along p(i+1) - p(i-1), each a third of the distance to its neighbour
    Linear,      // zero tangents: straight segments
    Broken,      // as stored (set by code or data)
};

// One knot of a cubic Bézier spline. Tangents are offsets from position in spline space:
// the segment from knot a to knot b has control points a.position + a.tangentOut and
// b.position + b.tangentIn.
struct BezierKnot {
    Vec3 position{0.0f};
    Vec3 tangentIn{0.0f};
    Vec3 tangentOut{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // its up is the knot's up vector
};

// A cubic Bézier spline evaluated by arc length: t in [0, 1] is distance / length, through a
// lookup table rebuilt after any change. Knots keep their tangent mode; auto-smooth tangents are
// recomputed whenever a knot moves.
class Spline {
public:
    Spline() = default;
    explicit Spline(const std::vector<Vec3>& points, TangentMode mode = TangentMode::AutoSmooth,
                    bool closed = false);

    // Knots.
    size_t count() const { return knots_.size(); }
    const BezierKnot& knot(size_t i) const { return knots_[i]; }
    const std::vector<BezierKnot>& knots() const { return knots_; }
    TangentMode tangentMode(size_t i) const { return modes_[i]; }
    void add(const BezierKnot& knot, TangentMode mode = TangentMode::Broken);
    void add(Vec3 position, TangentMode mode = TangentMode::AutoSmooth);
    void insert(size_t index, Vec3 position, TangentMode mode = TangentMode::AutoSmooth);
    void setKnot(size_t index, const BezierKnot& knot);
    void setPosition(size_t index, Vec3 position);
    void removeAt(size_t index);
    void clear();
    // Replaces every knot in place (keeps the storage).
    void assign(const std::vector<Vec3>& points, TangentMode mode = TangentMode::AutoSmooth);
    void setTangentMode(TangentMode mode);  // all knots
    void setTangentMode(size_t index, TangentMode mode);
    bool closed() const { return closed_; }
    void setClosed(bool closed);

    size_t segmentCount() const;
    float length() const;

    // At t in [0, 1] (clamped; wrapped when closed): position, tangent (the curve's derivative
    // per unit of segment parameter, not normalised) and up (unit, perpendicular to the tangent
    // when it can be). False for a spline without knots.
    bool evaluate(float t, Vec3& position, Vec3& tangent, Vec3& up) const;
    Vec3 evaluatePosition(float t) const;
    Vec3 evaluateTangent(float t) const;
    Vec3 evaluateUp(float t) const;

    // Closest point of the spline to `point`; returns the distance, writes the point and its t.
    // Infinity for an empty spline.
    float nearestPoint(Vec3 point, Vec3& nearest, float& t) const;

    // t of a distance along the spline (clamped).
    float distanceToT(float distance) const;

private:
    static constexpr int kSamplesPerSegment = 32;
    struct Segment {
        Vec3 p0, p1, p2, p3;
    };
    Segment segment(size_t i) const;
    void refreshTangents(size_t index);  // the knot and its neighbours
    void refreshAll();
    void ensureTable() const;
    // Segment index and local parameter of arc-length fraction t.
    void locate(float t, size_t& seg, float& u) const;
    void evaluateSegment(size_t seg, float u, Vec3& position, Vec3& tangent, Vec3& up) const;

    std::vector<BezierKnot> knots_;
    std::vector<TangentMode> modes_;
    bool closed_ = false;
    mutable std::vector<float> table_;  // cumulative length per sample, segmentCount * N + 1 entries
    mutable bool dirty_ = true;
};

// Scene data of one knot: tangents are used as stored only in Broken mode (auto-smooth and
// linear ones are recomputed from the positions).
struct SplineKnotData {
    Vec3 position{0.0f};
    Vec3 tangentIn{0.0f};
    Vec3 tangentOut{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    TangentMode mode = TangentMode::AutoSmooth;
};

// Scene data of one spline: {"closed": bool, "knots": [{"position": [x, y, z], ...}, ...]}.
struct SplineData {
    std::vector<SplineKnotData> knots;
    bool closed = false;
};

// Holds splines on an object; the first is the one most callers use. World-space evaluation goes
// through the object's transform.
class SplineContainer : public Component {
public:
    std::vector<Spline> splines{1};

    Spline& spline();  // the first (created when the list is empty)
    // The splines as scene data (designer field "splines"). Setting replaces every spline;
    // knots with non-finite values are dropped.
    std::vector<SplineData> splineData() const;
    void setSplineData(std::vector<SplineData> data);
    bool evaluate(float t, Vec3& position, Vec3& tangent, Vec3& up) const;  // world space, first spline
    bool evaluate(size_t splineIndex, float t, Vec3& position, Vec3& tangent, Vec3& up) const;
    Vec3 evaluatePosition(float t) const;
    float length() const;  // first spline, world units (scale applied)
    // Nearest point of the first spline in world space.
    float nearestPoint(Vec3 worldPoint, Vec3& nearest, float& t) const;
};

// Keeps the fewest points of a polyline so that no dropped point is farther than tolerance from
// the kept line (Ramer-Douglas-Peucker). The first and last points are always kept.
std::vector<Vec3> reducePoints(const std::vector<Vec3>& points, float tolerance);

}  // namespace engine
