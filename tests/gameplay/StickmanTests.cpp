/*
 * Checks how runners lose and regain health, take finishing places, choose skins, show tags and
 * fail on bad injection data, using a simulated race world. Most tests build a bot from a
 * template, inject its movement and then its controller, call a game action such as a hit or a
 * finish, and read the outcome back from the components on the same object. Effects that need
 * frames are read only after stepping the world. The skin choice is also tested as a plain
 * function, with no world at all.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "GameplayTestSupport.h"
#include "engine/anim/LookAtConstraint.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/core/Random.h"
#include "engine/render/Camera.h"
#include "engine/render/TextMesh.h"
#include "gameplay/BotStickmanController.h"
#include "gameplay/CameraController.h"
#include "gameplay/PlaceController.h"
#include "gameplay/PlayerStickmanController.h"
#include "gameplay/StickmanSkin.h"
#include "gameplay/StickmanTag.h"
#include "util/Errors.h"

namespace gameplay::testing {
namespace {

using config::StickmanColor;
using config::StickmanMask;
using engine::Vector3;

// The four records share a health of 3 and differ in colour and mask, so a test picks a skin case
// by record id alone. The "runner" record leaves colour and mask to the defaults, which show as
// group Pink and mask child 0.
class Stickmen : public RaceWorld {
protected:
    Stickmen() {
        SetRunners({Runner("runner", 3), Runner("blue", 3, StickmanColor::Blue, StickmanMask::Random),
                    Runner("cone", 3, StickmanColor::Random, StickmanMask::Cone),
                    Runner("random", 3, StickmanColor::Random, StickmanMask::Random)});
    }

    /// A bot built from its template at `position` and injected with the record `id`.
    BotStickmanController& MakeBot(const std::string& id, const Vector3& position = Vector3(0.0f),
                                   PlaceController* places = nullptr, const std::string& tag = "Bot") {
        // Movement is injected before the controller, both with the same record id. The extra data
        // is a local that ends with this call, while the returned reference points into a world
        // object and is valid only until that object is destroyed.
        engine::GameObject& runner = Instantiate(RunnerTemplate("BotStickmanController"), position);
        InjectMove(runner, id);
        auto& bot = *runner.GetComponent<BotStickmanController>();
        const BotStickmanController::ExtraData data(id, places, tag);
        bot.Inject(Scope(), &data);
        return bot;
    }

    static engine::anim::Animator& AnimatorOf(const BaseStickmanController& runner) {
        // There is no null check, so the runner's template must carry an Animator on its root
        // object.
        return *runner.GetTransform().Owner().GetComponent<engine::anim::Animator>();
    }

    /// "group/mask" of every active skin object of the runner.
    static std::vector<std::string> ShownSkins(const BaseStickmanController& runner) {
        std::vector<std::string> shown;
        for (engine::Transform* group : runner.GetTransform().Children()) {
            // Tag and Crown are children of the runner too, but they are not colour groups and
            // would spoil the expected lists.
            if (group->Owner().Name() == "Tag" || group->Owner().Name() == "Crown") continue;
            if (group->Owner().ActiveSelf()) shown.push_back(group->Owner().Name());
            // Masks are read even under a hidden group, because ActiveSelf reports the object's
            // own flag. A mask left on in the wrong group therefore appears as an extra entry and
            // fails the size checks.
            for (engine::Transform* mask : group->Children()) {
                if (mask->Owner().ActiveSelf()) shown.push_back(group->Owner().Name() + "/" + mask->Owner().Name());
            }
        }
        return shown;
    }
};

TEST_F(Stickmen, HitsTakeHealthAndAtZeroRefillItAndRespawnAtTheStart) {
    struct Case {
        std::vector<int> hits;
        int health;
        bool respawned;
    };
    // Each case starts at health 3. Hits of 2 and 2 go 3, 1, -1 and refill to 3; four hits of 1 go
    // 3, 2, 1, 0, refill to 3 and end at 2, still counted as respawned. A hit of 0 changes nothing
    // and must not trigger a respawn.
    const Case cases[] = {
        {{1}, 2, false},   {{1, 1}, 1, false},      {{1, 1, 1}, 3, true},  // exactly zero
        {{5}, 3, true},                                                    // below zero
        {{2, 2}, 3, true},                                                 // below zero on the second
        {{0}, 3, false},   {{1, 1, 1, 1}, 2, true},                        // the refilled health counts down again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.hits));
        BotStickmanController& bot = MakeBot("runner", Vector3(0.0f, 1.0f, 0.0f));
        EXPECT_EQ(bot.Health(), 3);
        // Moving the bot 5 units from its start makes a respawn measurable: with a tolerance of
        // 0.5, x near 0 and x near 5 cannot be confused.
        bot.GetTransform().SetPosition(Vector3(5.0f, 1.0f, 0.0f));
        Step();
        bot.GetTransform().Owner().GetComponent<BaseMoveController>()->StopMove();  // stays there
        for (int damage : c.hits) bot.Hit(damage);
        Step();
        EXPECT_EQ(bot.Health(), c.health);
        const Vector3 position = bot.GetTransform().Position();
        if (c.respawned) {
            EXPECT_NEAR(position.x, 0.0f, 0.5f) << "back at the start";
            EXPECT_TRUE(AnimatorOf(bot).GetBool("Blinking"));
        } else {
            EXPECT_NEAR(position.x, 5.0f, 0.5f);
            EXPECT_FALSE(AnimatorOf(bot).GetBool("Blinking"));
        }
        // The next case builds a new bot at the same start, so the old one is removed first and
        // cannot get in its way.
        Engine().GetWorld().Destroy(bot.GetTransform().Owner());
        Step();
    }
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

// Health runs 3, 4, 14, 1 and then 0, which refills to 3. Healing past the configured value is
// kept, but it does not raise the value used by a refill.
TEST_F(Stickmen, HealsAddWithoutUpperBound) {
    BotStickmanController& bot = MakeBot("runner");
    bot.Heal(1);
    EXPECT_EQ(bot.Health(), 4);
    bot.Heal(10);
    EXPECT_EQ(bot.Health(), 14);
    bot.Hit(13);
    EXPECT_EQ(bot.Health(), 1) << "no refill while health stays above zero";
    bot.Hit(1);
    EXPECT_EQ(bot.Health(), 3) << "refilled to the configured health, not to the healed one";
}

TEST_F(Stickmen, RunnersTakePlacesInTheOrderTheyFinishAndOnlyTheFirstWins) {
    PlaceController places;
    std::vector<BotStickmanController*> bots;
    // All five bots share one place counter, which is what makes their places depend on each
    // other. They stand 2 units apart on x, from 0 to 8.
    for (int i = 0; i < 5; ++i) bots.push_back(&MakeBot("runner", Vector3(2.0f * i, 0.0f, 0.0f), &places));
    Step();
    const Place expected[] = {Place::First, Place::Second, Place::Third, Place::Fourth, Place::Fifth};
    for (int i : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(i);
        auto& move = *bots[i]->GetTransform().Owner().GetComponent<BaseMoveController>();
        // The target lies 10 units ahead and no frame runs before Finish, so the bot is still at z
        // 0. If Finish left the move active, the ten steps below would carry it forward and fail
        // the last check.
        move.MoveTo(Vector3(2.0f * i, 0.0f, 10.0f));
        // Earlier bots have already finished by now, so this also shows that a place is given only
        // by a runner's own Finish.
        EXPECT_EQ(bots[i]->Place(), Place::NotFinished);
        bots[i]->Finish();
        EXPECT_EQ(bots[i]->Place(), expected[i]);
        EXPECT_FALSE(move.Enabled()) << "input is off";
        EXPECT_EQ(AnimatorOf(*bots[i]).IsTriggerSet("Win"), i == 0);
        EXPECT_EQ(AnimatorOf(*bots[i]).IsTriggerSet("Lose"), i != 0);
    }
    Step(10);
    for (BotStickmanController* bot : bots) EXPECT_NEAR(bot->GetTransform().Position().z, 0.0f, 1e-4f) << "stopped";
}

TEST(SkinChoice, FixedAndRandomColoursAndMasks) {
    // Stands in for the child count of a group, giving nine masks whatever group is asked for.
    const auto nine = [](std::size_t) { return std::size_t{9}; };
    struct Case {
        StickmanColor color;
        StickmanMask mask;
        std::size_t children;
        int group;  // -1: drawn
        std::size_t child;
    };
    // Child 7 is the fallback for a mask that cannot be used. Vendetta is child 8, which fits
    // among 9 children but not among 8, so the latter gives 7; the out-of-range values 12 and -4
    // give 7 as well.
    const Case cases[] = {
        {StickmanColor::Pink, StickmanMask::Apple, 9, 0, 0},
        {StickmanColor::Green, StickmanMask::Vendetta, 9, 4, 8},
        {StickmanColor::Blue, StickmanMask::Random, 9, 1, 7},  // fixed colour: no random mask
        {StickmanColor::Random, StickmanMask::Cone, 9, -1, 5},
        {StickmanColor::Orange, StickmanMask::Vendetta, 8, 3, 7},  // not below the child count
        {StickmanColor::Orange, static_cast<StickmanMask>(12), 9, 3, 7},
        {StickmanColor::Purple, static_cast<StickmanMask>(-4), 9, 2, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.color) * 100 + static_cast<int>(c.mask));
        const SkinChoice choice = ChooseSkin(c.color, c.mask, 5, [&](std::size_t) { return c.children; });
        // A drawn group has no fixed expected value, so for those cases only the bound of five
        // groups is checked.
        if (c.group >= 0) {
            EXPECT_EQ(choice.Group, static_cast<std::size_t>(c.group));
        }
        EXPECT_LT(choice.Group, 5u);
        EXPECT_EQ(choice.Mask, c.child);
    }
    // Both random: every group and every mask comes up, and nothing outside.
    engine::Random::Seed(7);
    std::set<std::size_t> groups, masks;
    // With even draws, the chance that a given mask out of nine is missed 500 times is (8/9)^500,
    // far below one in a billion, so a missing value points to the choice and not to luck.
    for (int i = 0; i < 500; ++i) {
        const SkinChoice choice = ChooseSkin(StickmanColor::Random, StickmanMask::Random, 5, nine);
        groups.insert(choice.Group);
        masks.insert(choice.Mask);
    }
    EXPECT_EQ(groups, (std::set<std::size_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(masks, (std::set<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(Stickmen, InjectionShowsOneColourGroupAndOneMaskChild) {
    EXPECT_EQ(ShownSkins(MakeBot("runner")), (std::vector<std::string>{"Pink", "Pink/0"}));
    EXPECT_EQ(ShownSkins(MakeBot("blue")), (std::vector<std::string>{"Blue", "Blue/7"}));
    // The colour is drawn here, so the group name is unknown; the mask is compared relative to
    // whichever group is shown.
    const std::vector<std::string> cone = ShownSkins(MakeBot("cone"));
    ASSERT_EQ(cone.size(), 2u);
    EXPECT_EQ(cone[1], cone[0] + "/5");
    for (int i = 0; i < 20; ++i) {
        const std::vector<std::string> shown = ShownSkins(MakeBot("random"));
        ASSERT_EQ(shown.size(), 2u);
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test. The added slash ensures that the whole group name matches.
        EXPECT_EQ(shown[1].rfind(shown[0] + "/", 0), 0u) << "the mask belongs to the shown group";
    }
}

TEST_F(Stickmen, BotsShowTheirTagAndHideItAtDeath) {
    BotStickmanController& bot = MakeBot("runner", Vector3(0.0f), nullptr, "Zed");
    ASSERT_NE(bot.StickmanTag(), nullptr);
    EXPECT_EQ(bot.StickmanTag()->Tag(), "Zed");
    EXPECT_TRUE(bot.StickmanTag()->GetTransform().Owner().ActiveSelf());
    // The bot gets a parent first, so that the null parent after Death proves it was detached
    // rather than never attached.
    engine::Transform* parent = &Engine().GetWorld().CreateObject("Holder").GetTransform();
    bot.GetTransform().SetParent(parent);
    bot.Death();
    EXPECT_FALSE(bot.StickmanTag()->GetTransform().Owner().ActiveSelf());
    EXPECT_EQ(bot.GetTransform().Parent(), nullptr) << "a scene root";
    EXPECT_TRUE(AnimatorOf(bot).IsTriggerSet("Death"));
    EXPECT_FALSE(bot.GetTransform().Owner().GetComponent<engine::physics::RigidBody>()->UseGravity());
    EXPECT_FALSE(bot.GetTransform().Owner().GetComponent<ColliderHelper>()->IsActiveAndEnabled());
}

TEST_F(Stickmen, ThePlayersHitsPlayTheCameraRigsEffectAndItsDeathHidesTheCrown) {
    // The rig is in the world before the player is injected, and the check after injection expects
    // the player to hold the rig's own effect.
    CameraController& rig = AddCameraRig();
    engine::GameObject& runner = Instantiate(RunnerTemplate("PlayerStickmanController"), Vector3(0.0f));
    InjectMove(runner, "runner");
    auto& player = *runner.GetComponent<PlayerStickmanController>();
    const BaseStickmanController::ExtraData data("runner", nullptr);
    player.Inject(Scope(), &data);
    ASSERT_EQ(player.HeartParticle(), rig.HeartParticle());
    for (int damage : {1, 5}) {  // an ordinary hit, and one that refills and respawns
        SCOPED_TRACE(damage);
        // Stopping the effect before each hit means that emission seen afterwards comes from that
        // hit. Health goes 3 to 2, then to -3, which refills to 3.
        rig.HeartParticle()->Stop();
        player.Hit(damage);
        EXPECT_TRUE(rig.HeartParticle()->IsEmitting());
    }
    EXPECT_EQ(player.Health(), 3);
    rig.HeartParticle()->Stop();
    player.Heal(1);
    EXPECT_FALSE(rig.HeartParticle()->IsEmitting()) << "heals play nothing";
    EXPECT_EQ(player.Health(), 4);
    ASSERT_NE(player.CrownParticle(), nullptr);
    player.Death();
    EXPECT_FALSE(player.CrownParticle()->GetTransform().Owner().ActiveSelf());
}

TEST_F(Stickmen, ATagFacesTheSceneCamera) {
    CameraController& rig = AddCameraRig();
    BotStickmanController& bot = MakeBot("runner", Vector3(3.0f, 0.0f, 0.0f));
    // The tag is injected directly, with no extra data, and this is what the camera source check
    // below follows.
    bot.StickmanTag()->Inject(Scope(), nullptr);
    auto& look = *bot.StickmanTag()->GetTransform().Owner().GetComponent<engine::anim::LookAtConstraint>();
    EXPECT_EQ(look.Source, &rig.SceneCamera()->GetTransform());
    Step();
    const Vector3 toCamera =
        rig.SceneCamera()->GetTransform().Position() - bot.StickmanTag()->GetTransform().Position();
    const Vector3 forward = bot.StickmanTag()->GetTransform().Rotation() * Vector3(0.0f, 0.0f, 1.0f);
    // Both vectors have length 1, so the dot product is the cosine of the angle between them;
    // above 0.999 means the tag's forward axis is within about 2.6 degrees of the camera.
    EXPECT_GT(glm::dot(glm::normalize(toCamera), forward), 0.999f);
}

TEST_F(Stickmen, WrongExtraDataUnknownIdsAndAMissingPlaceCounterRaise) {
    engine::GameObject& runner = Instantiate(RunnerTemplate("BotStickmanController"), Vector3(0.0f));
    InjectMove(runner, "runner");
    auto& bot = *runner.GetComponent<BotStickmanController>();
    const composition::IdExtraData plainId("runner");
    const BaseStickmanController::ExtraData runnerData("runner", nullptr);
    EXPECT_THROW(bot.Inject(Scope(), &plainId), std::bad_cast) << "not a runner's data";
    EXPECT_THROW(bot.Inject(Scope(), &runnerData), std::bad_cast) << "a runner's data without the tag";
    // The data has the right type this time, so the cast passes and the failure comes from the id,
    // which matches no record.
    const BotStickmanController::ExtraData unknown("nobody", nullptr, "Bot");
    EXPECT_THROW(bot.Inject(Scope(), &unknown), util::InvalidOperationException);
    // Injection accepts a null place counter, even after the three failed attempts on this same
    // bot; the error is raised only when Finish needs a place, and the place stays NotFinished.
    const BotStickmanController::ExtraData noPlaces("runner", nullptr, "Bot");
    bot.Inject(Scope(), &noPlaces);
    EXPECT_THROW(bot.Finish(), util::InvalidOperationException);
    EXPECT_EQ(bot.Place(), Place::NotFinished);
}

}  // namespace
}  // namespace gameplay::testing
