// The runner figure, its animations and the skin viewer, as the game ships them.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/StartupComponents.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderList.h"

namespace app {
namespace {

const std::vector<std::string> Colours = {"Pink", "Blue", "Purple", "Orange", "Green"};
// Listed in the order of the children under each colour group and compared by index, so a mask
// added or moved in the template has to be matched here. NoMask is a real child without renderers.
const std::vector<std::string> Masks = {"Apple", "Bag",      "Bird_one", "Bird_two", "Bunny",
                                        "Cone",  "Gas_mask", "NoMask",   "Vendetta"};

// Gives each test a fresh engine with the game's own assets. Components are registered in the
// constructor, before a test instantiates a template, and _resources has to stay above _scope,
// which is built from it.
class FigureAssets : public ::testing::Test {
protected:
    FigureAssets() : _resources(OVANDREL_ASSETS_DIR), _scope(_resources) { RegisterAllComponents(); }

    engine::GameObject& Runner() {
        return engine::SceneLoader(_engine.GetWorld())
            .Instantiate(*_resources.LoadTemplate("Stickman"), "templates/Stickman");
    }

    // Refills the one list the fixture holds, so a reference kept from an earlier call shows the
    // newest contents.
    engine::render::RenderList& Build() {
        engine::render::BuildRenderList(_engine.GetWorld(), _list);
        return _list;
    }

    /// The shapes of the renderers on an object, as a sorted signature.
    static std::multiset<int> Shapes(const engine::GameObject& object) {
        // Each renderer becomes its shape value times 1000 plus its height in hundredths, cut to a
        // whole number: shape value 2 with height 0.25 gives 2025. Position and the other sizes do
        // not count. A multiset keeps repeats, so two equal parts differ from one.
        std::multiset<int> shapes;
        for (const auto* renderer : object.GetComponents<engine::render::MeshRenderer>()) {
            shapes.insert(static_cast<int>(renderer->Shape) * 1000 + static_cast<int>(renderer->Size.y * 100));
        }
        return shapes;
    }

