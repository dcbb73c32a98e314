#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "support/TempFolder.h"

namespace engine::testing {

/// A fresh assets folder for one test, removed afterwards, installed as the current resources.
class TempAssets {
public:
    TempAssets() : _folder("ovandrel-assets"), _resources(_folder.Path()), _scope(_resources) {}

    /// Writes `content` to `relativePath` under the root.
    void Write(const std::string& relativePath, const std::string& content) const { _folder.Write(relativePath, content); }

    Resources& Get() { return _resources; }
    const std::filesystem::path& Root() const { return _folder.Path(); }

private:
    testsupport::TempFolder _folder;
    Resources _resources;
    Resources::Scope _scope;
};

/// Writes every life-cycle step it receives to a shared log as "<object name>.<step>".
class Recorder : public Component {
public:
    /// The log of all recorders; tests clear it.
    static std::vector<std::string>& Log() {
        static std::vector<std::string> log;
        return log;
    }

    Recorder() = default;
    explicit Recorder(std::string tag) : Tag(std::move(tag)) {}

    /// Written instead of the object's name when set.
    std::string Tag;

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationPause(bool paused) override { Note(paused ? "Pause" : "Resume"); }

private:
    void Note(const char* step) { Log().push_back((Tag.empty() ? Owner().Name() : Tag) + "." + step); }
};

}  // namespace engine::testing
