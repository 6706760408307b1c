/*
 * Checks the geometry that the mesh makers, MeshData::append and MeshBuilder produce, without
 * drawing it. The main rule is that a triangle's cross product agrees with its stored normals, and
 * for closed solids that it also points away from the centre. One parameterised test runs this
 * over a table of shapes, and separate tests cover texture tiling, mirrored copies and smoothed
 * normals. faceNormal() and centroid() supply the vectors for these checks.
 */
#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "platform/Mesh.h"

namespace {

using platform::MeshData;

// Follows from the index order alone, so it shows the winding independently of the stored normals.
// It is not normalised: its length is twice the triangle's area, which lets callers spot triangles
// with no area.
glm::vec3 faceNormal(const MeshData& m, size_t tri) {
    const glm::vec3& a = m.vertices[m.indices[tri * 3]].position;
    const glm::vec3& b = m.vertices[m.indices[tri * 3 + 1]].position;
    const glm::vec3& c = m.vertices[m.indices[tri * 3 + 2]].position;
    return glm::cross(b - a, c - a);
}

glm::vec3 centroid(const MeshData& m, size_t tri) {
    glm::vec3 s(0.0f);
    for (int k = 0; k < 3; ++k) s += m.vertices[m.indices[tri * 3 + static_cast<size_t>(k)]].position;
    return s / 3.0f;
}

// The mesh is held as a function, so it is built when its test runs and not while the test table
// is set up.
struct PrimitiveCase {
    std::string name;
    std::function<MeshData()> make;
    glm::vec3 min, max;
    bool closed;  // convex solid around the origin: every face points away from it
};

// Test names and failure messages show the case by name.
void PrintTo(const PrimitiveCase& c, std::ostream* os) {
    *os << c.name;
}

class Primitives : public testing::TestWithParam<PrimitiveCase> {};

TEST_P(Primitives, BoundsIndicesNormalsAndWinding) {
    const PrimitiveCase& c = GetParam();
    MeshData m = c.make();
    ASSERT_FALSE(m.vertices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    // These are assertions because the helpers below use the indices without a range check.
    for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(m.boundsMin()[k], c.min[k], 1e-4f) << c.name << " axis " << k;
        EXPECT_NEAR(m.boundsMax()[k], c.max[k], 1e-4f) << c.name << " axis " << k;
    }
    for (const auto& v : m.vertices) EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);

    for (size_t t = 0; t < m.triangleCount(); ++t) {
        glm::vec3 n = faceNormal(m, t);
        // Where two corners meet at a pole the cross product is almost zero and has no usable
        // direction.
        if (glm::length(n) < 1e-7f) continue;  // degenerate triangles at the poles
        // One corner is enough. On a curved surface its normal differs from the face's, so the
        // test asks for the same side and not for equality.
        glm::vec3 vn = m.vertices[m.indices[t * 3]].normal;
        ASSERT_GT(glm::dot(n, vn), 0.0f) << c.name << ": triangle " << t << " winds against its normals";
        // The plane passes through the origin, so its centroids are at right angles to its normal
        // and the product would be 0, not positive.
        if (c.closed) {
            ASSERT_GT(glm::dot(n, centroid(m, t)), 0.0f) << c.name << ": triangle " << t << " faces inwards";
        }
    }
}

