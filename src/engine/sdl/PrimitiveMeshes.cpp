#include "engine/sdl/PrimitiveMeshes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::sdl {

using render::PrimitiveKind;

namespace {

constexpr int Segments = 24;  // around round shapes
constexpr int Rings = 12;     // from pole to pole
constexpr int ArcSteps = 3;   // along a rounded box's quarter edge
constexpr float Pi = std::numbers::pi_v<float>;

std::uint32_t Add(MeshData& mesh, const MeshVertex& vertex) {
    mesh.Vertices.push_back(vertex);
    return static_cast<std::uint32_t>(mesh.Vertices.size() - 1);
}

void Triangle(MeshData& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    mesh.Indices.insert(mesh.Indices.end(), {a, b, c});
}

/// a, b, c, d counter-clockwise seen from outside.
void Quad(MeshData& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    Triangle(mesh, a, b, c);
    Triangle(mesh, a, c, d);
}

/// Joins rows of `columns + 1` vertices each, listed from the top down, each row going round
/// the +y axis from +x towards +z.
void JoinRows(MeshData& mesh, std::uint32_t first, int rows, int columns) {
    const auto at = [&](int row, int column) {
        return first + static_cast<std::uint32_t>(row * (columns + 1) + column);
    };
    for (int row = 0; row + 1 < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            Quad(mesh, at(row, column), at(row, column + 1), at(row + 1, column + 1), at(row + 1, column));
        }
    }
}

Vector3 Around(float angle) { return {std::cos(angle), 0.0f, std::sin(angle)}; }

/// A flat disc facing +y (`up`) or -y, of radius 0.5 at height `y`.
void Disc(MeshData& mesh, float y, bool up) {
    const Vector3 normal(0.0f, up ? 1.0f : -1.0f, 0.0f);
    const std::uint32_t centre = Add(mesh, {{0.0f, y, 0.0f}, {}, normal});
    for (int column = 0; column <= Segments; ++column) {
        const Vector3 rim = Around(2.0f * Pi * static_cast<float>(column) / Segments) * 0.5f;
        Add(mesh, {{rim.x, y, rim.z}, {}, normal});
    }
    for (std::uint32_t column = 0; column < Segments; ++column) {
        const std::uint32_t a = centre + 1 + column;
        if (up)
            Triangle(mesh, centre, a + 1, a);
        else
            Triangle(mesh, centre, a, a + 1);
    }
}

/// The unit-sphere direction at `ring` (from the top) and `column`.
Vector3 SphereDirection(int ring, int column) {
    const float polar = Pi * static_cast<float>(ring) / Rings;
    const Vector3 around = Around(2.0f * Pi * static_cast<float>(column) / Segments);
    return {around.x * std::sin(polar), std::cos(polar), around.z * std::sin(polar)};
}

MeshData Sphere() {
    MeshData mesh;
    for (int ring = 0; ring <= Rings; ++ring) {
        for (int column = 0; column <= Segments; ++column) {
            const Vector3 direction = SphereDirection(ring, column);
            Add(mesh, {direction * 0.5f, {}, direction});
        }
    }
    JoinRows(mesh, 0, Rings + 1, Segments);
    return mesh;
}

/// Two half spheres apart: each vertex keeps its direction as `Round` and the half it belongs to
/// as `Position.y`, so the straight part between the two equators takes what the radius leaves.
MeshData Capsule() {
    MeshData mesh;
    int rows = 0;
    for (int ring = 0; ring <= Rings; ++ring) {
        // The equator twice: once for each half.
        const bool equator = ring * 2 == Rings;
        const float halves[] = {ring * 2 <= Rings ? 0.5f : -0.5f, -0.5f};
        for (int half = 0; half < (equator ? 2 : 1); ++half) {
            for (int column = 0; column <= Segments; ++column) {
                const Vector3 direction = SphereDirection(ring, column);
                Add(mesh, {{0.0f, halves[half], 0.0f}, direction, direction});
            }
            ++rows;
        }
    }
    JoinRows(mesh, 0, rows, Segments);
    return mesh;
}

MeshData Cylinder() {
    MeshData mesh;
    for (const float y : {0.5f, -0.5f}) {
        for (int column = 0; column <= Segments; ++column) {
            const Vector3 around = Around(2.0f * Pi * static_cast<float>(column) / Segments);
            Add(mesh, {{around.x * 0.5f, y, around.z * 0.5f}, {}, around});
        }
    }
    JoinRows(mesh, 0, 2, Segments);
    Disc(mesh, 0.5f, true);
    Disc(mesh, -0.5f, false);
    return mesh;
}

