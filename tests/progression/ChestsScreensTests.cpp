// The chests window, its chest tiles and the key row of the lobby, from the game's templates, on
// the real engine loop with the simulated clock and a real preference store.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ChestsTestSupport.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Random.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/SafeAreaFitter.h"
#include "engine/ui/Text.h"

namespace progression {
namespace {

using chests_testing::ChestsSetup;
using chests_testing::ChestsTest;
using chests_testing::LobbyRun;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// The sprite name each key slot of the window shows.
std::vector<std::string> SlotSprites(LobbyRun& run) {
    // The search starts at the window's root because the key row has objects named KeySlot0 to
    // KeySlot2 as well; a slot that is not found ends the test with the error `Find` throws.
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        names.push_back(LobbyRun::Find(run.WindowRoot(), "KeySlot" + std::to_string(i))
                            .GetComponent<engine::ui::Image>()
                            ->Sprite.Name);
    }
    return names;
}

/// Whether each tile of the open window can be tapped, in tile order.
std::vector<bool> Clickable(OpenChestsUI& window) {
    std::vector<bool> clickable;
    // Results keep the order of `allChestUI`, so position i here can be compared directly with
    // position i of `FirstClickable`.
    for (ChestInChestsUI* tile : window.allChestUI) clickable.push_back(tile->Button()->IsInteractable());
    return clickable;
}

/// The particle effect on the tile's object `name`.
engine::anim::ParticleEffect& Particles(ChestInChestsUI& tile, const std::string& name) {
    // `Find` throws when the object is missing, but the component is dereferenced unchecked, so
    // `name` must be an object that carries a ParticleEffect.
    return *LobbyRun::Find(tile.Owner(), name).GetComponent<engine::anim::ParticleEffect>();
}

/// `count` clickable tiles, then unclickable ones up to nine.
std::vector<bool> FirstClickable(int count, int opened = 0) {
    // `opened` shifts the clickable run past tiles already opened at the front: `FirstClickable(2,
    // 1)` sets positions 1 and 2 only. The bound `i < 9` cuts off any count that would run past
    // the last tile.
    std::vector<bool> clickable(9, false);
    for (int i = opened; i < opened + count && i < 9; ++i) clickable[static_cast<std::size_t>(i)] = true;
    return clickable;
}

/// Calls `visit` with every object description of a file, parents first.
void EachObject(const engine::Json& object, const std::function<void(const engine::Json&)>& visit) {
    // The callback runs before the recursion, which gives the parents-first order; an object
    // without "children" ends its branch.
    visit(object);
    if (object.contains("children")) {
        for (const engine::Json& child : object["children"]) EachObject(child, visit);
    }
}

// Walks the three template files against the registered component fields, then checks the built
// screens: canvas, hidden start, placement on the screen and the scope they are registered in.
TEST_F(ChestsTest, TheTemplatesSetEveryReferenceAndLoadHiddenOnTheSafeArea) {
    // The run has to start first, because its constructor registers the chests components whose
    // field lists are read from the registry below.
    LobbyRun& run = Start();
    // Every reference of the screens is set; the sprites are left to a later look, and a tile
    // does not point back at its window.
    const std::set<std::string> unset{"keySprite",   "emptyKeySprite", "closedSprite",
                                      "coinsSprite", "skinSprite",     "_openChestsUi"};
    // A multiset keeps duplicates, so a component that appears twice in the templates fails the
    // comparison after the loop just as a missing one does.
    std::multiset<std::string> found;
    for (const char* file : {"templates/ChestsWindow.json", "templates/ChestTile.json", "templates/ThreeKeys.json"}) {
        // This parses the repository's own file, not the copy written for the run, in which the
        // sprite fields have already been filled in.
        const engine::Json document = engine::Json::parse(chests_testing::RepositoryFile(file));
        ASSERT_EQ(document["objects"].size(), 1u) << file;
        EachObject(document["objects"][0], [&](const engine::Json& object) {
            for (const engine::Json& component : object.value("components", engine::Json::array())) {
                const std::string type = component["type"];
                // Other component types are skipped before the registry lookup, so only the three
                // screen types have their fields checked.
                if (type != "OpenChestsUI" && type != "ChestInChestsUI" && type != "ThreeKeysTopUI") continue;
                found.insert(type);
                const engine::Json fields = component.value("fields", engine::Json::object());
                // The loop goes over the registered fields rather than those in the JSON; a field
                // that the template leaves out altogether is therefore reported too, not just one
                // set to null.
                for (const auto& field : engine::ComponentRegistry::Global().Find(type)->Fields) {
                    if (unset.contains(field.Name)) continue;
                    EXPECT_TRUE(fields.contains(field.Name) && !fields[field.Name].is_null())
                        << type << " in " << file << " leaves " << field.Name << " empty";
                }
            }
        });
    }
    EXPECT_EQ(found, (std::multiset<std::string>{"OpenChestsUI", "ChestInChestsUI", "ThreeKeysTopUI"}));

    for (engine::GameObject* root : {&run.WindowRoot(), &run.KeysRoot()}) {
        const auto* canvas = root->GetComponent<engine::ui::Canvas>();
        ASSERT_NE(canvas, nullptr);
        EXPECT_EQ(canvas->ReferenceResolution, engine::Vector2(1080.0f, 1920.0f));
        EXPECT_NE(root->GetComponentInChildren<engine::ui::SafeAreaFitter>(), nullptr);
    }
    EXPECT_FALSE(run.Window().Owner().ActiveSelf()) << "the window waits for the lobby to open it";

    // Shown on a screen with a notch and a bar, every button and text of the window and every
    // key slot lies inside the safe area.
    run.Window().Show({});
    run.Keys().Show();
    // Both screens are shown and one frame has run before any bounds are read.
    run.Engine().RunFrame();
    // The run sets this to {0, 102, 1170, 2292} on a 1170 x 2532 screen, so x may span 0 to 1170
    // and y 102 to 2394.
    const engine::ui::Rect safe = run.Screen().SafeArea();
    int checked = 0;
    for (engine::GameObject* root : {&run.WindowRoot(), &run.KeysRoot()}) {
        for (auto* graphic : root->GetComponentsInChildren<engine::ui::Graphic>(false)) {
            const bool button = graphic->Owner().GetComponent<engine::ui::Button>() != nullptr;
            // Only buttons, texts and key slots are held to the area; other graphics may reach
            // beyond it. `rfind("KeySlot", 0)` can match at position 0 only, which makes it a
            // prefix test.
            if (!button && !dynamic_cast<engine::ui::Text*>(graphic) &&
                graphic->Owner().Name().rfind("KeySlot", 0) != 0)
                continue;
            const engine::ui::Rect bounds = graphic->Owner().GetComponent<engine::ui::RectTransform>()->ScreenBounds();
            // Half a pixel of slack on each side absorbs rounding in the scaling from canvas units
            // to screen pixels.
            EXPECT_TRUE(bounds.X >= safe.X - 0.5f && bounds.Y >= safe.Y - 0.5f &&
                        bounds.X + bounds.Width <= safe.X + safe.Width + 0.5f &&
                        bounds.Y + bounds.Height <= safe.Y + safe.Height + 0.5f)
                << graphic->GetTransform().Path() << " leaves the safe area";
            ++checked;
        }
    }
    // Without this lower bound the loop would also pass if its filter matched nothing at all.
    EXPECT_GT(checked, 20);
    run.Window().Hide();
    EXPECT_EQ(run.Keys().Keys().size(), 3u);
    // The lobby finds both screens in its scope, not in the root container.
    EXPECT_EQ(&run.Scope().Locate<OpenChestsUI>(), &run.Window());
    EXPECT_EQ(&run.Scope().Locate<ThreeKeysTopUI>(), &run.Keys());
    EXPECT_FALSE(run.Root().IsRegistered<OpenChestsUI>());
    // Errors and exceptions written to the log fail the test even when every other expectation
    // holds.
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(ChestsTest, AWindowOfNineChestsHandsOutItsContentsInOrderWhicheverTileIsTapped) {
    ChestsSetup setup;
    // With three chests opened in the stored state, number 5 falls on the second opening of this
    // window: 3 + 1 = 4 gives coins, 3 + 2 = 5 gives the skin.
    setup.GiveSkinInOpenedChestNumber = 5;
    // The store must be written before `Start`, since the models load from it while the run is
    // being built.
    StoreBefore(R"({"KeysCount":2,"OpenedChestsCount":3})");
    LobbyRun& run = Start(setup);
    // Seeding comes before `Show`, so whatever the window draws from engine::Random while filling
    // its chests is the same on each run.
    engine::Random::Seed(7);
    int extraKeys = 0;
    OpenChestsUI& window = run.Window();
    // The action only counts its calls. The extra-keys button is not pressed in this test, so the
    // count must still be 0 at the end.
    window.Show([&] { ++extraKeys; });
    run.Engine().RunFrame();

    ASSERT_EQ(window.allChestUI.size(), 9u);
    ASSERT_EQ(window.GeneratedChests().size(), 9u);
    // `auto` makes a copy, so the expected rewards stay readable whatever the window does to its
    // own list as chests are opened.
    const auto contents = window.GeneratedChests();
    // Nine tiles under the chests parent, three a row, inside it.
    std::set<float> columns, rows;
    const engine::ui::Rect parent =
        LobbyRun::Find(run.WindowRoot(), "ChestsParent").GetComponent<engine::ui::RectTransform>()->CanvasRect();
    for (ChestInChestsUI* tile : window.allChestUI) {
        const engine::ui::Rect bounds = tile->Owner().GetComponent<engine::ui::RectTransform>()->CanvasRect();
        // The sets merge equal coordinates, so nine tiles in a three by three grid leave three X
        // and three Y values. The floats are compared exactly: tiles of one column must share the
        // very same X.
        columns.insert(bounds.X);
        rows.insert(bounds.Y);
        EXPECT_TRUE(bounds.X >= parent.X && bounds.Y >= parent.Y &&
                    bounds.X + bounds.Width <= parent.X + parent.Width &&
                    bounds.Y + bounds.Height <= parent.Y + parent.Height);
        EXPECT_EQ(tile->Icon()->Sprite.Name, "ChestClosed");
        EXPECT_EQ(tile->Label()->Content, "");
        EXPECT_FALSE(tile->isOpened);
    }
    EXPECT_EQ(columns.size(), 3u);
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_THAT(SlotSprites(run), ElementsAre("Key", "Key", "EmptyKey"));
    EXPECT_EQ(Clickable(window), FirstClickable(2));
    // Two keys and nine closed chests remain, so there is still something to open and the window
    // may not be left yet.
    EXPECT_FALSE(run.WindowButton("NextButton").IsInteractable());

    // A locked tile does not open.
    window.allChestUI[4]->Button()->Press();
    // With two keys only tiles 0 and 1 are unlocked; pressing tile 4 must neither open it nor cost
    // a key.
    EXPECT_FALSE(window.allChestUI[4]->isOpened);
    EXPECT_EQ(run.Chests().KeysCount, 2);

    // The first opening gives the coins of the first chest, on the tile tapped (the second).
    const std::int32_t firstCoins = contents.front().CoinsReward;
    window.allChestUI[1]->Button()->Press();
    EXPECT_TRUE(window.allChestUI[1]->isOpened);
    EXPECT_EQ(window.allChestUI[1]->Label()->Content, std::to_string(firstCoins));
    EXPECT_EQ(window.allChestUI[1]->Icon()->Sprite.Name, "ChestCoins");
    EXPECT_TRUE(Particles(*window.allChestUI[1], "CoinsParticles").IsPlaying());
    EXPECT_FALSE(Particles(*window.allChestUI[1], "SkinParticles").IsPlaying());
    // No coins were stored beforehand, so the balance after one opening equals that single reward.
    EXPECT_EQ(run.Coins().CoinsCount, firstCoins);
    EXPECT_THAT(SlotSprites(run), ElementsAre("Key", "EmptyKey", "EmptyKey"));
    // One of the two keys is left and tile 1 is already open, so the remaining key unlocks tile 0.
    EXPECT_EQ(Clickable(window), std::vector<bool>({true, false, false, false, false, false, false, false, false}))
        << "the first unopened tile";

    // The second opening brings the lifetime count to 5: the skin.
    window.allChestUI[0]->Button()->Press();
    EXPECT_EQ(window.allChestUI[0]->Label()->Content, "Skin!!!");
    EXPECT_EQ(window.allChestUI[0]->Icon()->Sprite.Name, "ChestSkin");
    EXPECT_TRUE(Particles(*window.allChestUI[0], "SkinParticles").IsPlaying());
    EXPECT_FALSE(Particles(*window.allChestUI[0], "CoinsParticles").IsPlaying());
    // The list starts with "default" alone, so a size of two means exactly one skin was added, and
    // `back()` below reads that new one.
    ASSERT_EQ(run.Skins().OwnedSkinIds->size(), 2u);
    EXPECT_NE(run.Skins().OwnedSkinIds->back(), "default");
    EXPECT_EQ(run.Coins().CoinsCount, firstCoins) << "the skin chest gives no coins";
    EXPECT_EQ(Clickable(window), FirstClickable(0));
    EXPECT_TRUE(run.WindowButton("NextButton").IsInteractable()) << "no key left";
    EXPECT_EQ(run.Chests().OpenedChestsCount, 5);

    // Next closes the window and takes its tiles away.
    run.WindowButton("NextButton").Press();
    run.Engine().RunFrame();
    EXPECT_FALSE(window.Owner().ActiveSelf());
    // The window's own list and the objects under the parent are checked separately, because
    // clearing the list alone would leave tiles in the scene.
    EXPECT_THAT(window.allChestUI, IsEmpty());
    EXPECT_TRUE(LobbyRun::Find(run.WindowRoot(), "ChestsParent").GetComponentsInChildren<ChestInChestsUI>().empty());
    EXPECT_EQ(extraKeys, 0);
    EXPECT_THAT(Errors(), IsEmpty());
}

// Calls `Show` twice with no `Hide` between, after the only key has been spent on the first
// window's tile 0.
TEST_F(ChestsTest, ASecondShowStartsANewWindowInsteadOfStackingTiles) {
    StoreBefore(R"({"KeysCount":1,"OpenedChestsCount":0})");
    LobbyRun& run = Start();
    OpenChestsUI& window = run.Window();
    window.Show({});
    window.allChestUI[0]->Button()->Press();
    window.Show({});
    run.Engine().RunFrame();
    EXPECT_EQ(window.allChestUI.size(), 9u);
    // Counts the objects in the scene as well as the list, so tiles of the first window that
    // stayed behind would show up as more than nine.
    EXPECT_EQ(LobbyRun::Find(run.WindowRoot(), "ChestsParent").GetComponentsInChildren<ChestInChestsUI>().size(), 9u);
    EXPECT_EQ(window.GeneratedChests().size(), 9u);
    run.Chests().AddKey(1);
    // The count went 1, 0, 1, so one tile is unlocked. It is tile 0 again, since the new window
    // does not carry over the opening made in the old one.
    EXPECT_EQ(Clickable(window), FirstClickable(1)) << "the keys are followed once";
    EXPECT_THAT(Errors(), IsEmpty());
}

// One limit on the extra-keys button, with the number of presses made and the state expected
// afterwards. `PrintTo` lets GoogleTest name the case in its messages instead of dumping bytes.
struct ExtraKeysCase {
    const char* name;
    std::int32_t perWindow;  // CountShowAdPerOneChestsWindow
    int presses;
    int actions;  // extra-keys actions run
    bool enabledAfter;
    friend void PrintTo(const ExtraKeysCase& c, std::ostream* out) { *out << c.name; }
};

class ChestsExtraKeysTest : public ChestsTest, public ::testing::WithParamInterface<ExtraKeysCase> {};

// Nothing is stored beforehand, so the keys start at zero and every unlocked tile comes from the
// action. With a limit of 2 and three presses, the action runs twice, giving 4 keys and tiles 0 to
// 3 clickable.
TEST_P(ChestsExtraKeysTest, TheExtraKeysButtonWorksAConfiguredNumberOfTimesPerWindow) {
    const ExtraKeysCase& c = GetParam();
    ChestsSetup setup;
    setup.CountShowAdPerOneChestsWindow = c.perWindow;
    LobbyRun& run = Start(setup);
    OpenChestsUI& window = run.Window();
    int actions = 0;
    // The action grants two keys, which unlock tiles at once.
    const auto action = [&] {
        ++actions;
        run.Chests().AddKey(2);
    };
    window.Show(action);
    engine::ui::Button& more = run.WindowButton("GetMoreKeysButton");
    // Presses go on after the limit is reached, which shows that a disabled button runs no action.
    for (int i = 0; i < c.presses; ++i) more.Press();
    EXPECT_EQ(actions, c.actions);
    EXPECT_EQ(more.IsInteractable(), c.enabledAfter);
    EXPECT_EQ(Clickable(window), FirstClickable(2 * c.actions));
    // The granted keys are unspent and chests are still closed, so leaving stays blocked.
    EXPECT_FALSE(run.WindowButton("NextButton").IsInteractable());

    // A new window has its uses again.
    window.Hide();
    window.Show(action);
    // `more` was looked up before the window was hidden and is used again here: the button belongs
    // to the window and outlives the tiles of one showing.
    EXPECT_TRUE(more.IsInteractable());
    // The remaining count starts at the configured value even when that is zero or negative, the
    // values for which the button never runs out.
    EXPECT_EQ(window.CountAdShowsLeft(), c.perWindow);
    EXPECT_THAT(Errors(), IsEmpty());
}

// Zero and negative limits mean no limit: three presses run three actions and leave the button
// enabled. The name of each case becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ChestsExtraKeysTest,
                         ::testing::Values(ExtraKeysCase{"TwiceThenDisabled", 2, 3, 2, false},
                                           ExtraKeysCase{"OnceStillEnabled", 2, 1, 1, true},
                                           ExtraKeysCase{"ZeroNeverDisables", 0, 3, 3, true},
                                           ExtraKeysCase{"NegativeNeverDisables", -1, 3, 3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A stored key count and a number of taps, with the tiles and the next button expected after those
// taps.
struct LeaveCase {
    const char* name;
    std::int32_t keys;
    int taps;  // tiles opened, in order
    std::vector<bool> clickable;
    bool nextEnabled;
    friend void PrintTo(const LeaveCase& c, std::ostream* out) { *out << c.name; }
};

class ChestsLeaveTest : public ChestsTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(ChestsLeaveTest, TheNextButtonClosesTheWindowOnceNothingIsLeftToOpen) {
    const LeaveCase& c = GetParam();
    StoreBefore(R"({"KeysCount":)" + std::to_string(c.keys) + R"(,"OpenedChestsCount":0})");
    LobbyRun& run = Start();
    OpenChestsUI& window = run.Window();
    window.Show({});
    // Taps go from tile 0 upwards, so each one lands on the first unopened tile, which is unlocked
    // as long as a key remains.
    for (int i = 0; i < c.taps; ++i) window.allChestUI[static_cast<std::size_t>(i)]->Button()->Press();
    EXPECT_EQ(Clickable(window), c.clickable);
    engine::ui::Button& next = run.WindowButton("NextButton");
    EXPECT_EQ(next.IsInteractable(), c.nextEnabled);
    // The button is pressed in every case, enabled or not; when it is disabled the window has to
    // stay open.
    next.Press();
    EXPECT_EQ(window.Owner().ActiveSelf(), !c.nextEnabled);
}

// Leaving needs either no usable key or no closed chest. "KeysLeft" opens tile 0 with one of 3
// keys, and the other 2 unlock tiles 1 and 2. Twelve keys unlock only the nine tiles there are,
// and a negative count behaves like zero.
INSTANTIATE_TEST_SUITE_P(Cases, ChestsLeaveTest,
                         ::testing::Values(LeaveCase{"NoKeys", 0, 0, FirstClickable(0), true},
                                           LeaveCase{"KeysLeft", 3, 1, FirstClickable(2, 1), false},
                                           LeaveCase{"MoreKeysThanChests", 12, 0, FirstClickable(9), false},
                                           // Nine chests opened with three keys to spare: nothing else could close it.
                                           LeaveCase{"EveryChestOpenedWithKeysToSpare", 12, 9, FirstClickable(0), true},
                                           LeaveCase{"KeysBelowZero", -2, 0, FirstClickable(0), true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Opens two chests, starts the game again on the same store file with the window never hidden, and
// checks that keys, coins and the lifetime count carry on.
TEST_F(ChestsTest, KeysAndOpenedChestsSurviveARestartInTheMiddleOfAWindow) {
    ChestsSetup setup;
    setup.GiveSkinInOpenedChestNumber = 5;
    StoreBefore(R"({"KeysCount":5,"OpenedChestsCount":0})");
    {
        // This reference lives in its own block because the second `Start` destroys the run it
        // refers to.
        LobbyRun& run = Start(setup);
        run.Window().Show({});
        const auto contents = run.Window().GeneratedChests();
        // Five keys unlock tiles 0 to 4, so tile 4 can be tapped first; the four keys left then
        // unlock tiles 0 to 3, which include tile 2.
        run.Window().allChestUI[4]->Button()->Press();
        run.Window().allChestUI[2]->Button()->Press();
        // Rewards follow the order of opening, not the tile: tile 4 gets the first entry and tile
        // 2 the second. Stepping from the address of the first entry relies on the entries lying
        // next to each other in memory.
        EXPECT_EQ(run.Coins().CoinsCount, contents.front().CoinsReward + std::next(&contents.front())->CoinsReward);
    }
    // A fresh store reads this from the file while the first run is still alive, so the coins must
    // already have been saved at the opening and not at shutdown.
    const std::string coinsBefore = *StoredText("CoinsModel");
    // The process ends with the window open, then starts again.
    LobbyRun& run = Start(setup);
    // 5 stored keys minus 2 openings.
    EXPECT_EQ(run.Chests().KeysCount, 3);
    EXPECT_EQ(run.Chests().OpenedChestsCount, 2);
    EXPECT_EQ(StoredText("CoinsModel"), coinsBefore);
    run.Window().Show({});
    EXPECT_EQ(Clickable(run.Window()), FirstClickable(3));
    // The lifetime count goes on: the skin comes with the third opening of the new window.
    for (int i = 0; i < 3; ++i) run.Window().allChestUI[static_cast<std::size_t>(i)]->Button()->Press();
    // Two openings before the restart and three after it make 5, the configured skin number; the
    // fourth, on tile 1, must still give coins.
    EXPECT_EQ(run.Window().allChestUI[2]->Label()->Content, "Skin!!!");
    EXPECT_NE(run.Window().allChestUI[1]->Label()->Content, "Skin!!!");
    // The text is compared exactly, including the field order: 3 - 3 = 0 keys and 2 + 3 = 5
    // openings.
    EXPECT_EQ(StoredText("ChestsModel"), R"({"KeysCount":0,"OpenedChestsCount":5})");
    EXPECT_THAT(Errors(), IsEmpty());
}

// Follows one key through its flight, arrival and effect. The waits add up to 0.35, 0.75, 2.55 and
// 2.85 seconds after the key is added, so changing the flight time or the effect's lifetime means
// adjusting them.
TEST_F(ChestsTest, AnArrivingKeyFliesIntoItsSlotAndSparklesThereForTwoSeconds) {
    StoreBefore(R"({"KeysCount":1,"OpenedChestsCount":0})");
    LobbyRun& run = Start();
    ThreeKeysTopUI& keys = run.Keys();
    keys.Show();
    const auto visible = [&] {
        std::vector<bool> shown;
        for (auto& slot : keys.Keys()) shown.push_back(slot.EnabledKey()->Owner().ActiveSelf());
        return shown;
    };
    EXPECT_THAT(visible(), ElementsAre(true, false, false));

    // The row already shows one key, so the new one belongs to slot 1; slot 0 stays as it is.
    run.Chests().AddKey(1);
    auto& slot = keys.Keys()[1];
    engine::ui::RectTransform& key = *slot.EnabledKey();
    // The start point is read from the built template, so moving it there does not break the test.
    const engine::Vector2 start = LobbyRun::Find(keys.Owner(), "KeySlot1")
                                      .GetTransform()
                                      .Find("GiveKeyStartPoint")
                                      ->Owner()
                                      .GetComponent<engine::ui::RectTransform>()
                                      ->AnchoredPosition;
    // A start point at zero would coincide with the resting position and make the distance checks
    // below meaningless.
    ASSERT_NE(start, engine::Vector2(0.0f));
    // No frame has run since the key was added, so it has to be put at the start point at once and
    // not on the next update.
    EXPECT_EQ(key.AnchoredPosition, start);
    EXPECT_THAT(visible(), ElementsAre(true, true, false));
    engine::GameObject& effectPlace =
        LobbyRun::Find(LobbyRun::Find(keys.Owner(), "KeySlot1"), "EnablingParticlesPosition");
    const auto effects = [&] { return effectPlace.GetComponentsInChildren<engine::anim::ParticleEffect>().size(); };

    run.RunSeconds(0.35);
    // After 21 frames the key must have left the start point without having reached its slot,
    // where its anchored position is zero.
    EXPECT_GT(glm::length(key.AnchoredPosition), 0.0f);
    EXPECT_LT(glm::length(key.AnchoredPosition), glm::length(start)) << "on its way";
    EXPECT_EQ(effects(), 0u);
    run.RunSeconds(0.4);
    EXPECT_EQ(key.AnchoredPosition, engine::Vector2(0.0f));
    // An assertion that stops the test, because the next line takes the first child, which exists
    // only if the effect was created.
    ASSERT_EQ(effects(), 1u) << "the effect appears when the key arrives";
    engine::GameObject& effect = effectPlace.GetTransform().GetChild(0).Owner();
    EXPECT_TRUE(effect.ActiveSelf());
    EXPECT_EQ(effect.GetComponent<engine::ui::RectTransform>()->AnchoredPosition, engine::Vector2(0.0f));
    run.RunSeconds(1.8);
    EXPECT_EQ(effects(), 1u);
    run.RunSeconds(0.3);
    EXPECT_EQ(effects(), 0u) << "gone 2 s after it appeared";
    EXPECT_THAT(Errors(), IsEmpty());
}

// A key count before and after one change, with the slots that should animate and those that
// should show a key right after it.
struct KeyRowCase {
    const char* name;
    std::int32_t before;
    std::int32_t after;
    std::vector<bool> flying;  // slots whose key starts to fly in
    std::vector<bool> shown;
    friend void PrintTo(const KeyRowCase& c, std::ostream* out) { *out << c.name; }
};

class ChestsKeyRowTest : public ChestsTest, public ::testing::WithParamInterface<KeyRowCase> {};

TEST_P(ChestsKeyRowTest, GainedKeysFlyInAndLostKeysLeaveTheirSlots) {
    const KeyRowCase& c = GetParam();
    StoreBefore(R"({"KeysCount":)" + std::to_string(c.before) + R"(,"OpenedChestsCount":0})");
    LobbyRun& run = Start();
    ThreeKeysTopUI& keys = run.Keys();
    keys.Show();
    // The whole change goes through one call, and a loss is a negative amount: 3 to 2 adds -1,
    // while -2 to 1 adds 3.
    run.Chests().AddKey(c.after - c.before);
    std::vector<bool> flying, shown;
    // Both states are read before any frame runs, so a flight that has just begun still counts as
    // active.
    for (auto& slot : keys.Keys()) {
        flying.push_back(slot.GiveKeyTween().IsActive());
        shown.push_back(slot.EnabledKey()->Owner().ActiveSelf());
    }
    EXPECT_EQ(flying, c.flying);
    EXPECT_EQ(shown, c.shown);
    // Three seconds outlast any flight, after which each key, shown or hidden, must rest at its
    // slot's zero position.
    run.RunSeconds(3.0);
    for (auto& slot : keys.Keys()) EXPECT_EQ(slot.EnabledKey()->AnchoredPosition, engine::Vector2(0.0f));
}

// Only slots that go from empty to filled animate. From 2 to 6 just slot 2 flies, since slots 0
// and 1 were full and keys beyond the third have no slot; from 5 to 4 nothing changes, as three
// slots stay filled.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChestsKeyRowTest,
    ::testing::Values(KeyRowCase{"OneToThree", 1, 3, {false, true, true}, {true, true, true}},
                      KeyRowCase{"ThreeToTwo", 3, 2, {false, false, false}, {true, true, false}},
                      KeyRowCase{"ThreeToNone", 3, 0, {false, false, false}, {false, false, false}},
                      KeyRowCase{"TwoToSix", 2, 6, {false, false, true}, {true, true, true}},
                      KeyRowCase{"FiveToFour", 5, 4, {false, false, false}, {true, true, true}},
                      KeyRowCase{"FiveToOne", 5, 1, {false, false, false}, {true, false, false}},
                      KeyRowCase{"BelowZeroToOne", -2, 1, {true, false, false}, {true, false, false}},
                      KeyRowCase{"NoneToBelowZero", 0, -1, {false, false, false}, {false, false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChestsTest, AKeySpentOnItsWayInLeavesNoArrivalEffect) {
    StoreBefore(R"({"KeysCount":0,"OpenedChestsCount":0})");
    LobbyRun& run = Start();
    ThreeKeysTopUI& keys = run.Keys();
    keys.Show();
    // The slot is looked up first because the other slots hold an object of the same name; a
    // search from the row itself could find the wrong one.
    engine::GameObject& effectPlace =
        LobbyRun::Find(LobbyRun::Find(keys.Owner(), "KeySlot0"), "EnablingParticlesPosition");
    run.Chests().AddKey(1);
    run.RunSeconds(0.3);
    // At 0.3 seconds the key is still flying, so spending it has to stop the flight as well as
    // hide the key.
    run.Chests().SpentKey();
    EXPECT_FALSE(keys.Keys()[0].EnabledKey()->Owner().ActiveSelf());
    // This brings the time to 1.3 seconds, past the moment of arrival but well within an effect's
    // two seconds, so an effect created by mistake would still be there to be found.
    run.RunSeconds(1.0);
    EXPECT_TRUE(effectPlace.GetComponentsInChildren<engine::anim::ParticleEffect>().empty());

    // A key that comes again starts its flight from the start point.
    run.Chests().AddKey(1);
    run.RunSeconds(0.35);
    // The second flight keeps the timing of an undisturbed one: still out at 0.35 seconds and
    // arrived by 0.75, with exactly one effect.
    EXPECT_GT(glm::length(keys.Keys()[0].EnabledKey()->AnchoredPosition), 0.0f);
    run.RunSeconds(0.4);
    EXPECT_EQ(effectPlace.GetComponentsInChildren<engine::anim::ParticleEffect>().size(), 1u);
}

TEST_F(ChestsTest, AHiddenKeyRowNoLongerFollowsTheKeys) {
    LobbyRun& run = Start();
    ThreeKeysTopUI& keys = run.Keys();
    keys.Show();
    keys.Hide();
    run.Chests().AddKey(2);
    // No slot may start a flight while the row is hidden, although the key count went from 0 to 2.
    for (auto& slot : keys.Keys()) EXPECT_FALSE(slot.GiveKeyTween().IsActive());
    keys.Show();
    // Showing the row again reads the current count, so the two keys gained in the meantime fill
    // slots 0 and 1.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(keys.Keys()[i].EnabledKey()->Owner().ActiveSelf(), i < 2);
}

}  // namespace
}  // namespace progression
