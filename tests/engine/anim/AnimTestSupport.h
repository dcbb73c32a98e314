#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/AnimationEventReceiver.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/Engine.h"
#include "engine/core/PropertyTarget.h"
#include "engine/core/EngineTestSupport.h"
#include "support/ConsoleCapture.h"

namespace engine::anim::testing {

/// Lines the console log receives while it lives.
class LogCapture : public testsupport::ConsoleCapture {
public:
    /// Warning lines that contain `text`.
    int Warnings(const std::string& text) const {
        int count = 0;
        for (const auto& line : lines) count += line.type == LogType::Warning && line.message.find(text) != std::string::npos;
        return count;
    }
};

/// Counts the animation events it gets; handles only those named in `Handles`.
class EventCounter : public Component, public AnimationEventReceiver {
public:
    std::vector<std::string> Handles{"OnStartMove", "OnStopMove"};
    std::vector<std::string> received;

    bool OnAnimationEvent(std::string_view name) override {
        received.emplace_back(name);
        return std::find(Handles.begin(), Handles.end(), name) != Handles.end();
    }

    int Count(const std::string& name) const { return static_cast<int>(std::count(received.begin(), received.end(), name)); }
};

/// A component with a "Tint" colour and an "Alpha" number for clips to drive.
class Tinted : public Component, public PropertyTarget {
public:
    Color Tint;
    float Alpha = 1.0f;

    bool SetProperty(std::string_view name, const PropertyValue& value) override {
        if (name == "Tint" && std::holds_alternative<Color>(value)) Tint = std::get<Color>(value);
        else if (name == "Alpha" && std::holds_alternative<float>(value)) Alpha = std::get<float>(value);
        else return false;
        return true;
    }
    std::optional<PropertyValue> GetProperty(std::string_view name) const override {
        if (name == "Tint") return Tint;
        if (name == "Alpha") return Alpha;
        return std::nullopt;
    }
};

/// An engine on a simulated clock of `frameMs` a frame with a fresh assets folder.
struct AnimScene {
    explicit AnimScene(int frameMs = 250) : engine({.FrameTime = std::chrono::milliseconds(frameMs)}) {}

    /// Writes a text resource `name` (found by `Resources::LoadText`).
    void WriteText(const std::string& name, const std::string& json) { assets.Write("texts/" + name + ".json", json); }

    GameObject& Create(const std::string& name, Transform* parent = nullptr) {
        return engine.GetWorld().CreateObject(name, parent);
    }

    engine::testing::TempAssets assets;
    Engine engine;
};

}  // namespace engine::anim::testing
