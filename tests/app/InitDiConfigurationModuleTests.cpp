/*
 * Exercises a dependency injection module with a real container, engine and preference file, and
 * judges it by the traces it leaves: stored keys, console lines and requests reaching local
 * servers. Configuring the container creates one kept scene object at once, while the models are
 * built at their first lookup, which shows as their key appearing in the store.
 * ForceCreateInstances is a separate step after configuration that starts the social SDK, the
 * remote log and the statistics. Teardown order matters throughout, because the services use the
 * engine, the store and the request pump.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "analytics/AnalyticsEndpoints.h"
#include "app/AppComponents.h"
#include "app/InitDiConfigurationModule.h"
#include "progression/PlayerModelService.h"
#include "composition/AppLifecycleEvents.h"
#include "composition/CancelationTokensHolder.h"
#include "composition/Container.h"
#include "composition/IAppLifecycleEvents.h"
#include "composition/SocialSdk.h"
#include "composition/SocialSdkService.h"
#include "composition/TypeName.h"
#include "config/RemoteConfigsService.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/net/WebRequestPump.h"
#include "engine/storage/PreferenceStore.h"
#include "progression/ChestsModel.h"
#include "progression/CoinsModel.h"
#include "progression/GameSettingsModel.h"
#include "progression/LevelsModel.h"
#include "progression/PeriodicGiftModel.h"
#include "progression/SkinsModel.h"
#include "progression/StatService.h"
#include "remotelog/VantixEndpoints.h"
#include "remotelog/VantixService.h"
#include "support/ClosedPort.h"
#include "support/ConsoleCapture.h"
#include "support/LoopbackServer.h"
#include "support/TempFolder.h"
#include "tasks/CancellationToken.h"

namespace app {
namespace {

using composition::Container;
using composition::SocialSdk;
using composition::SocialSdkService;
using config::RemoteConfigsService;
using engine::ApplicationUpdatedService;
using progression::ChestsModel;
using progression::CoinsModel;
using progression::GameSettingsModel;
using progression::PeriodicGiftModel;
using progression::PlayerModelService;
using progression::SkinsModel;

/// An engine on its simulated clock with the built-in assets, an empty preference store in a
/// temporary folder, and a root container to configure with the module after the registrations
/// the root service makes first (the cancellation tokens, the lifecycle events); the social SDK
/// starts uninitialised, and statistics go to a closed port unless a test says otherwise.
class InitDiConfigurationModuleTest : public ::testing::Test {
protected:
    InitDiConfigurationModuleTest() {
        // The SDK's initialised state is static, so it is cleared before and after each test;
        // otherwise the counts of its start message would depend on which tests ran earlier.
        SocialSdk::ResetInitializationForTests();
        OpenStore();
        // Nothing listens on this loopback port, so statistics sent by a test that does not care
        // about them fail locally.
        _statsEndpoints.Development = _statsEndpoints.Production =
            "http://127.0.0.1:" + std::to_string(testsupport::ClosedPort());
    }
    ~InitDiConfigurationModuleTest() override {
        // Cancelling first tells work tied to the run's token to stop while its services still
        // exist. The container then goes while the engine and the store are alive, since members
        // are destroyed after this body.
        _global.Cancel();
        _container.reset();
        SocialSdk::ResetInitializationForTests();
    }

    /// Makes the root service's registrations in `container`.
    void RootRegistrations(Container& container) {
        container.Configure([&](composition::RegistrationBlock& block) {
            // The holder is handed over by unique_ptr, so each container gets its own, all
            // carrying the token of _global. The lifecycle component is passed by reference and
            // stays with its scene object.
            block.ExportInstance<composition::CancelationTokensHolder>(
                std::make_unique<composition::CancelationTokensHolder>(_global.Token()));
            block.ExportInstance<composition::IAppLifecycleEvents>(_lifecycle);
        });
    }

    /// Closes the store (saving it) and opens its file again, as a new run does.
    void OpenStore() {
        // The scope refers to the store, so it goes first, and the old store has to save before
        // the same file is read again. On the first call both are empty and the resets do nothing.
        _storeScope.reset();
        _store.reset();
        _store.emplace(engine::PreferenceStore::FileIn(_folder.Path()));
        _storeScope.emplace(*_store);
    }

    // The reference holds until the next OpenStore, which destroys this store and builds another.
    engine::PreferenceStore& Store() { return *_store; }

    /// The root container, configured with the module.
    Container& Configured() {
        // The root registrations come first because the module is configured on top of them. To
        // imitate a second run, a test replaces _container before calling this again.
        RootRegistrations(*_container);
        _container->Configure(_module);
        return *_container;
    }

    /// The kept objects named "PlayerModelService".
    std::vector<engine::GameObject*> KeptPlayerModelObjects() {
        std::vector<engine::GameObject*> found;
        // Looks at the roots of the persistent scene alone, so an object left in an ordinary scene
        // is not found and the tests expecting one fail.
        for (engine::GameObject* root : _engine.GetWorld().PersistentScene().RootObjects()) {
            if (root->Name() == "PlayerModelService") found.push_back(root);
        }
        return found;
    }

    // Declared first so that it is destroyed last, after the store has saved its file into it.
    testsupport::TempFolder _folder{"ovandrel-init-module"};
    // Optional so that OpenStore can close it and open it again within one test.
    std::optional<engine::PreferenceStore> _store;
    std::optional<engine::PreferenceStore::Scope> _storeScope;
    engine::Engine _engine;
    testsupport::ConsoleCapture _log;
    tasks::CancellationTokenSource _global;
    // Needs _engine, declared above, to be built already; the world owns the object and this is
    // just a reference to its component.
    composition::AppLifecycleEvents& _lifecycle =
        _engine.GetWorld().CreateObject("DIService").AddComponent<composition::AppLifecycleEvents>();
    analytics::AnalyticsEndpoints _statsEndpoints;
    // The addresses are written after this scope exists, in the constructor body and again in the
    // statistics test, so the tests count on it seeing later changes. Being declared after
    // _statsEndpoints, it goes away first.
    analytics::AnalyticsEndpoints::Scope _statsEndpointsScope{_statsEndpoints};
    InitDiConfigurationModule _module;
    // Held by pointer so that a test can end a run by dropping the container and then start
    // another with a new one.
    std::unique_ptr<Container> _container = std::make_unique<Container>();
};

/// Every service the module registers.
template <class... Services>
struct ServiceList {};
using RootServices = ServiceList<ApplicationUpdatedService, RemoteConfigsService, GameSettingsModel, CoinsModel,
                                 SkinsModel, ChestsModel, PeriodicGiftModel, PlayerModelService, SocialSdkService,
                                 remotelog::VantixService, progression::StatService>;

TEST_F(InitDiConfigurationModuleTest, ConfigureCreatesTheKeptPlayerModelServiceWithItsLevelsLoaded) {
    Container& container = Configured();

    const auto kept = KeptPlayerModelObjects();
    // Stops the test here if the count is wrong, because front() on an empty list is undefined.
    ASSERT_EQ(kept.size(), 1u);
    PlayerModelService* component = kept.front()->GetComponent<PlayerModelService>();
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(&container.Locate<PlayerModelService>(), component) << "the container hands out the scene's component";
    ASSERT_NE(component->LevelsModel, nullptr);
    EXPECT_EQ(component->LevelsModel->CurrentLevel, progression::ScenesEnum::Level_one);
    // The store started empty, so this text was written by the load itself: loading without a
    // saved value stores the defaults at once.
    EXPECT_EQ(Store().GetString(progression::LevelsModel::PrefsKey), R"({"CurrentLevel":"Level_one"})");

    _engine.GetWorld().UnloadScenes();
    // Compares pointers, so an object destroyed and made again under the same name would not pass.
    EXPECT_EQ(KeptPlayerModelObjects(), kept) << "the object outlives scene loads";
    EXPECT_EQ(&container.Locate<PlayerModelService>(), component);
}

TEST_F(InitDiConfigurationModuleTest, BuildsNothingElseBeforeItIsLookedUp) {
    Configured();

    // Building one of these services writes its key, so an absent key shows that it has not been
    // built. data() turns the other key types into const char*, since the braced list needs one
    // element type.
    for (const char* key : {ApplicationUpdatedService::_prefsKey.data(), GameSettingsModel::PrefsKey,
                            CoinsModel::PrefsKey, SkinsModel::PrefsKey, ChestsModel::PrefsKey,
                            PeriodicGiftModel::PrefsKey, progression::StatService::RegDateKey.data()}) {
        EXPECT_FALSE(Store().HasKey(key)) << key;
    }
    EXPECT_FALSE(SocialSdk::IsInitialized());
    EXPECT_EQ(_log.Count(SocialSdkService::InitializingMessage), 0);
}

TEST_F(InitDiConfigurationModuleTest, LoadsEachModelAtItsFirstLookup) {
    Container& container = Configured();
    // Each row gives a key, the lookup that should make it appear, and the text a first load
    // stores. The gift model has to stay last: building it also loads the coins and skins, whose
    // keys would then fail the check that they are still absent.
    const struct {
        const char* key;
        std::function<void()> lookUp;
        std::optional<std::string> stored;  ///< none: depends on the clock
    } models[] = {
        {GameSettingsModel::PrefsKey, [&] { container.Locate<GameSettingsModel>(); },
         R"({"SoundEnabled":true,"MusicEnabled":true,"VibroEnabled":true})"},
        {CoinsModel::PrefsKey, [&] { container.Locate<CoinsModel>(); }, R"({"CoinsCount":0})"},
        {SkinsModel::PrefsKey, [&] { container.Locate<SkinsModel>(); },
         R"({"OwnedSkinIds":["default"],"ActiveSkinId":"default","RandomOpenCount":0})"},
        {ChestsModel::PrefsKey, [&] { container.Locate<ChestsModel>(); }, R"({"KeysCount":0,"OpenedChestsCount":0})"},
        {PeriodicGiftModel::PrefsKey, [&] { container.Locate<PeriodicGiftModel>(); }, std::nullopt},
    };
    for (const auto& model : models) {
        SCOPED_TRACE(model.key);
        EXPECT_FALSE(Store().HasKey(model.key));
        model.lookUp();
        ASSERT_TRUE(Store().HasKey(model.key));
        // The gift row has no fixed text because its content depends on the clock; for it the
        // presence of the key is enough.
        if (model.stored) {
            EXPECT_EQ(Store().GetString(model.key), *model.stored);
        }
    }
}

/// Checks that `container` and a child scope of it hand out one object of each service.
template <class... Services>
void ExpectOneObjectEach(Container& container, ServiceList<Services...>) {
    // The fold over the comma operator below calls the lambda once per service, in list order. The
    // lambda gives each its own SCOPED_TRACE, so a failure names the service concerned.
    const auto child = container.CreateChildScope("scene");
    (
        [&] {
            SCOPED_TRACE(std::string(composition::TypeName<Services>()));
            // Comparing addresses catches a second object even when its content is equal.
            Services& first = container.Locate<Services>();
            EXPECT_EQ(&container.Locate<Services>(), &first);
            EXPECT_EQ(&child->Locate<Services>(), &first);
        }(),
        ...);
}

TEST_F(InitDiConfigurationModuleTest, EveryServiceIsOneObjectForTheRun) {
    ExpectOneObjectEach(Configured(), RootServices{});
    // Looking up every service, from the root and from a child scope, must not add a second kept
    // object to the one made during configuration.
    EXPECT_EQ(KeptPlayerModelObjects().size(), 1u);
}

TEST_F(InitDiConfigurationModuleTest, ModelsGetTheRegisteredServicesTheyDependOn) {
    Container& container = Configured();

    // Just the gift model is looked up here, so the coins and skins keys checked next can come
    // only from its dependencies.
    const PeriodicGiftModel& gift = container.Locate<PeriodicGiftModel>();
    // Its coins and skins came through their registrations (which load them), not as fresh objects.
    EXPECT_EQ(Store().GetString(CoinsModel::PrefsKey), R"({"CoinsCount":0})");
    EXPECT_TRUE(Store().HasKey(SkinsModel::PrefsKey));
    // And those are the objects the container hands out: no second one is built and loaded.
    Store().DeleteKey(CoinsModel::PrefsKey);
    // With the keys gone, a model built anew would load and write its key again, so a key that
    // stays absent shows that the lookup returned the existing object.
    Store().DeleteKey(SkinsModel::PrefsKey);
    container.Locate<CoinsModel>();
    container.Locate<SkinsModel>();
    // The chests model is built at this point, so fresh coins or skins made on its behalf would
    // show up in the same two checks.
    container.Locate<ChestsModel>();
    EXPECT_FALSE(Store().HasKey(CoinsModel::PrefsKey));
    EXPECT_FALSE(Store().HasKey(SkinsModel::PrefsKey));

    // The gift chain starts at the first box of the configuration the container hands out.
    const RemoteConfigsService& configs = container.Locate<RemoteConfigsService>();
    // These two assertions guard the dereferences below: first the configuration, then the list of
    // boxes, which must be present and not empty before front() is used.
    ASSERT_NE(configs.PeriodicGiftConfig, nullptr);
    ASSERT_TRUE(configs.PeriodicGiftConfig->GiftBoxs && !configs.PeriodicGiftConfig->GiftBoxs->empty());
    EXPECT_EQ(gift.NextGiftBoxId, configs.PeriodicGiftConfig->GiftBoxs->front().Id);
}

TEST_F(InitDiConfigurationModuleTest, RemoteConfigsStartWithTheVersionCheckOfTheRun) {
    // An answer saved by another version, with no documents: the first run of this one drops it.
    Store().SetString(RemoteConfigsService::CONFIG_FROM_PREFS_KEY, R"({"data":{}})");
    // Configured after the old answer is stored, so that the services find it when they are built.
    Container& container = Configured();

    // Looked up before the version service on purpose: building the configuration must itself
    // bring in the version check.
    const RemoteConfigsService& configs = container.Locate<RemoteConfigsService>();
    // A second check would compare with the version the first one had stored and answer false, so
    // true shows that both lookups share one check.
    EXPECT_TRUE(container.Locate<ApplicationUpdatedService>().VersionUpdated())
        << "the check the configuration was built with, not a second one";
    EXPECT_FALSE(Store().HasKey(RemoteConfigsService::CONFIG_FROM_PREFS_KEY));
    // The saved answer held no documents and is gone, so these pointers show that each document
    // has another source.
    EXPECT_NE(configs.CommonCollectionConfig, nullptr);
    EXPECT_NE(configs.SkinCollection, nullptr);
    EXPECT_NE(configs.ChestsConfig, nullptr);
    EXPECT_NE(configs.PeriodicGiftConfig, nullptr);
    EXPECT_NE(configs.LevelsCollectionConfig, nullptr);
    EXPECT_NE(configs.StickmansCollectionConfig, nullptr);
    EXPECT_NE(configs.ObjectsCollectionConfig, nullptr);
}

TEST_F(InitDiConfigurationModuleTest, TellsAVersionUpdateOnTheFirstRunOnly) {
    Container& first = Configured();
    // An empty store holds no version, and that counts as an update.
    EXPECT_TRUE(first.Locate<ApplicationUpdatedService>().VersionUpdated());
    // Moves from Level_one to Level_two, a value the second run can only know from the store.
    first.Locate<PlayerModelService>().LevelsModel->NextLevel();
    // Ends the first run before its store is closed and opened again.
    _container.reset();

    OpenStore();
    // The kept object outlives both scene loads and its container, so it has to be removed by
    // hand. It goes at once, so the second run starts without the first run's component.
    _engine.GetWorld().DestroyImmediate(*KeptPlayerModelObjects().front());
    _container = std::make_unique<Container>();
    Container& second = Configured();
    EXPECT_FALSE(second.Locate<ApplicationUpdatedService>().VersionUpdated());
    EXPECT_EQ(second.Locate<PlayerModelService>().LevelsModel->CurrentLevel, progression::ScenesEnum::Level_two)
        << "the level reached in the first run";
}

TEST_F(InitDiConfigurationModuleTest, ForceCreateInstancesStartsTheSocialSdkOncePerRun) {
    Container& container = Configured();
    _module.ForceCreateInstances(container);
    EXPECT_TRUE(SocialSdk::IsInitialized());
    EXPECT_EQ(_log.Count(SocialSdkService::InitializingMessage), 1);
    EXPECT_TRUE(container.IsRegistered<SocialSdkService>());

    // Stands for a second container in the same process. It has its own services but shares the
    // token source, the lifecycle component and the static SDK state, which is why the start
    // message stays at one.
    Container another;
    RootRegistrations(another);
    another.Configure(_module);
    _module.ForceCreateInstances(another);
    EXPECT_EQ(_log.Count(SocialSdkService::InitializingMessage), 1) << "the SDK is initialised already";
}

TEST_F(InitDiConfigurationModuleTest, ForceCreateInstancesStartsTheRemoteLogOnTheEndpointOfTheBuild) {
    // One log intake for each kind of build; the build in use gets the error.
    struct Intake {
        testsupport::LoopbackServer server;
        std::mutex mutex;
        std::vector<std::string> types;
    } development, production;
    for (Intake* intake : {&development, &production}) {
        // The timeout is in seconds; a short one keeps an idle connection from holding up the
        // server when it stops.
        intake->server.Server().set_keep_alive_timeout(1);
        // Captures the pointer by value, because the loop variable is gone by the time a request
        // arrives.
        intake->server.Server().Post("/addlog", [intake](const httplib::Request& request, httplib::Response&) {
            std::lock_guard lock(intake->mutex);
            intake->types.push_back(request.get_param_value("type"));
        });
        ASSERT_TRUE(intake->server.Start());
    }
    remotelog::VantixEndpoints endpoints;
    endpoints.Development = "http://127.0.0.1:" + std::to_string(development.server.Port());
    endpoints.Production = "http://127.0.0.1:" + std::to_string(production.server.Port());
    const remotelog::VantixEndpoints::Scope endpointsScope(endpoints);
    // Optional so that it can be destroyed at a chosen point at the end, after the container and
    // the hook that use it.
    std::optional<engine::WebRequestPump> webRequests(_engine);
    // The engine runs on simulated time but the sockets need real time. Waiting on the requests
    // from this hook keeps RunUntil from using up its limit before a local server has answered.
    const auto waitForTheNetwork = _engine.InputHook().Add([&] { webRequests->System().Wait(2); });

    Container& container = Configured();
    _module.ForceCreateInstances(container);
    EXPECT_TRUE(container.IsRegistered<remotelog::VantixService>());
    // Logged after ForceCreateInstances, because the service has to be started to pick it up. The
    // first line becomes the type the intake receives, "An error of the game", and "with details"
    // is not part of it.
    engine::ConsoleLog::Error("An error of the game\nwith details");
    const remotelog::VantixService& vantix = container.Locate<remotelog::VantixService>();
    ASSERT_TRUE(_engine.RunUntil([&] { return vantix.Statistics().Delivered == 1; }, 3'000));

    // The same flag that selects the endpoint selects the expected intake, so the test holds in
    // both kinds of build.
    Intake& used = engine::ApplicationInfo::IsDevelopmentBuild() ? development : production;
    Intake& unused = engine::ApplicationInfo::IsDevelopmentBuild() ? production : development;
    {
        std::lock_guard lock(used.mutex);
        EXPECT_EQ(used.types, std::vector<std::string>{"An error of the game"});
    }
    {
        std::lock_guard lock(unused.mutex);
        EXPECT_TRUE(unused.types.empty());
    }
    // webRequests is local and would be gone before the fixture's destructor runs, so the
    // container is dropped here while the pump still exists. The hook dereferences webRequests, so
    // it is removed before the reset.
    _container.reset();
    _engine.InputHook().Remove(waitForTheNetwork);
    webRequests.reset();
}

TEST_F(InitDiConfigurationModuleTest, ForceCreateInstancesStartsTheStatisticsAfterTheSdkOnTheEndpointOfTheBuild) {
    // One statistics intake for each kind of build; the build in use gets the first launch.
    struct Intake {
        testsupport::LoopbackServer server;
        std::mutex mutex;
        std::vector<std::string> types;
    } development, production;
    for (Intake* intake : {&development, &production}) {
        intake->server.Server().set_keep_alive_timeout(1);
        intake->server.Server().Post("/event", [intake](const httplib::Request& request, httplib::Response&) {
            std::lock_guard lock(intake->mutex);
            // The body is a JSON array of events, so the list grows by one type per event, however
            // they are spread over requests.
            for (const auto& event : nlohmann::json::parse(request.body)) intake->types.push_back(event.at("type"));
        });
        ASSERT_TRUE(intake->server.Start());
    }
    // Set before the module starts the statistics, replacing the closed port from the fixture.
    _statsEndpoints.Development = "http://127.0.0.1:" + std::to_string(development.server.Port());
    _statsEndpoints.Production = "http://127.0.0.1:" + std::to_string(production.server.Port());
    std::optional<engine::WebRequestPump> webRequests(_engine);
    const auto waitForTheNetwork = _engine.InputHook().Add([&] { webRequests->System().Wait(2); });

    Container& container = Configured();
    _module.ForceCreateInstances(container);
    const std::vector<std::string> lines = _log.Messages();
    const auto sdk = std::find(lines.begin(), lines.end(), SocialSdkService::InitializingMessage);
    const auto stats = std::find(lines.begin(), lines.end(), "Init StatsEventSender");
    // Needed before the comparison: a missing statistics line would make stats equal to end(), and
    // any SDK line would then count as earlier. A missing SDK line needs no such check, because
    // end() is not less than stats.
    ASSERT_NE(stats, lines.end());
    EXPECT_LT(sdk, stats) << "the social SDK first, then the statistics";
    const auto& service = container.Locate<progression::StatService>();
    // Configuration alone leaves this key absent, as an earlier test shows, so its presence means
    // that the statistics service has been built.
    EXPECT_TRUE(Store().HasKey(progression::StatService::RegDateKey));
    ASSERT_TRUE(_engine.RunUntil([&] { return service.EventsSender().Statistics().Delivered == 3; }, 3'000));

    Intake& used = engine::ApplicationInfo::IsDevelopmentBuild() ? development : production;
    Intake& unused = engine::ApplicationInfo::IsDevelopmentBuild() ? production : development;
    {
        std::lock_guard lock(used.mutex);
        // The order is part of the check: on a first launch session_end arrives before
        // session_start, and registration comes last.
        EXPECT_EQ(used.types, (std::vector<std::string>{"session_end", "session_start", "registration"}));
    }
    {
        std::lock_guard lock(unused.mutex);
        EXPECT_TRUE(unused.types.empty());
    }
    // Follows the order of the fixture's destructor, cancel and then drop the container, but while
    // the local pump is still alive.
    _global.Cancel();
    _container.reset();
    _engine.InputHook().Remove(waitForTheNetwork);
    webRequests.reset();
}

TEST(AppComponents, RegistersThePlayerModelServiceForScenesOnce) {
    // Called twice because the registry is global to the process, and a repeated call must leave
    // the component registered and usable.
    RegisterAppComponents();
    RegisterAppComponents();

    const engine::ComponentType* type = engine::ComponentRegistry::Global().Find("PlayerModelService");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->Type, std::type_index(typeid(PlayerModelService)));
    // Creates a real component through the registered factory; the temporary that owns it lives
    // until the end of this statement, so the cast pointer is valid for the comparison.
    EXPECT_NE(dynamic_cast<PlayerModelService*>(type->Create().get()), nullptr);
}

}  // namespace
}  // namespace app
