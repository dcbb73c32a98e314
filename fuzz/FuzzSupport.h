#pragma once

// What every fuzz target shares: a quiet console, a private preference store in a temporary
// folder, a copy of the game's assets to add input files to, and the way a finding is reported.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/core/ConsoleLog.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/core/Resources.h"
#include "support/TempFolder.h"

namespace fuzz {

/// Ends the run as a finding: libFuzzer keeps the input that led here.
[[noreturn]] inline void Fail(std::string_view what) {
    std::fprintf(stderr, "fuzz finding: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

/// Ends the run when `condition` does not hold.
inline void Check(bool condition, std::string_view what) {
    if (!condition) Fail(what);
}

/// An error of a kind the parser must never raise for a bad file ends the run.
inline void FailOnUnexpected(const std::exception& error, std::string_view where) {
    Fail(std::string(where) + " raised an unexpected error: " + error.what());
}

/// The input bytes as text.
inline std::string_view Text(const unsigned char* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

/// The process-wide set-up of a target, made once: console echo off (every rejected input logs),
/// and a preference store of its own in a temporary folder that is the current one.
class Session {
public:
    Session()
        : _folder("ovandrel-fuzz"),
          _store((engine::ConsoleLog::SetEcho(false), _folder.Path() / "data" / engine::PreferenceStore::FileName)),
          _storeScope(_store) {}

    /// The temporary folder, removed at exit.
    const std::filesystem::path& Folder() const { return _folder.Path(); }
    /// The current preference store.
    engine::PreferenceStore& Store() { return _store; }

private:
    testsupport::TempFolder _folder;
    engine::PreferenceStore _store;
    engine::PreferenceStore::Scope _storeScope;
};

/// A copy of the game's assets folder in the session's folder, installed as the current
/// resources, to which a target writes its input as a scene, template or text file.
class Assets {
public:
    explicit Assets(const Session& session)
        : _root(session.Folder() / "assets"), _resources((Copy(_root), _root)), _scope(_resources) {}

    /// Writes `content` to `relative` under the assets folder.
    void Write(const std::filesystem::path& relative, std::string_view content) const {
        const std::filesystem::path file = _root / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out) Fail("could not write " + file.string());
    }

    /// The resources on the copy.
    engine::Resources& Get() { return _resources; }

private:
    static void Copy(const std::filesystem::path& to) {
        std::filesystem::copy(OVANDREL_ASSETS_DIR, to, std::filesystem::copy_options::recursive);
    }

    std::filesystem::path _root;
    engine::Resources _resources;
    engine::Resources::Scope _scope;
};

}  // namespace fuzz
