// Animation clip and controller files: the input is written as the text resource "fuzz/Input"
// of a copy of the game's assets (beside a valid clip "fuzz/Clip" that controllers may name).
// It is read as a clip, and a read clip is applied at each key time to objects made along its
// curve paths; then an animator on an object of a running engine reads it as its controller
// (with the clips its states name), every parameter is set and a few frames run. A bad file must
// raise `AnimationFileException` and nothing else.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "engine/anim/AnimComponents.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationFileException.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace {

constexpr const char* InputName = "fuzz/Input";

fuzz::Assets& TheAssets() {
    static fuzz::Session session;
    static fuzz::Assets assets(session);
    static const bool prepared = [] {
        engine::anim::RegisterAnimComponents();
        assets.Write("texts/fuzz/Clip.json", R"({"duration": 1, "loop": true, "curves": [
            {"path": "Body", "property": "LocalPosition", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 1, 0]}]}],
            "events": [{"time": 0.5, "method": "OnStep"}]})");
        return true;
    }();
    (void)prepared;
    return assets;
}

/// Makes the objects a path names below `root` ("Body/Arm"), so that the clip finds them.
void MakePath(engine::World& world, engine::Transform& root, std::string_view path) {
    engine::Transform* parent = &root;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string name(path.substr(0, slash));
        engine::Transform* child = parent->Find(name);
        parent = child ? child : &world.CreateObject(name, parent).GetTransform();
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
}

void ApplyClip(engine::World& world) {
    std::shared_ptr<const engine::anim::AnimationClip> clip;
    try {
        clip = engine::anim::AnimationClip::Load(InputName);
    } catch (const engine::anim::AnimationFileException&) {
        return;
    }
    engine::GameObject& root = world.CreateObject("Animated");
    // A handful of paths is enough to reach every kind of curve; thousands would only be slow.
    std::size_t made = 0;
    for (const auto& curve : clip->Curves) {
        if (made++ < 16) MakePath(world, root.GetTransform(), curve.Path);
    }
    clip->Apply(root.GetTransform(), 0.0f);
    for (const auto& curve : clip->Curves) {
        for (const auto& key : curve.Keys) clip->Apply(root.GetTransform(), key.Time);
    }
    clip->Apply(root.GetTransform(), clip->Duration);
}

void RunAnimator(engine::Engine& engine) {
    engine::GameObject& object = engine.GetWorld().CreateObject("Runner");
    MakePath(engine.GetWorld(), object.GetTransform(), "Body");
    auto& animator = object.AddComponent<engine::anim::Animator>(InputName);  // reads it at Awake
    if (!animator.HasController()) return;
    const auto controller = engine::anim::AnimatorController::Load(InputName);
    for (const auto& parameter : controller->Parameters) {
        switch (parameter.Type) {
            case engine::anim::ParameterType::Float: animator.SetFloat(parameter.Name, 2.0f); break;
            case engine::anim::ParameterType::Int: animator.SetInteger(parameter.Name, 1); break;
            case engine::anim::ParameterType::Bool: animator.SetBool(parameter.Name, true); break;
            case engine::anim::ParameterType::Trigger: animator.SetTrigger(parameter.Name); break;
        }
    }
    engine.RunFrames(4);
    for (const auto& state : controller->States) animator.Play(state.Name);
    engine.RunFrames(2);
    for (const auto& state : controller->States) {
        animator.CrossFade(state.Name, 0.05f);  // a fade of three frames, interrupted by the next
        engine.RunFrame();
    }
    engine.RunFrames(4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Assets& assets = TheAssets();
    assets.Write("texts/fuzz/Input.json", fuzz::Text(data, size));

    engine::Engine engine;
    try {
        ApplyClip(engine.GetWorld());
        RunAnimator(engine);
    } catch (const std::exception& error) {
        fuzz::FailOnUnexpected(error, "reading the animation file");
    }
    return 0;
}