MeshData Cone() {
    MeshData mesh;
    // The side's normal leans up by the slope: radius 0.5 over height 1.
    for (const bool apex : {true, false}) {
        for (int column = 0; column <= Segments; ++column) {
            const Vector3 around = Around(2.0f * Pi * static_cast<float>(column) / Segments);
            const Vector3 normal = glm::normalize(Vector3(around.x, 0.5f, around.z));
            const Vector3 position =
                apex ? Vector3(0.0f, 0.5f, 0.0f) : Vector3(around.x * 0.5f, -0.5f, around.z * 0.5f);
            Add(mesh, {position, {}, normal});
        }
    }
    JoinRows(mesh, 0, 2, Segments);
    Disc(mesh, -0.5f, false);
    return mesh;
}

/// The six faces of a cube: each an outward normal and two in-face axes with u x v = normal.
struct Face {
    Vector3 Normal, U, V;
};
constexpr Face Faces[] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
};

MeshData Box() {
    MeshData mesh;
    for (const Face& face : Faces) {
        const auto corner = [&](float u, float v) {
            return Add(mesh, {(face.Normal + face.U * u + face.V * v) * 0.5f, {}, face.Normal});
        };
        Quad(mesh, corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1));
    }
    return mesh;
}

MeshData Plane() {
    MeshData mesh;
    const Face& face = Faces[2];  // +y
    const auto corner = [&](float u, float v) {
        return Add(mesh, {(face.U * u + face.V * v) * 0.5f, {}, face.Normal});
    };
    Quad(mesh, corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1));
    return mesh;
}

/// A cube whose faces stay flat in the middle and bend round at the edges: along each in-face
/// axis the face's knots are the edge arcs (`Position` at the edge, `Round` turning by up to 45
/// degrees towards the neighbouring face) and the flat middle between them.
MeshData RoundedBox() {
    struct Knot {
        float Flat;   // where along the flat part (-0.5 or 0.5 on an arc)
        float Slope;  // tan of the arc's angle (0 on the flat part)
    };
    std::vector<Knot> knots;
    for (int step = ArcSteps; step >= 0; --step) knots.push_back({-0.5f, -std::tan(Pi / 4 * step / ArcSteps)});
    for (int step = 0; step <= ArcSteps; ++step) knots.push_back({0.5f, std::tan(Pi / 4 * step / ArcSteps)});
    const int count = static_cast<int>(knots.size());
    MeshData mesh;
    for (const Face& face : Faces) {
        const auto first = static_cast<std::uint32_t>(mesh.Vertices.size());
        for (const Knot& u : knots) {
            for (const Knot& v : knots) {
                const Vector3 round = glm::normalize(face.Normal + face.U * u.Slope + face.V * v.Slope);
                Add(mesh, {face.Normal * 0.5f + face.U * u.Flat + face.V * v.Flat, round, round});
            }
        }
        const auto at = [&](int u, int v) { return first + static_cast<std::uint32_t>(u * count + v); };
        for (int u = 0; u + 1 < count; ++u) {
            for (int v = 0; v + 1 < count; ++v) Quad(mesh, at(u, v), at(u + 1, v), at(u + 1, v + 1), at(u, v + 1));
        }
    }
    return mesh;
}

}  // namespace

MeshData BuildPrimitiveMesh(PrimitiveKind kind) {
    switch (kind) {
        case PrimitiveKind::Box: return Box();
        case PrimitiveKind::Sphere: return Sphere();
        case PrimitiveKind::Capsule: return Capsule();
        case PrimitiveKind::Cylinder: return Cylinder();
        case PrimitiveKind::Plane: return Plane();
        case PrimitiveKind::Cone: return Cone();
        case PrimitiveKind::RoundedBox: return RoundedBox();
    }
    return Box();
}

PrimitiveShape ShapeOf(const render::MeshItem& item) {
    constexpr float Tiny = 1e-6f;
    const Vector3 size = glm::max(item.Size, Vector3(0.0f));
    PrimitiveShape shape;
    switch (item.Kind) {
        case PrimitiveKind::Capsule: {
            const float radius = std::min(std::min(size.x, size.z), size.y) * 0.5f;
            shape.Inner = {0.0f, size.y - 2.0f * radius, 0.0f};
            shape.RoundScale = {size.x * 0.5f, radius, size.z * 0.5f};
            shape.NormalScale = glm::max(shape.RoundScale, Vector3(Tiny));
            break;
        }
        case PrimitiveKind::RoundedBox: {
            const float shortest = std::min({size.x, size.y, size.z});
            const float radius = std::clamp(item.CornerRadius, 0.0f, shortest * 0.5f);
            shape.Inner = size - Vector3(2.0f * radius);
            shape.RoundScale = Vector3(radius);
            shape.NormalScale = Vector3(1.0f);
            break;
        }
        default:
            shape.Inner = size;
            shape.NormalScale = glm::max(size, Vector3(Tiny));
            break;
    }
    return shape;
}

}  // namespace engine::sdl
