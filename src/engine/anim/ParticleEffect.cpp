/*
 * Simulates particles on the CPU and hands them out as billboards. `Play` resets the emission
 * counters, and `Update` then ages, moves and drops the live particles before it spawns new ones
 * through `Spawn`. `Shade` derives size and colour from age, both at the spawn and in each later
 * step. Spawning works from the total due since `Play`, not from a count per frame, so fractions
 * of a particle carry over between frames.
 */
#include "engine/anim/ParticleEffect.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "engine/core/Engine.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"

namespace engine::anim {

namespace {
/// Raises the error of a field whose value no effect can run with.
[[noreturn]] void Refuse(const char* field, const std::string& why) {
    throw FieldError(std::string("field '") + field + "': " + why);
}

void RequireFinite(const char* field, float value, bool mayBeNegative) {
    // Tested first because a NaN would pass the comparison with 0 below.
    if (!std::isfinite(value)) Refuse(field, "must be a finite number");
    if (!mayBeNegative && value < 0.0f) Refuse(field, "must not be negative, got " + std::to_string(value));
}
}  // namespace

void ParticleEffect::CheckFields() const {
    RequireFinite("Duration", Duration, false);
    RequireFinite("Lifetime", Lifetime, false);
    // A negative speed is allowed: it sends particles opposite to the direction drawn.
    RequireFinite("StartSpeed", StartSpeed, true);
    RequireFinite("EmissionRate", EmissionRate, false);
    RequireFinite("StartSize", StartSize, false);
    RequireFinite("EndSize", EndSize, false);
    for (const auto& [field, colour] : {std::pair{"StartColor", StartColor}, std::pair{"EndColor", EndColor}}) {
        // Colour channels need only be finite; values below 0 or above 1 pass.
        for (const float channel : {colour.r, colour.g, colour.b, colour.a}) RequireFinite(field, channel, true);
    }
    if (EmissionRate > MaxEmissionRate) {
        Refuse("EmissionRate", "at most " + std::to_string(static_cast<int>(MaxEmissionRate)) + " particles a second, got " +
                                   std::to_string(EmissionRate));
    }
    if (MaxParticles < 0 || MaxParticles > ParticleLimit) {
        Refuse("MaxParticles", "must be 0 to " + std::to_string(ParticleLimit) + ", got " + std::to_string(MaxParticles));
    }
}

void ParticleEffect::Awake() {
    if (PlayOnAwake) Play();
}

void ParticleEffect::Play() {
    _emitting = true;
    // `_elapsed` and `_spawned` are reset together, since `Update` compares the count due from one
    // with the other.
    _elapsed = 0.0;
    _spawned = 0;
}

void ParticleEffect::Stop() { _emitting = false; }

void ParticleEffect::Spawn() {
    // A direction evenly spread over the sphere: draw in the cube, keep what lies in the ball.
    Vector3 direction(0.0f, 1.0f, 0.0f);
    // About half of the draws land in the ball, so 16 misses in a row are very rare; the direction
    // then stays straight up. Bounding the attempts keeps the loop finite whatever the generator
    // returns.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const Vector3 candidate(Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f));
        const float length = glm::length(candidate);
        // The lower bound avoids dividing by a length near zero.
        if (length > 1e-3f && length <= 1.0f) {
            direction = candidate / length;
            break;
        }
    }
    Particle particle;
    particle.Position = GetTransform().Position();
    particle.Velocity = direction * StartSpeed;
    Shade(particle);
    // New particles go to the back and `erase_if` keeps the order, which is what makes the list
    // run oldest first.
    _particles.push_back(particle);
}

void ParticleEffect::Shade(Particle& particle) const {
    // A lifetime of 0 counts as fully aged, which avoids the division and shows the end size and
    // colour.
    const float t = Lifetime > 0.0f ? std::clamp(particle.Age / Lifetime, 0.0f, 1.0f) : 1.0f;
    particle.Size = StartSize + (EndSize - StartSize) * t;
    const auto mix = [t](float from, float to) { return from + (to - from) * t; };
    particle.Colour = {mix(StartColor.r, EndColor.r), mix(StartColor.g, EndColor.g), mix(StartColor.b, EndColor.b),
                       mix(StartColor.a, EndColor.a)};
}

void ParticleEffect::AppendBillboards(std::vector<Billboard>& out) const {
    if (!Visible) return;
    // Billboards already in `out` are kept; these go after them.
    out.reserve(out.size() + _particles.size());
    for (const Particle& particle : _particles) out.push_back({particle.Position, particle.Size, particle.Colour});
}

void ParticleEffect::Update() {
    Engine* engine = Engine::Current();
    // Without a current engine the step is 0, so nothing ages or moves.
    const float delta = engine ? engine->DeltaTime() : 0.0f;
    for (Particle& particle : _particles) {
        particle.Age += delta;
        particle.Position += particle.Velocity * delta;
        Shade(particle);
    }
    // Dropping comes before spawning, so the places freed count as room in this same frame. A new
    // particle is first aged in the next step.
    std::erase_if(_particles, [this](const Particle& particle) { return particle.Age >= Lifetime; });

    if (!_emitting) return;
    double emitFor = delta;
    // The last step is cut to the time left: with `Duration` 1, 0.9 elapsed and a step of 0.25,
    // only 0.1 counts. The inner `max` covers a `Duration` shortened below the time already
    // elapsed.
    if (!Looping) emitFor = std::min(emitFor, std::max(0.0, static_cast<double>(Duration) - _elapsed));
    _elapsed += emitFor;
    // The count due so far, with a little slack so that 0.1 s at 10 a second is one particle.
    // A rate set by code is held to the range a scene may use (no rate at all when not a number).
    const double rate = EmissionRate > 0.0f ? std::min(EmissionRate, MaxEmissionRate) : 0.0f;
    const auto due = static_cast<long long>(std::floor(_elapsed * rate + 1e-6));
    // Spawns past the cap are skipped, not made one by one: a frame spawns at most what fits.
    const auto cap = static_cast<long long>(std::clamp(MaxParticles, 0, ParticleLimit));
    // Lowering `MaxParticles` below the live count gives no room rather than a negative one; the
    // surplus dies by age.
    const long long room = std::max(0LL, cap - static_cast<long long>(_particles.size()));
    for (long long spawn = std::min(due - _spawned, room); spawn > 0; --spawn) Spawn();
    // Skipped spawns count as made, so they are not caught up later: with 50 due, 20 counted and
    // room for 10, ten spawn and the count becomes 50. The `max` keeps the count from falling when
    // the rate is lowered during a play.
    _spawned = std::max(_spawned, due);
    if (!Looping && _elapsed >= Duration) _emitting = false;
}

void ParticleEffect::Describe(FieldList<ParticleEffect>& fields) {
    fields.Field("Duration", &ParticleEffect::Duration)
        .Field("Looping", &ParticleEffect::Looping)
        .Field("EmissionRate", &ParticleEffect::EmissionRate)
        .Field("Lifetime", &ParticleEffect::Lifetime)
        .Field("StartSpeed", &ParticleEffect::StartSpeed)
        .Field("MaxParticles", &ParticleEffect::MaxParticles)
        .Field("StartSize", &ParticleEffect::StartSize)
        .Field("EndSize", &ParticleEffect::EndSize)
        .Field("StartColor", &ParticleEffect::StartColor)
        .Field("EndColor", &ParticleEffect::EndColor)
        .Field("PlayOnAwake", &ParticleEffect::PlayOnAwake)
        .Field("Visible", &ParticleEffect::Visible);
}

}  // namespace engine::anim
