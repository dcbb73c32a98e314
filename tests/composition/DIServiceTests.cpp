/*
 * Runs the dependency injection service inside a real engine. The fixture writes scene files, and
 * its tests load "First" or a scene of their own, then drive the service through ChangeContext,
 * frames and container lookups. Parts placed in those scenes append to g_injections as they are
 * injected, so its order is the order of the injection pass, while the console capture shows what
 * was logged. Injection records, the build counter, the component registry and the application
 * module factory are shared by the whole process, which is why the fixture resets or guards them.
 * The tests at the end exercise the token holder and the lifecycle events without a DIService.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "composition/AppLifecycleEvents.h"
#include "composition/CancelationTokensHolder.h"
#include "composition/DIService.h"
#include "InjectionTestSupport.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/EngineTestSupport.h"
#include "engine/core/Engine.h"
#include "engine/core/MainThread.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "util/Errors.h"

namespace composition {
namespace {

using namespace composition::testing;

using ::testing::ElementsAre;
using ::testing::HasSubstr;

/// A module for a scene scope.
class SceneModule final : public IDiConfigurationModule {
public:
    // Empty on purpose: whether it is registered tells if Configure ran for a given scope.
    struct Marker {};
    void Configure(RegistrationBlock& block) override { block.ExportSingleton<Marker>(); }
    void ForceCreateInstances(Container& container) override {
        forcedIn = container.Name();
        container.Locate<Marker>();
    }
    // Stays empty until ForceCreateInstances runs, so a test can read from it both which container
    // was used and whether the module was used at all.
    std::string forcedIn;
};

/// An application module that records what happened to it.
class AppModule final : public IDiConfigurationModule {
public:
    struct Service {
        Service() { ++built; }
        // Shared by all tests of the process; the fixture's constructor sets it back to zero,
        // otherwise a count of 1 would hold for the first test alone.
        static inline int built = 0;
    };
    void Configure(RegistrationBlock& block) override { block.ExportSingleton<Service>(); }
    // The lookup itself builds the singleton. The built count of 1 after the first load depends on
    // this call.
    void ForceCreateInstances(Container& container) override { container.Locate<Service>(); }
};

class DIServiceTest : public ::testing::Test {
protected:
    // The body runs after the members are built, so the engine already exists, but no scene is
    // loaded yet. Component types and the application module must be in place before LoadFirst,
    // because loading the scene is what creates the DIService.
    DIServiceTest() {
        RegisterTestComponents();
        g_injections.clear();
        AppModule::Service::built = 0;
        DIService::SetApplicationModule([] { return std::make_shared<AppModule>(); });
        // Camera is listed last although its rank comes first, and Hud is inactive. An injection
        // pass that followed plain scene order or skipped inactive objects would therefore give a
        // different g_injections.
        _assets.Write("scenes/First.json", R"({"objects": [
            {"name": "DIService", "components": [{"type": "DIService"}]},
            {"name": "Logic", "components": [{"type": "LogicPart"}, {"type": "DerivedSceneLogic"}]},
            {"name": "Hud", "active": false, "components": [{"type": "ScreenPart"}, {"type": "GlobalScreen"}]},
            {"name": "Camera", "components": [{"type": "Consumer"}]}
        ]})");
        // Brings a DIService of its own, so loading it after "First" makes a second service meet
        // the kept one.
        _assets.Write("scenes/Second.json", R"({"objects": [
            {"name": "DIService", "components": [{"type": "DIService"}]},
            {"name": "Track", "components": [{"type": "LogicPart"}, {"type": "DerivedSceneLogic"}]},
            {"name": "Overlay", "components": [{"type": "GlobalScreen"}, {"type": "Consumer"}]}
        ]})");
    }
    // The factory is static state of DIService; an empty function replaces it so that later tests
    // don't inherit this module.
    ~DIServiceTest() override { DIService::SetApplicationModule({}); }

    /// Loads the first scene and returns the service in charge (the kept one).
    DIService& LoadFirst() {
        _engine.Scenes().LoadScene("First");
        // Taking the front is enough because the tests call this as their first load, when the
        // world holds a single service.
        _service = _engine.GetWorld().FindObjectsOfType<DIService>().front();
        return *_service;
    }
    /// The live services; a second one gives way at the end of the frame that loaded it.
    std::vector<DIService*> LiveServices() {
        std::vector<DIService*> live;
        for (DIService* service : _engine.GetWorld().FindObjectsOfType<DIService>()) {
            // A service can be on its way out by itself or through its owner, so both flags are
            // checked before it counts as live.
            if (!service->IsDestroyed() && !service->Owner().IsDestroyed()) live.push_back(service);
        }
        return live;
    }
    // Needs LoadFirst to have run, since _service is null before. It asks the root container, so
    // it also works while no scene scope is open.
    CancelationTokensHolder& Tokens() { return _service->RootContainer()->Locate<CancelationTokensHolder>(); }

    /// Runs frames until the scene `name` is loaded.
    void RunUntilLoaded(const std::string& name) {
        // A failed ASSERT leaves this helper only, not the calling test, so callers still check
        // the state they need afterwards.
        ASSERT_TRUE(_engine.RunUntil([&] { return _engine.Scenes().ActiveSceneName() == name; }, 10));
    }

    // Declared above the engine, so it is built before it and destroyed after it.
    engine::testing::TempAssets _assets;
    engine::Engine _engine;
    testsupport::ConsoleCapture _log;
    // Not owned: it points to a component in the engine's world and is null until LoadFirst.
    DIService* _service = nullptr;
};

TEST_F(DIServiceTest, TheFirstSceneIsInjectedByRankInItsOwnScope) {
    DIService& service = LoadFirst();
    Container& root = *service.RootContainer();
    ASSERT_NE(service.ChildContainer(), nullptr);
    // A load that didn't come through ChangeContext gets a name made from the scene: "First" plus
    // "SceneChildContainer". After ChangeContext the scope carries the context name as given, such
    // as "Game".
    EXPECT_EQ(service.ChildContainer()->Name(), "FirstSceneChildContainer");
    EXPECT_EQ(service.ChildContainer()->Parent(), &root);

    // Camera, then screens (the inactive one too), then the rest; scene order within a rank.
    EXPECT_THAT(g_injections,
                ElementsAre("Camera@FirstSceneChildContainer", "Hud@FirstSceneChildContainer",
                            "Hud@FirstSceneChildContainer", "Logic@FirstSceneChildContainer",
                            "Logic@FirstSceneChildContainer"));
    auto* consumer = _engine.GetWorld().FindObjectsOfType<Consumer>().front();
    auto* logic = _engine.GetWorld().FindObjectsOfType<DerivedSceneLogic>().front();
    auto* screen = _engine.GetWorld().FindObjectsOfType<GlobalScreen>().front();
    EXPECT_EQ(consumer->logic, logic) << "marked components are exported before the first injection";
    EXPECT_EQ(consumer->screen, screen);
    EXPECT_EQ(consumer->data, nullptr) << "scene components get no extra data";
    // The root is asked directly because a child container also reports what its parent holds;
    // asking the child would give true for both components.
    EXPECT_TRUE(root.IsRegistered<GlobalScreen>()) << "globally marked: in the root container";
    EXPECT_FALSE(root.IsRegistered<DerivedSceneLogic>()) << "scene-marked: in the scene scope only";
    EXPECT_FALSE(service.ChildContainer()->IsRegistered<SceneLogic>()) << "under its own class only";

    // The root registrations and the service object's set-up.
    EXPECT_EQ(&root.Locate<IDIService>(), &service);
    EXPECT_EQ(&root.Locate<IAppLifecycleEvents>(),
              static_cast<IAppLifecycleEvents*>(service.Owner().GetComponent<AppLifecycleEvents>()));
    EXPECT_EQ(AppModule::Service::built, 1) << "the application module configured and forced its services";
    EXPECT_EQ(_engine.Frames().TargetFrameRate(), 60);
    // Living in the persistent scene is what lets this service outlast the scene it was loaded
    // with.
    EXPECT_EQ(service.Owner().GetScene(), &_engine.GetWorld().PersistentScene());
    EXPECT_FALSE(Tokens().SceneToken().IsCancellationRequested());
    EXPECT_THAT(_log.Messages(), ElementsAre("DIService: a new context is created; injecting the scene components"));
}

TEST_F(DIServiceTest, ChangeContextClosesTheScopeCancelsTheSceneTokenAndOpensTheNextOne) {
    DIService& service = LoadFirst();
    // Created by hand rather than by a scene file, with a null scope. Marked to survive loads, it
    // must be picked up by the injection pass of the next scene.
    auto& kept = _engine.GetWorld().CreateObject("Kept").AddComponent<LogicPart>();
    _engine.GetWorld().DontDestroyOnLoad(kept.Owner());
    // A copy of the token, needed to compare with the one that replaces it.
    const auto firstToken = Tokens().SceneToken();
    const auto module = std::make_shared<SceneModule>();
    g_injections.clear();
    _log.lines.clear();

    service.ChangeContext("Game", module, "Second");
    // Checked before any further frame runs: the old scene's work is told to stop by the time
    // ChangeContext returns.
    EXPECT_TRUE(firstToken.IsCancellationRequested());
    RunUntilLoaded("Second");

    // Gives the second DIService a frame end at which to give way; before that it could still be
    // counted as live.
    _engine.RunFrame();
    EXPECT_THAT(LiveServices(), ElementsAre(&service)) << "the second scene's DIService gave way";
    ASSERT_NE(service.ChildContainer(), nullptr);
    EXPECT_EQ(service.ChildContainer()->Name(), "Game");
    EXPECT_EQ(module->forcedIn, "Game");
    EXPECT_TRUE(service.ChildContainer()->IsRegistered<SceneModule::Marker>());
    EXPECT_EQ(kept.scope, service.ChildContainer()) << "kept objects are injected again at each load";
    EXPECT_NE(std::find(g_injections.begin(), g_injections.end(), "Kept@Game"), g_injections.end());
    // Both objects come from the new scene, so equal pointers show that the lookup didn't return a
    // component of the scene left behind.
    EXPECT_EQ(_engine.GetWorld().FindObjectsOfType<Consumer>().front()->logic,
              _engine.GetWorld().FindObjectsOfType<DerivedSceneLogic>().front());
    const auto secondToken = Tokens().SceneToken();
    EXPECT_FALSE(secondToken.IsCancellationRequested());
    EXPECT_FALSE(secondToken == firstToken);
    EXPECT_THAT(_log.Messages(), ElementsAre("DIService name: DIService.ChangeContext(Game, module, Second)",
                                        "DIService: a new context is created; injecting the scene components"));

    // Back again, without a module.
    service.ChangeContext("Lobby", nullptr, "First");
    RunUntilLoaded("First");
    EXPECT_EQ(service.ChildContainer()->Name(), "Lobby");
    // Lookups reach the parent too, so this also shows that the module's registration stayed out
    // of the root container.
    EXPECT_FALSE(service.ChildContainer()->IsRegistered<SceneModule::Marker>());
    EXPECT_TRUE(secondToken.IsCancellationRequested());
}

TEST_F(DIServiceTest, ScopeMisuseIsRefusedWithTheMessagesOfTheService) {
    DIService& service = LoadFirst();

    // A load that bypasses ChangeContext finds the scope still open.
    g_injections.clear();
    // Called outside a frame, so the exception comes straight back to this caller instead of being
    // logged by the frame loop.
    try {
        _engine.Scenes().LoadScene("Second");
        FAIL() << "the open scope is reported";
    } catch (const util::InvalidOperationException& error) {
        EXPECT_STREQ(error.what(), "Prev. child container not disposed name:FirstSceneChildContainer");
    }
    EXPECT_TRUE(g_injections.empty()) << "nothing of that scene is injected";

    // Closes the scope without opening another one, which sets up both refusals below.
    service.DisposeChildContainer();
    // Until the next scope opens, the factory still points at the closed one, which refuses.
    try {
        service.ObjectsFactory().CreateNewInstance<AppModule::Service>();
        FAIL() << "the closed scope serves nothing";
    } catch (const util::ObjectDisposedException& error) {
        EXPECT_THAT(error.what(), HasSubstr("AppModule::Service in the container 'FirstSceneChildContainer': it is disposed"));
    }
    // Taken after the scope was closed and still expected to be uncancelled further down:
    // DisposeChildContainer alone leaves the scene token as it is, and ChangeContext is what
    // cancels it.
    const auto token = Tokens().SceneToken();
    _log.lines.clear();
    // The first turn closes a scope that is already closed, the second changes context without an
    // open scope; both must fail with the same error. FAIL returns from the whole test, so a turn
    // that doesn't throw ends it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (attempt == 0) service.DisposeChildContainer();
            if (attempt == 1) service.ChangeContext("Game", nullptr, "First");
            FAIL() << "no scope to close";
        } catch (const util::NullReferenceException& error) {
            EXPECT_STREQ(error.what(), "Child container is NULL");
        }
    }
    EXPECT_FALSE(token.IsCancellationRequested()) << "a refused ChangeContext cancels nothing";
    // A frame is run so that a load that had been queued by mistake would show up in the next
    // check.
    _engine.RunFrame();
    // "Second" became active in the bypassing load at the top, where the error stopped the
    // injection but not the scene switch. Had the refused ChangeContext loaded its scene, the name
    // here would be "First".
    EXPECT_EQ(_engine.Scenes().ActiveSceneName(), "Second") << "and loads nothing";
}

TEST_F(DIServiceTest, TheServiceMustBeARootObjectAndItsEndCancelsEveryToken) {
    // The DIService sits on a child of "Systems", which breaks the rule that its object must be a
    // root.
    _assets.Write("scenes/Nested.json", R"({"objects": [
        {"name": "Systems", "children": [{"name": "Services", "components": [{"type": "DIService"}]}]}
    ]})");
    _engine.Scenes().LoadScene("Nested");
    EXPECT_EQ(_engine.GetWorld().FindObjectsOfType<DIService>().front()->RootContainer(), nullptr)
        << "nothing is set up";
    EXPECT_THAT(_log.Messages(), ::testing::Contains(HasSubstr("'Services' must be the root object in the scene hierarchy")));

    // A second engine on the heap, so that the test can end it at a chosen moment and look at the
    // tokens afterwards.
    auto engine = std::make_unique<engine::Engine>();
    engine->Scenes().LoadScene("First");
    auto& service = *engine->GetWorld().FindObjectsOfType<DIService>().front();
    auto& tokens = service.RootContainer()->Locate<CancelationTokensHolder>();
    // Copied out of the holder, because the service and tokens references dangle once the engine
    // is reset.
    const auto global = tokens.GlobalToken();
    const auto scene = tokens.SceneToken();
    engine.reset();
    EXPECT_TRUE(global.IsCancellationRequested());
    EXPECT_TRUE(scene.IsCancellationRequested()) << "scene tokens are linked to the global one";
}

TEST_F(DIServiceTest, AFailingInjectionIsLoggedAndThePassAndTheFrameLoopGoOn) {
    // Holds no DIService, since the kept one serves this scene as well. The failing part has the
    // screen rank, so one component is injected before it and others after it.
    _assets.Write("scenes/Failing.json", R"({"objects": [
        {"name": "Logic", "components": [{"type": "LogicPart"}]},
        {"name": "Hud", "children": [{"name": "Timer", "components": [{"type": "FailingScreen"}]}]},
        {"name": "Camera", "components": [{"type": "CameraPart"}]}
    ]})");
    DIService& service = LoadFirst();
    // Asked for during a frame, the load and its injection pass run inside the frame loop.
    auto& kept = _engine.GetWorld().CreateObject("Kept").AddComponent<LogicPart>();
    _engine.GetWorld().DontDestroyOnLoad(kept.Owner());
    g_injections.clear();
    _log.lines.clear();
    // Posting makes ChangeContext run within a frame. Called directly from the test, the load
    // would happen outside the frame loop and this path wouldn't be covered.
    _engine.Frames().Queue().Post([&] { service.ChangeContext("Game", nullptr, "Failing"); });

    ASSERT_NO_THROW(_engine.RunFrame());
    EXPECT_EQ(_engine.Scenes().ActiveSceneName(), "Failing");
    // Timer appears although its injection fails, because Ranked::Inject records the name before
    // it calls OnInject, which throws. Kept comes last, after the scene's own component of the
    // same rank.
    EXPECT_THAT(g_injections, ElementsAre("Camera@Game", "Timer@Game", "Logic@Game", "Kept@Game"))
        << "the components after the failing one are injected too";
    EXPECT_THAT(_log.Of(engine::LogType::Exception),
                ElementsAre(::testing::AllOf(HasSubstr("Inject of FailingScreen on 'Hud/Timer'"),
                                             HasSubstr("no screen today"))));
    EXPECT_NO_THROW(_engine.RunFrames(2));
}

TEST_F(DIServiceTest, AChangeToASceneThatCannotBeLoadedIsRefusedAndChangesNothing) {
    // Cut off in the middle of the array: the file exists but can't be parsed.
    _assets.Write("scenes/Broken.json", "{\"objects\": [");
    DIService& service = LoadFirst();
    Container* scope = service.ChildContainer();
    const auto token = Tokens().SceneToken();
    // A missing file, a file that can't be parsed, a name with a path step in it and an empty
    // name. All four must be refused before the service touches anything, which is why every turn
    // can compare with the same scope and token.
    for (const std::string scene : {"Nowhere", "Broken", "../First", ""}) {
        const auto module = std::make_shared<SceneModule>();
        try {
            service.ChangeContext("Game", module, scene);
            FAIL() << "'" << scene << "' is refused";
        } catch (const engine::SceneLoadException& error) {
            EXPECT_THAT(error.what(), HasSubstr("Cannot load the scene '" + scene + "'"));
        }
        // The same pointer as before the call, so the scope wasn't closed and replaced by an equal
        // one.
        EXPECT_EQ(service.ChildContainer(), scope) << scene << ": the scope stays open";
        EXPECT_FALSE(scope->IsDisposed()) << scene;
        EXPECT_TRUE(module->forcedIn.empty()) << scene;
        EXPECT_FALSE(token.IsCancellationRequested()) << scene << ": the scene token stays";
        // The factory still serves the open scope. After a scope has been closed, the same call
        // throws ObjectDisposedException.
        EXPECT_NO_THROW(service.ObjectsFactory().CreateNewInstance<AppModule::Service>()) << scene;
    }
    _engine.RunFrame();
    EXPECT_EQ(_engine.Scenes().ActiveSceneName(), "First");

    // The game goes on: the next change works as if nothing had been asked.
    service.ChangeContext("Game", nullptr, "Second");
    RunUntilLoaded("Second");
    ASSERT_NE(service.ChildContainer(), nullptr);
    EXPECT_EQ(service.ChildContainer()->Name(), "Game");
    EXPECT_TRUE(token.IsCancellationRequested());
}

TEST_F(DIServiceTest, AChangeToASceneThatCannotBeBuiltKeepsTheSceneAndTheNextChangeWorks) {
    // Well-formed JSON that names a component type nobody registered. It passes the check that
    // refuses missing or unreadable scenes up front and fails only while the scene is being built,
    // when the old scope is already closed.
    _assets.Write("scenes/Unbuildable.json", R"({"objects": [{"name": "X", "components": [{"type": "NoSuchPart"}]}]})");
    DIService& service = LoadFirst();

    // At once, outside a frame: the error reaches the caller.
    EXPECT_THROW(service.ChangeContext("Game", nullptr, "Unbuildable"), engine::SceneLoadException);
    EXPECT_EQ(_engine.Scenes().ActiveSceneName(), "First");
    EXPECT_EQ(service.ChildContainer(), nullptr) << "the scope of the scene left behind was closed";
    // With no scope open, ChangeContext is normally refused with "Child container is NULL", as
    // after a plain DisposeChildContainer. After a failed build it must be accepted, or the game
    // could not leave the scene it is stuck in.
    service.ChangeContext("Game", nullptr, "Second");
    RunUntilLoaded("Second");
    ASSERT_NE(service.ChildContainer(), nullptr);
    EXPECT_EQ(service.ChildContainer()->Name(), "Game");

    // Asked for during a frame: the load waits for the end of the frame, fails there and is
    // logged; the frame loop goes on and so does the next change.
    engine::MainThread::Post([&] { service.ChangeContext("Lobby", nullptr, "Unbuildable"); });
    // The first frame runs the posted change and fails the load at its end; the second shows that
    // the loop still turns.
    EXPECT_NO_THROW(_engine.RunFrames(2));
    EXPECT_EQ(_engine.Scenes().ActiveSceneName(), "Second");
    // Logged as a warning, as there is no caller left on the stack to receive the exception.
    EXPECT_THAT(_log.Of(engine::LogType::Warning),
                Contains(HasSubstr("the scene 'Unbuildable' of the context 'Lobby' could not be built")));
    service.ChangeContext("Lobby", nullptr, "First");
    RunUntilLoaded("First");
    ASSERT_NE(service.ChildContainer(), nullptr);
    EXPECT_EQ(service.ChildContainer()->Name(), "Lobby");
    EXPECT_FALSE(Tokens().SceneToken().IsCancellationRequested());
}

/// An object a scene scope owns, which knows whether it is alive.
struct ScopeObject {
    // Registers the address on construction and removes it on destruction, so Live holds exactly
    // the objects that exist now, whichever derived type they have.
    ScopeObject() { Live().insert(this); }
    ~ScopeObject() { Live().erase(this); }
    // A copy made by a default copy constructor wouldn't enter itself in Live, so copying is ruled
    // out.
    ScopeObject(const ScopeObject&) = delete;
    ScopeObject& operator=(const ScopeObject&) = delete;
    static std::set<const ScopeObject*>& Live() {
        static std::set<const ScopeObject*> live;
        return live;
    }
    // The holder adds the value of two such objects, hence the 6 laps in the expected texts.
    int laps = 3;
};
/// Built fresh by the objects factory.
struct RacePlaces : ScopeObject {};

/// The race's module: one singleton of the scope.
class RaceModule final : public IDiConfigurationModule {
public:
    struct Track : ScopeObject {};
    void Configure(RegistrationBlock& block) override { block.ExportSingleton<Track>(); }
    // Nothing is forced here; Track is built when ScopeObjectHolder looks it up during its
    // injection.
    void ForceCreateInstances(Container&) override {}
};

/// What the holders saw, in order.
std::vector<std::string> g_uses;

/// Leaves the race from its first frame step, as a button's listener would.
class LeaveButton : public LogicPart {
public:
    // The service is registered in the root container, so this pointer stays usable after the
    // scene scope is closed.
    void OnInject(Container& scope) override { _service = &scope.Locate<IDIService>(); }
    void Update() override {
        // The exchange returns the old value and sets the flag, so the first step goes on and
        // later ones return; the change is asked for once.
        if (std::exchange(_left, true)) return;
        // Closes the current scope right away, while the load waits for the end of the frame.
        // Components that step after this one in the same frame therefore run with a closed scope.
        _service->ChangeContext("Lobby", nullptr, "First");
    }

private:
    IDIService* _service = nullptr;
    bool _left = false;
};

/// Holds what its scope built and uses it in every step, its destruction step included.
class ScopeObjectHolder : public LogicPart {
public:
    void OnInject(Container& scope) override {
        _scope = &scope;
        // The scope owns the new object; this class keeps a bare pointer and relies on the scope
        // not freeing it before OnDestroy.
        _places = &scope.Locate<IDIService>().ObjectsFactory().CreateNewInstance<RacePlaces>();
        _track = &scope.Locate<RaceModule::Track>();
    }
    void Update() override {
        // Reads the objects already held before trying a new lookup, so the log shows the two
        // outcomes apart: old objects remain usable while new requests are refused.
        Use("Update");
        try {
            _scope->Locate<RacePlaces>();
            g_uses.push_back("a new lookup is served");
        } catch (const util::ObjectDisposedException&) {
            g_uses.push_back("a new lookup is refused");
        }
    }
    void OnDestroy() override { Use("OnDestroy"); }

private:
    void Use(const std::string& step) {
        const auto& live = ScopeObject::Live();
        // Compares addresses without reading the objects, so the answer doesn't depend on what a
        // freed object contains.
        const bool alive = live.contains(_places) && live.contains(_track);
        // Read either way, so a freed object is caught by the address sanitizer too.
        const int laps = _places->laps + _track->laps;
        g_uses.push_back(step + (alive ? ": alive, " : ": freed, ") + std::to_string(laps) + " laps");
    }

    Container* _scope = nullptr;
    RacePlaces* _places = nullptr;
    RaceModule::Track* _track = nullptr;
};

TEST_F(DIServiceTest, WhatAClosedScopeBuiltLivesUntilTheScenesComponentsAreGone) {
    auto& registry = engine::ComponentRegistry::Global();
    // The registry outlives a single test run, so the types are registered only if they aren't
    // there yet.
    if (!registry.Find("LeaveButton")) registry.Register<LeaveButton>("LeaveButton");
    if (!registry.Find("ScopeObjectHolder")) registry.Register<ScopeObjectHolder>("ScopeObjectHolder");
    // The button is listed before the holder so that its step comes first and the holder steps
    // with the scope already closed.
    _assets.Write("scenes/Race.json", R"({"objects": [
        {"name": "Button", "components": [{"type": "LeaveButton"}]},
        {"name": "Logic", "components": [{"type": "ScopeObjectHolder"}]}
    ]})");
    DIService& service = LoadFirst();
    service.ChangeContext("Game", std::make_shared<RaceModule>(), "Race");
    // One RacePlaces from the factory and one Track from the module. The load ran outside a frame,
    // so the injection is finished here.
    ASSERT_EQ(ScopeObject::Live().size(), 2u);
    g_uses.clear();

    // The button leaves first; the holder's step of the same frame, then its destruction step
    // at the unload, still find what the closed scope built.
    _engine.RunFrame();
    EXPECT_EQ(_engine.Scenes().ActiveSceneName(), "First");
    // A single Update, because the unload at the end of that frame destroys the holder. "6 laps"
    // is 3 from RacePlaces plus 3 from Track.
    EXPECT_THAT(g_uses, ElementsAre("Update: alive, 6 laps", "a new lookup is refused", "OnDestroy: alive, 6 laps"));
    EXPECT_EQ(service.ChildContainer()->Name(), "Lobby");
    EXPECT_TRUE(ScopeObject::Live().empty()) << "the next scope replaced the closed one and its objects went with it";
}

TEST(CancelationTokensHolder, SceneTokensFollowScenesAndTheGlobalToken) {
    tasks::CancellationTokenSource global;
    CancelationTokensHolder holder(global.Token());
    // There is no scene token until CreateSceneToken is called, and asking for one is an error
    // rather than an empty token.
    EXPECT_THROW(holder.SceneToken(), util::InvalidOperationException);
    holder.SceneTokenCancel();  // nothing to cancel yet

    holder.CreateSceneToken();
    const auto first = holder.SceneToken();
    holder.CreateSceneToken();
    const auto second = holder.SceneToken();
    EXPECT_TRUE(first.IsCancellationRequested()) << "a new scene token ends the previous one";
    EXPECT_FALSE(second.IsCancellationRequested());
    // Cancelled at the source, outside the holder, to show that the link from the global token
    // reaches the current scene token.
    global.Cancel();
    EXPECT_TRUE(second.IsCancellationRequested());
    EXPECT_TRUE(holder.GlobalToken().IsCancellationRequested());
}

TEST(AppLifecycleEvents, PauseAndResumeReachTheirSubscribersInOrder) {
    engine::Engine engine;
    auto& events = engine.GetWorld().CreateObject("Services").AddComponent<AppLifecycleEvents>();
    engine.SetApplicationPaused(true);  // no subscribers: nothing happens
    std::vector<std::string> calls;
    IAppLifecycleEvents& lifecycle = events;
    lifecycle.SubscribePause([&] { calls.push_back("pause 1"); });
    // This id is kept because the test removes the subscription again below.
    const auto second = lifecycle.SubscribePause([&] { calls.push_back("pause 2"); });
    lifecycle.SubscribeResume([&] { calls.push_back("resume"); });
    engine.SetApplicationPaused(true);
    engine.SetApplicationPaused(false);
    EXPECT_TRUE(lifecycle.UnsubscribePause(second));
    // An id that no subscription here was given: the call answers false instead of throwing.
    EXPECT_FALSE(lifecycle.UnsubscribeResume(second + 100));
    engine.SetApplicationPaused(true);
    // The first pause reaches both subscribers in the order they subscribed, then comes the
    // resume; the last pause reaches "pause 1" alone, as the second one was removed.
    EXPECT_THAT(calls, ElementsAre("pause 1", "pause 2", "resume", "pause 1"));
}

}  // namespace
}  // namespace composition
