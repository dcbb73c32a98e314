#pragma once

#include <optional>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/PropertyTarget.h"
#include "engine/tween/TweenManager.h"

namespace engine::tween::testing {

/// A user-interface stand-in with the properties the UI module exposes: "Color" of an image,
/// "Alpha" of a group and "AnchoredPosition" of a rectangle transform.
class Panel : public Component, public PropertyTarget {
public:
    Color Tint;
    float Alpha = 1.0f;
    Vector2 Anchored{0.0f};
    int Writes = 0;

    bool SetProperty(std::string_view name, const PropertyValue& value) override {
        ++Writes;
        if (name == "Color" && std::holds_alternative<Color>(value)) return Tint = std::get<Color>(value), true;
        if (name == "Alpha" && std::holds_alternative<float>(value)) return Alpha = std::get<float>(value), true;
        if (name == "AnchoredPosition" && std::holds_alternative<Vector2>(value)) {
            Anchored = std::get<Vector2>(value);
            return true;
        }
        return false;
    }

    std::optional<PropertyValue> GetProperty(std::string_view name) const override {
        if (name == "Color") return Tint;
        if (name == "Alpha") return Alpha;
        if (name == "AnchoredPosition") return Anchored;
        return std::nullopt;
    }
};

/// An engine on the simulated 60 fps clock with its tween manager.
struct TweenFixture {
    Engine engine;
    TweenManager& tweens = TweenManager::Of(engine);

    Transform& MakeObject(const char* name = "runner", Vector3 position = Vector3(0.0f)) {
        Transform& transform = engine.GetWorld().CreateObject(name).GetTransform();
        transform.SetPosition(position);
        return transform;
    }
};

}  // namespace engine::tween::testing
