/*
 * Drives the debug cheats as a user would, by running text lines on the shared console, and
 * observes the effects on a real engine, a temporary preference store and a recorder that stands
 * in for scene changes. The fixture builds the objects the service refers to before the service
 * itself and removes the service first. Since the console and the development flag are shared by
 * the whole process, each test has to leave both as it found them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "composition/IDIService.h"
#include "engine/app/DebugCommands.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/TextMesh.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "progression/CheatsService.h"
#include "progression/FPSCounterService.h"
#include "progression/LevelsModel.h"
#include "progression/PlayerModelService.h"
#include "support/TempFolder.h"

namespace progression {
namespace {

/// The scene changes asked of the application, recorded instead of loading scenes.
class RecordingDIService : public composition::IDIService {
public:
    // One recorded request. Only the presence of a module is kept, as a flag, so that whole lists
    // of requests can be compared by value.
    struct Change {
        std::string Context;
        bool WithModule;
        std::string Scene;
        friend bool operator==(const Change&, const Change&) = default;
    };
    std::vector<Change> Changes;

    // A reference has to be returned and there is no factory to give, so an unexpected call ends
    // in an exception.
    composition::ObjectsFactory& ObjectsFactory() override { throw std::logic_error("not used by the cheats"); }
    void ChangeContext(const std::string& contextName, std::shared_ptr<composition::IDiConfigurationModule> module,
                       const std::string& sceneName) override {
        Changes.push_back({contextName, module != nullptr, sceneName});
    }
    void CreateChildContainer(const std::string&, std::shared_ptr<composition::IDiConfigurationModule>) override {}
    void DisposeChildContainer() override {}
};

/// The real engine with the kept counter and level objects, a preference store in a temporary
/// folder, and the cheats on the shared console.
class CheatsServiceTest : public ::testing::Test {
protected:
    CheatsServiceTest() {
        // The flag is raised before the service is created. Its earlier value is already in
        // _development, since members are initialised before the constructor body runs.
        engine::ApplicationInfo::SetDevelopmentBuild(true);
        _fps = &_engine.GetWorld().CreateObject("FPS_Counter").AddComponent<FPSCounterService>();
        _player = &_engine.GetWorld().CreateObject("PlayerModelService").AddComponent<PlayerModelService>();
        _cheats = std::make_unique<CheatsService>(*_fps, _di, *_player);
    }
    ~CheatsServiceTest() override {
        // The service goes first, while the development flag is still set and the objects it was
        // given still exist in the engine.
        _cheats.reset();
        engine::ApplicationInfo::SetDevelopmentBuild(_development);
    }

    static void Run(const std::string& line) { engine::DebugCommands::Shared().Execute(line); }

    // The order of these members matters: the folder must exist before the store's file, the store
    // before its scope, and the scope before the engine whose objects use it. Destruction runs the
    // other way round.
    const bool _development = engine::ApplicationInfo::IsDevelopmentBuild();
    testsupport::TempFolder _folder{"ovandrel-cheats"};
    engine::PreferenceStore _store{engine::PreferenceStore::FileIn(_folder.Path())};
    engine::PreferenceStore::Scope _storeScope{_store};
    engine::Engine _engine;
    RecordingDIService _di;
    FPSCounterService* _fps = nullptr;
    PlayerModelService* _player = nullptr;
    std::unique_ptr<CheatsService> _cheats;
};

TEST_F(CheatsServiceTest, FpsSwitchesTheLabelOnly) {
    Run("fps false");
    EXPECT_FALSE(_fps->ShowFPS);
    // Labels are collected while a frame runs, so the switch has a visible effect only after this
    // call.
    _engine.RunFrame();
    EXPECT_TRUE(_engine.Gui().Labels().empty());
    Run("fps true");
    EXPECT_TRUE(_fps->ShowFPS);
    // An argument that is not a boolean is rejected before the setting is touched, so the label
    // stays on.
    EXPECT_THROW(Run("fps maybe"), engine::DebugCommandException);
    EXPECT_TRUE(_fps->ShowFPS);
}

TEST_F(CheatsServiceTest, LevelStoresTheLevelAndLoadsItOrGoesToTheLobby) {
    Run("level Level_two");
    EXPECT_EQ(_player->LevelsModel->CurrentLevel, ScenesEnum::Level_two);
    EXPECT_EQ(_store.GetString(LevelsModel::PrefsKey), R"({"CurrentLevel":"Level_two"})") << "saved at once";

    // Level_two is still stored from the command above, which makes it visible that going to the
    // lobby changes the scene without overwriting the saved level.
    Run("level LobbyScene");
    EXPECT_EQ(_player->LevelsModel->CurrentLevel, ScenesEnum::Level_two) << "the lobby is no level to store";
    EXPECT_EQ(_store.GetString(LevelsModel::PrefsKey), R"({"CurrentLevel":"Level_two"})");

    Run("level Level_one");
    EXPECT_EQ(_di.Changes,
              (std::vector<RecordingDIService::Change>{
                  {"Game", false, "Level_two"}, {"Lobby", false, "LobbyScene"}, {"Game", false, "Level_one"}}));
    // An unknown level name fails while the command is being run and asks for no scene change, so
    // the list stays at three.
    EXPECT_THROW(Run("level Level_three"), engine::DebugCommandException);
    EXPECT_EQ(_di.Changes.size(), 3u);
}

TEST_F(CheatsServiceTest, HideUIHidesImagesTextsAndWhatTheApplicationAdds) {
    engine::World& world = _engine.GetWorld();
    engine::GameObject& canvas = world.CreateObject("Canvas");
    auto& image = world.CreateObject("Image", &canvas.GetTransform()).AddComponent<engine::ui::Image>();
    engine::GameObject& hidden = world.CreateObject("Hidden", &canvas.GetTransform());
    auto& hiddenImage = hidden.AddComponent<engine::ui::Image>();
    auto& hiddenText = hidden.AddComponent<engine::ui::Text>();
    // Deactivated only after both components are in place, to check that the search for images and
    // texts also reaches inactive objects.
    hidden.SetActive(false);
    auto& text = world.CreateObject("Text", &canvas.GetTransform()).AddComponent<engine::ui::Text>();
    // A text in the world, outside the canvas, must be hidden as well.
    auto& tag = world.CreateObject("NameTag").AddComponent<engine::render::TextMesh>();
    int extraRuns = 0;
    _cheats->HideMoreUI = [&] { ++extraRuns; };

    Run("HideUI");
    // Images are hidden by making their colour fully transparent, while texts are switched off as
    // components, hence the two kinds of check.
    const engine::Color clear{0.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(image.Color, clear);
    EXPECT_EQ(hiddenImage.Color, clear) << "inactive objects too";
    EXPECT_FALSE(text.Enabled());
    EXPECT_FALSE(hiddenText.Enabled());
    EXPECT_FALSE(tag.Enabled());
    EXPECT_EQ(extraRuns, 1);
}

TEST_F(CheatsServiceTest, CommandsLiveAsLongAsTheService) {
    engine::DebugCommands& commands = engine::DebugCommands::Shared();
    for (const char* name : {"fps", "HideUI", "level"}) EXPECT_TRUE(commands.Contains(name)) << name;
    _cheats.reset();
    for (const char* name : {"fps", "HideUI", "level"}) EXPECT_FALSE(commands.Contains(name)) << name;
    // Creating the service again also shows that removal left the names free to be registered a
    // second time.
    _cheats = std::make_unique<CheatsService>(*_fps, _di, *_player);
    EXPECT_TRUE(commands.Contains("level")) << "a new service registers them again";
}

}  // namespace
}  // namespace progression
