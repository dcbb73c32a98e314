// The render list is rebuilt every frame: once it has grown to a scene, rebuilding that scene must
// not touch the heap. This program counts every allocation through the global operator new.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "engine/core/Billboards.h"
#include "engine/render/Camera.h"
#include "engine/render/ColorMultiplier.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/Fog.h"
#include "engine/render/TextMesh.h"

namespace {
// Initialised at compile time, so it is ready even for allocations made while other globals are
// being constructed.
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    // Only the total matters and no other data depends on it, so relaxed ordering is enough.
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc may return null for 0 bytes, but operator new has to return a real pointer, so at
    // least one byte is asked for.
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}
// Memory comes from malloc above, so both forms of delete have to hand it to free.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace engine::render::testing {
namespace {

/// Shows a few squares, growing nothing of its own.
class Glitter : public Component, public BillboardSource {
public:
    void AppendBillboards(std::vector<Billboard>& out) const override {
        for (int i = 0; i < 3; ++i)
            out.push_back({GetTransform().Position() + Vector3(0.0f, float(i), 0.0f), 0.1f, {}});
    }
};

TEST(RenderListSteadyState, RebuildingTheSameSceneAllocatesNothing) {
    RenderScene scene;
    scene.Object("Camera", {0.0f, 3.0f, -10.0f}).AddComponent<Camera>();
    scene.Object("Sun").AddComponent<DirectionalLight>();
    scene.Object("Fog").AddComponent<Fog>();
    MeshRenderer& ground = scene.Mesh("Ground", Vector3(0.0f));
    ground.Size = {100.0f, 1.0f, 100.0f};
    // Figures 1 and 3 are see-through: 2 times 15 parts makes the 30 transparent meshes expected
    // below. One casting part and one tag per figure make 5 shadows and 5 texts, and three squares
    // each make 15.
    for (int figure = 0; figure < 5; ++figure) {
        GameObject& root = scene.Object("Figure", {float(figure) * 2.0f, 1.0f, 0.0f});
        root.AddComponent<ColorMultiplier>().Color.a = figure % 2 ? 0.5f : 1.0f;  // some see-through
        auto& tag = scene.Object("Tag", {0.0f, 2.0f, 0.0f}, &root).AddComponent<TextMesh>();
        tag.Text = "A name long enough to need the heap " + std::to_string(figure);
        GameObject* parent = &root;
        for (int part = 0; part < 15; ++part) {
            MeshRenderer& mesh = scene.Mesh("Part", {0.0f, 0.1f, 0.0f}, {}, parent);
            mesh.CastsShadow = part == 0;
            // Each part hangs under the one before, a chain 15 deep.
            parent = &mesh.Owner();
        }
        root.AddComponent<Glitter>();
    }

    // The first build may allocate as the list grows. The counts make sure there is something of
    // each kind to rebuild.
    const RenderList& first = scene.Build();
    ASSERT_EQ(first.Texts.size(), 5u);
    ASSERT_EQ(first.Shadows.size(), 5u);
    ASSERT_EQ(first.Transparent.size(), 30u);
    ASSERT_EQ(first.Particles.size(), 15u);

    // Nothing but the two builds may stand between the readings, since any allocation in the
    // program counts.
    const long before = allocations.load();
    scene.Build();
    scene.Build();
    EXPECT_EQ(allocations.load() - before, 0);
    EXPECT_EQ(scene.list.Texts.size(), 5u);
    EXPECT_EQ(scene.list.Texts[4].Text, "A name long enough to need the heap 4");
}

}  // namespace
}  // namespace engine::render::testing
