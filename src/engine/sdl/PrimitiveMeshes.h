#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/RenderList.h"

namespace engine::sdl {

/// One vertex of a primitive's mesh. A primitive is drawn at any size from one mesh: its vertex
/// lands at `Position * Inner + Round * RoundScale` (see `PrimitiveShape`), so the round parts
/// of capsules and rounded boxes keep their radius when the size stretches the straight parts.
struct MeshVertex {
    Vector3 Position{0.0f};
    Vector3 Round{0.0f};
    /// The outward normal, before `PrimitiveShape::NormalScale` divides it.
    Vector3 Normal{0.0f, 1.0f, 0.0f};
};

/// A primitive's triangles, wound counter-clockwise seen from outside.
struct MeshData {
    std::vector<MeshVertex> Vertices;
    std::vector<std::uint32_t> Indices;
};

/// How one mesh item stretches its primitive's mesh.
struct PrimitiveShape {
    Vector3 Inner{1.0f};
    Vector3 RoundScale{0.0f};
    /// The object-space normal is `normalize(Normal / NormalScale)`.
    Vector3 NormalScale{1.0f};

    /// Where `vertex` lies in the object's space.
    Vector3 Place(const MeshVertex& vertex) const { return vertex.Position * Inner + vertex.Round * RoundScale; }
    /// The object-space normal of `vertex`.
    Vector3 NormalOf(const MeshVertex& vertex) const { return glm::normalize(vertex.Normal / NormalScale); }
};

/// The mesh of `kind` at unit size (one unit across and high, around the origin).
MeshData BuildPrimitiveMesh(render::PrimitiveKind kind);

/// How `item` stretches its primitive: the size, and the round ends of capsules (the diameter
/// of the thinner side) and rounded boxes (the corner radius, within half the shortest side).
PrimitiveShape ShapeOf(const render::MeshItem& item);

}  // namespace engine::sdl