    engine::Engine _engine;
    engine::Resources _resources;
    engine::Resources::Scope _scope;
    engine::render::RenderList _list;
};

TEST_F(FigureAssets, TheRunnerHoldsEveryColourGroupWithTheNineMasksInOrderAllHidden) {
    engine::GameObject& runner = Runner();
    // Equal looks collapse into one entry, so reaching nine entries proves that no two masks share
    // a signature. NoMask takes part as the empty signature, and only the Pink group is compared.
    std::set<std::multiset<int>> maskLooks;
    for (const std::string& colour : Colours) {
        SCOPED_TRACE(colour);
        engine::Transform* group = runner.GetTransform().Find(colour);
        ASSERT_NE(group, nullptr);
        EXPECT_FALSE(group->Owner().ActiveSelf());
        EXPECT_EQ(group->Owner().GetComponents<engine::render::MeshRenderer>().size(), 15u)
            << "a body of fifteen parts";
        ASSERT_EQ(group->ChildCount(), Masks.size()) << "a group's children are exactly its masks";
        for (std::size_t i = 0; i < Masks.size(); ++i) {
            const engine::GameObject& mask = group->GetChild(i).Owner();
            EXPECT_EQ(mask.Name(), Masks[i]);
            EXPECT_FALSE(mask.ActiveSelf());
            if (colour == "Pink") maskLooks.insert(Shapes(mask));
        }
    }
    EXPECT_EQ(maskLooks.size(), Masks.size()) << "every mask is made of its own shapes";
    EXPECT_TRUE(Shapes(runner.GetTransform().Find("Pink/NoMask")->Owner()).empty());

    _engine.RunFrame();
    EXPECT_TRUE(Build().Opaque.empty()) << "nothing shows until a look is chosen";
    ASSERT_EQ(_list.Shadows.size(), 0u) << "no ground below";
}

TEST_F(FigureAssets, AChosenLookFollowsTheSkeletonAsTheRunAnimates) {
    engine::GameObject& runner = Runner();
    engine::Transform& group = *runner.GetTransform().Find("Orange");
    group.Owner().SetActive(true);
    // Group and mask are each hidden on their own, so switching on the group alone would show the
    // body without its ears.
    group.Find("Bunny")->Owner().SetActive(true);
    _engine.RunFrame();

    const std::size_t bunnyParts = group.Find("Bunny")->Owner().GetComponents<engine::render::MeshRenderer>().size();
    ASSERT_EQ(Build().Opaque.size(), 15u + bunnyParts);
    // Takes the height of each part's position, not of its upper edge, and rebuilds the list on
    // each call so that it matches the latest frame.
    const auto top = [&] {
        float highest = 0.0f;
        for (const auto& item : Build().Opaque) highest = std::max(highest, item.World[3].y);
        return highest;
    };
    EXPECT_GT(top(), 1.6f) << "the bunny's ears stand above the head";
    EXPECT_LT(top(), 2.4f);

    auto* animator = runner.GetComponent<engine::anim::Animator>();
    ASSERT_NE(animator, nullptr);
    ASSERT_TRUE(animator->HasController());
    animator->SetBool("Run", true);
    std::map<std::string, std::vector<float>> heights;
    for (int frame = 0; frame < 40; ++frame) {
        _engine.RunFrame();
        const auto& hand = Build().Opaque;
        // Index 5 has to mean the same part in each frame, which relies on the list keeping its
        // order while the look is unchanged. The at call throws if fewer than six parts show.
        heights["any"].push_back(hand.at(5).World[3].z);  // a hand swings forward and back
    }
    EXPECT_EQ(animator->CurrentStateName(), "Run");
    const auto [low, high] = std::minmax_element(heights["any"].begin(), heights["any"].end());
    EXPECT_GT(*high - *low, 0.2f) << "the arm swings as the figure runs";
}

// The steps form one chain: each starts in the state, and with the parameters, left by the one
// before. Run is still true when Blinking is set, giving RunBlinking, and clearing Run later turns
// RunFading into IdleFading. Moving or removing a step changes what the later ones meet.
TEST_F(FigureAssets, TheControllerReachesEveryStateTheRaceAsksFor) {
    engine::GameObject& runner = Runner();
    runner.GetTransform().Find("Pink")->Owner().SetActive(true);
    _engine.RunFrame();
    auto& animator = *runner.GetComponent<engine::anim::Animator>();
    EXPECT_EQ(animator.CurrentStateName(), "Idle");

    struct Step {
        const char* what;
        std::function<void()> ask;
        const char* state;
        // Frames to run before the state is checked. Respawn is checked after only 5, before its
        // clip ends; the next step asks for nothing and just waits for the return to Idle.
        int frames = 45;
    };
    const std::vector<Step> steps = {
        {"running", [&] { animator.SetBool("Run", true); }, "Run"},
        {"blinking", [&] { animator.SetBool("Blinking", true); }, "RunBlinking"},
        {"blinking transparent", [&] { animator.SetInteger("BlinkingType", 1); }, "RunFading"},
        {"standing while fading", [&] { animator.SetBool("Run", false); }, "IdleFading"},
        {"done blinking", [&] { animator.SetBool("Blinking", false); }, "Idle"},
        {"falling", [&] { animator.SetTrigger("Falling"); }, "Fall"},
        {"respawned", [&] { animator.SetTrigger("Respawn"); }, "Respawn", 5},
        {"back on its feet once the respawn clip ends", [] {}, "Idle"},
        {"won", [&] { animator.SetTrigger("Win"); }, "Win"},
        {"lost", [&] { animator.SetTrigger("Lose"); }, "Lose"},
        {"dead", [&] { animator.SetTrigger("Death"); }, "Death"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.ask();
        _engine.RunFrames(step.frames);
        EXPECT_EQ(animator.CurrentStateName(), step.state);
    }
}

TEST_F(FigureAssets, TheBlinkingLooksHideOrFadeTheWholeFigure) {
    engine::GameObject& runner = Runner();
    runner.GetTransform().Find("Green")->Owner().SetActive(true);
    runner.GetTransform().Find("Green/Cone")->Owner().SetActive(true);
    auto& animator = *runner.GetComponent<engine::anim::Animator>();
    _engine.RunFrame();
    const std::size_t parts = Build().Opaque.size();

    animator.SetBool("Blinking", true);
    _engine.RunFrames(12);  // past the cross-fade into the blinking state
    // Collects the distinct numbers of opaque parts over 60 frames. The set must equal {0, parts},
    // so the figure has to be seen both fully shown and fully hidden, with no partial count.
    std::set<std::size_t> shown;
    for (int frame = 0; frame < 60; ++frame) {
        _engine.RunFrame();
        Build();
        EXPECT_TRUE(_list.Transparent.empty()) << "the usual look flickers, it does not fade";
        shown.insert(_list.Opaque.size());
    }
    EXPECT_EQ(shown, (std::set<std::size_t>{0, parts})) << "all parts shown or none";

    // Blinking is still true, so the figure passes straight from flickering to fading.
    animator.SetInteger("BlinkingType", 1);
    _engine.RunFrames(12);
    bool faded = false;
    for (int frame = 0; frame < 60; ++frame) {
        _engine.RunFrame();
        Build();
        if (_list.Transparent.size() == parts) faded = true;
        // Parts may change between the opaque and transparent lists as they fade, so it is their
        // sum that has to stay constant.
        EXPECT_EQ(_list.Opaque.size() + _list.Transparent.size(), parts) << "the fading look never hides a part";
    }
    EXPECT_TRUE(faded);
}

// Five colours by nine masks make 45 figures, each a root object with a name such as Pink_Apple.
// ActiveInHierarchy also requires the colour group and the figure to be active, which ActiveSelf
// on the mask would not reveal.
TEST_F(FigureAssets, TheSkinViewerShowsEveryColourWithEveryMask) {
    engine::SceneLoader(_engine.GetWorld()).LoadObjects(*_resources.LoadScene("SkinViewer"), "scenes/SkinViewer");
    _engine.RunFrame();
    std::set<std::string> figures;
    for (const std::string& colour : Colours) {
        for (const std::string& mask : Masks) {
            const auto objects = _engine.GetWorld().ActiveScene().RootObjects();
            const auto found = std::find_if(objects.begin(), objects.end(), [&](const engine::GameObject* o) {
                return o->Name() == colour + "_" + mask;
            });
            ASSERT_NE(found, objects.end()) << colour << " " << mask;
            const engine::Transform* shown = (*found)->GetTransform().Find(colour + "/" + mask);
            ASSERT_NE(shown, nullptr);
            EXPECT_TRUE(shown->Owner().ActiveInHierarchy());
            figures.insert((*found)->Name());
        }
    }
    EXPECT_EQ(figures.size(), Colours.size() * Masks.size());
    const auto& list = Build();
    EXPECT_TRUE(list.HasCamera);
    // The bodies alone give 45 * 15 = 675 parts, so the count has to be above that for anything
    // more than bare bodies to be drawn.
    EXPECT_GT(list.Opaque.size(), 45u * 15u);
    EXPECT_EQ(list.Shadows.size(), 45u) << "every figure stands on its tier";
    EXPECT_EQ(list.Texts.size(), Masks.size()) << "one label a row";
}

}  // namespace
}  // namespace app
