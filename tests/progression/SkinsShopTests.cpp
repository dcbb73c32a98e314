/*
 * Plays the skins shop screen as a player would, by pressing its buttons and running frames, and
 * compares what the tiles, price and buy button show with what the skins and coins models hold.
 * Start sets up a run from a skin list, prices, a coin balance and, if given, a saved skins
 * record; Show then opens the screen, and RunFrames moves time on by 20 ms a frame. A frame has to
 * pass after opening before the skins' own icons are in. BuyAndFollow takes one purchase from the
 * press to the worn skin, and the buying test chains it until the draw is empty.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/ParticleEffect.h"
#include "engine/anim/UiAnimationPlayer.h"
#include "engine/core/Random.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "progression/SkinsShopFixture.h"

namespace progression {
namespace {

using ::testing::ElementsAre;
using testing::SkinsShopTest;
using testing::TestSkin;

// Whatever a default-built Color holds; the tests expect it as the outline of tiles that are not
// worn.
const engine::Color White{};
// 0xd3 is 211, so green is about 0.827; 0x4d is 77, so blue is about 0.302.
const engine::Color Gold{1.0f, 0xd3 / 255.0f, 0x4d / 255.0f, 1.0f};  // the template's selection colour

/// default, three skins for the random draw and one that is excluded from it.
const std::vector<TestSkin> ShopSkins = {{"default"}, {"ninja"}, {"robot"}, {"pirate"}, {"golden", 1, true}};

/// What a tile shows.
struct TileLook {
    // Sprite name, either a skin's own such as "skins/robot" or one of the shared "ui/" pictures.
    std::string icon;
    bool clickable;
    engine::Color outline;

    // Lets one EXPECT_EQ cover icon, button state and outline together.
    friend bool operator==(const TileLook&, const TileLook&) = default;
    // GoogleTest prints values through this operator, so a failed comparison shows both looks in
    // words.
    friend std::ostream& operator<<(std::ostream& out, const TileLook& look) {
        return out << "{" << look.icon << (look.clickable ? ", clickable" : ", not clickable") << ", outline "
                   << look.outline.r << "/" << look.outline.g << "/" << look.outline.b << "}";
    }
};

// Adds readers that go to the scene objects at the time of the call, so a test sees the screen as
// it stands after the last frame or press.
class SkinsShopFlowTest : public SkinsShopTest {
protected:
    // The icon arrives by an asynchronous load, so the same tile can give "ui/default" right after
    // Show and its own sprite one frame later.
    TileLook Look(const std::string& skinId) {
        SkinsShopElementUI& tile = Tile(skinId);
        return {Child(tile.Owner(), "Icon").GetComponent<engine::ui::Image>()->Sprite.Name,
                tile.Owner().GetComponent<engine::ui::Button>()->IsInteractable(),
                Child(tile.Owner(), "Outline").GetComponent<engine::ui::Image>()->Color};
    }

    std::string PriceText() { return ShopObject("Price").GetComponent<engine::ui::Text>()->Content; }
    engine::ui::Button& BuyButton() { return *ShopObject("BuyButton").GetComponent<engine::ui::Button>(); }
    // The blocker is up from the press of the buy button until the new skin's particles start.
    bool Blocked() { return ShopObject("UiBlocker").ActiveSelf(); }

    /// Highlights asked of each tile's animation so far (the long clip playing, or queued).
    std::map<std::string, std::size_t> Highlights() {
        std::map<std::string, std::size_t> counts;
        for (SkinsShopElementUI* tile : Shop().Tiles()) {
            const engine::anim::UiAnimationPlayer& player = tile->HighlightAnim();
            // Only the roulette queues clips.
            const bool playing = player.CurrentClipName() == SkinsShopUI::HighlightClip;
            // The first highlight plays at once and later ones queue behind it, so a tile asked
            // twice gives 1 + 1 = 2. The sum stands for requests made only as long as no highlight
            // clip ends in between, because a finished clip drops out of it.
            counts[tile->SkinId()] = (playing ? 1 : 0) + player.QueuedCount();
        }
        return counts;
    }

    // Sums the growth over the tiles. Both maps must come from the same set of tiles: at() throws
    // for an id that has no count in the earlier one.
    static std::size_t Added(const std::map<std::string, std::size_t>& before,
                             const std::map<std::string, std::size_t>& after) {
        std::size_t added = 0;
        for (const auto& [id, count] : after) added += count - before.at(id);
        return added;
    }

    /// Presses the buy button and follows the roulette frame by frame: a highlight on a tile not
    /// owned every 160 ms (8 frames), 2 x n of them, the purchase at the end of the last one, the
    /// bought tile's default clip at once and, 80 ms later, its particles, the blocker gone and the
    /// skin worn. Returns the skin bought.
    std::string BuyAndFollow(std::int32_t price) {
        auto& skins = Model<SkinsModel>();
        auto& coins = Model<CoinsModel>();
        // Taken before the press, since the purchase changes ownership. It includes skins excluded
        // from the draw: "golden" is highlighted although it cannot be won.
        std::vector<std::string> notOwned;
        for (SkinsShopElementUI* tile : Shop().Tiles()) {
            if (!skins.IsOwned(tile->SkinId())) notOwned.push_back(tile->SkinId());
        }
        // With five skins and one owned this is 2 x 4 = 8 highlights, then 6 and 4 for the next
        // two purchases.
        const std::size_t loops = 2 * notOwned.size();
        const std::int32_t balance = coins.CoinsCount;
        const std::int32_t count = skins.RandomOpenCount;
        const std::optional<std::string> worn = skins.ActiveSkinId;
        // The baseline absorbs counts still standing from an earlier roulette, so only highlights
        // of this purchase are measured.
        const auto before = Highlights();

        BuyButton().Press();
        EXPECT_TRUE(Blocked());
        // The press itself asks for the first highlight, hence the check before any frame. Seven
        // frames are 140 ms and must change nothing; the eighth completes 160 ms and brings the
        // next highlight or, in the last round, the purchase.
        for (std::size_t highlight = 1; highlight <= loops; ++highlight) {
            EXPECT_EQ(Added(before, Highlights()), highlight) << "highlight " << highlight << " is asked at once";
            RunFrames(7);
            EXPECT_EQ(Added(before, Highlights()), highlight) << "no highlight before 160 ms";
            EXPECT_EQ(skins.RandomOpenCount, count) << "nothing is bought during the roulette";
            RunFrames(1);
        }
        // The bought tile is in notOwned, which was filled before the press, so its dropped
        // highlights are not compared here.
        for (const auto& [id, added] : Highlights()) {
            if (std::find(notOwned.begin(), notOwned.end(), id) == notOwned.end()) {
                EXPECT_EQ(added, before.at(id)) << "an owned tile " << id << " was highlighted";
            }
        }
        EXPECT_EQ(skins.RandomOpenCount, count + 1);
        EXPECT_EQ(coins.CoinsCount, balance - price);
        // A purchase appends to the owned list, so the last entry is the skin just won.
        const std::string bought = skins.OwnedSkinIds->back();
        SkinsShopElementUI& tile = Tile(bought);
        // Going back to the default clip also empties the queue; otherwise leftover highlights
        // would still play on the bought tile.
        EXPECT_EQ(tile.HighlightAnim().CurrentClipName(), tile.HighlightAnim().DefaultClip);
        EXPECT_EQ(tile.HighlightAnim().QueuedCount(), 0u);
        EXPECT_FALSE(tile.Particles().IsEmitting());
        EXPECT_TRUE(Blocked());
        EXPECT_EQ(skins.ActiveSkinId, worn) << "the new skin is put on with the particles";

        // Three frames are 60 ms; the fourth reaches the 80 ms at which particles, blocker and
        // worn skin change together.
        RunFrames(3);
        EXPECT_FALSE(tile.Particles().IsEmitting()) << "the particles wait 80 ms";
        EXPECT_TRUE(Blocked());
        RunFrames(1);
        EXPECT_TRUE(tile.Particles().IsEmitting());
        EXPECT_FALSE(Blocked());
        EXPECT_EQ(skins.ActiveSkinId, bought);
        EXPECT_EQ(Look(bought).outline, Gold);
        return bought;
    }
};

TEST_F(SkinsShopFlowTest, FreshPlayerSeesTheDefaultSkinWornAndTheOthersClosedOrLocked) {
    // A copy, so the extra skin stays out of the list the other tests share.
    std::vector<TestSkin> skins = ShopSkins;
    skins.push_back({"ghost", 1, false, 0, "skins/none"});  // an icon that does not exist
    Start(skins, {100, 200}, 0, R"({"OwnedSkinIds":["default","ghost"],"ActiveSkinId":"default","RandomOpenCount":0})");
    Shop().Show();
    EXPECT_EQ(Shop().Tiles().size(), skins.size());
    EXPECT_EQ(Look("default"), (TileLook{"ui/default", true, Gold})) << "the default icon while the own one loads";
    RunFrames(1);
    // Not owned gives "closed" if the draw can bring the skin and "locked" if it is excluded.
    // "ghost" is owned, so it can be clicked, but its icon does not load and the default picture
    // stays, without an error being logged.
    const std::vector<std::pair<std::string, TileLook>> expected = {
        {"default", {"skins/default", true, Gold}}, {"ninja", {"ui/closed", false, White}},
        {"robot", {"ui/closed", false, White}},     {"pirate", {"ui/closed", false, White}},
        {"golden", {"ui/locked", false, White}},    {"ghost", {"ui/default", true, White}},
    };
    for (const auto& [id, look] : expected) EXPECT_EQ(Look(id), look) << id;
    EXPECT_FALSE(Blocked());
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
}

TEST_F(SkinsShopFlowTest, TilesAreLaidOutInRowsUnderTheItems) {
    Start(ShopSkins, {100});
    Shop().Show();
    RunFrames(1);
    // Stops the test here on a wrong count, because the loop below indexes five expected positions
    // by tile.
    ASSERT_EQ(Shop().Tiles().size(), 5u);
    // Cells lie 210 + 20 = 230 apart. A full row is 4 x 210 + 3 x 20 = 900 wide, so the first
    // centre is at -450 + 105 = -345. The fifth tile starts a second row at the left, at -105 -
    // 230 = -335, and is not centred on its own.
    std::vector<engine::Vector2> at;
    for (SkinsShopElementUI* tile : Shop().Tiles()) {
        EXPECT_EQ(&tile->Owner().GetTransform().Parent()->Owner(), &ShopObject("Items"));
        at.push_back(tile->Owner().GetComponent<engine::ui::RectTransform>()->AnchoredPosition);
    }
    // Rows of four cells of 210 with gaps of 20, centred.
    const std::vector<engine::Vector2> expected = {{-345, -105}, {-115, -105}, {115, -105}, {345, -105}, {-345, -335}};
    for (std::size_t i = 0; i < at.size(); ++i) {
        EXPECT_NEAR(at[i].x, expected[i].x, 1e-3f) << "tile " << i;
        EXPECT_NEAR(at[i].y, expected[i].y, 1e-3f) << "tile " << i;
    }
}

// Uses the built-in configuration instead of ShopSkins, so adding skins to the game until the grid
// outgrows the panel fails here.
TEST_F(SkinsShopFlowTest, TheGamesSkinsFitThePanelAboveTheBuyButton) {
    StartWithBuiltInConfiguration();
    Shop().Show();
    RunFrames(1);
    // Without tiles the loop below would pass without checking anything.
    ASSERT_FALSE(Shop().Tiles().empty());
    // Canvas rectangles share one coordinate system, which makes objects with different parents
    // comparable.
    const auto rectOf = [](const engine::GameObject& object) {
        return object.GetComponent<engine::ui::RectTransform>()->CanvasRect();
    };
    const engine::ui::Rect panel = rectOf(ShopObject("Panel"));
    const engine::ui::Rect buy = rectOf(ShopObject("BuyButton"));
    for (SkinsShopElementUI* tile : Shop().Tiles()) {
        const engine::ui::Rect cell = rectOf(tile->Owner());
        EXPECT_GE(cell.X, panel.X) << tile->SkinId();
        EXPECT_LE(cell.X + cell.Width, panel.X + panel.Width) << tile->SkinId();
        EXPECT_LE(cell.Y + cell.Height, panel.Y + panel.Height) << tile->SkinId();
        // Y grows upwards, so this holds the tile's bottom edge against the button's top edge.
        EXPECT_GE(cell.Y, buy.Y + buy.Height) << tile->SkinId() << " runs into the buy button";
    }
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
}

TEST_F(SkinsShopFlowTest, BuyingRandomSkinsUntilEveryOneIsOwned) {
    // A fixed seed makes the draw repeatable; the checks still do not depend on which skin comes
    // first.
    engine::Random::Seed(17);
    // Four prices for three drawable skins, so that a price is left over when the draw is empty.
    Start(ShopSkins, {100, 200, 300, 400}, 1000);
    auto& skins = Model<SkinsModel>();
    auto& coins = Model<CoinsModel>();
    Shop().Show();
    RunFrames(1);
    EXPECT_EQ(PriceText(), "100");
    EXPECT_TRUE(BuyButton().IsInteractable());

    std::vector<std::string> bought;
    bought.push_back(BuyAndFollow(100));
    EXPECT_EQ(PriceText(), "200");
    bought.push_back(BuyAndFollow(200));
    EXPECT_EQ(PriceText(), "300");
    EXPECT_TRUE(BuyButton().IsInteractable());

    // The shop does not follow the balance, and a purchase does not check it: coins spent
    // elsewhere leave the button on, and the last purchase takes the balance below zero.
    coins.SpentCoins(650);
    EXPECT_TRUE(BuyButton().IsInteractable());
    bought.push_back(BuyAndFollow(300));
    // 1000 - 100 - 200 - 650 leaves 50, and the price of 300 takes it to -250.
    EXPECT_EQ(coins.CoinsCount, -250);

    // The order of the draw is random, so the names are sorted before they are compared.
    std::sort(bought.begin(), bought.end());
    EXPECT_THAT(bought, ElementsAre("ninja", "pirate", "robot"));
    // The two questions differ by "golden", which is not owned but is excluded from the draw.
    EXPECT_TRUE(skins.AllRandomSkinsOpened());
    EXPECT_FALSE(skins.AllSkinsOpened());

    // Every skin of the draw owned, a price left: it still shows, the button stays off even with
    // the coins for it.
    coins.AddCoins(5000);
    // The balance is now -250 + 5000 = 4750, well above 400. Pressing a tile makes the shop react
    // after the coins came in, so the button is read off for lack of skins and not for lack of
    // money.
    Tile("default").Owner().GetComponent<engine::ui::Button>()->Press();
    EXPECT_EQ(skins.ActiveSkinId, "default");
    EXPECT_EQ(PriceText(), "400");
    EXPECT_FALSE(BuyButton().IsInteractable());
    RunFrames(1);
    EXPECT_EQ(Look("default"), (TileLook{"skins/default", true, Gold}));
    for (const std::string& id : bought) EXPECT_EQ(Look(id), (TileLook{"skins/" + id, true, White})) << id;
    EXPECT_EQ(Look("golden"), (TileLook{"ui/locked", false, White}));
    EXPECT_THAT(Errors(), ::testing::IsEmpty());

    // What a later start finds.
    Restart();
    // The models are looked up again, since the references taken above belong to the run before
    // the restart.
    EXPECT_EQ(Model<SkinsModel>().RandomOpenCount, 3);
    EXPECT_EQ(Model<SkinsModel>().ActiveSkinId, "default");
    // "default" and the three bought skins.
    EXPECT_EQ(Model<SkinsModel>().OwnedSkinIds->size(), 4u);
    EXPECT_EQ(Model<CoinsModel>().CoinsCount, 4750);
}

TEST_F(SkinsShopFlowTest, SelectingAnOwnedTileWearsItAndAClosedOneCannotBeClicked) {
    Start(ShopSkins, {100}, 0, R"({"OwnedSkinIds":["default","robot"],"ActiveSkinId":"default","RandomOpenCount":0})");
    Shop().Show();
    RunFrames(1);
    // Neither tile is interactable, so the presses must leave the worn skin alone.
    Tile("ninja").Owner().GetComponent<engine::ui::Button>()->Press();
    Tile("golden").Owner().GetComponent<engine::ui::Button>()->Press();
    EXPECT_EQ(Model<SkinsModel>().ActiveSkinId, "default");

    Tile("robot").Owner().GetComponent<engine::ui::Button>()->Press();
    EXPECT_EQ(Model<SkinsModel>().ActiveSkinId, "robot");
    RunFrames(1);
    EXPECT_EQ(Look("robot"), (TileLook{"skins/robot", true, Gold}));
    // The skin taken off stays owned and clickable and loses just its gold outline.
    EXPECT_EQ(Look("default"), (TileLook{"skins/default", true, White}));
    Restart();
    EXPECT_EQ(Model<SkinsModel>().ActiveSkinId, "robot") << "the choice was saved";
}

TEST_F(SkinsShopFlowTest, PriceAndBuyButtonFollowTheProgressionTheBalanceAndTheDraw) {
    // One saved state and balance with the price text and button state they should give.
    struct Case {
        const char* what;
        std::int32_t coins;
        std::string skins;
        std::string price;
        bool enabled;
    };
    const std::string fresh = R"({"OwnedSkinIds":["default"],"ActiveSkinId":"default","RandomOpenCount":0})";
    // RandomOpenCount picks the price: 0 gives 100, 1 gives 200, and 2 is past the end of {100,
    // 200} and gives "max". The last case keeps the count at 0, so that a price and the coins for
    // it exist and only the empty draw can turn the button off.
    const std::vector<Case> cases = {
        {"a coin short", 99, fresh, "100", false},
        {"just enough", 100, fresh, "100", true},
        {"second price", 1000, R"({"OwnedSkinIds":["default","ninja"],"ActiveSkinId":"default","RandomOpenCount":1})",
         "200", true},
        {"progression used up", 1000,
         R"({"OwnedSkinIds":["default","ninja"],"ActiveSkinId":"default","RandomOpenCount":2})", "max", false},
        {"every drawable skin owned", 1000,
         R"({"OwnedSkinIds":["default","ninja","robot","pirate"],"ActiveSkinId":"default","RandomOpenCount":0})", "100",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(ShopSkins, {100, 200}, c.coins, c.skins);
        Shop().Show();
        // No frame has run, so Show itself must have set the price and the button.
        EXPECT_EQ(PriceText(), c.price);
        EXPECT_EQ(BuyButton().IsInteractable(), c.enabled);
        // Ends this run before the next case starts one with its own saved state.
        _run.reset();
    }
}

TEST_F(SkinsShopFlowTest, ClosingWhileIconsLoadRemovesEveryTileAndLogsTheCancelledLoads) {
    Start(ShopSkins, {100}, 0, R"({"OwnedSkinIds":["default","robot"],"ActiveSkinId":"default","RandomOpenCount":0})");
    Shop().Show();
    ShopObject("CloseButton").GetComponent<engine::ui::Button>()->Press();  // before the icons load
    EXPECT_FALSE(Shop().Owner().ActiveSelf());
    // The tile list empties at once, while the tile objects are checked only after a frame has
    // run.
    EXPECT_TRUE(Shop().Tiles().empty());
    RunFrames(1);
    EXPECT_EQ(ShopObject("Items").GetTransform().ChildCount(), 0u) << "every tile object is destroyed";
    // Show and its UpdateUI each started a load on both owned tiles.
    EXPECT_EQ(Errors().size(), 4u) << "one for each cancelled load";

    // Open again and close by the back button once the icons are in.
    Shop().Show();
    // Opening again must build the full set anew after the tiles were destroyed.
    EXPECT_EQ(Shop().Tiles().size(), ShopSkins.size());
    RunFrames(1);
    EXPECT_EQ(Look("robot").icon, "skins/robot");
    ShopObject("CloseBackButton").GetComponent<engine::ui::Button>()->Press();
    RunFrames(1);
    EXPECT_FALSE(Shop().Owner().ActiveSelf());
    EXPECT_EQ(ShopObject("Items").GetTransform().ChildCount(), 0u);
    EXPECT_EQ(Errors().size(), 4u) << "nothing was pending at the second close";
}

TEST_F(SkinsShopFlowTest, AStopRightAfterThePurchaseLosesNothing) {
    Start(ShopSkins, {100, 200}, 150);
    Shop().Show();
    RunFrames(1);
    // Eight highlights of eight frames make 64 frames, which ends between the purchase and the
    // particles 80 ms later.
    BuyButton().Press();
    // Four tiles are not owned: eight highlights, 160 ms apart; the purchase ends the last one.
    RunFrames(8 * 8);
    ASSERT_EQ(Model<SkinsModel>().RandomOpenCount, 1);
    ASSERT_TRUE(ShopObject("UiBlocker").ActiveSelf()) << "the screen has not caught up yet";
    // Copied out, because the model it comes from goes with the restart.
    const std::string bought = Model<SkinsModel>().OwnedSkinIds->back();

    Restart();
    auto& skins = Model<SkinsModel>();
    EXPECT_EQ(skins.RandomOpenCount, 1);
    EXPECT_THAT(*skins.OwnedSkinIds, ElementsAre("default", bought));
    EXPECT_EQ(skins.ActiveSkinId, "default") << "wearing it came after the stop";
    // 150 - 100: the payment was saved together with the skin and the count.
    EXPECT_EQ(Model<CoinsModel>().CoinsCount, 50);
    Shop().Show();
    RunFrames(1);
    EXPECT_EQ(PriceText(), "200");
    // The 50 coins left do not reach the second price of 200.
    EXPECT_FALSE(BuyButton().IsInteractable());
    EXPECT_EQ(Look(bought), (TileLook{"skins/" + bought, true, White}));
}

}  // namespace
}  // namespace progression
