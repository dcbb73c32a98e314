#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderList.h"

namespace engine {
/// Prints colours in failure messages.
inline std::ostream& operator<<(std::ostream& out, const Color& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
}  // namespace engine

namespace engine::render::testing {

/// A world to place renderers in, and the list built from it.
struct RenderScene {
    /// A new object at `position` (under `parent` when given) with a mesh renderer of `colour`.
    MeshRenderer& Mesh(const std::string& name, const Vector3& position, Color colour = {},
                       GameObject* parent = nullptr) {
        GameObject& object = world.CreateObject(name, parent ? &parent->GetTransform() : nullptr);
        object.GetTransform().SetLocalPosition(position);
        auto& renderer = object.AddComponent<MeshRenderer>();
        renderer.Color = colour;
        return renderer;
    }

    GameObject& Object(const std::string& name, const Vector3& position = Vector3(0.0f), GameObject* parent = nullptr) {
        GameObject& object = world.CreateObject(name, parent ? &parent->GetTransform() : nullptr);
        object.GetTransform().SetLocalPosition(position);
        return object;
    }

    const RenderList& Build() {
        BuildRenderList(world, list);
        return list;
    }

    World world;
    RenderList list;
};

/// The names of the meshes' objects, in list order.
inline std::vector<std::string> Names(const std::vector<MeshItem>& meshes) {
    std::vector<std::string> names;
    for (const MeshItem& mesh : meshes) names.push_back(mesh.Object ? mesh.Object->Name() : "?");
    return names;
}

/// Whether two colours agree to within `tolerance` on every channel.
inline ::testing::AssertionResult ColorNear(const Color& actual, const Color& expected, float tolerance = 1e-5f) {
    const auto near = [&](float a, float b) { return a - b <= tolerance && b - a <= tolerance; };
    if (near(actual.r, expected.r) && near(actual.g, expected.g) && near(actual.b, expected.b) &&
        near(actual.a, expected.a)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got " << actual << ", expected " << expected;
}

}  // namespace engine::render::testing
