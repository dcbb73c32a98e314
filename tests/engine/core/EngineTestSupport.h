#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"

namespace engine::testing {

/// A fresh assets folder for one test, removed afterwards, installed as the current resources.
class TempAssets {
public:
    TempAssets() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ovandrel-assets-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        _root = pattern;
        _resources = std::make_unique<Resources>(_root);
        _scope = std::make_unique<Resources::Scope>(*_resources);
    }
    ~TempAssets() {
        _scope.reset();
        _resources.reset();
        std::error_code ignored;
        std::filesystem::remove_all(_root, ignored);
    }

    /// Writes `content` to `relativePath` under the root.
    void Write(const std::string& relativePath, const std::string& content) const {
        const auto path = _root / relativePath;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << content;
    }

    Resources& Get() { return *_resources; }
    const std::filesystem::path& Root() const { return _root; }

private:
    std::filesystem::path _root;
    std::unique_ptr<Resources> _resources;
    std::unique_ptr<Resources::Scope> _scope;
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
