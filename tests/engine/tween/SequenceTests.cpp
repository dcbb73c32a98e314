/*
 * Tests sequences, which lay tweens, callbacks and pauses on one timeline and drive them as a
 * single tween. Most checks turn seconds into frames at 60 per second and compare values, or a log
 * written by callbacks, with the expected frame. The popup fixture supplies a timeline with every
 * kind of entry for the playing and killing tests. The others build their own to cover looping,
 * nesting and the rule that a sequence is put together before it first plays.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TweenTestSupport.h"
#include "util/Errors.h"

namespace engine::tween::testing {
namespace {

using Log = std::vector<std::string>;

/// A reward popup: scale in, then (with a fade joined) move up, then a callback.
struct PopupSequence : TweenFixture {
    // Declaration order matters here: the engine and manager in the base come first, then the
    // objects, the log and the sequence that the constructor body wires together.
    Transform& window = MakeObject("window");
    Panel& panel = window.Owner().AddComponent<Panel>();
    Log log;
    Sequence sequence = tweens.CreateSequence();

    PopupSequence() {
        panel.Alpha = 0.0f;
        window.SetLocalScale(Vector3(0.0f));
        // Frames counted from 1, as `RunFrames(n)` counts them.
        const auto note = [this](const char* what) {
            // The callbacks keep this pointer, so the popup must stay at one address while its
            // sequence can still run.
            return [this, what] {
                log.push_back(std::string(what) + " at frame " + std::to_string(engine.Frames().FrameCount() + 1));
            };
        };
        // Timeline in seconds: scale 0 to 0.25, move 0.25 to 0.75, callback at 0.75, pause to 1.0.
        // The fade is joined to the move, so it also counts from 0.25. Its 0.25 delay puts it at
        // 0.5 to 0.75, ending together with the move on frame 45.
        sequence.Append(tweens.Scale(window, 1.0f, 0.25f).SetEase(Ease::Linear).OnComplete(note("scaled")))
            .Append(tweens.MoveLocal(window, Vector3(0.0f, 2.0f, 0.0f), 0.5f)
                        .SetEase(Ease::Linear)
                        .OnComplete(note("moved")))
            .Join(tweens.Fade(panel, 1.0f, 0.25f).SetDelay(0.25f).SetEase(Ease::Linear).OnComplete(note("faded")))
            .AppendCallback(note("callback"))
            .AppendInterval(0.25f)
            .OnComplete(note("sequence done"));
    }
};

TEST(Sequence, AppendedTweensPlayInTurnJoinedOnesTogetherAndCallbacksInOrder) {
    PopupSequence popup;
    EXPECT_FLOAT_EQ(popup.sequence.Duration(), 1.0f);
    EXPECT_EQ(popup.tweens.ActiveCount(), 1u) << "the sequence plays its children";

    popup.engine.RunFrames(15);  // the scale has just ended, the move begins
    EXPECT_EQ(popup.window.LocalScale(), Vector3(1.0f));
    EXPECT_EQ(popup.window.LocalPosition(), Vector3(0.0f)) << "the move starts only after the scale";
    popup.engine.RunFrames(15);  // halfway through the move; the joined fade waits for its delay
    EXPECT_NEAR(popup.window.LocalPosition().y, 1.0f, 1e-3f);
    EXPECT_EQ(popup.panel.Alpha, 0.0f);
    popup.engine.RunFrames(8);
    // The fade lasts 15 frames and begins after frame 30, so at frame 38 it has played 8 of them.
    EXPECT_NEAR(popup.panel.Alpha, 8.0f / 15.0f, 1e-3f);
    popup.engine.RunFrames(22);  // 1 s
    EXPECT_EQ(popup.log, (Log{"scaled at frame 15", "moved at frame 45", "faded at frame 45", "callback at frame 45",
                              "sequence done at frame 60"}))
        << "children at the same moment finish in the order they were added";
    EXPECT_EQ(popup.window.LocalPosition(), Vector3(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(popup.panel.Alpha, 1.0f);
    EXPECT_TRUE(popup.sequence.IsComplete());
}

TEST(Sequence, KillingWithCompleteFinishesEveryChildAndKillingAloneStopsThem) {
    PopupSequence completed;
    completed.engine.RunFrames(5);
    // Nothing but part of the scale has played by frame 5, so the remaining children must be run
    // to their ends here, with their callbacks. The log gets its five entries: three tweens, the
    // callback and the sequence's own completion.
    completed.sequence.Kill(true);
    EXPECT_EQ(completed.window.LocalPosition(), Vector3(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(completed.panel.Alpha, 1.0f);
    EXPECT_EQ(completed.log.size(), 5u);

    PopupSequence killed;
    // Frame 20 is 5 frames into the move: the scale has already reported, while the other
    // callbacks are still to come and must stay silent.
    killed.engine.RunFrames(20);
    killed.sequence.Kill();
    const Vector3 where = killed.window.LocalPosition();
    killed.engine.RunFrames(60);
    EXPECT_EQ(killed.window.LocalPosition(), where);
    EXPECT_EQ(killed.log, Log{"scaled at frame 15"});
}

TEST(Sequence, LoopsRewindTheChildrenAndPlayAgain) {
    TweenFixture fixture;
    Transform& heart = fixture.MakeObject("heart");
    Log log;
    Sequence beat = fixture.tweens.CreateSequence();
    beat.Append(fixture.tweens.Scale(heart, 1.5f, 0.25f).SetEase(Ease::Linear))
        .AppendCallback([&] { log.push_back("peak " + std::to_string(fixture.engine.Frames().FrameCount() + 1)); })
        .Append(fixture.tweens.Scale(heart, 1.0f, 0.25f).SetEase(Ease::Linear))
        .SetLoops(3);
    // One beat is 0.25 + 0.25 = 0.5 s, and the duration counts all three.
    EXPECT_FLOAT_EQ(beat.Duration(), 1.5f);
    fixture.engine.RunFrames(36);  // 0.1 s into the second beat's growth
    // The growth goes from 1 to 1.5 in 0.25 s, so after 0.1 s the scale is 1 + 0.5 * 0.4 = 1.2.
    // This holds only if the second beat starts again from 1.
    EXPECT_NEAR(heart.LocalScale().x, 1.2f, 1e-3f);
    fixture.engine.RunFrames(54);
    EXPECT_TRUE(beat.IsComplete());
    EXPECT_EQ(heart.LocalScale(), Vector3(1.0f));
    // The callback sits 0.25 s into each 0.5 s beat, so it fires once per loop, 30 frames apart.
    EXPECT_EQ(log, (Log{"peak 15", "peak 45", "peak 75"}));
    EXPECT_THROW(fixture.tweens.CreateSequence().SetLoops(2, LoopType::Yoyo), util::ArgumentException);
}

TEST(Sequence, OnlyFreshTweensJoinAndOnlyBeforeItPlays) {
    TweenFixture fixture;
    Transform& a = fixture.MakeObject("a");
    Tween playing = fixture.tweens.Move(a, Vector3(1.0f), 1.0f);
    Sequence sequence = fixture.tweens.CreateSequence();
    Tween endless = fixture.tweens.Scale(a, 2.0f, 1.0f).SetLoops(-1);
    // An endless child would leave the sequence without a finite length. The same rule is checked
    // from the other side below, where a tween already inside a sequence refuses to become
    // endless.
    EXPECT_THROW(sequence.Append(endless), util::ArgumentException);
    Tween fresh = fixture.tweens.Scale(a, 2.0f, 1.0f);
    sequence.Append(fresh);
    EXPECT_THROW(fixture.tweens.CreateSequence().Append(fresh), util::ArgumentException) << "already in a sequence";
    EXPECT_THROW(fresh.SetLoops(-1), util::InvalidOperationException);
    // One frame starts both the loose tween and the sequence. From here on neither the tween can
    // be appended nor the sequence extended.
    fixture.engine.RunFrame();
    EXPECT_THROW(fixture.tweens.CreateSequence().Append(playing), util::ArgumentException) << "already playing";
    EXPECT_THROW(sequence.AppendCallback([] {}), util::InvalidOperationException) << "the sequence has started";
    EXPECT_THROW(sequence.Append(Tween()), util::InvalidOperationException);
}

TEST(Sequence, SequencesNest) {
    TweenFixture fixture;
    float value = 0.0f;
    Log log;
    // The tweens made here all write the same variable, so its value after each stretch shows
    // which child played last.
    const auto to = [&](float end) {
        return fixture.tweens.Value([&] { return value; }, [&](float v) { value = v; }, end, 0.5f)
            .SetEase(Ease::Linear);
    };
    Sequence inner = fixture.tweens.CreateSequence();
    inner.Append(to(1.0f)).AppendCallback([&] { log.push_back("inner"); }).Append(to(2.0f));
    Sequence outer = fixture.tweens.CreateSequence();
    outer.AppendCallback([&] { log.push_back("start"); }).Append(inner).Append(to(0.0f)).SetDelay(0.5f);
    fixture.engine.RunFrames(30);
    EXPECT_TRUE(log.empty()) << "the delay holds everything back";
    // The inner sequence fills frames 31 to 90 with two half-second tweens. The outer sequence's
    // last tween begins at that boundary and has not moved the value yet.
    fixture.engine.RunFrames(60);
    EXPECT_EQ(value, 2.0f);
    fixture.engine.RunFrames(30);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(log, (Log{"start", "inner"}));
    EXPECT_TRUE(outer.IsComplete());
    EXPECT_TRUE(inner.IsComplete());
}

}  // namespace
}  // namespace engine::tween::testing
