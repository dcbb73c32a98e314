#pragma once

#include <vector>

#include "engine/core/Billboards.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Math.h"

namespace engine::anim {

/// One live particle, in world space.
struct Particle {
    /// Where it is.
    Vector3 Position{0.0f};
    /// How it moves, in units a second.
    Vector3 Velocity{0.0f};
    /// Seconds since it was spawned.
    float Age = 0.0f;
    /// The side of the square it is drawn as, in world units (from the effect's sizes by age).
    float Size = 0.1f;
    /// The colour it is drawn in (from the effect's colours by age).
    Color Colour;
};

/// A burst or stream of particles (hit sparks, a heart pickup) for the renderer to draw.
///
/// While playing, it spawns `EmissionRate` particles a second at its object's world position,
/// each moving at `StartSpeed` in a direction drawn from the engine's `Random`, for `Duration`
/// seconds (or on and on when `Looping`). Each per-frame step first ages and moves the live
/// particles, dropping those older than `Lifetime`, then spawns the new ones. Stopping ends the
/// emission and lets the live particles die out. `Show`/`Hide` set the flag the renderer draws
/// by; a hidden effect still runs.
///
/// A particle's size and colour go from `StartSize` and `StartColor` at its spawn to `EndSize`
/// and `EndColor` at the end of its lifetime, linearly by age over lifetime; the step keeps each
/// particle's `Size` and `Colour` current, and `AppendBillboards` hands them to the renderer.
class ParticleEffect : public Component, public BillboardSource {
public:
    /// The most particles an effect keeps alive, whatever `MaxParticles` says; a scene may not ask for more.
    static constexpr int ParticleLimit = 100'000;
    /// The highest emission rate a scene may set, in particles a second; a faster one set by
    /// code counts as this.
    static constexpr float MaxEmissionRate = 100'000.0f;

    /// Seconds of emission of one play.
    float Duration = 1.0f;
    /// Whether emission goes on past `Duration`.
    bool Looping = false;
    /// Particles spawned a second (0 to `MaxEmissionRate`).
    float EmissionRate = 10.0f;
    /// Seconds a particle lives.
    float Lifetime = 1.0f;
    /// The speed particles start with.
    float StartSpeed = 1.0f;
    /// At most this many particles live at once (0 to `ParticleLimit`); spawns beyond it are
    /// skipped, so one frame spawns no more than that either.
    int MaxParticles = 1000;
    /// A particle's size when spawned, in world units (not negative).
    float StartSize = 0.1f;
    /// A particle's size at the end of its lifetime, in world units (not negative).
    float EndSize = 0.1f;
    /// A particle's colour (RGBA) when spawned.
    Color StartColor;
    /// A particle's colour (RGBA) at the end of its lifetime.
    Color EndColor;
    /// Whether the effect starts playing when it wakes.
    bool PlayOnAwake = false;
    /// Whether the renderer draws the effect.
    bool Visible = true;

    /// Scene-file fields: all of the above.
    static void Describe(FieldList<ParticleEffect>& fields);

    /// Starts playing when `PlayOnAwake` is set.
    void Awake() override;
    /// Ages, moves and drops particles, then spawns the new ones.
    void Update() override;

    /// Starts emitting from the beginning of the duration (live particles stay).
    void Play();
    /// Ends emission; live particles die out.
    void Stop();
    /// Drops every live particle.
    void Clear() { _particles.clear(); }
    /// Emitting, or particles still alive.
    bool IsPlaying() const { return _emitting || !_particles.empty(); }
    /// Whether new particles are spawned.
    bool IsEmitting() const { return _emitting; }
    /// Lets the renderer draw the effect.
    void Show() { Visible = true; }
    /// Keeps the renderer from drawing the effect.
    void Hide() { Visible = false; }
    /// Whether the renderer draws the effect.
    bool IsVisible() const { return Visible; }

    /// The live particles, oldest first.
    const std::vector<Particle>& Particles() const { return _particles; }

    /// One square per live particle (its position, size and colour), oldest first; none while hidden.
    void AppendBillboards(std::vector<Billboard>& out) const override;

    /// Refuses what a scene file may not set: a rate or cap out of range, a negative duration,
    /// lifetime or size, a number too large for a float (raises `FieldError`).
    void CheckFields() const;

private:
    void Spawn();
    void Shade(Particle& particle) const;

    std::vector<Particle> _particles;
    double _elapsed = 0.0;   ///< seconds of emission of this play
    long long _spawned = 0;  ///< particles this play called for so far
    bool _emitting = false;
};

}  // namespace engine::anim
