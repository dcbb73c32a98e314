#include "engine/anim/ParticleEffect.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/Engine.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"

namespace engine::anim {

void ParticleEffect::Awake() {
    if (PlayOnAwake) Play();
}

void ParticleEffect::Play() {
    _emitting = true;
    _elapsed = 0.0;
    _spawned = 0;
}

void ParticleEffect::Stop() { _emitting = false; }

void ParticleEffect::Spawn() {
    // A direction evenly spread over the sphere: draw in the cube, keep what lies in the ball.
    Vector3 direction(0.0f, 1.0f, 0.0f);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const Vector3 candidate(Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f));
        const float length = glm::length(candidate);
        if (length > 1e-3f && length <= 1.0f) {
            direction = candidate / length;
            break;
        }
    }
    _particles.push_back({GetTransform().Position(), direction * StartSpeed, 0.0f});
}

void ParticleEffect::Update() {
    Engine* engine = Engine::Current();
    const float delta = engine ? engine->DeltaTime() : 0.0f;
    for (Particle& particle : _particles) {
        particle.Age += delta;
        particle.Position += particle.Velocity * delta;
    }
    std::erase_if(_particles, [this](const Particle& particle) { return particle.Age >= Lifetime; });

    if (!_emitting) return;
    double emitFor = delta;
    if (!Looping) emitFor = std::min(emitFor, std::max(0.0, static_cast<double>(Duration) - _elapsed));
    _elapsed += emitFor;
    // The count due so far, with a little slack so that 0.1 s at 10 a second is one particle.
    const auto due = static_cast<long long>(std::floor(_elapsed * std::max(0.0f, EmissionRate) + 1e-6));
    for (; _spawned < due; ++_spawned) {
        if (static_cast<int>(_particles.size()) < MaxParticles) Spawn();
    }
    if (!Looping && _elapsed >= Duration) _emitting = false;
}

void ParticleEffect::Describe(FieldList<ParticleEffect>& fields) {
    fields.Field("Duration", &ParticleEffect::Duration)
        .Field("Looping", &ParticleEffect::Looping)
        .Field("EmissionRate", &ParticleEffect::EmissionRate)
        .Field("Lifetime", &ParticleEffect::Lifetime)
        .Field("StartSpeed", &ParticleEffect::StartSpeed)
        .Field("MaxParticles", &ParticleEffect::MaxParticles)
        .Field("PlayOnAwake", &ParticleEffect::PlayOnAwake)
        .Field("Visible", &ParticleEffect::Visible);
}

}  // namespace engine::anim
