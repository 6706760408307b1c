/*
 * Bakes triangles into a one-tile Detour mesh through Recast and answers nearest-point, path and
 * edge queries on it. NavMesh::build drops the old mesh first and stores the new mesh, query,
 * polygon count and source only once every step has succeeded, so a failed bake leaves the mesh
 * empty. The const queries share one dtNavMeshQuery with its own search state, so calls on the
 * same NavMesh must not overlap across threads. JSON holds the source triangles, not the baked
 * tile, so fromJson runs a whole bake. NavMeshSurface keeps such triangles on a component and
 * bakes them into the world's single mesh.
 */
#include "engine/nav/NavMesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <cmath>
#include <cstring>

#include "engine/math/Quaternion.h"

namespace engine {

namespace {
// A corridor longer than this is cut off before the goal polygon, so calculatePath reports it as
// Partial.
constexpr int kMaxPathPolys = 512;
constexpr int kMaxCorners = 256;
// Half-sizes of the search box: an endpoint may lie up to 2 units sideways and 4 units up or down
// from the mesh and still snap to it.
const float kEndpointExtents[3] = {2.0f, 4.0f, 2.0f};

struct NavMeshDeleter {
    void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
};
struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};

Vec3 toVec(const float* p) {
    return {p[0], p[1], p[2]};
}

// Detour accepts a polygon when its flags share a bit with the include flags. Polygon flags have
// 16 bits, so higher mask bits are dropped, and a mask of 0 matches nothing.
dtQueryFilter filterFor(uint32_t mask) {
    dtQueryFilter f;
    f.setIncludeFlags(static_cast<unsigned short>(mask & 0xFFFFu));
    f.setExcludeFlags(0);
    return f;
}
}  // namespace

void NavGeometry::addTriangle(Vec3 a, Vec3 b, Vec3 c) {
    // Taken before the insert, so it is the index of a. Vertices are not shared between triangles:
    // a second triangle in an empty geometry gets indices 3, 4 and 5.
    const uint32_t base = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(), {a, b, c});
    indices.insert(indices.end(), {base, base + 1, base + 2});
}

