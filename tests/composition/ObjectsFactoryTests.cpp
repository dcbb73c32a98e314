/*
 * Exercises the objects factory directly on a root container and a child scope named "Game",
 * without a DIService. The tests let it copy a template, add a component or build a plain class,
 * and then look at where the result was exported, in which order g_injections recorded it and
 * which extra data arrived. Marked components must be exported to their container before any
 * injection starts, since Consumer looks them up in its own. The console capture covers failures
 * that are logged.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "InjectionTestSupport.h"
#include "composition/ObjectsFactory.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineTestSupport.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "util/Errors.h"

namespace composition {
namespace {

using namespace composition::testing;
using ::testing::ElementsAre;

/// An interface nothing implements, so looking it up fails.
struct IMissing {
    virtual ~IMissing() = default;
    virtual void Use() = 0;
};

/// A plain class the factory builds fresh with its extra data.
struct PlaceTracker {
    using ConstructorArguments = Arguments<ExtraDataArgument>;
    // Null data gives an empty id. Data of another type throws std::bad_cast, because the cast is
    // to a reference.
    explicit PlaceTracker(const IExtraData* data) : id(data ? dynamic_cast<const IdExtraData&>(*data).Id : "") {}
    std::string id;
};

class ObjectsFactoryTest : public ::testing::Test {
protected:
    // Members are initialised in the order of their declaration, so _root must stay above _scope
    // and _scope above _factory: each is built from the ones before it.
    ObjectsFactoryTest() : _scope(_root.CreateChildScope("Game")), _factory(_root, *_scope) {
        RegisterTestComponents();
        g_injections.clear();
        // The child is inactive and carries three of the five injectable components, so a copy
        // that skipped inactive objects would miss most of them.
        _assets.Write("templates/Runner.json", R"({"objects": [{
            "name": "Runner", "position": [1, 0, 0],
            "components": [{"type": "LogicPart"}, {"type": "DerivedSceneLogic"}],
            "children": [{"name": "Head", "active": false,
                          "components": [{"type": "ScreenPart"}, {"type": "Consumer"}, {"type": "GlobalScreen"}]}]
        }]})");
        _runner = engine::TemplateRef{"Runner", _assets.Get().LoadTemplate("Runner")};
    }

    engine::testing::TempAssets _assets;
    engine::Engine _engine;
    Container _root;
    std::unique_ptr<Container> _scope;
    ObjectsFactory _factory;
    engine::TemplateRef _runner;
    testsupport::ConsoleCapture _log;
};

TEST_F(ObjectsFactoryTest, ACopyIsExportedAndInjectedByRankWithTheDataItsSelectorPicks) {
    engine::GameObject& parent = _engine.GetWorld().CreateObject("Lane");
    // The template's own position is x = 1, so under this parent the copy ends up at world x = 10
    // + 1 = 11.
    parent.GetTransform().SetLocalPosition({10, 0, 0});
    const IdExtraData botData("Bot_fast");
    int selected = 0;
    engine::GameObject& copy = _factory.CreateNewSceneObjectInstance(
        _runner, &parent.GetTransform(), [&](engine::Component& component) -> const IExtraData* {
            ++selected;
            // The plain LogicPart on the same object isn't a DerivedSceneLogic and gets null, so
            // the choice is made for a component and not for its object. The data is kept by
            // pointer and must outlive its use.
            return dynamic_cast<DerivedSceneLogic*>(&component) ? &botData : nullptr;
        });

    EXPECT_EQ(copy.GetTransform().Parent(), &parent.GetTransform());
    EXPECT_EQ(copy.GetTransform().Position(), engine::Vector3(11, 0, 0)) << "the template's local placement is kept";
    // Consumer has the camera rank and comes first, then the two screens, all on Head; the two
    // Runner components have the default rank and follow, although their object is the parent.
    EXPECT_THAT(g_injections, ElementsAre("Head@Game", "Head@Game", "Head@Game", "Runner@Game", "Runner@Game"));
    EXPECT_EQ(selected, 5) << "once per injectable component";
    auto* logic = copy.GetComponent<DerivedSceneLogic>();
    EXPECT_EQ(logic->data, &botData);
    // DerivedSceneLogic is a LogicPart too. This check relies on the plain one, listed first in
    // the template, being the one found.
    EXPECT_EQ(copy.GetComponent<LogicPart>()->data, nullptr) << "no data where the selector gives none";
    auto* consumer = copy.GetComponentInChildren<Consumer>();
    EXPECT_EQ(consumer->logic, logic) << "the copy's marked components are exported before injection";
    EXPECT_TRUE(_root.IsRegistered<GlobalScreen>());
    EXPECT_FALSE(_root.IsRegistered<DerivedSceneLogic>());
    EXPECT_EQ(consumer->data, nullptr);
}

TEST_F(ObjectsFactoryTest, PlacedCopiesAndTypedCopiesGoWhereAsked) {
    const engine::Vector3 position{0, 2, 30};
    const engine::Quaternion rotation = glm::angleAxis(glm::radians(90.0f), engine::Vector3(0, 1, 0));
    auto* logic = _factory.CreateNewSceneObjectInstance<DerivedSceneLogic>(_runner, position, rotation);
    ASSERT_NE(logic, nullptr);
    EXPECT_EQ(logic->Owner().GetTransform().Parent(), nullptr);
    EXPECT_NEAR(glm::distance(logic->Owner().GetTransform().Position(), position), 0.0f, 1e-5f);
    // A quaternion and its negative describe the same rotation, so the dot product may be 1 or -1;
    // the absolute value accepts both.
    EXPECT_NEAR(std::abs(glm::dot(logic->Owner().GetTransform().Rotation(), rotation)), 1.0f, 1e-5f);
    EXPECT_EQ(logic->scope, _scope.get());
    EXPECT_EQ(_factory.CreateNewSceneObjectInstance<IMissing>(_runner), nullptr) << "no such component on the copy";
}

TEST_F(ObjectsFactoryTest, MissingTemplatesAndFailedLookupsAreReported) {
    // Counted beforehand to show that the refusal comes before any object is made.
    const std::size_t objects = _engine.GetWorld().ObjectCount();
    try {
        _factory.CreateNewSceneObjectInstance(engine::TemplateRef{});
        FAIL() << "an empty template is refused";
    } catch (const util::ArgumentNullException& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("template"));
    }
    EXPECT_EQ(_engine.GetWorld().ObjectCount(), objects) << "nothing is created";

    EXPECT_THROW(_factory.CreateNewInstance<IMissing>(), ContainerException);
    // ASSERT is used because the next line reads element 0. Exactly one message also means that
    // the refused empty template above logged nothing.
    ASSERT_EQ(_log.Messages().size(), 1u) << "the failed lookup is logged before it is raised";
    EXPECT_THAT(_log.Messages()[0], ::testing::HasSubstr("IMissing cannot be built by the container"));

    const IdExtraData second("Second");
    // PlaceTracker isn't registered anywhere in this test; the factory builds it from its
    // ConstructorArguments and passes the extra data on.
    EXPECT_EQ(_factory.CreateNewInstance<PlaceTracker>(&second).id, "Second");
}

TEST_F(ObjectsFactoryTest, AnAddedComponentIsExportedAndInjected) {
    engine::GameObject& object = _engine.GetWorld().CreateObject("Shop");
    const IdExtraData data("tile");
    auto& added = _factory.AddComponent<DerivedSceneLogic>(object, &data);
    EXPECT_EQ(added.data, &data);
    EXPECT_EQ(added.scope, _scope.get());
    // Located under its own class, the scope returns this very component and not a newly built
    // one.
    EXPECT_EQ(&_scope->Locate<DerivedSceneLogic>(), &added);
}

TEST_F(ObjectsFactoryTest, TheMarkNearestToAClassDecidesWhereItGoes) {
    engine::GameObject& object = _engine.GetWorld().CreateObject("Screens");
    // Each added component must be found under its own class in the expected container only.
    const auto expectIn = [&](auto& component, bool global) {
        using T = std::remove_reference_t<decltype(component)>;
        Container& expected = global ? _root : *_scope;
        // The root knows the type only if it was exported globally, as a parent doesn't see what
        // its child scope holds.
        EXPECT_EQ(_root.IsRegistered<T>(), global) << TypeNameValue<T>;
        // True in both cases, since a lookup in the child scope also reaches its parent; it
        // therefore can't tell the two containers apart and the root check above has to.
        EXPECT_TRUE(_scope->IsRegistered<T>()) << TypeNameValue<T> << " is visible from the scope";
        EXPECT_EQ(&expected.Locate<T>(), &component) << TypeNameValue<T>;
    };
    expectIn(_factory.AddComponent<DerivedSceneLogic>(object), false);        // inherits its base's mark
    expectIn(_factory.AddComponent<RemarkedSceneLogic>(object), false);       // marked again, same flag
    expectIn(_factory.AddComponent<RemarkedGlobalLogic>(object), true);       // its own flag wins
    expectIn(_factory.AddComponent<BelowRemarkedGlobalLogic>(object), true);  // the nearest mark
    expectIn(_factory.AddComponent<RemarkedSceneScreen>(object), false);      // the other way round
    // Four of the five components added above derive from SceneLogic, yet none of them may be
    // registered under it.
    EXPECT_FALSE(_root.IsRegistered<SceneLogic>() || _scope->IsRegistered<SceneLogic>()) << "never under a base";
}

TEST_F(ObjectsFactoryTest, AFailingInjectionOfACopyIsLoggedAndTheOthersAreInjected) {
    // The failing part is listed before the camera part but ranks after it, and Runner's part
    // comes after both, so the failure falls in the middle of the pass.
    _assets.Write("templates/Broken.json", R"({"objects": [{
        "name": "Runner", "components": [{"type": "LogicPart"}],
        "children": [{"name": "Head", "components": [{"type": "FailingScreen"}, {"type": "CameraPart"}]}]
    }]})");
    // The injection error doesn't leave the factory: the caller still receives the finished copy.
    engine::GameObject& copy = _factory.CreateNewSceneObjectInstance({"Broken", _assets.Get().LoadTemplate("Broken")});
    EXPECT_THAT(g_injections, ElementsAre("Head@Game", "Head@Game", "Runner@Game")) << "every component had its turn";
    EXPECT_EQ(copy.GetComponent<LogicPart>()->scope, _scope.get());
    EXPECT_THAT(_log.Of(engine::LogType::Exception),
                ElementsAre(::testing::AllOf(::testing::HasSubstr("Inject of FailingScreen on 'Runner/Head'"),
                                             ::testing::HasSubstr("no screen today"))));
}

}  // namespace
}  // namespace composition
