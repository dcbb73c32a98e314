/*
 * Drives one run of the game: the constructor prepares preferences, component types, root module,
 * engine and debug commands, `LoadFirstScene` brings in the opening scene, and `RunFrame` then
 * advances it frame by frame. Command lines execute inside the engine's frame through an input
 * hook, with `_framesRun` deciding when one is due. An error raised there is parked in
 * `_commandError` and rethrown after the frame. Teardown ends the web requests, then the engine,
 * then saves the preferences.
 */
#include "app/Program.h"

#include <fmt/format.h>

#include <utility>

#include "app/BootstrapLoader.h"
#include "app/InitDiConfigurationModule.h"
#include "app/StartupComponents.h"
#include "composition/DIService.h"
#include "engine/app/DebugCommands.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "util/Errors.h"

namespace app {

namespace {

constexpr const char* ChangeContextCommand = "ChangeContext";
constexpr const char* HelpCommand = "help";

}  // namespace

Program::Program(const Arguments& arguments, engine::EngineOptions clock)
    : _arguments(arguments), _preferences(ApplyApplicationSettings(arguments)) {
    // Checked before this body registers any command: when a constructor throws, the destructor
    // that unregisters them does not run.
    if (_arguments.Scene && !engine::Resources::Current().HasScene(*_arguments.Scene)) {
        throw ArgumentError("'--scene' " + *_arguments.Scene + ": there is no such scene in " +
                            engine::ApplicationInfo::AssetsFolder().string());
    }
    RegisterAllComponents();
    composition::DIService::SetApplicationModule([] { return std::make_shared<InitDiConfigurationModule>(); });
    clock.Seed = arguments.Seed;
    _engine = std::make_unique<engine::Engine>(clock);
    _webRequests = std::make_unique<engine::WebRequestPump>(*_engine);

    engine::DebugCommands& commands = engine::DebugCommands::Shared();
    // The handler captures this program, so it replaces any command already holding the name.
    commands.Unregister(ChangeContextCommand);
    commands.Register(
        ChangeContextCommand, {engine::DebugParam::String("contextName"), engine::DebugParam::String("sceneName")},
        [this](const engine::DebugArgs& args) {
            composition::DIService* service = RootService();
            if (!service) throw util::InvalidOperationException("ChangeContext: no DIService in the loaded scenes");
            service->ChangeContext(args.GetString(0), nullptr, args.GetString(1));
        },
        "closes the current context and loads a scene in a new one");
    // An existing help command is left in place, and `_ownsHelp` keeps the destructor from
    // removing it.
    if (!commands.Contains(HelpCommand)) {
        commands.Register(
            HelpCommand, {}, [](const engine::DebugArgs&) { engine::ConsoleLog::Info(engine::DebugCommands::Shared().HelpText()); },
            "the list of commands");
        _ownsHelp = true;
    }
    // Exceptions are caught here so that they do not unwind through the engine's frame; `RunFrame`
    // raises them afterwards.
    _commandHook = _engine->InputHook().Add([this] {
        try {
            RunDueCommand();
        } catch (...) {
            _commandError = std::current_exception();
        }
    });
}

Program::~Program() {
    engine::DebugCommands::Shared().Unregister(ChangeContextCommand);
    if (_ownsHelp) engine::DebugCommands::Shared().Unregister(HelpCommand);
    _webRequests.reset();
    _engine.reset();  // the scenes' components save what they keep before the store does
    try {
        _preferences.Save();
    } catch (const engine::PreferenceStoreException&) {
        // The store's destructor logs what it still cannot save.
    }
}

// Searches the loaded scenes on each call, so the result follows scene changes; with several
// services the first one found is returned.
composition::DIService* Program::RootService() const {
    const auto services = _engine->GetWorld().FindObjectsOfType<composition::DIService>();
    return services.empty() ? nullptr : services.front();
}

void Program::LoadFirstScene() {
    _engine->Scenes().LoadScene(FirstScene);
    if (!_arguments.Scene) return;
    // The hand-over starts in frame 1, once the first scene's scope has injected the loader.
    for (BootstrapLoader* loader : _engine->GetWorld().FindObjectsOfType<BootstrapLoader>()) {
        loader->SceneName = *_arguments.Scene;
        // "LobbyScene" gets the context "Lobby"; any other scene name gets "Game".
        loader->ContextName = loader->SceneName == "LobbyScene" ? "Lobby" : SceneContext;
    }
}

void Program::RunDueCommand() {
    // Frame 1 belongs to the first scene; the commands follow one a frame.
    const std::int64_t frame = _framesRun + 1;
    // `_framesRun` counts finished frames: while it is 0 nothing runs, at 1 (frame 2) command 0
    // runs, at 2 command 1. Three commands therefore need four frames, and a shorter run leaves
    // the rest unexecuted.
    if (frame < 2 || _nextCommand >= _arguments.Commands.size()) return;
    // The index moves on before execution, so a failing line is not tried again in the next frame.
    const std::string& line = _arguments.Commands[_nextCommand++];
    try {
        engine::DebugCommands::Shared().Execute(line);
    } catch (const engine::DebugCommandException& error) {
        throw ArgumentError("'--command " + line + "': " + error.what());
    }
}

void Program::RunFrame() {
    RunFrame([this] { _engine->RunFrame(); });
}

void Program::RunFrame(const std::function<void()>& frame) {
    frame();
    ++_framesRun;
    // The exchange empties `_commandError` before throwing, so one failure is raised once. The
    // frame is already counted by then.
    if (_commandError) std::rethrow_exception(std::exchange(_commandError, nullptr));
}

std::string Program::StartLine() const {
    return fmt::format("{0} {1} on {2}{3}, preferences in {4}", engine::ApplicationInfo::ProductName(),
                       engine::ApplicationInfo::Version(), engine::ApplicationInfo::Platform(),
                       engine::ApplicationInfo::IsDevelopmentBuild() ? " (development build)" : "",
                       _preferences.File().string());
}

std::string Program::EndLine() {
    return fmt::format("Ran {0} frames; the scene is {1}", _framesRun, _engine->Scenes().ActiveSceneName());
}

int Program::Run(std::ostream& out) {
    out << StartLine() << '\n';
    LoadFirstScene();
    for (int frame = 0; frame < _arguments.Frames; ++frame) RunFrame();
    FinishWebRequests(RequestsGrace);
    // Saving after the wait includes preferences changed by late answers. Unlike in the
    // destructor, a failure here leaves `Run` as an exception.
    _preferences.Save();
    out << EndLine() << '\n';
    return 0;
}

bool Program::FinishWebRequests(std::chrono::milliseconds bound) { return _webRequests->System().Finish(bound); }

int RunProgram(const Arguments& arguments, std::ostream& out) {
    Program program(arguments);
    return program.Run(out);
}

}  // namespace app
