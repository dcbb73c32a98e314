#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/Arguments.h"
#include "engine/app/ClockOffsetCommand.h"
#include "engine/core/Engine.h"
#include "engine/net/WebRequestPump.h"
#include "engine/storage/PreferenceStore.h"

namespace composition {
class DIService;
}

namespace app {

/// The game as the program runs it: every component type registered, the application's module
/// handed to the root service, the preference store of the arguments made the current one, an
/// engine on the simulated clock, and the debug commands `ChangeContext <context> <scene>`,
/// `ClockOffset <seconds>` and `help` (unless a service offers one).
///
/// The first scene, "Bootstrap", holds the root service; it is loaded and injected before the
/// first frame, and its `BootstrapLoader` moves on to the lobby in frame 1 (or to the arguments'
/// `--scene`: "LobbyScene" in the lobby's context, any other in the game's). The arguments'
/// command lines run with the shared debug commands, the Nth at the start of frame N+1.
class Program {
public:
    /// The scene every run starts with.
    static constexpr const char* FirstScene = "Bootstrap";

    /// The context a `--scene` other than the lobby's loads in.
    static constexpr const char* SceneContext = "Game";

    /// A program whose engine runs as `clock` says (the seed comes from the arguments). An
    /// `ArgumentError` when the arguments' `--scene` is not among the built-in scenes.
    explicit Program(const Arguments& arguments, engine::EngineOptions clock = {});
    /// Saves the preferences and removes the program's debug commands.
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    /// Loads the first scene; it is injected when this returns.
    void LoadFirstScene();

    /// Runs one frame. A command line that fails raises `ArgumentError` naming it; other errors
    /// of a command pass as they are.
    void RunFrame();
    /// Runs one frame through `frame` (a windowed loop around the engine's frame), as above.
    void RunFrame(const std::function<void()>& frame);

    /// The line a run starts with: the product, its version and platform, the preference file.
    std::string StartLine() const;
    /// The line a run ends with: the frames run and the active scene.
    std::string EndLine();

    /// The whole run: the first scene, then the arguments' frames, then at most `RequestsGrace`
    /// for the web requests still under way (`FinishWebRequests`); prints a line at the start and
    /// one at the end. Returns the exit status.
    int Run(std::ostream& out);

    /// How long a run waits after its last frame for the web requests still under way. Headless
    /// frames outrun the network by far: without the wait, what the last frames sent (the
    /// statistics of the last minute, a forwarded error) would be cancelled unanswered.
    static constexpr std::chrono::seconds RequestsGrace{5};
    /// Moves the engine's web requests on without running frames (`WebRequestSystem::Finish`)
    /// until none is under way or `bound` has passed. Returns whether none is left.
    bool FinishWebRequests(std::chrono::milliseconds bound);

    engine::Engine& Engine() noexcept { return *_engine; }
    engine::PreferenceStore& Preferences() noexcept { return _preferences; }
    /// The root service of the loaded scenes; null before the first scene.
    composition::DIService* RootService() const;

private:
    void RunDueCommand();

    Arguments _arguments;
    engine::PreferenceStore _preferences;
    engine::PreferenceStore::Scope _preferencesScope{_preferences};
    std::unique_ptr<engine::Engine> _engine;
    std::unique_ptr<engine::WebRequestPump> _webRequests;  ///< the engine's, ended before it
    engine::ClockOffsetCommand _clockOffsetCommand;        ///< moves the engine clock's date and time
    engine::FrameHook::Id _commandHook = 0;
    std::int64_t _framesRun = 0;
    std::size_t _nextCommand = 0;
    std::exception_ptr _commandError;
    bool _ownsHelp = false;  ///< the program added the shared "help" command
};

/// Runs the game's scenes headless for the arguments' frames (see `Program`). Returns the exit
/// status.
int RunProgram(const Arguments& arguments, std::ostream& out);

}  // namespace app
