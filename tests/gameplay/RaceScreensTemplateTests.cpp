// The race screens as the levels include them: the template assets/templates/RaceScreens.json.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "RaceScreensFixture.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/SafeAreaFitter.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Text.h"
#include "gameplay/CountdownTimer.h"
#include "gameplay/GameplayUI.h"
#include "gameplay/LoseUI.h"
#include "gameplay/WinUI.h"

namespace gameplay {
namespace {

using testing::RaceScreensTest;

/// Calls `visit` with every object description of a file, parents first.
void EachObject(const engine::Json& object, const std::function<void(const engine::Json&)>& visit) {
    // An object without "children" ends the recursion, so leaves need not carry an empty list.
    visit(object);
    if (object.contains("children")) {
        for (const engine::Json& child : object["children"]) EachObject(child, visit);
    }
}

// Reads the repository's file as plain JSON without building objects, so an unset reference is
// reported by type, object and field name.
TEST(RaceScreensTemplate, SetsEveryFieldOfEveryScreenItHolds) {
    // Fills the global registry, which is asked for each screen's field list below. The result of
    // `Find` is used without a null check, so every type in `screens` has to be registered here.
    engine::ui::RegisterUiComponents();
    RegisterRaceScreenComponents();
    std::ifstream file(testing::RepositoryAssets() / "templates" / "RaceScreens.json");
    const engine::Json document = engine::Json::parse(file);
    ASSERT_EQ(document["objects"].size(), 1u) << "a template has one root object";

    const std::set<std::string> screens{"GameplayUI", "CountdownTimer", "Timer", "WinUI", "LoseUI"};
    // A multiset keeps duplicates, so a template with two timers fails the final comparison just
    // as one with none does.
    std::multiset<std::string> found;
    EachObject(document["objects"][0], [&](const engine::Json& object) {
        for (const engine::Json& component : object.value("components", engine::Json::array())) {
            const std::string type = component["type"];
            if (!screens.contains(type)) continue;
            found.insert(type);
            const engine::Json fields = component.value("fields", engine::Json::object());
            for (const auto& field : engine::ComponentRegistry::Global().Find(type)->Fields) {
                // The order of the two conditions matters: indexing a const JSON object with a key
                // it lacks is undefined behaviour, so `contains` has to come first.
                EXPECT_TRUE(fields.contains(field.Name) && !fields[field.Name].is_null())
                    << type << " on " << object["name"] << " leaves " << field.Name << " empty";
            }
        }
    });
    EXPECT_EQ(found, std::multiset<std::string>(screens.begin(), screens.end())) << "each screen once";
}

TEST_F(RaceScreensTest, TheTemplateLoadsAsOneCanvasOfHiddenScreensOnTheSafeArea) {
    engine::ui::Screen screen(1170, 2532);
    // The area runs from 102 to 102 + 2292 = 2394, which leaves 138 of the 2532 pixels at the
    // other end.
    screen.SetSafeArea({0.0f, 102.0f, 1170.0f, 2292.0f});  // a notch above, a bar below
    // In place before `Load`, so the screens are built and laid out against this size and safe
    // area.
    engine::ui::Screen::Scope screenScope(screen);
    engine::GameObject& root = Load();
    // The bounds read further down are meaningful only after a frame has laid the canvas out.
    _engine.RunFrame();

    const auto* canvas = root.GetComponent<engine::ui::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->ReferenceResolution, engine::Vector2(1080.0f, 1920.0f));
    for (BaseUI* shown : std::initializer_list<BaseUI*>{&Get<GameplayUI>(), &Get<WinUI>(), &Get<LoseUI>()}) {
        SCOPED_TRACE(shown->Owner().Name());
        EXPECT_FALSE(shown->Owner().ActiveSelf()) << "hidden until the race flow shows it";
        ASSERT_NE(shown->GetTransform().Parent(), nullptr);
        EXPECT_NE(shown->GetTransform().Parent()->Owner().GetComponent<engine::ui::SafeAreaFitter>(), nullptr);
    }

    // The level logic finds the three screens in the scene scope, under their own classes.
    EXPECT_EQ(&_scope->Locate<GameplayUI>(), &Get<GameplayUI>());
    EXPECT_EQ(&_scope->Locate<WinUI>(), &Get<WinUI>());
    EXPECT_EQ(&_scope->Locate<LoseUI>(), &Get<LoseUI>());
    EXPECT_FALSE(_root.IsRegistered<WinUI>()) << "not in the root container";

    // Every button and text lies inside the safe area once laid out.
    const engine::ui::Rect safe = screen.SafeArea();
    // Counts the graphics examined, so the loop cannot pass by finding nothing to check.
    int checked = 0;
    for (auto* graphic : root.GetComponentsInChildren<engine::ui::Graphic>()) {
        // Other graphics, such as plain backgrounds, may reach past the safe area.
        if (!dynamic_cast<engine::ui::Text*>(graphic) && !graphic->Owner().GetComponent<engine::ui::Button>()) continue;
        const engine::ui::Rect bounds = graphic->Owner().GetComponent<engine::ui::RectTransform>()->ScreenBounds();
        // Half a pixel of slack on each side absorbs rounding in the layout.
        EXPECT_TRUE(bounds.X >= safe.X - 0.5f && bounds.Y >= safe.Y - 0.5f &&
                    bounds.X + bounds.Width <= safe.X + safe.Width + 0.5f &&
                    bounds.Y + bounds.Height <= safe.Y + safe.Height + 0.5f)
            << graphic->GetTransform().Path() << " leaves the safe area";
        ++checked;
    }
    EXPECT_GT(checked, 10);

    // The whole flow of a lost race on the template's own references.
    auto& gameplay = Get<GameplayUI>();
    gameplay.Show();
    EXPECT_TRUE(Get<CountdownTimer>().Owner().ActiveInHierarchy());
    RunSeconds(3.0);
    // Comes after `Show`, because the level time needs the cancellation source that a show
    // creates.
    gameplay.ActivateTimer();
    gameplay.Hide();
    auto& lose = Get<LoseUI>();
    // Place 3 is the last one with a phrase in the fixture's document; a higher number would throw
    // here.
    lose.SetStatus(GameOverStatus::Finished, static_cast<Place>(3));
    lose.Show();
    EXPECT_TRUE(lose.Owner().ActiveInHierarchy());
    EXPECT_TRUE(_log.Of(engine::LogType::Error).empty());
}

}  // namespace
}  // namespace gameplay
