/*
 * Checks the gui step of an engine frame: the gui is cleared, enabled drawers on active objects
 * add their labels, and the draw hook then sees the result. The test drawer can also throw or
 * destroy another component in the middle of the step. A helper reduces the gui to its label
 * texts, so that content and order are compared in one go.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/ImmediateDrawer.h"
#include "support/ConsoleCapture.h"

namespace engine::testing {
namespace {

using Texts = std::vector<std::string>;

/// Draws one label reading its text; may throw, or destroy another component while drawing.
class LabelDrawer : public Component, public ImmediateDrawer {
public:
    explicit LabelDrawer(std::string text) : Text(std::move(text)) {}

    void OnImmediateGui(ImmediateGui& gui) override {
        // Throws before anything is drawn, so a failing drawer leaves no label behind.
        if (Throws) throw std::runtime_error("drawing failed");
        if (Victim) GetWorld().Destroy(*Victim);
        gui.DrawLabel({4.0f, 8.0f}, Text);
    }

    std::string Text;
    bool Throws = false;
    // Not owned. It dangles once the victim is removed, so a test has to reset it before the next
    // frame.
    Component* Victim = nullptr;
};

Texts LabelTexts(const ImmediateGui& gui) {
    Texts texts;
    for (const auto& label : gui.Labels()) texts.push_back(label.Text);
    return texts;
}

TEST(ImmediateGui, DrawersFillTheGuiEachFrameWhileActiveAndEnabled) {
    Engine engine;
    Texts seenByDrawHook;
    // Copies the texts out during the hook, which shows what the gui held at that moment rather
    // than after the frame.
    engine.DrawHook().Add([&] { seenByDrawHook = LabelTexts(engine.Gui()); });
    auto& fps = engine.GetWorld().CreateObject("fps").AddComponent<LabelDrawer>("60 fps");
    GameObject& hidden = engine.GetWorld().CreateObject("hidden");
    hidden.SetActive(false);
    hidden.AddComponent<LabelDrawer>("hidden");

    engine.RunFrame();
    EXPECT_EQ(LabelTexts(engine.Gui()), Texts{"60 fps"}) << "an inactive object's drawer is not called";
    EXPECT_EQ(seenByDrawHook, Texts{"60 fps"}) << "the draw hook runs after the drawers";

    engine.RunFrame();
    EXPECT_EQ(LabelTexts(engine.Gui()), Texts{"60 fps"}) << "each frame starts from a cleared gui";

    fps.SetEnabled(false);
    engine.RunFrame();
    EXPECT_TRUE(engine.Gui().Labels().empty());

    fps.SetEnabled(true);
    hidden.SetActive(true);
    engine.RunFrame();
    EXPECT_EQ(LabelTexts(engine.Gui()), (Texts{"60 fps", "hidden"}));
}

TEST(ImmediateGui, AFailingDrawerIsLoggedAndADrawerDestroyedDuringTheStepIsNotCalled) {
    Engine engine;
    World& world = engine.GetWorld();
    auto& broken = world.CreateObject("broken").AddComponent<LabelDrawer>("broken");
    broken.Throws = true;
    auto& killer = world.CreateObject("killer").AddComponent<LabelDrawer>("killer");
    auto& victim = world.CreateObject("victim").AddComponent<LabelDrawer>("victim");
    auto& survivor = world.CreateObject("survivor").AddComponent<LabelDrawer>("survivor");
    killer.Victim = &victim;

    testsupport::ConsoleCapture log;
    engine.RunFrame();
    // The victim is already marked when its turn comes, so it draws nothing. The survivor's label
    // shows that the step went on after both the exception and the destruction.
    EXPECT_EQ(LabelTexts(engine.Gui()), (Texts{"killer", "survivor"}));
    const std::vector<std::string> logged = log.Of(LogType::Exception);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("OnImmediateGui of a component on 'broken': drawing failed"), std::string::npos)
        << logged[0];

    // The victim went at the end of the frame; a destroyed object takes its drawer with it.
    killer.Victim = nullptr;
    world.Destroy(survivor.Owner());
    // The survivor is only marked when this frame starts, and that is enough to skip it. The
    // second frame runs after it has been removed.
    engine.RunFrame();
    EXPECT_EQ(LabelTexts(engine.Gui()), Texts{"killer"});
    engine.RunFrame();
    EXPECT_EQ(LabelTexts(engine.Gui()), Texts{"killer"});
}

}  // namespace
}  // namespace engine::testing
