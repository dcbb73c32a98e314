#include "engine/anim/AnimComponents.h"

#include <typeindex>

#include "engine/anim/Animator.h"
#include "engine/anim/LookAtConstraint.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/anim/PositionConstraint.h"
#include "engine/anim/UiAnimationPlayer.h"
#include "engine/core/ComponentRegistry.h"

namespace engine::anim {
namespace {

template <class T>
void RegisterOnce(const char* name) {
    ComponentRegistry& registry = ComponentRegistry::Global();
    if (!registry.Find(std::type_index(typeid(T))) && !registry.Find(name)) registry.Register<T>(name);
}

}  // namespace

void RegisterAnimComponents() {
    RegisterOnce<Animator>("Animator");
    RegisterOnce<UiAnimationPlayer>("UiAnimationPlayer");
    RegisterOnce<PositionConstraint>("PositionConstraint");
    RegisterOnce<LookAtConstraint>("LookAtConstraint");
    RegisterOnce<ParticleEffect>("ParticleEffect");
}

}  // namespace engine::anim
