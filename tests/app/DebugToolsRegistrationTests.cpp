/*
 * Builds the root container the way start-up does, once as a development build and once as a
 * release build, and checks which debug commands, services and on-screen labels result. StartUp
 * sets the build flag, exports the fixture's own objects, configures the module and forces its
 * eager instances. Tests then run engine frames and execute commands, and RecordingDIService notes
 * scene changes without loading anything. The build flag, the command table and the SocialSdk
 * state are shared beyond one test, so the fixture has to undo what it changed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "analytics/AnalyticsEndpoints.h"
#include "app/InitDiConfigurationModule.h"
#include "composition/AppLifecycleEvents.h"
#include "composition/CancelationTokensHolder.h"
#include "composition/Container.h"
#include "composition/IAppLifecycleEvents.h"
#include "composition/IDIService.h"
#include "composition/SocialSdk.h"
#include "engine/app/DebugCommands.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/storage/PreferenceStore.h"
#include "gameplay/StickmanTag.h"
#include "progression/CheatsService.h"
#include "progression/FPSCounterService.h"
#include "support/ClosedPort.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"
#include "tasks/CancellationToken.h"

namespace app {
namespace {

using progression::CheatsService;
using progression::FPSCounterService;

/// Records scene changes instead of loading scenes; stands for the root service in the container.
class RecordingDIService : public composition::IDIService {
public:
    std::vector<std::string> Scenes;

    // Nothing under test is expected to ask for the factory; a call throws and so shows up as a
    // failure.
    composition::ObjectsFactory& ObjectsFactory() override { throw std::logic_error("not used here"); }
    void ChangeContext(const std::string& contextName, std::shared_ptr<composition::IDiConfigurationModule>,
                       const std::string& sceneName) override {
        Scenes.push_back(contextName + "/" + sceneName);
    }
    void CreateChildContainer(const std::string&, std::shared_ptr<composition::IDiConfigurationModule>) override {}
    void DisposeChildContainer() override {}
};

/// The root container as start-up builds it (the root service first, then the module, then the
/// eager lookups) on the real engine, in a development or a release build.
class DebugToolsRegistrationTest : public ::testing::Test {
protected:
    DebugToolsRegistrationTest() { composition::SocialSdk::ResetInitializationForTests(); }
    // Cancels first, then destroys the container while the engine, the recording service and the
    // chosen build flag are still in place. Only afterwards are the flag and the SocialSdk state
    // put back for the next test.
    ~DebugToolsRegistrationTest() override {
        _global.Cancel();
        _container.reset();
        engine::ApplicationInfo::SetDevelopmentBuild(_development);
        composition::SocialSdk::ResetInitializationForTests();
    }

    composition::Container& StartUp(bool development) {
        // The flag has to be set before the module is configured, because it decides whether the
        // cheats are registered.
        engine::ApplicationInfo::SetDevelopmentBuild(development);
        _container->Configure([&](composition::RegistrationBlock& block) {
            block.ExportInstance<composition::CancelationTokensHolder>(
                std::make_unique<composition::CancelationTokensHolder>(_global.Token()));
            block.ExportInstance<composition::IDIService>(_di);
            block.ExportInstance<composition::IAppLifecycleEvents>(
                _engine.GetWorld().CreateObject("DIService").AddComponent<composition::AppLifecycleEvents>());
        });
        _container->Configure(_module);
        _module.ForceCreateInstances(*_container);
        return *_container;
    }

    /// The kept objects named "FPS_Counter".
    std::vector<engine::GameObject*> KeptCounters() {
        std::vector<engine::GameObject*> found;
        for (engine::GameObject* root : _engine.GetWorld().PersistentScene().RootObjects()) {
            if (root->Name() == "FPS_Counter") found.push_back(root);
        }
        return found;
    }

    // Read while the fixture is being constructed, before StartUp changes the flag, so the
    // destructor can restore it. Order matters for the members below as well: they are destroyed
    // in reverse, so the container goes before the engine and the service it refers to, and the
    // store goes before its folder.
    const bool _development = engine::ApplicationInfo::IsDevelopmentBuild();
    testsupport::TempFolder _folder{"ovandrel-debug-tools"};
    engine::PreferenceStore _store{engine::PreferenceStore::FileIn(_folder.Path())};
    engine::PreferenceStore::Scope _storeScope{_store};
    engine::Engine _engine;
    testsupport::ConsoleCapture _log;
    RecordingDIService _di;
    tasks::CancellationTokenSource _global;
    /// The statistics the start-up sends go nowhere.
    analytics::AnalyticsEndpoints _statsEndpoints = [] {
        analytics::AnalyticsEndpoints endpoints;
        endpoints.Development = endpoints.Production = "http://127.0.0.1:" + std::to_string(testsupport::ClosedPort());
        return endpoints;
    }();
    analytics::AnalyticsEndpoints::Scope _statsEndpointsScope{_statsEndpoints};
    InitDiConfigurationModule _module;
    std::unique_ptr<composition::Container> _container = std::make_unique<composition::Container>();
};

TEST_F(DebugToolsRegistrationTest, ADevelopmentBuildHasTheCheatsAndTheLabel) {
    composition::Container& container = StartUp(true);
    engine::DebugCommands& commands = engine::DebugCommands::Shared();
    for (const char* name : {"fps", "HideUI", "level"}) EXPECT_TRUE(commands.Contains(name)) << name;

    const auto counters = KeptCounters();
    ASSERT_EQ(counters.size(), 1u);
    FPSCounterService& counter = container.Locate<FPSCounterService>();
    EXPECT_EQ(counters.front()->GetComponent<FPSCounterService>(), &counter) << "the container hands out the object's";
    EXPECT_EQ(&container.Locate<CheatsService>(), &container.Locate<CheatsService>());

    // The label is compared with whatever the counter reports, not with a fixed rate. Switching it
    // off shows in the label list after one more frame, hence the RunFrame that follows the
    // command.
    _engine.RunFrames(60);
    ASSERT_EQ(_engine.Gui().Labels().size(), 1u);
    EXPECT_EQ(_engine.Gui().Labels().front().Text, "FPS:" + std::to_string(counter.FPS()));
    commands.Execute("fps false");
    _engine.RunFrame();
    EXPECT_TRUE(_engine.Gui().Labels().empty());

    commands.Execute("level Level_two");
    EXPECT_EQ(_di.Scenes, std::vector<std::string>{"Game/Level_two"});

    // A bot's name tag is hidden with the interface.
    engine::GameObject& tagObject = _engine.GetWorld().CreateObject("StickmanTag");
    tagObject.AddComponent<gameplay::StickmanTag>();
    commands.Execute("HideUI");
    EXPECT_FALSE(tagObject.ActiveSelf());

    // Ends the container early, while the shared command table can still be examined. The
    // destructor resets the pointer again, which does nothing on an empty one.
    _container.reset();
    EXPECT_FALSE(commands.Contains("fps")) << "the commands leave with the container";
}

TEST_F(DebugToolsRegistrationTest, AReleaseBuildHasNoCheatsAndNoLabelButCounts) {
    composition::Container& container = StartUp(false);
    // StartUp asked for a release build, yet the flag may still read as development, and then the
    // checks below would not apply.
    if (engine::ApplicationInfo::IsDevelopmentBuild())
        GTEST_SKIP() << "a build without NDEBUG is always a development build";

    EXPECT_FALSE(container.IsRegistered<CheatsService>());
    engine::DebugCommands& commands = engine::DebugCommands::Shared();
    for (const char* name : {"fps", "HideUI", "level"}) EXPECT_FALSE(commands.Contains(name)) << name;

    FPSCounterService& counter = container.Locate<FPSCounterService>();
    _engine.RunFrames(60);
    EXPECT_EQ(counter.FPS(), 0) << "frames of 1/60 s cut to whole nanoseconds: sixty fall 40 ns short of a second";
    // Each frame lasts 16,666,666 ns, so 61 frames make 1,016,666,626 ns, the first total past one
    // second, and all 61 are counted in the rate.
    _engine.RunFrame();
    EXPECT_EQ(counter.FPS(), 61);
    EXPECT_TRUE(_engine.Gui().Labels().empty());
}

}  // namespace
}  // namespace app