// Shapes are centred on the origin, so bounds are half the size. A capsule's height includes its
// caps: height 3 gives 1.5 each way. With height 0.2 and radius 0.5 the caps alone need 1.0, so
// the height is overruled and the bounds are those of a sphere.
INSTANTIATE_TEST_SUITE_P(
    All, Primitives,
    testing::Values(
        PrimitiveCase{"box",
                      [] {
                          return platform::makeBox({.size = {2, 1, 4}});
                      },
                      {-1, -0.5f, -2},
                      {1, 0.5f, 2},
                      true},
        PrimitiveCase{"sphere",
                      [] { return platform::makeSphere({.radius = 0.5f, .segments = 16, .rings = 8}); },
                      {-0.5f, -0.5f, -0.5f},
                      {0.5f, 0.5f, 0.5f},
                      true},
        PrimitiveCase{"cylinder",
                      [] { return platform::makeCylinder({.radius = 0.25f, .height = 3, .segments = 8}); },
                      {-0.25f, -1.5f, -0.25f},
                      {0.25f, 1.5f, 0.25f},
                      true},
        PrimitiveCase{"capsule",
                      [] { return platform::makeCapsule({.radius = 0.5f, .height = 3, .segments = 12}); },
                      {-0.5f, -1.5f, -0.5f},
                      {0.5f, 1.5f, 0.5f},
                      true},
        PrimitiveCase{"squat capsule is a sphere",
                      [] { return platform::makeCapsule({.radius = 0.5f, .height = 0.2f, .segments = 12}); },
                      {-0.5f, -0.5f, -0.5f},
                      {0.5f, 0.5f, 0.5f},
                      true},
        PrimitiveCase{"plane",
                      [] {
                          return platform::makePlane({.size = {10, 6}, .subdivisions = 3});
                      },
                      {-5, 0, -3},
                      {5, 0, 3},
                      false}),
    [](const auto& info) {
        // GoogleTest accepts letters, digits and underscores in these names, so "squat capsule is
        // a sphere" gets underscores for its spaces. The cast below is needed because isalnum is
        // undefined for negative char values.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(Mesh, PlaneFacesUpAndTilesItsTexture) {
    MeshData m = platform::makePlane({.size = {4, 4}, .subdivisions = 2, .uvScale = 3});
    for (size_t t = 0; t < m.triangleCount(); ++t) EXPECT_GT(faceNormal(m, t).y, 0.0f);
    float maxU = 0;
    for (const auto& v : m.vertices) maxU = std::max(maxU, v.uv.x);
    EXPECT_FLOAT_EQ(maxU, 3.0f);
}

TEST(Mesh, AppendTransformsAndKeepsWindingUnderMirroring) {
    MeshData box = platform::makeBox();
    // The scales have determinants 1, -1 and -6. A negative one mirrors the box and would turn its
    // triangles inside out unless append() reverses their order.
    for (glm::vec3 scale : {glm::vec3(1, 1, 1), glm::vec3(-1, 1, 1), glm::vec3(2, -3, 1)}) {
        MeshData out;
        glm::mat4 m =
            glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0)) * glm::scale(glm::mat4(1.0f), scale);
        out.append(box, m);
        out.append(box);  // a second copy: its indices are offset
        ASSERT_EQ(out.indices.size(), box.indices.size() * 2);
        for (uint32_t i : out.indices) ASSERT_LT(i, out.vertices.size());
        // Covers the triangles of the first, transformed copy. They come first in the index list,
        // so the box's own count is the limit.
        for (size_t t = 0; t < box.triangleCount(); ++t) {
            glm::vec3 n = faceNormal(out, t);
            // Taking off the translation puts the box's centre back at the origin, which the
            // outward test relies on.
            EXPECT_GT(glm::dot(n, centroid(out, t) - glm::vec3(10, 0, 0)), 0.0f)
                << "scale " << scale.x << "," << scale.y;
            EXPECT_GT(glm::dot(n, out.vertices[out.indices[t * 3]].normal), 0.0f);
        }
        // The second copy stays near the origin, so the largest x comes from the moved one: with
        // scale 2 it is 10 + 1 = 11.
        EXPECT_NEAR(out.boundsMax().x, 10.0f + 0.5f * std::abs(scale.x), 1e-5f);
    }
}

TEST(Mesh, BuilderQuadsWindClockwiseAndSmoothNormalsAverage) {
    platform::MeshBuilder b;
    // A quad seen from -z (x right, y up), corners clockwise from the top-left: faces -z.
    b.addQuad({-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, engine::Color::red);
    const MeshData& q = b.mesh();
    ASSERT_EQ(q.triangleCount(), 2u);
    // For corners 0, 1 and 2 the z of the cross product is 2 * -2 = -4, towards the viewer at -z.
    for (size_t t = 0; t < 2; ++t) EXPECT_LT(faceNormal(q, t).z, 0.0f);
    EXPECT_EQ(q.vertices[0].color, glm::vec4(1, 0, 0, 1));

    // Two faces sharing an edge at a right angle: shared vertices get the diagonal.
    platform::MeshBuilder s;
    // Vertices a and c form the shared edge along z, and each face adds one corner of its own.
    uint32_t a = s.addVertex({.position = {0, 0, 0}}), c = s.addVertex({.position = {0, 0, 1}});
    uint32_t up = s.addVertex({.position = {1, 0, 0}}), side = s.addVertex({.position = {0, -1, 0}});
    s.addTriangle(a, c, up);    // normal +y
    s.addTriangle(a, side, c);  // normal -x
    s.recomputeNormals();
    // The normals (0, 1, 0) and (-1, 0, 0) add up to (-1, 1, 0). Both faces have the same area, so
    // weighting by area would give the same answer. The vertex up belongs to one face and keeps
    // that face's normal.
    glm::vec3 expected = glm::normalize(glm::vec3(-1, 1, 0));
    EXPECT_NEAR(glm::distance(s.mesh().vertices[a].normal, expected), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(s.mesh().vertices[up].normal, glm::vec3(0, 1, 0)), 0.0f, 1e-5f);
}

}  // namespace
