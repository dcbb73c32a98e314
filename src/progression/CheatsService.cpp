/*
 * Binds three debug console commands to one service object, which carries them out on the
 * frame-rate service, the objects of the loaded scenes and the injection context. The constructor
 * registers lambdas that capture `this`, and the destructor removes them under the same name
 * constants, so the console keeps no callback into a destroyed service. What the interface command
 * hides stays hidden as far as this class goes: it keeps no record of the earlier state.
 */
#include "progression/CheatsService.h"

#include <string>
#include <vector>

#include "engine/app/DebugCommands.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/TextMesh.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "util/Errors.h"

namespace progression {

namespace {

constexpr const char* FpsCommand = "fps";
constexpr const char* HideUICommand = "HideUI";
constexpr const char* LevelCommand = "level";

// Keeps the order of `EnumMembers`, because the level command uses an index into this list to pick
// the enum value.
std::vector<std::string> SceneNames() {
    std::vector<std::string> names;
    for (const auto& member : EnumMembers(ScenesEnum{})) names.emplace_back(member.Name);
    return names;
}

}  // namespace

CheatsService::CheatsService(FPSCounterService& fpsCounterService, composition::IDIService& diService,
                             PlayerModelService& playerModelService)
    : _fpsCounterService(fpsCounterService), _playerModelService(playerModelService), _diService(diService) {
    engine::DebugCommands& commands = engine::DebugCommands::Shared();
    commands.Register(
        FpsCommand, {engine::DebugParam::Bool("on")},
        [this](const engine::DebugArgs& args) { SwitchShowFPS(args.GetBool(0)); },
        "shows or hides the frame-rate label");
    commands.Register(
        HideUICommand, {}, [this](const engine::DebugArgs&) { HideUI(); },
        "hides the interface and the name tags for screenshots");
    commands.Register(
        LevelCommand, {engine::DebugParam::Enum("level", SceneNames())},
        [this](const engine::DebugArgs& args) { SwitchLevel(EnumMembers(ScenesEnum{})[args.GetEnumIndex(0)].Value); },
        "goes to a level (stored as the current one) or to the lobby");
}

CheatsService::~CheatsService() {
    engine::DebugCommands& commands = engine::DebugCommands::Shared();
    commands.Unregister(FpsCommand);
    commands.Unregister(HideUICommand);
    commands.Unregister(LevelCommand);
}

void CheatsService::SwitchShowFPS(bool on) { _fpsCounterService.ShowFPS = on; }

void CheatsService::HideUI() {
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) throw util::InvalidOperationException("Hiding the interface needs a running engine");
    engine::World& world = engine->GetWorld();
    // Images stay enabled and lose their colour, tint included; the texts below are disabled and
    // keep theirs.
    for (engine::ui::Image* image : world.FindObjectsOfType<engine::ui::Image>(true)) {
        image->Color = engine::Color{0.0f, 0.0f, 0.0f, 0.0f};
    }
    for (engine::ui::Text* text : world.FindObjectsOfType<engine::ui::Text>(true)) text->SetEnabled(false);
    for (engine::render::TextMesh* text : world.FindObjectsOfType<engine::render::TextMesh>(true))
        text->SetEnabled(false);
    // Tested first because calling an empty `std::function` throws.
    if (HideMoreUI) HideMoreUI();
}

void CheatsService::SwitchLevel(ScenesEnum level) {
    // Leaves before `SetLevel`, so a visit to the lobby keeps the stored level.
    if (level == ScenesEnum::LobbyScene) {
        _diService.ChangeContext("Lobby", nullptr, "LobbyScene");
        return;
    }
    LevelsModel& levels = *_playerModelService.LevelsModel;
    levels.SetLevel(level);
    // The scene comes from the model after the change, not from the argument, so what is loaded
    // agrees with what the model holds.
    _diService.ChangeContext("Game", nullptr, SceneName(levels.CurrentLevel));
}

}  // namespace progression
