/*
 * Stores Bézier knots beside a parallel list of tangent modes and answers position, tangent, up
 * and nearest-point queries by arc length. Edits go through refreshTangents or refreshAll, which
 * rewrite the tangents the mode governs and set dirty_; the next query that needs lengths rebuilds
 * table_ in ensureTable. A query then runs locate to turn t into a segment and local parameter,
 * and evaluateSegment to compute the result. knots_ and modes_ must stay the same length and
 * order, because refreshTangents indexes both together. SplineContainer wraps these queries in its
 * object's transform, and reducePoints thins a polyline independently of the class.
 */
#include "engine/spline/Spline.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"

namespace engine {

// closed_ is initialised before assign runs, so the first tangent pass already treats the ends as
// neighbours when the spline is a loop.
Spline::Spline(const std::vector<Vec3>& points, TangentMode mode, bool closed) : closed_(closed) {
    assign(points, mode);
}

void Spline::add(const BezierKnot& knot, TangentMode mode) {
    knots_.push_back(knot);
    modes_.push_back(mode);
    refreshTangents(knots_.size() - 1);
}

void Spline::add(Vec3 position, TangentMode mode) {
    add(BezierKnot{.position = position}, mode);
}

// An index past the end appends. The knot and its mode go in at the same place, keeping the two
// vectors aligned.
void Spline::insert(size_t index, Vec3 position, TangentMode mode) {
    index = std::min(index, knots_.size());
    knots_.insert(knots_.begin() + static_cast<std::ptrdiff_t>(index), BezierKnot{.position = position});
    modes_.insert(modes_.begin() + static_cast<std::ptrdiff_t>(index), mode);
    refreshTangents(index);
}

// The stored mode is left alone, so the tangents passed in survive only on a Broken knot; for the
// other modes the refresh overwrites them at once.
void Spline::setKnot(size_t index, const BezierKnot& knot) {
    if (index >= knots_.size()) return;
    knots_[index] = knot;
    refreshTangents(index);
}

void Spline::setPosition(size_t index, Vec3 position) {
    if (index >= knots_.size()) return;
    knots_[index].position = position;
    refreshTangents(index);
}

// After the erase, index names the following knot or lies past the end, so every knot is refreshed
// rather than one neighbourhood.
void Spline::removeAt(size_t index) {
    if (index >= knots_.size()) return;
    knots_.erase(knots_.begin() + static_cast<std::ptrdiff_t>(index));
    modes_.erase(modes_.begin() + static_cast<std::ptrdiff_t>(index));
    refreshAll();
}

// closed_ survives a clear, so knots added later still form a loop if the spline was one.
void Spline::clear() {
    knots_.clear();
    modes_.clear();
    dirty_ = true;
}

// Each knot is rebuilt from its position alone, which also resets its rotation and tangents to the
// defaults.
void Spline::assign(const std::vector<Vec3>& points, TangentMode mode) {
    knots_.resize(points.size());
    modes_.assign(points.size(), mode);
    for (size_t i = 0; i < points.size(); ++i) knots_[i] = BezierKnot{.position = points[i]};
    refreshAll();
}

// Switching to Broken leaves the tangents as the former mode last computed them, a usable starting
// point for editing by hand.
void Spline::setTangentMode(TangentMode mode) {
    std::fill(modes_.begin(), modes_.end(), mode);
    refreshAll();
}

void Spline::setTangentMode(size_t index, TangentMode mode) {
    if (index >= modes_.size()) return;
    modes_[index] = mode;
    refreshTangents(index);
}

void Spline::setClosed(bool closed) {
    closed_ = closed;
    refreshAll();
}

void Spline::refreshAll() {
    for (size_t i = 0; i < knots_.size(); ++i) refreshTangents(i);
    dirty_ = true;
}

// For AutoSmooth knots on a line at x = 0, 3 and 9, the middle one gets direction +x, tangentOut
// of length 6 / 3 = 2 and tangentIn of length 3 / 3 = 1 pointing back.
void Spline::refreshTangents(size_t index) {
    dirty_ = true;
    const size_t n = knots_.size();
    if (n == 0) return;
    auto refresh = [&](size_t i) {
        BezierKnot& k = knots_[i];
        if (modes_[i] == TangentMode::Linear) {
            k.tangentIn = k.tangentOut = Vec3(0.0f);
            return;
        }
        if (modes_[i] != TangentMode::AutoSmooth) return;
        // In a loop of two or more knots each one has both neighbours; in an open spline the first
        // lacks a previous knot and the last a next one. A missing neighbour is replaced by p,
        // which makes that side's tangent zero length.
        const bool hasPrev = closed_ ? n > 1 : i > 0;
        const bool hasNext = closed_ ? n > 1 : i + 1 < n;
        const Vec3 p = k.position;
        const Vec3 prev = hasPrev ? knots_[(i + n - 1) % n].position : p;
        const Vec3 next = hasNext ? knots_[(i + 1) % n].position : p;
        // Open ends point toward their only neighbour.
        const Vec3 dir = vec::normalized(hasPrev && hasNext ? next - prev : (hasNext ? next - p : p - prev));
        k.tangentOut = dir * (vec::distance(next, p) / 3.0f);
        k.tangentIn = -dir * (vec::distance(p, prev) / 3.0f);
    };
    // A knot's position feeds the tangents on either side of it, so its neighbours are refreshed
    // too. In a loop, n is added before the modulo so that index 0 with d = -1 gives n - 1 instead
    // of a negative remainder.
    for (long d = -1; d <= 1; ++d) {
        const long j = static_cast<long>(index) + d;
        if (closed_)
            refresh(static_cast<size_t>((j + static_cast<long>(n)) % static_cast<long>(n)));
        else if (j >= 0 && j < static_cast<long>(n))
            refresh(static_cast<size_t>(j));
    }
}

size_t Spline::segmentCount() const {
    const size_t n = knots_.size();
    if (n < 2) return 0;
    return closed_ ? n : n - 1;
}

// The modulo joins the last knot back to the first for the closing segment. Callers keep i below
// segmentCount(), which also guarantees at least two knots.
Spline::Segment Spline::segment(size_t i) const {
    const BezierKnot& a = knots_[i];
    const BezierKnot& b = knots_[(i + 1) % knots_.size()];
    return {a.position, a.position + a.tangentOut, b.position + b.tangentIn, b.position};
}

namespace {
Vec3 bezier(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float u) {
    const float v = 1.0f - u;
    return p0 * (v * v * v) + p1 * (3.0f * v * v * u) + p2 * (3.0f * v * u * u) + p3 * (u * u * u);
}
Vec3 bezierDerivative(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float u) {
    const float v = 1.0f - u;
    return (p1 - p0) * (3.0f * v * v) + (p2 - p1) * (6.0f * v * u) + (p3 - p2) * (3.0f * u * u);
}
}  // namespace

// Sums chord lengths between 32 samples per segment, so lengths are slightly short on curved
// parts. Neighbouring segments share an entry: with two segments there are 65 entries, and
// table_[32] is both the end of the first and the start of the second. Without segments the table
// is a single 0. The fields are mutable, so a const query may write them.
void Spline::ensureTable() const {
    if (!dirty_) return;
    dirty_ = false;
    const size_t segs = segmentCount();
    table_.assign(segs * kSamplesPerSegment + 1, 0.0f);
    float total = 0.0f;
    for (size_t s = 0; s < segs; ++s) {
        const Segment g = segment(s);
        Vec3 prev = g.p0;
        for (int k = 1; k <= kSamplesPerSegment; ++k) {
            const Vec3 p = bezier(g.p0, g.p1, g.p2, g.p3, static_cast<float>(k) / kSamplesPerSegment);
            total += vec::distance(prev, p);
            prev = p;
            table_[s * kSamplesPerSegment + static_cast<size_t>(k)] = total;
        }
    }
}

float Spline::length() const {
    ensureTable();
    return table_.empty() ? 0.0f : table_.back();
}

void Spline::locate(float t, size_t& seg, float& u) const {
    ensureTable();
    const size_t segs = segmentCount();
    seg = 0;
    u = 0.0f;
    if (segs == 0) return;
    if (!std::isfinite(t)) t = 0.0f;
    if (closed_) {
        // Wrapping maps 1.25 and -0.75 both to 0.25. Exactly 1 becomes 0, which is the same point
        // on a loop.
        t = t - std::floor(t);
    } else {
        t = std::clamp(t, 0.0f, 1.0f);
    }
    const float total = table_.back();
    // All samples coincide, so length cannot place t; it is spread evenly over the segments
    // instead. With three segments, t = 0.5 gives 1.5, hence seg 1 and u 0.5, and the min keeps t
    // = 1 in the last segment.
    if (total <= 0.0f) {
        seg = std::min(static_cast<size_t>(t * static_cast<float>(segs)), segs - 1);
        u = t * static_cast<float>(segs) - static_cast<float>(seg);
        return;
    }
    const float target = t * total;
    // Searching from the second entry keeps hi at 1 or more, so lo never drops below 0, even for a
    // target of 0.
    auto it = std::lower_bound(table_.begin() + 1, table_.end(), target);
    if (it == table_.end()) it = table_.end() - 1;
    const size_t hi = static_cast<size_t>(it - table_.begin());
    const size_t lo = hi - 1;
    const float span = table_[hi] - table_[lo];
    // A zero span occurs where samples coincide, and dividing by it would give NaN.
    const float frac = span > 0.0f ? (target - table_[lo]) / span : 0.0f;
    seg = lo / kSamplesPerSegment;
    const float sample = static_cast<float>(lo % kSamplesPerSegment) + frac;
    u = std::clamp(sample / kSamplesPerSegment, 0.0f, 1.0f);
}

// A spline of zero length has no usable ratio, so every distance maps to t = 0.
float Spline::distanceToT(float distance) const {
    const float len = length();
    return len > 0.0f ? std::clamp(distance / len, 0.0f, 1.0f) : 0.0f;
}

void Spline::evaluateSegment(size_t seg, float u, Vec3& position, Vec3& tangent, Vec3& up) const {
    const Segment g = segment(seg);
    position = bezier(g.p0, g.p1, g.p2, g.p3, u);
    tangent = bezierDerivative(g.p0, g.p1, g.p2, g.p3, u);
    // With zero-length knot tangents the derivative vanishes at u = 0 and u = 1, so the chord
    // supplies the direction there.
    if (vec::sqrLength(tangent) < 1e-12f) tangent = g.p3 - g.p0;  // straight segment's ends
    const Quat qa = knots_[seg].rotation;
    const Quat qb = knots_[(seg + 1) % knots_.size()].rotation;
    const Vec3 rawUp = quat::rotate(quat::slerp(qa, qb, u), vec::kUp);
    const Vec3 dir = vec::normalized(tangent);
    // The interpolated up is flattened against the tangent to make it perpendicular. A zero result
    // means the two are parallel, which the next test catches.
    Vec3 flat = vec::normalized(vec::projectOnPlane(rawUp, dir));
    if (vec::sqrLength(flat) == 0.0f) {
        // Tangent along the knots' up: the knots' backward axis stands in for it.
        flat = vec::normalized(vec::projectOnPlane(quat::rotate(quat::slerp(qa, qb, u), vec::kBack), dir));
    }
    // If the backward axis fails as well, for instance when all control points coincide and there
    // is no direction, the unflattened up is returned.
    up = vec::sqrLength(flat) > 0.0f ? flat : vec::normalized(rawUp);
}

bool Spline::evaluate(float t, Vec3& position, Vec3& tangent, Vec3& up) const {
    if (knots_.empty()) return false;
    // A single knot has no segment to locate, so its own position and up are returned with a zero
    // tangent.
    if (segmentCount() == 0) {
        position = knots_[0].position;
        tangent = Vec3(0.0f);
        up = quat::rotate(knots_[0].rotation, vec::kUp);
        return true;
    }
    size_t seg;
    float u;
    locate(t, seg, u);
    evaluateSegment(seg, u, position, tangent, up);
    return true;
}

// Without knots evaluate writes nothing, so the initial values are the answer: the origin here, a
// zero tangent or +y up in the two methods below.
Vec3 Spline::evaluatePosition(float t) const {
    Vec3 p{0.0f}, d{0.0f}, u{0.0f, 1.0f, 0.0f};
    evaluate(t, p, d, u);
    return p;
}
Vec3 Spline::evaluateTangent(float t) const {
    Vec3 p{0.0f}, d{0.0f}, u{0.0f, 1.0f, 0.0f};
    evaluate(t, p, d, u);
    return d;
}
Vec3 Spline::evaluateUp(float t) const {
    Vec3 p{0.0f}, d{0.0f}, u{0.0f, 1.0f, 0.0f};
    evaluate(t, p, d, u);
    return u;
}

float Spline::nearestPoint(Vec3 point, Vec3& nearest, float& t) const {
    if (knots_.empty()) return std::numeric_limits<float>::infinity();
    const size_t segs = segmentCount();
    if (segs == 0) {
        nearest = knots_[0].position;
        t = 0.0f;
        return vec::distance(point, nearest);
    }
    // The search itself works on sample coordinates; the table is needed only at the end, to turn
    // the result into an arc-length t.
    ensureTable();
    // Coarse pass over the table's samples, then a golden-section search around the best one.
    size_t best = 0;
    float bestD = std::numeric_limits<float>::infinity();
    for (size_t s = 0; s < segs; ++s) {
        const Segment g = segment(s);
        for (int k = 0; k <= kSamplesPerSegment; ++k) {
            const float d = vec::sqrLength(
                bezier(g.p0, g.p1, g.p2, g.p3, static_cast<float>(k) / kSamplesPerSegment) - point);
            if (d < bestD) {
                bestD = d;
                best = s * kSamplesPerSegment + static_cast<size_t>(k);
            }
        }
    }
    const float step = 1.0f / kSamplesPerSegment;
    const size_t total = segs * kSamplesPerSegment;
    // One unit is one sample step, so 40 means segment 1 at u = 8 / 32. The min keeps the far end,
    // total, in the last segment at u = 1.
    auto posAt = [&](float global) {  // global sample coordinate in [0, total]
        size_t s = std::min(static_cast<size_t>(global / kSamplesPerSegment), segs - 1);
        const float u = global / kSamplesPerSegment - static_cast<float>(s);
        const Segment g = segment(s);
        return bezier(g.p0, g.p1, g.p2, g.p3, std::clamp(u, 0.0f, 1.0f));
    };
    // The window spans one sample on each side of the best, cut off at the ends of the curve.
    float lo = std::max(0.0f, static_cast<float>(best) - 1.0f);
    float hi = std::min(static_cast<float>(total), static_cast<float>(best) + 1.0f);
    constexpr float kGolden = 0.618034f;
    // Each round keeps about 0.618 of the window, so 40 rounds shrink two samples to roughly 1e-8,
    // finer than a float can resolve at most coordinates.
    for (int i = 0; i < 40; ++i) {
        const float a = hi - (hi - lo) * kGolden;
        const float b = lo + (hi - lo) * kGolden;
        if (vec::sqrLength(posAt(a) - point) < vec::sqrLength(posAt(b) - point))
            hi = b;
        else
            lo = a;
    }
    const float global = 0.5f * (lo + hi);
    nearest = posAt(global);
    // Arc-length t of that sample coordinate.
    const size_t idx = std::min(static_cast<size_t>(global), total - 1);
    const float frac = global - static_cast<float>(idx);
    const float dist = table_[idx] + (table_[idx + 1] - table_[idx]) * frac;
    t = table_.back() > 0.0f ? dist / table_.back() : global * step / static_cast<float>(segs);
    return vec::distance(point, nearest);
}

// Container.

Spline& SplineContainer::spline() {
    if (splines.empty()) splines.emplace_back();
    return splines.front();
}

std::vector<SplineData> SplineContainer::splineData() const {
    std::vector<SplineData> out;
    out.reserve(splines.size());
    for (const Spline& s : splines) {
        SplineData d{.closed = s.closed()};
        d.knots.reserve(s.count());
        for (size_t i = 0; i < s.count(); ++i) {
            const BezierKnot& k = s.knot(i);
            d.knots.push_back({.position = k.position,
                               .tangentIn = k.tangentIn,
                               .tangentOut = k.tangentOut,
                               .rotation = k.rotation,
                               .mode = s.tangentMode(i)});
        }
        out.push_back(std::move(d));
    }
    return out;
}

// Existing Spline objects are reused, so each is cleared and given its closed flag before its
// knots are added. The add calls recompute Linear and AutoSmooth tangents from the positions.
void SplineContainer::setSplineData(std::vector<SplineData> data) {
    auto finite = [](const SplineKnotData& k) {
        const float v[] = {k.position.x,  k.position.y,   k.position.z,   k.tangentIn.x,  k.tangentIn.y,
                           k.tangentIn.z, k.tangentOut.x, k.tangentOut.y, k.tangentOut.z, k.rotation.x,
                           k.rotation.y,  k.rotation.z,   k.rotation.w};
        return std::all_of(std::begin(v), std::end(v), [](float x) { return std::isfinite(x); });
    };
    splines.resize(data.size());
    for (size_t i = 0; i < data.size(); ++i) {
        Spline& s = splines[i];
        s.clear();
        s.setClosed(data[i].closed);
        for (const SplineKnotData& k : data[i].knots) {
            if (!finite(k)) continue;
            const float len = glm::length(glm::vec4(k.rotation.x, k.rotation.y, k.rotation.z, k.rotation.w));
            // Stored rotations may not be unit length, so they are normalised; one too short to
            // divide by becomes the identity.
            const Quat rotation = len > 1e-6f ? k.rotation / len : quat::identity();
            s.add(BezierKnot{.position = k.position,
                             .tangentIn = k.tangentIn,
                             .tangentOut = k.tangentOut,
                             .rotation = rotation},
                  k.mode);
        }
    }
}

bool SplineContainer::evaluate(float t, Vec3& position, Vec3& tangent, Vec3& up) const {
    return evaluate(0, t, position, tangent, up);
}

// Results go into locals first, so the caller's outputs stay untouched when the index is out of
// range or the spline has no knots.
bool SplineContainer::evaluate(size_t index, float t, Vec3& position, Vec3& tangent, Vec3& up) const {
    if (index >= splines.size()) return false;
    Vec3 p, d, u;
    if (!splines[index].evaluate(t, p, d, u)) return false;
    const Transform& tr = transform();
    position = tr.transformPoint(p);
    tangent = tr.transformVector(d);
    up = tr.transformDirection(u);
    return true;
}

Vec3 SplineContainer::evaluatePosition(float t) const {
    Vec3 p{0.0f}, d, u;
    evaluate(t, p, d, u);
    return p;
}

// Rotation and translation preserve length, so at unit scale the local table is enough. Otherwise
// the world curve is measured with 64 chords per segment.
float SplineContainer::length() const {
    if (splines.empty()) return 0.0f;
    const Spline& s = splines.front();
    const Vec3 scale = transform().lossyScale();
    if (std::fabs(scale.x - 1.0f) < 1e-6f && std::fabs(scale.y - 1.0f) < 1e-6f &&
        std::fabs(scale.z - 1.0f) < 1e-6f)
        return s.length();
    // Scaled: measure the transformed curve.
    const int samples = static_cast<int>(std::max<size_t>(1, s.segmentCount())) * 64;
    float total = 0.0f;
    Vec3 prev = evaluatePosition(0.0f);
    for (int i = 1; i <= samples; ++i) {
        const Vec3 p = evaluatePosition(static_cast<float>(i) / samples);
        total += vec::distance(prev, p);
        prev = p;
    }
    return total;
}

// The search runs in local space, and the distance is measured again in world space because the
// local one ignores scale.
float SplineContainer::nearestPoint(Vec3 worldPoint, Vec3& nearest, float& t) const {
    if (splines.empty()) return std::numeric_limits<float>::infinity();
    const Transform& tr = transform();
    Vec3 local;
    const float d = splines.front().nearestPoint(tr.inverseTransformPoint(worldPoint), local, t);
    if (!std::isfinite(d)) return d;
    nearest = tr.transformPoint(local);
    return vec::distance(worldPoint, nearest);
}

namespace {
// Clamping k measures to the segment rather than its infinite line, which matters where a polyline
// doubles back past an end. Coinciding ends reduce to a point distance.
float distanceToSegment(Vec3 p, Vec3 a, Vec3 b) {
    const Vec3 ab = b - a;
    const float len2 = vec::sqrLength(ab);
    if (len2 <= 0.0f) return vec::distance(p, a);
    const float k = std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
    return vec::distance(p, a + ab * k);
}
// Keeps the point farthest from the chord first–last if it exceeds tol, then splits there and
// repeats. Otherwise everything between the two is dropped.
void rdp(const std::vector<Vec3>& pts, size_t first, size_t last, float tol, std::vector<bool>& keep) {
    if (last <= first + 1) return;
    float worst = -1.0f;
    size_t at = first;
    for (size_t i = first + 1; i < last; ++i) {
        const float d = distanceToSegment(pts[i], pts[first], pts[last]);
        if (d > worst) {
            worst = d;
            at = i;
        }
    }
    if (worst > tol) {
        keep[at] = true;
        rdp(pts, first, at, tol, keep);
        rdp(pts, at, last, tol, keep);
    }
}
}  // namespace

// A negative tolerance counts as 0, which still drops points lying exactly on the chord, as the
// test is strictly greater.
std::vector<Vec3> reducePoints(const std::vector<Vec3>& points, float tolerance) {
    if (points.size() < 3) return points;
    std::vector<bool> keep(points.size(), false);
    keep.front() = keep.back() = true;
    rdp(points, 0, points.size() - 1, std::max(0.0f, tolerance), keep);
    std::vector<Vec3> out;
    for (size_t i = 0; i < points.size(); ++i)
        if (keep[i]) out.push_back(points[i]);
    return out;
}

}  // namespace engine
