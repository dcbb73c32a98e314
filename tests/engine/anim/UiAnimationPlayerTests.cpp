/*
 * Plays short clips on a single tile and checks, frame by frame, which clip is current and what
 * pose it leaves. Play replaces the current clip and empties the queue, while PlayQueued waits for
 * the current clip or, if it loops, for the end of its pass. A clip that ends leaves its last pose
 * in place, so values not driven by the next clip carry over. Clips are looked up by name among
 * those added in code or listed in a scene.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "AnimTestSupport.h"
#include "engine/anim/AnimComponents.h"
#include "engine/anim/UiAnimationPlayer.h"
#include "engine/core/SceneLoader.h"
#include "util/Errors.h"

namespace engine::anim::testing {
namespace {

/// A shop tile with a player that knows "Pop" (0.5 s moving x from 0 to 1), "Fade" (0.5 s
/// taking Alpha from 1 to 0) and "Pulse" (a looping 1 s scale from 1 to 2).
struct TileScene : AnimScene {
    // The curves name no path and so drive the tile itself. With the default 250 ms frames Pop and
    // Fade last exactly two frames and a pass of Pulse lasts four. The event of Fade sits on its
    // very last moment, so it has to fire in the frame that ends the clip.
    explicit TileScene(int frameMs = 250) : AnimScene(frameMs) {
        WriteText("ui/Pop", R"({"duration": 0.5, "curves": [{"property": "LocalPosition",
            "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.5, "value": [1, 0, 0]}]}]})");
        WriteText("ui/Fade", R"({"duration": 0.5, "curves": [{"property": "Alpha",
            "keys": [{"time": 0, "value": 1}, {"time": 0.5, "value": 0}]}],
            "events": [{"time": 0.5, "method": "OnStopMove"}]})");
        WriteText("ui/Pulse", R"({"duration": 1, "loop": true, "curves": [{"property": "LocalScale",
            "keys": [{"time": 0, "value": [1, 1, 1]}, {"time": 1, "value": [2, 2, 2]}]}]})");
        tinted = &tile.AddComponent<Tinted>();
        events = &tile.AddComponent<EventCounter>();
        player = &tile.AddComponent<UiAnimationPlayer>();
        player->AddClip("Pop", "ui/Pop");
        player->AddClip("Fade", "ui/Fade");
        player->AddClip("Pulse", "ui/Pulse");
    }

    float X() const { return tile.GetTransform().LocalPosition().x; }

    // Initialised before the constructor body runs, which adds the components to it.
    GameObject& tile = Create("ShopTile");
    Tinted* tinted = nullptr;
    EventCounter* events = nullptr;
    UiAnimationPlayer* player = nullptr;
};

TEST(UiAnimationPlayer, PlaysAClipToItsEndAndKeepsTheLastPose) {
    TileScene scene;
    EXPECT_FALSE(scene.player->IsPlaying());
    scene.player->Play("Pop");
    EXPECT_TRUE(scene.player->IsPlaying());
    scene.engine.RunFrame();
    EXPECT_NEAR(scene.X(), 0.5f, 1e-5f);
    EXPECT_EQ(scene.player->CurrentClipName(), "Pop");
    // Reaches 0.5 s exactly, which counts as the end: the name is cleared in this same frame, yet
    // x rests at 1.
    scene.engine.RunFrame();
    EXPECT_FALSE(scene.player->IsPlaying());
    EXPECT_EQ(scene.player->CurrentClipName(), "");
    EXPECT_NEAR(scene.X(), 1.0f, 1e-5f);
    scene.engine.RunFrames(3);
    EXPECT_NEAR(scene.X(), 1.0f, 1e-5f);
}

TEST(UiAnimationPlayer, QueuedClipsFollowInOrder) {
    TileScene scene;
    scene.player->PlayQueued("Pop");  // nothing plays: starts at once
    scene.player->PlayQueued("Fade");
    scene.player->PlayQueued("Pop");
    // The first Pop is already playing and is not counted as queued.
    EXPECT_EQ(scene.player->QueuedCount(), 2u);
    // Per 0.25 s frame: the clip playing after it, x and Alpha.
    const std::vector<std::tuple<std::string, float, float>> frames = {
        {"Pop", 0.5f, 1.0f}, {"Fade", 1.0f, 1.0f}, {"Fade", 1.0f, 0.5f}, {"Pop", 0.0f, 0.0f}, {"Pop", 0.5f, 0.0f}, {"", 1.0f, 0.0f},
    };
    // A clip that ends hands over within the same frame. At 0.5 s Pop leaves x = 1 and Fade begins
    // with Alpha 1; at 1 s Fade leaves Alpha 0 and the second Pop puts x back to 0. Alpha then
    // stays at 0, as Pop does not drive it.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        scene.engine.RunFrame();
        const auto& [clip, x, alpha] = frames[i];
        EXPECT_EQ(scene.player->CurrentClipName(), clip) << "frame " << i + 1;
        EXPECT_NEAR(scene.X(), x, 1e-5f) << "frame " << i + 1;
        EXPECT_NEAR(scene.tinted->Alpha, alpha, 1e-5f) << "frame " << i + 1;
    }
    EXPECT_FALSE(scene.player->IsPlaying());
    EXPECT_EQ(scene.events->Count("OnStopMove"), 1) << "the fade's event at its end fired once";
}

TEST(UiAnimationPlayer, TimeLeftAtTheEndOfAClipGoesToTheNext) {
    TileScene scene(200);
    scene.player->Play("Pop");
    scene.player->PlayQueued("Fade");
    scene.engine.RunFrames(3);  // 0.6 s: the pop's 0.5 s and 0.1 s of the fade
    EXPECT_EQ(scene.player->CurrentClipName(), "Fade");
    EXPECT_NEAR(scene.X(), 1.0f, 1e-5f);
    // 0.1 s into a 0.5 s fade is a fifth of the way, so Alpha is 1 - 0.2.
    EXPECT_NEAR(scene.tinted->Alpha, 0.8f, 1e-5f);
}

TEST(UiAnimationPlayer, ALoopingClipEndsItsPassBeforeAQueuedOne) {
    TileScene scene;
    scene.player->Play("Pulse");
    scene.engine.RunFrames(5);  // 1.25 s: still looping with nothing queued
    EXPECT_EQ(scene.player->CurrentClipName(), "Pulse");
    // 1.25 s wraps to 0.25 s of the second pass, a quarter of the way from 1 to 2.
    EXPECT_NEAR(scene.tile.GetTransform().LocalScale().x, 1.25f, 1e-5f);
    scene.player->PlayQueued("Pop");
    scene.engine.RunFrames(2);  // 1.75 s
    EXPECT_EQ(scene.player->CurrentClipName(), "Pulse");
    scene.engine.RunFrame();  // 2 s: the pass ends
    EXPECT_EQ(scene.player->CurrentClipName(), "Pop");
    // The finished pass is posed at its end, scale 2, and not wrapped round to its start at scale
    // 1. Pop does not drive the scale, so it stays.
    EXPECT_NEAR(scene.tile.GetTransform().LocalScale().x, 2.0f, 1e-5f) << "the pulse rests on its last pose";
}

TEST(UiAnimationPlayer, PlayDropsTheQueueAndStopEndsEverything) {
    TileScene scene;
    scene.player->Play("Pulse");
    scene.player->PlayQueued("Fade");
    scene.player->Play("Pop");
    EXPECT_EQ(scene.player->QueuedCount(), 0u);
    scene.engine.RunFrames(4);
    EXPECT_FALSE(scene.player->IsPlaying()) << "the fade was dropped";
    // Four frames would have been enough for both Pop and Fade, so it is the untouched Alpha that
    // shows Fade did not run.
    EXPECT_FLOAT_EQ(scene.tinted->Alpha, 1.0f);

    scene.player->Play("Pulse");
    scene.player->PlayQueued("Fade");
    scene.engine.RunFrame();
    scene.player->Stop();
    EXPECT_FALSE(scene.player->IsPlaying());
    EXPECT_EQ(scene.player->QueuedCount(), 0u);
    // Taken after Stop, one frame into the pulse, to show that stopping keeps the pose reached
    // instead of resetting it.
    const float scale = scene.tile.GetTransform().LocalScale().x;
    scene.engine.RunFrames(4);
    EXPECT_FLOAT_EQ(scene.tile.GetTransform().LocalScale().x, scale);
}

/// Starts the pulse when the fade ends.
class PulseAfterFade : public Component, public AnimationEventReceiver {
public:
    // Calls Play while the player is still busy with the frame that ended Fade. The owner must
    // also carry a UiAnimationPlayer.
    bool OnAnimationEvent(std::string_view name) override {
        if (name != "OnStopMove") return false;
        Owner().GetComponent<UiAnimationPlayer>()->Play("Pulse");
        return true;
    }
};

TEST(UiAnimationPlayer, AnEventHandlerMayStartAnotherClip) {
    TileScene scene;
    scene.tile.AddComponent<PulseAfterFade>();
    scene.player->Play("Fade");
    scene.engine.RunFrames(2);  // the fade ends; its event starts the pulse
    // Ending Fade must not clear the clip that its own event has just started. The pulse begins at
    // time 0, so the next frame brings it to scale 1.25.
    EXPECT_EQ(scene.player->CurrentClipName(), "Pulse");
    EXPECT_NEAR(scene.tinted->Alpha, 0.0f, 1e-5f);
    scene.engine.RunFrame();
    EXPECT_NEAR(scene.tile.GetTransform().LocalScale().x, 1.25f, 1e-5f);
    EXPECT_EQ(scene.events->Count("OnStopMove"), 1);
}

TEST(UiAnimationPlayer, UnknownClipsRaiseAndScenesListTheClips) {
    TileScene scene;
    // An unknown name is refused when it is passed in, even for the queue, and nothing starts.
    EXPECT_THROW(scene.player->Play("Shake"), util::ArgumentException);
    EXPECT_THROW(scene.player->PlayQueued("Shake"), util::ArgumentException);
    EXPECT_FALSE(scene.player->IsPlaying());

    RegisterAnimComponents();
    const Json document = Json::parse(R"({"objects": [{"name": "Highlight", "components": [
        {"type": "UiAnimationPlayer", "fields": {"Clips": [{"Name": "Pop", "Clip": "ui/Pop"}]}}]}]})");
    // This player knows only the clips its scene lists, so Fade is unknown here although the
    // tile's player has it.
    GameObject& highlight = *SceneLoader(scene.engine.GetWorld()).LoadObjects(document, "test").front();
    auto& player = *highlight.GetComponent<UiAnimationPlayer>();
    EXPECT_TRUE(player.HasClip("Pop"));
    EXPECT_FALSE(player.HasClip("Fade"));
    player.Play("Pop");
    scene.engine.RunFrame();
    EXPECT_NEAR(highlight.GetTransform().LocalPosition().x, 0.5f, 1e-5f);
}

TEST(UiAnimationPlayer, PlayWithoutANamePlaysTheDefaultClipFromTheScene) {
    TileScene scene;
    EXPECT_THROW(scene.player->Play(), util::InvalidOperationException) << "no default clip set";

    RegisterAnimComponents();
    // Pop is the default but listed second, so it has to be found by its name and not by its
    // place.
    const Json document = Json::parse(R"({"objects": [{"name": "Highlight", "components": [
        {"type": "UiAnimationPlayer", "fields": {"DefaultClip": "Pop",
         "Clips": [{"Name": "Fade", "Clip": "ui/Fade"}, {"Name": "Pop", "Clip": "ui/Pop"}]}}]}]})");
    GameObject& highlight = *SceneLoader(scene.engine.GetWorld()).LoadObjects(document, "test").front();
    auto& player = *highlight.GetComponent<UiAnimationPlayer>();
    EXPECT_EQ(player.DefaultClip, "Pop");
    player.Play("Fade");
    player.PlayQueued("Fade");
    player.Play();  // at once, dropping the queue
    EXPECT_EQ(player.CurrentClipName(), "Pop");
    EXPECT_EQ(player.QueuedCount(), 0u);
    scene.engine.RunFrame();
    EXPECT_NEAR(highlight.GetTransform().LocalPosition().x, 0.5f, 1e-5f);

    // Unlike a missing default, which raises InvalidOperationException, an unknown one fails as
    // Play does with any unknown name.
    player.DefaultClip = "Shake";
    EXPECT_THROW(player.Play(), util::ArgumentException) << "a default that is not known";
}

}  // namespace
}  // namespace engine::anim::testing
