/*
 * Checks the geometry of the primitive shapes without a window. BuildPrimitiveMesh gives one mesh
 * for each kind, whatever the size, and ShapeOf gives what fits that mesh to a certain item: Place
 * moves its vertices and NormalOf gives the matching normals. The tests combine the two and
 * measure the result, first for size and orientation over a table of shapes, then for the
 * roundness of stretched capsules and rounded boxes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/sdl/PrimitiveMeshes.h"

namespace {

using engine::Vector3;
using engine::render::MeshItem;
using engine::render::PrimitiveKind;
using engine::sdl::BuildPrimitiveMesh;
using engine::sdl::ShapeOf;

// Size is the full extent along each axis, not half of it. CornerRadius is zero except for rounded
// boxes.
struct ShapeCase {
    PrimitiveKind Kind;
    Vector3 Size;
    float CornerRadius;
};

// Includes the edges of the range: a capsule wider than it is tall, a plane without thickness, and
// a rounded cube whose radius is half its side, which leaves no flat part.
const ShapeCase ShapeCases[] = {
    {PrimitiveKind::Box, {1, 1, 1}, 0},           {PrimitiveKind::Box, {2, 0.5f, 3}, 0},
    {PrimitiveKind::Sphere, {1, 1, 1}, 0},        {PrimitiveKind::Sphere, {0.5f, 2, 1}, 0},
    {PrimitiveKind::Capsule, {1, 1, 1}, 0},       {PrimitiveKind::Capsule, {0.4f, 3, 0.4f}, 0},
    {PrimitiveKind::Capsule, {2, 1, 1}, 0},       {PrimitiveKind::Cylinder, {1, 2, 1}, 0},
    {PrimitiveKind::Plane, {4, 0, 2}, 0},         {PrimitiveKind::Cone, {1, 1.5f, 1}, 0},
    {PrimitiveKind::RoundedBox, {1, 1, 1}, 0.2f}, {PrimitiveKind::RoundedBox, {3, 0.6f, 1}, 0.25f},
    {PrimitiveKind::RoundedBox, {1, 1, 1}, 0.5f},
};

std::string Describe(const ShapeCase& shape) {
    return "kind " + std::to_string(static_cast<int>(shape.Kind)) + " size " + std::to_string(shape.Size.x) + " x " +
           std::to_string(shape.Size.y) + " x " + std::to_string(shape.Size.z);
}

TEST(PrimitiveMeshes, EveryShapeFillsItsSizeWithOutwardTrianglesAndNormals) {
    for (const ShapeCase& shapeCase : ShapeCases) {
        SCOPED_TRACE(Describe(shapeCase));
        MeshItem item;
        item.Kind = shapeCase.Kind;
        item.Size = shapeCase.Size;
        item.CornerRadius = shapeCase.CornerRadius;
        const auto mesh = BuildPrimitiveMesh(item.Kind);
        const auto shape = ShapeOf(item);
        ASSERT_FALSE(mesh.Indices.empty());
        ASSERT_EQ(mesh.Indices.size() % 3, 0u);

        // Starts inside out, so that the first vertex replaces both limits.
        Vector3 low(1e9f);
        Vector3 high(-1e9f);
        for (const auto& vertex : mesh.Vertices) {
            low = glm::min(low, shape.Place(vertex));
            high = glm::max(high, shape.Place(vertex));
        }
        for (int axis = 0; axis < 3; ++axis) {
            // Each shape is centred on the origin and has to reach its full size: a box 2 wide
            // runs from -1 to 1.
            EXPECT_NEAR(low[axis], -shapeCase.Size[axis] / 2, 1e-4f) << "axis " << axis;
            EXPECT_NEAR(high[axis], shapeCase.Size[axis] / 2, 1e-4f) << "axis " << axis;
        }

        int outward = 0;
        for (std::size_t i = 0; i < mesh.Indices.size(); i += 3) {
            const auto& a = mesh.Vertices[mesh.Indices[i]];
            const auto& b = mesh.Vertices[mesh.Indices[i + 1]];
            const auto& c = mesh.Vertices[mesh.Indices[i + 2]];
            const Vector3 face = glm::cross(shape.Place(b) - shape.Place(a), shape.Place(c) - shape.Place(a));
            // Such a triangle has no area and so no direction to check.
            if (glm::length(face) < 1e-7f) continue;  // a pole or a flattened arc
            const Vector3 normal = shape.NormalOf(a) + shape.NormalOf(b) + shape.NormalOf(c);
            const Vector3 centre = (shape.Place(a) + shape.Place(b) + shape.Place(c)) / 3.0f;
            // Counter-clockwise from outside, and the normals point out of the convex shape.
            ASSERT_GT(glm::dot(face, normal), 0.0f) << "triangle " << i / 3;
            // A plane goes through the origin, so the centres of its triangles lie at right angles
            // to its normal and the product is zero, not positive.
            if (shapeCase.Kind != PrimitiveKind::Plane) {
                ASSERT_GT(glm::dot(normal, centre), 0.0f) << "triangle " << i / 3;
            }
            ++outward;
        }
        // Without this, a mesh whose triangles were all skipped would pass.
        EXPECT_GT(outward, 0);
    }
}

TEST(PrimitiveMeshes, StretchedCapsulesAndRoundedBoxesKeepRoundEnds) {
    // A tall capsule: half spheres of the thinner side's radius on a straight middle.
    MeshItem capsule;
    capsule.Kind = PrimitiveKind::Capsule;
    capsule.Size = {0.5f, 3.0f, 0.5f};
    const auto capsuleShape = ShapeOf(capsule);
    int capVertices = 0;
    for (const auto& vertex : BuildPrimitiveMesh(capsule.Kind).Vertices) {
        const Vector3 at = capsuleShape.Place(vertex);
        // The radius is half of 0.5, that is 0.25, and half the height is 1.5, so the half spheres
        // are centred at 1.5 - 0.25 = 1.25 above and below the origin.
        const Vector3 centre(0.0f, at.y > 0 ? 1.25f : -1.25f, 0.0f);
        // The straight middle is spanned by triangles between the rims of the two half spheres, so
        // no vertex belongs strictly between them.
        if (std::abs(at.y) < 1.25f - 1e-4f) {
            ADD_FAILURE() << "a vertex inside the straight middle at y " << at.y;
            continue;
        }
        EXPECT_NEAR(glm::length(at - centre), 0.25f, 1e-4f) << "at y " << at.y;
        ++capVertices;
    }
    EXPECT_GT(capVertices, 0);

    // A long, flat rounded box: every vertex lies at the corner radius from the inner box, and
    // its normal points straight away from it.
    MeshItem box;
    box.Kind = PrimitiveKind::RoundedBox;
    box.Size = {3.0f, 0.6f, 1.0f};
    box.CornerRadius = 0.2f;
    const auto boxShape = ShapeOf(box);
    // Half the size less the radius on each axis: (1.5, 0.3, 0.5) becomes (1.3, 0.1, 0.3).
    const Vector3 inner = box.Size / 2.0f - Vector3(0.2f);
    for (const auto& vertex : BuildPrimitiveMesh(box.Kind).Vertices) {
        const Vector3 at = boxShape.Place(vertex);
        // Clamping gives the point of the inner box nearest to the vertex. A vertex at (1.5, 0.1,
        // 0.3) clamps to (1.3, 0.1, 0.3), which leaves an offset of (0.2, 0, 0).
        const Vector3 offset = at - glm::clamp(at, -inner, inner);
        ASSERT_NEAR(glm::length(offset), 0.2f, 1e-4f);
        EXPECT_GT(glm::dot(glm::normalize(offset), boxShape.NormalOf(vertex)), 0.9999f);
    }

    // The corner radius stays within half the shortest side.
    box.CornerRadius = 5.0f;
    // The shortest side is 0.6, so a radius of 5 is cut to 0.3.
    EXPECT_FLOAT_EQ(ShapeOf(box).RoundScale.x, 0.3f);
}

}  // namespace