void NavGeometry::addBox(Vec3 center, Vec3 h, Quat rotation) {
    const uint32_t base = static_cast<uint32_t>(vertices.size());
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i pick the sign of x, y and z. Corner 5 (binary 101) is (+h.x, -h.y,
        // +h.z).
        const Vec3 corner{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
        vertices.push_back(center + quat::rotate(rotation, corner));
    }
    // Two triangles per side, in the order -z, +z, -y, +y, -x, +x, using the corner numbering
    // above. Changing that numbering breaks this table.
    static constexpr uint32_t kFaces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5},
                                               {0, 4, 5}, {0, 5, 1}, {2, 3, 7}, {2, 7, 6},
                                               {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    for (const auto& f : kFaces)
        for (uint32_t k : f) indices.push_back(base + k);
}

struct NavMesh::Impl {
    // The query keeps a raw pointer to the mesh. Members are destroyed in reverse order, so the
    // query goes first; build replaces the two together.
    std::unique_ptr<dtNavMesh, NavMeshDeleter> mesh;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
    NavGeometry geometry;
    NavBuildSettings settings;
    int polys = 0;
};

NavMesh::NavMesh() : impl_(std::make_unique<Impl>()) {}
NavMesh::~NavMesh() = default;
NavMesh::NavMesh(NavMesh&&) noexcept = default;
NavMesh& NavMesh::operator=(NavMesh&&) noexcept = default;

// The query is stored last of the two Detour objects and only after a full bake, so its presence
// means that both are ready.
bool NavMesh::empty() const {
    return !impl_->query;
}
int NavMesh::polygonCount() const {
    return impl_->polys;
}

bool NavMesh::build(const NavGeometry& geo, const NavBuildSettings& s, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    // Cleared before any check, so bad input also removes the previous mesh.
    impl_->mesh.reset();
    impl_->query.reset();
    impl_->polys = 0;
    if (geo.vertices.empty() || geo.indices.size() < 3 || geo.indices.size() % 3 != 0)
        return fail("no triangles");
    for (const Vec3& v : geo.vertices)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            return fail("non-finite vertex");
    for (uint32_t i : geo.indices)
        if (i >= geo.vertices.size()) return fail("index out of range");
    // The negated comparisons also reject NaN, which a plain <= 0 test would let through to the
    // divisions below.
    if (!(s.cellSize > 0.0f) || !(s.cellHeight > 0.0f)) return fail("bad cell size");

    // Recast marks a triangle walkable from cross(b - a, c - a); orient every triangle upward.
    std::vector<float> verts;
    verts.reserve(geo.vertices.size() * 3);
    for (const Vec3& v : geo.vertices) verts.insert(verts.end(), {v.x, v.y, v.z});
    std::vector<int> tris(geo.indices.begin(), geo.indices.end());
    const int ntris = static_cast<int>(tris.size() / 3);
    for (int t = 0; t < ntris; ++t) {
        const Vec3 a = geo.vertices[geo.indices[t * 3]], b = geo.vertices[geo.indices[t * 3 + 1]],
                   c = geo.vertices[geo.indices[t * 3 + 2]];
        const Vec3 e0 = b - a, e1 = c - a;
        // The y part of cross(e0, e1). For a (0,0,0), b (1,0,0), c (0,0,1) it is 0*0 - 1*1 = -1,
        // so b and c are swapped and the triangle faces up. Only tris is reordered; geo keeps its
        // winding.
        const float ny = e0.z * e1.x - e0.x * e1.z;
        if (ny < 0.0f) std::swap(tris[t * 3 + 1], tris[t * 3 + 2]);
    }
    const int nverts = static_cast<int>(geo.vertices.size());

    rcContext ctx(false);
    rcConfig cfg;
    std::memset(&cfg, 0, sizeof(cfg));
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // World units become whole voxels. Height and radius round up and climb rounds down, so the
    // agent is never treated as smaller or more agile than asked: radius 0.5 with cells of 0.3
    // gives 1.67, hence 2 cells.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(s.maxEdgeLength / cfg.cs);
    cfg.maxSimplificationError = s.maxSimplificationError;
    cfg.minRegionArea = s.minRegionArea;
    cfg.mergeRegionArea = s.mergeRegionArea;
    cfg.maxVertsPerPoly = 6;
    // Distances below 0.9 turn extra height sampling off. The default of 6 cells at 0.3 samples
    // every 1.8 units.
    cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0.0f : cfg.cs * s.detailSampleDistance;
    cfg.detailSampleMaxError = cfg.ch * s.detailSampleMaxError;
    rcCalcBounds(verts.data(), nverts, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // The product is taken in 64 bits so it can't overflow int. A grid of 4000 x 4000 cells is
    // just accepted.
    if (cfg.width <= 0 || cfg.height <= 0 || static_cast<int64_t>(cfg.width) * cfg.height > 16'000'000)
        return fail("bad grid size");

    // Owns the Recast intermediates, so each early return below frees them. The rcFree functions
    // accept null, which covers a partly failed allocation.
    struct Work {
        rcHeightfield* hf = rcAllocHeightfield();
        rcCompactHeightfield* chf = rcAllocCompactHeightfield();
        rcContourSet* cset = rcAllocContourSet();
        rcPolyMesh* pmesh = rcAllocPolyMesh();
        rcPolyMeshDetail* dmesh = rcAllocPolyMeshDetail();
        ~Work() {
            rcFreeHeightField(hf);
            rcFreeCompactHeightfield(chf);
            rcFreeContourSet(cset);
            rcFreePolyMesh(pmesh);
            rcFreePolyMeshDetail(dmesh);
        }
    } w;
    if (!w.hf || !w.chf || !w.cset || !w.pmesh || !w.dmesh) return fail("out of memory");
    if (!rcCreateHeightfield(&ctx, *w.hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("heightfield");
    // Zero is Recast's null area. The marking call only writes to triangles within the slope
    // limit, so the rest must start out as unwalkable.
    std::vector<unsigned char> areas(static_cast<size_t>(ntris), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nverts, tris.data(), ntris,
                            areas.data());
    if (!rcRasterizeTriangles(&ctx, verts.data(), nverts, tris.data(), areas.data(), ntris, *w.hf,
                              cfg.walkableClimb))
        return fail("rasterize");
    // This filter can turn spans walkable again, so it runs before the two that clear ledges and
    // spaces without headroom. Run later, it could bring back spans they had removed.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *w.hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *w.hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *w.hf);
    if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *w.hf, *w.chf))
        return fail("compact heightfield");
    // Shrinks the walkable area by the agent radius, so that queries can treat the agent as a
    // point and still keep its body off the walls.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *w.chf)) return fail("erode");
    // rcBuildRegions grows its regions from this field, so it has to be built first.
    if (!rcBuildDistanceField(&ctx, *w.chf)) return fail("distance field");
    if (!rcBuildRegions(&ctx, *w.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return fail("regions");
    if (!rcBuildContours(&ctx, *w.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *w.cset))
        return fail("contours");
    if (!rcBuildPolyMesh(&ctx, *w.cset, cfg.maxVertsPerPoly, *w.pmesh)) return fail("polygon mesh");
    if (!rcBuildPolyMeshDetail(&ctx, *w.pmesh, *w.chf, cfg.detailSampleDist, cfg.detailSampleMaxError,
                               *w.dmesh))
        return fail("detail mesh");
    // The steps above can succeed without producing a polygon, so this case gets its own reason.
    if (w.pmesh->npolys == 0) return fail("nothing walkable");
    for (int i = 0; i < w.pmesh->npolys; ++i) {
        // Recast's walkable area becomes our area 0 (mask bit 0).
        if (w.pmesh->areas[i] == RC_WALKABLE_AREA) w.pmesh->areas[i] = 0;
        // The area number becomes one flag bit, which filterFor's mask is tested against. Area 0
        // gives flag 1, equal to kNavWalkable; left at Recast's 63, it would land on bit 15
        // instead.
        w.pmesh->flags[i] = static_cast<unsigned short>(1u << (w.pmesh->areas[i] & 15u));
    }

    dtNavMeshCreateParams params;
    std::memset(&params, 0, sizeof(params));
    params.verts = w.pmesh->verts;
    params.vertCount = w.pmesh->nverts;
    params.polys = w.pmesh->polys;
    params.polyAreas = w.pmesh->areas;
    params.polyFlags = w.pmesh->flags;
    params.polyCount = w.pmesh->npolys;
    params.nvp = w.pmesh->nvp;
    params.detailMeshes = w.dmesh->meshes;
    params.detailVerts = w.dmesh->verts;
    params.detailVertsCount = w.dmesh->nverts;
    params.detailTris = w.dmesh->tris;
    params.detailTriCount = w.dmesh->ntris;
    // These three are in world units, unlike the voxel counts in cfg.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    rcVcopy(params.bmin, w.pmesh->bmin);
    rcVcopy(params.bmax, w.pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int dataSize = 0;
    // Polygons refer to vertices by 16-bit index, so Detour refuses meshes with 65535 vertices or
    // more.
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) return fail("navmesh data (too many vertices?)");
    std::unique_ptr<dtNavMesh, NavMeshDeleter> mesh(dtAllocNavMesh());
    if (!mesh || dtStatusFailed(mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
        // DT_TILE_FREE_DATA hands the buffer to the mesh only when init succeeds; until then it
        // must be freed here.
        dtFree(data);
        return fail("navmesh init");
    }
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query(dtAllocNavMeshQuery());
    // The number limits the search nodes. A search that runs out of them returns its best route so
    // far, which calculatePath reports as Partial.
    if (!query || dtStatusFailed(query->init(mesh.get(), 2048))) return fail("query init");
    // Nothing below can report failure. Moving the unique_ptr leaves the dtNavMesh at its address,
    // so the query's pointer stays valid.
    impl_->mesh = std::move(mesh);
    impl_->query = std::move(query);
    impl_->polys = w.pmesh->npolys;
    impl_->geometry = geo;
    impl_->settings = s;
    return true;
}

std::optional<Vec3> NavMesh::samplePosition(Vec3 p, float maxDistance, uint32_t areaMask) const {
    if (empty() || !std::isfinite(maxDistance) || maxDistance <= 0.0f || !std::isfinite(p.x) ||
        !std::isfinite(p.y) || !std::isfinite(p.z))
        return std::nullopt;
    const dtQueryFilter filter = filterFor(areaMask);
    const float ext[3] = {maxDistance, maxDistance, maxDistance};
    const float c[3] = {p.x, p.y, p.z};
    dtPolyRef ref = 0;
    float nearest[3];
    // A search that finds nothing still counts as success in Detour and leaves ref at 0, so both
    // are tested.
    if (dtStatusFailed(impl_->query->findNearestPoly(c, ext, &filter, &ref, nearest)) || !ref)
        return std::nullopt;
    const Vec3 n = toVec(nearest);
    // The box reaches further at its corners than maxDistance. With a limit of 1, a point offset
    // by (0.9, 0, 0.9) is inside the box but about 1.27 away, so it is refused.
    if (glm::distance(n, p) > maxDistance) return std::nullopt;
    return n;
}

// Snaps both ends to polygons, finds a corridor of polygons between them, then pulls a string
// through it to get the corners. The status starts as Invalid, so each early return yields an
// Invalid path without corners.
NavPath NavMesh::calculatePath(Vec3 from, Vec3 to, uint32_t areaMask) const {
    NavPath out;
    if (empty()) return out;
    const dtQueryFilter filter = filterFor(areaMask);
    dtNavMeshQuery& q = *impl_->query;
    const float s[3] = {from.x, from.y, from.z};
    const float e[3] = {to.x, to.y, to.z};
    dtPolyRef startRef = 0, endRef = 0;
    float sp[3], ep[3];
    if (dtStatusFailed(q.findNearestPoly(s, kEndpointExtents, &filter, &startRef, sp)) || !startRef)
        return out;
    if (dtStatusFailed(q.findNearestPoly(e, kEndpointExtents, &filter, &endRef, ep)) || !endRef) return out;
    dtPolyRef polys[kMaxPathPolys];
    int npolys = 0;
    const dtStatus st = q.findPath(startRef, endRef, sp, ep, &filter, polys, &npolys, kMaxPathPolys);
    if (dtStatusFailed(st) || npolys == 0) return out;
    // When the goal is out of reach, findPath still succeeds and ends at the polygon it found
    // nearest to the goal, so the last polygon has to be compared with endRef.
    const bool partial = polys[npolys - 1] != endRef || dtStatusDetail(st, DT_PARTIAL_RESULT);
    float target[3] = {ep[0], ep[1], ep[2]};
    // The goal lies outside the last polygon here, so the path is aimed at the point of that
    // polygon closest to it.
    if (partial) q.closestPointOnPoly(polys[npolys - 1], ep, target, nullptr);
    float corners[kMaxCorners * 3];
    unsigned char flags[kMaxCorners];
    dtPolyRef refs[kMaxCorners];
    int ncorners = 0;
    if (dtStatusFailed(
            q.findStraightPath(sp, target, polys, npolys, corners, flags, refs, &ncorners, kMaxCorners)))
        return out;
    for (int i = 0; i < ncorners; ++i) out.corners.push_back(toVec(&corners[i * 3]));
    out.status = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
    return out;
}

std::optional<NavEdgeHit> NavMesh::findClosestEdge(Vec3 p, uint32_t areaMask) const {
    if (empty()) return std::nullopt;
    const dtQueryFilter filter = filterFor(areaMask);
    const float c[3] = {p.x, p.y, p.z};
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(impl_->query->findNearestPoly(c, kEndpointExtents, &filter, &ref, nearest)) || !ref)
        return std::nullopt;
    float dist = 0.0f, hit[3], normal[3];
    // Borders with polygons that the filter rejects count as walls too. The distance is horizontal
    // and starts at the snapped point, not at p.
    if (dtStatusFailed(impl_->query->findDistanceToWall(ref, nearest, 1000.0f, &filter, &dist, hit, normal)))
        return std::nullopt;
    return NavEdgeHit{toVec(hit), toVec(normal), dist};
}

// Writes the source and settings of the last successful build. A mesh that was never built gives
// empty arrays, which fromJson refuses with "no triangles".
nlohmann::json NavMesh::toJson() const {
    nlohmann::json j;
    const NavBuildSettings& s = impl_->settings;
    j["settings"] = {{"cellSize", s.cellSize},           {"cellHeight", s.cellHeight},
                     {"agentHeight", s.agentHeight},     {"agentRadius", s.agentRadius},
                     {"agentMaxClimb", s.agentMaxClimb}, {"agentMaxSlope", s.agentMaxSlope}};
    nlohmann::json v = nlohmann::json::array();
    for (const Vec3& p : impl_->geometry.vertices) v.push_back({p.x, p.y, p.z});
    j["vertices"] = std::move(v);
    j["indices"] = impl_->geometry.indices;
    return j;
}

// Checks only the shape of the data and leaves finite values and index range to build. Everything
// is read into locals, so malformed JSON returns before build and the current mesh stays.
bool NavMesh::fromJson(const nlohmann::json& j, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    if (!j.is_object() || !j.contains("vertices") || !j.contains("indices") || !j["vertices"].is_array() ||
        !j["indices"].is_array())
        return fail("missing vertices or indices");
    NavGeometry g;
    for (const auto& v : j["vertices"]) {
        if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
            return fail("bad vertex");
        g.vertices.push_back({v[0].get<float>(), v[1].get<float>(), v[2].get<float>()});
    }
    for (const auto& i : j["indices"]) {
        // Accepts only numbers stored as unsigned, as toJson writes them and the parser reads
        // them. An index put into the JSON from a signed int is refused as well.
        if (!i.is_number_unsigned()) return fail("bad index");
        g.indices.push_back(i.get<uint32_t>());
    }
    NavBuildSettings s;
    if (j.contains("settings") && j["settings"].is_object()) {
        const auto& js = j["settings"];
        // A missing or non-numeric key keeps the default from NavBuildSettings.
        auto read = [&](const char* key, float& out) {
            if (js.contains(key) && js[key].is_number()) out = js[key].get<float>();
        };
        read("cellSize", s.cellSize);
        read("cellHeight", s.cellHeight);
        read("agentHeight", s.agentHeight);
        read("agentRadius", s.agentRadius);
        read("agentMaxClimb", s.agentMaxClimb);
        read("agentMaxSlope", s.agentMaxSlope);
    }
    return build(g, s, error);
}

NavMeshSystem& NavMeshSystem::of(World& world) {
    if (NavMeshSystem* s = world.system<NavMeshSystem>()) return *s;
    return world.addSystem<NavMeshSystem>();
}

void NavMeshSurface::awake() {
    // A surface without data leaves the world's mesh alone. If only one of the two lists is
    // filled, the bake goes ahead, fails and logs the reason.
    if (vertices.empty() && indices.empty()) return;
    std::string why;
    if (!bake(&why)) world().log().warning("[NavMesh] Bake of " + gameObject().name() + " failed: " + why);
}

bool NavMeshSurface::bake(std::string* error) {
    return NavMeshSystem::of(world()).mesh.build(geometry(), settings, error);
}

// The triangles are stored even when the bake fails, and they replace the old ones rather than
// adding to them.
bool NavMeshSurface::setGeometry(const NavGeometry& geometry, std::string* error) {
    vertices = geometry.vertices;
    indices = geometry.indices;
    return bake(error);
}

}  // namespace engine
