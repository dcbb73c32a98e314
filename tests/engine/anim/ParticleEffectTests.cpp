/*
 * Steps a particle effect through fixed 100 ms frames and checks how many particles live, how old
 * they are and how they look. Play starts emission, each frame ages the live particles and spawns
 * those due, and particles that reach their lifetime drop out. Emission and playing are separate
 * states: an effect goes on playing after its emission ends, until the last particle is gone. The
 * directions come from the shared random generator, which the fixture seeds. The last tests cover
 * the limits, both those applied while running and those checked when a scene is loaded.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

#include "AnimTestSupport.h"
#include "engine/anim/AnimComponents.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/core/Random.h"
#include "engine/core/SceneLoader.h"

namespace engine::anim::testing {
namespace {

/// An effect of 10 particles a second living 0.5 s, on an object at (0, 1, 0), on 100 ms frames.
struct SparkScene : AnimScene {
    // Seeds the shared generator for each scene, so the directions drawn do not depend on the
    // tests that ran before. At 10 particles a second a 100 ms frame owes exactly one, which keeps
    // the expected counts whole.
    explicit SparkScene(std::uint64_t seed = 1) : AnimScene(100) {
        Random::Seed(seed);
        sparks.GetTransform().SetPosition({0, 1, 0});
        effect.EmissionRate = 10.0f;
        effect.Lifetime = 0.5f;
        effect.Duration = 1.0f;
        effect.StartSpeed = 2.0f;
    }

    // Must stay declared before effect: members are initialised in order of declaration, and
    // effect is added to this object.
    GameObject& sparks = Create("HitSparks");
    ParticleEffect& effect = sparks.AddComponent<ParticleEffect>();
};

TEST(ParticleEffect, SpawnsAtItsRateForItsDurationAndTheParticlesDieOut) {
    SparkScene scene;
    EXPECT_FALSE(scene.effect.IsPlaying());
    scene.engine.RunFrames(3);
    EXPECT_TRUE(scene.effect.Particles().empty()) << "nothing before Play";

    scene.effect.Play();
    // Live particles after each 0.1 s frame: one more a frame until the 0.5 s lifetime caps
    // them, then emission ends at 1 s and the last ones age out.
    const std::vector<std::size_t> live = {1, 2, 3, 4, 5, 5, 5, 5, 5, 5, 4, 3, 2, 1, 0, 0};
    // In frame 6 the first particle reaches 0.5 s and dies as the sixth spawns, so the count stays
    // at 5. Frame 10 spawns the tenth and last and ends emission at once, which is why IsEmitting
    // is already false while 5 are live. That last one dies in frame 15.
    for (std::size_t frame = 0; frame < live.size(); ++frame) {
        scene.engine.RunFrame();
        EXPECT_EQ(scene.effect.Particles().size(), live[frame]) << "frame " << frame + 1;
        EXPECT_EQ(scene.effect.IsEmitting(), frame + 1 < 10) << "frame " << frame + 1;
    }
    EXPECT_FALSE(scene.effect.IsPlaying());
}

TEST(ParticleEffect, ParticlesMoveFromTheObjectAndAge) {
    SparkScene scene;
    scene.effect.Play();
    scene.engine.RunFrames(3);
    const auto& particles = scene.effect.Particles();
    ASSERT_EQ(particles.size(), 3u);
    for (std::size_t i = 0; i < particles.size(); ++i) {
        const Particle& particle = particles[i];
        // Particle i spawned in frame i + 1 and is not aged in that frame, so after three frames
        // the ages are 0.2, 0.1 and 0 s.
        EXPECT_NEAR(particle.Age, 0.1f * static_cast<float>(2 - i), 1e-5f) << "oldest first";
        EXPECT_NEAR(glm::length(particle.Velocity), 2.0f, 1e-4f);
        // The path is straight at constant speed: the oldest has gone 2 * 0.2 = 0.4 units and the
        // newest still sits at the object.
        EXPECT_NEAR(glm::distance(particle.Position, Vector3(0, 1, 0)), 2.0f * particle.Age, 1e-4f);
    }
    EXPECT_NE(particles[0].Velocity, particles[1].Velocity) << "directions are drawn at random";
}

TEST(ParticleEffect, APauseHoldsParticlesAndEmissionAndATimeScaleSlowsThem) {
    SparkScene scene;
    scene.effect.Play();
    scene.engine.RunFrames(2);
    // A copy, since Particles() returns a reference to the live list, which would change along
    // with the effect.
    const std::vector<Particle> before = scene.effect.Particles();
    ASSERT_EQ(before.size(), 2u);
    scene.engine.SetApplicationPaused(true);
    scene.engine.RunFrames(20);
    const auto& particles = scene.effect.Particles();
    ASSERT_EQ(particles.size(), 2u) << "none spawned, none aged out";
    for (std::size_t i = 0; i < particles.size(); ++i) {
        // Exact comparison on purpose: a paused frame must not touch the values at all, not even
        // by a rounding error.
        EXPECT_EQ(particles[i].Age, before[i].Age);
        EXPECT_EQ(particles[i].Position, before[i].Position);
    }
    scene.engine.SetApplicationPaused(false);
    scene.engine.SetTimeScale(0.5f);
    scene.engine.RunFrames(2);  // 0.1 s of game time: one more particle, the first 0.2 s old
    ASSERT_EQ(particles.size(), 3u);
    EXPECT_NEAR(particles[0].Age, 0.2f, 1e-5f);
}

TEST(ParticleEffect, TheSeedRepeatsTheDirections) {
    // Each call builds a fresh scene and so seeds anew. Four frames are 0.4 s, short of the
    // lifetime, so all four particles are still there, and the lists compare in order of spawning.
    const auto directions = [](std::uint64_t seed) {
        SparkScene scene(seed);
        scene.effect.Play();
        scene.engine.RunFrames(4);
        std::vector<Vector3> velocities;
        for (const Particle& particle : scene.effect.Particles()) velocities.push_back(particle.Velocity);
        return velocities;
    };
    EXPECT_EQ(directions(7), directions(7));
    EXPECT_NE(directions(7), directions(8));
}

TEST(ParticleEffect, SizeAndColourGoFromStartToEndOverTheLifetime) {
    SparkScene scene;
    scene.effect.StartSize = 0.2f;
    scene.effect.EndSize = 1.2f;
    scene.effect.StartColor = {1.0f, 0.0f, 0.0f, 1.0f};
    scene.effect.EndColor = {0.0f, 0.0f, 1.0f, 0.0f};
    scene.effect.Play();
    scene.engine.RunFrames(5);  // ages 0.4, 0.3, 0.2, 0.1 and 0 s of a 0.5 s lifetime
    const auto& particles = scene.effect.Particles();
    ASSERT_EQ(particles.size(), 5u);
    for (const Particle& particle : particles) {
        // Size and colour are linear in this fraction. The oldest, at 0.4 s, has t = 0.8, hence
        // size 0.2 + 0.8 = 1.0 and colour (0.2, 0, 0.8, 0.2).
        const float t = particle.Age / 0.5f;
        SCOPED_TRACE(particle.Age);
        EXPECT_NEAR(particle.Size, 0.2f + 1.0f * t, 1e-5f);
        EXPECT_NEAR(particle.Colour.r, 1.0f - t, 1e-5f);
        EXPECT_NEAR(particle.Colour.g, 0.0f, 1e-5f);
        EXPECT_NEAR(particle.Colour.b, t, 1e-5f);
        EXPECT_NEAR(particle.Colour.a, 1.0f - t, 1e-5f);
    }
    EXPECT_NEAR(particles.front().Size, 1.0f, 1e-5f) << "the oldest is four fifths through";
    EXPECT_NEAR(particles.back().Size, 0.2f, 1e-5f) << "the newest starts at the start size";
}

TEST(ParticleEffect, BillboardsShowEveryLiveParticleWhileVisible) {
    SparkScene scene;
    scene.effect.StartSize = 0.5f;
    scene.effect.EndSize = 0.0f;
    scene.effect.EndColor = {0.0f, 1.0f, 0.0f, 1.0f};
    scene.effect.Play();
    scene.engine.RunFrames(3);
    std::vector<Billboard> billboards{{Vector3(9.0f), 2.0f, Color{}}};  // someone else's square stays
    const BillboardSource& source = scene.effect;
    source.AppendBillboards(billboards);
    const auto& particles = scene.effect.Particles();
    // The squares are appended in particle order behind the one already in the list, so particle i
    // is found at i + 1.
    ASSERT_EQ(billboards.size(), 1 + particles.size());
    EXPECT_EQ(billboards[0].Position, Vector3(9.0f));
    for (std::size_t i = 0; i < particles.size(); ++i) {
        const Billboard& billboard = billboards[i + 1];
        EXPECT_EQ(billboard.Position, particles[i].Position);
        EXPECT_FLOAT_EQ(billboard.Size, particles[i].Size);
        EXPECT_EQ(billboard.Colour, particles[i].Colour);
    }
    // With ages 0.2, 0.1 and 0 s the sizes are 0.3, 0.4 and 0.5.
    EXPECT_LT(billboards[1].Size, billboards[3].Size) << "the oldest has shrunk most";

    scene.effect.Hide();
    billboards.clear();
    source.AppendBillboards(billboards);
    EXPECT_TRUE(billboards.empty()) << "a hidden effect shows nothing";
    EXPECT_EQ(particles.size(), 3u) << "though its particles live";
}

TEST(ParticleEffect, StopEndsEmissionAndLoopingGoesOnUntilThen) {
    SparkScene scene;
    scene.effect.Looping = true;
    scene.effect.Play();
    scene.engine.RunFrames(30);  // three times the duration
    EXPECT_TRUE(scene.effect.IsEmitting());
    // The steady state of 10 a second times 0.5 s. Without looping, emission would have ended at 1
    // s and the list would be empty by now.
    EXPECT_EQ(scene.effect.Particles().size(), 5u);
    scene.effect.Stop();
    EXPECT_TRUE(scene.effect.IsPlaying()) << "live particles remain";
    EXPECT_FALSE(scene.effect.IsEmitting());
    // The ages at Stop are 0.4, 0.3, 0.2, 0.1 and 0 s, so one particle dies in each frame and the
    // newest lasts into the fifth.
    scene.engine.RunFrames(4);
    EXPECT_EQ(scene.effect.Particles().size(), 1u);
    scene.engine.RunFrame();
    EXPECT_TRUE(scene.effect.Particles().empty());
    EXPECT_FALSE(scene.effect.IsPlaying());
}

TEST(ParticleEffect, ShowAndHideSetTheDrawFlagWithoutStoppingIt) {
    SparkScene scene;
    EXPECT_TRUE(scene.effect.IsVisible());
    scene.effect.Play();
    scene.effect.Hide();
    scene.engine.RunFrames(2);
    EXPECT_FALSE(scene.effect.IsVisible());
    EXPECT_EQ(scene.effect.Particles().size(), 2u);
    scene.effect.Show();
    EXPECT_TRUE(scene.effect.IsVisible());
    // Drops the live particles but leaves emission running, as only 0.2 s of the 1 s duration has
    // passed.
    scene.effect.Clear();
    EXPECT_TRUE(scene.effect.Particles().empty());
    EXPECT_TRUE(scene.effect.IsEmitting());
}

TEST(ParticleEffect, PlayOnAwakeAndTheParticleCap) {
    AnimScene scene(100);
    GameObject& heart = scene.engine.GetWorld().CreateObject("HeartPickup");
    // Inactive while the component is added, so PlayOnAwake and the other fields are set before
    // activation wakes the effect. Emission then starts without a call to Play and before any
    // frame has run.
    heart.SetActive(false);
    auto& effect = heart.AddComponent<ParticleEffect>();
    effect.PlayOnAwake = true;
    effect.EmissionRate = 100.0f;
    effect.Lifetime = 5.0f;
    effect.MaxParticles = 25;
    heart.SetActive(true);
    EXPECT_TRUE(effect.IsEmitting());
    scene.engine.RunFrames(5);  // 50 called for
    // The lifetime of 5 s outlasts the 0.5 s run, so it is the cap and not ageing that holds the
    // count down.
    EXPECT_EQ(effect.Particles().size(), 25u);
}

TEST(ParticleEffect, AHugeRateOrCapIsBoundedWithinAFrame) {
    // The most that one frame can spawn: a tenth of the highest rate per second.
    const std::size_t perFrame = static_cast<std::size_t>(ParticleEffect::MaxEmissionRate / 10.0f);  // 100 ms frames
    struct Case {
        const char* name;
        float rate;
        int cap;
        std::size_t first;  ///< live after the first frame
        std::size_t later;  ///< and after 15 more
    };
    // An endless rate fills the cap in one frame, and a NaN rate spawns nothing. In the last row
    // the rate limit bounds the first frame and ParticleLimit the total. The rows rest on the
    // constants: perFrame must be at least 1000, and 16 frames of it must reach ParticleLimit.
    for (const Case& c : {Case{"the rate far over the cap", 1e12f, 1000, 1000, 1000},
                          Case{"an endless rate", std::numeric_limits<float>::infinity(), 50, 50, 50},
                          Case{"no rate at all", std::numeric_limits<float>::quiet_NaN(), 50, 0, 0},
                          Case{"a cap past the limit", 1e12f, 1'000'000'000, perFrame,
                               static_cast<std::size_t>(ParticleEffect::ParticleLimit)}}) {
        SCOPED_TRACE(c.name);
        SparkScene scene;
        scene.effect.EmissionRate = c.rate;
        scene.effect.MaxParticles = c.cap;
        // Nothing may age out or stop emitting within the 16 frames (1.6 s), which is longer than
        // the fixture's duration of 1 s; hence the long lifetime and the looping.
        scene.effect.Lifetime = 100.0f;
        scene.effect.Looping = true;
        scene.effect.Play();
        scene.engine.RunFrame();
        EXPECT_EQ(scene.effect.Particles().size(), c.first);
        scene.engine.RunFrames(15);
        EXPECT_EQ(scene.effect.Particles().size(), c.later) << "the cap holds";
    }
}

TEST(ParticleEffect, ScenesRefuseValuesNoEffectCanRun) {
    RegisterAnimComponents();
    AnimScene scene;
    // Wraps the given fields in a document with a single object. The name passed last is the one
    // that error messages must repeat.
    const auto load = [&](const std::string& fields) {
        const std::string json = R"({"objects": [{"name": "Sparks", "components": [{"type": "ParticleEffect", "fields": )" +
                                 fields + "}]}]}";
        return SceneLoader(scene.engine.GetWorld()).LoadObjects(Json::parse(json), "scenes/Track");
    };
    const auto loaded = load(R"({"EmissionRate": 2000, "MaxParticles": 5000, "Duration": 2, "Lifetime": 0.5,
        "StartSize": 0.3, "EndSize": 0, "StartColor": "#ff8000", "EndColor": [1, 1, 1, 0]})");
    ASSERT_EQ(loaded.size(), 1u);
    const ParticleEffect& effect = *loaded.front()->GetComponent<ParticleEffect>();
    EXPECT_EQ(effect.EmissionRate, 2000.0f);
    EXPECT_FLOAT_EQ(effect.StartSize, 0.3f);
    EXPECT_FLOAT_EQ(effect.EndSize, 0.0f);
    // The green byte of the hex colour is 80, which is 128 of 255.
    EXPECT_NEAR(effect.StartColor.g, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(effect.EndColor, (Color{1, 1, 1, 0}));

    // Each row pairs one bad field with the name its message must contain. 1e39 is a valid double
    // but lies beyond the largest float, about 3.4e38.
    const struct {
        const char* fields;
        const char* named;
    } refused[] = {
        {R"({"EmissionRate": 1e12})", "EmissionRate"},
        {R"({"EmissionRate": -1})", "EmissionRate"},
        {R"({"MaxParticles": 100000000})", "MaxParticles"},
        {R"({"MaxParticles": -5})", "MaxParticles"},
        {R"({"Duration": -1})", "Duration"},
        {R"({"Lifetime": 1e39})", "Lifetime"},
        {R"({"StartSpeed": -1e39})", "StartSpeed"},
        {R"({"StartSize": -0.1})", "StartSize"},
        {R"({"EndSize": -2})", "EndSize"},
        {R"({"EndColor": [1, 1e39, 0]})", "EndColor"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.fields);
        try {
            load(c.fields);
            // Records a failure without leaving the loop, so the remaining rows are still tried.
            ADD_FAILURE() << "loaded";
        } catch (const SceneLoadException& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("scenes/Track"), std::string::npos) << message;
            EXPECT_NE(message.find("ParticleEffect"), std::string::npos) << message;
            EXPECT_NE(message.find(c.named), std::string::npos) << message;
        }
    }
    // The one object left is from the accepted load at the top.
    EXPECT_EQ(scene.engine.GetWorld().ObjectCount(), 1u) << "nothing of the refused files stays";
}

}  // namespace
}  // namespace engine::anim::testing
