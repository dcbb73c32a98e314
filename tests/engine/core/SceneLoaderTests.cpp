/*
 * Writes scene files, templates and a sprite into temporary assets, loads them through SceneLoader
 * and SceneManager, and checks the resulting objects, the exact error texts and the order of
 * component callbacks. The fixture registers the component types and holds a bare World for the
 * loader tests. Tests about changing scenes build an Engine and work in that engine's world, while
 * the fixture still supplies the asset files. The Recorder log is shared by the whole process, so
 * it is emptied before each test and again right before steps whose callbacks are compared in
 * full.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>
#include <nlohmann/json.hpp>

#include <functional>

#include "EngineTestSupport.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/Engine.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "support/PngHeader.h"
#include "support/ConsoleCapture.h"

namespace engine::testing {
namespace {

using Log = std::vector<std::string>;

// Scene files write these values as words. The pairs set in RegisterTypes decide which words are
// accepted, and the refusal of an unknown word is expected to list them in that order.
enum class Kind { Obstacle, Heart };

// A plain struct rather than a component, used as a list element. It shows that a described type
// can nest inside a field, and that references and error places still work at that depth, as in
// 'Route'[1].Wait.
struct Waypoint {
    Vector3 Offset{0.0f};
    float Wait = 0.0f;
    GameObject* Next = nullptr;

    // The strings are the keys looked for in the file. An element may leave keys out: the list
    // [{}, {"Wait": true}] is refused only for its second element.
    static void Describe(FieldList<Waypoint>& fields) {
        fields.Field("Offset", &Waypoint::Offset).Field("Wait", &Waypoint::Wait).Field("Next", &Waypoint::Next);
    }
};

/// Every kind of field a scene file can set; its creation step notes what it saw.
class Sample : public Component {
public:
    int Count = 0;
    float Speed = 0.0f;
    bool Flag = false;
    std::string Label;
    Kind Type = Kind::Obstacle;
    Vector3 Offset{0.0f};
    Quaternion Turn = IdentityRotation();
    Color Tint;
    std::vector<float> Steps;
    std::vector<Waypoint> Route;
    // Target, Anchor and Peer are all written as an id in the file. The member's type decides what
    // the id yields: the object, its transform, or a Sample. For a Sample the id may belong to the
    // component itself or to an object that carries one.
    GameObject* Target = nullptr;
    Transform* Anchor = nullptr;
    Sample* Peer = nullptr;
    // Written as a bare template name, so "Coin" stands for templates/Coin.json. A name without a
    // template makes the whole load fail.
    TemplateRef Spawn;
    Sprite Icon;

    // Left out of Describe on purpose of the check: only Awake writes it, so its value tells what
    // the other fields held at that moment.
    std::string seenAtAwake;

    // Joins the label and the target's name, so "fast" with the target Finish gives
    // "fast->Finish". Without a target only the label is noted. If Awake ran before the references
    // were resolved, the arrow part would be absent.
    void Awake() override { seenAtAwake = Label + (Target ? "->" + Target->Name() : ""); }

    // Each field a file may set has to be listed here, because a key without an entry is an error
    // and is not skipped: "Sped" fails with "no such field".
    static void Describe(FieldList<Sample>& fields) {
        fields.Field("Count", &Sample::Count)
            .Field("Speed", &Sample::Speed)
            .Field("Flag", &Sample::Flag)
            .Field("Label", &Sample::Label)
            .Field("Type", &Sample::Type)
            .Field("Offset", &Sample::Offset)
            .Field("Turn", &Sample::Turn)
            .Field("Tint", &Sample::Tint)
            .Field("Steps", &Sample::Steps)
            .Field("Route", &Sample::Route)
            .Field("Target", &Sample::Target)
            .Field("Anchor", &Sample::Anchor)
            .Field("Peer", &Sample::Peer)
            .Field("Spawn", &Sample::Spawn)
            .Field("Icon", &Sample::Icon);
    }
};

void RegisterTypes() {
    // The registry and the enum names are global, while every test constructs the fixture anew.
    // The local static runs the lambda on the first call only, so nothing is registered twice.
    static const bool registered = [] {
        EnumNames<Kind>::Set({{"Obstacle", Kind::Obstacle}, {"Heart", Kind::Heart}});
        ComponentRegistry::Global().Register<Sample>("Sample");
        ComponentRegistry::Global().Register<Recorder>("Recorder");
        return true;
    }();
    (void)registered;
}

class SceneFiles : public ::testing::Test {
protected:
    SceneFiles() {
        RegisterTypes();
        Recorder::Log().clear();
        // The template refers to its own child by "glow" and to its own root by "coin". Copies of
        // it can therefore show whether ids are resolved within each copy or shared between
        // copies.
        assets.Write("templates/Coin.json",
                     R"({"objects": [{"id": "coin", "name": "Coin", "children": [{"id": "glow", "name": "Glow"}],
                         "components": [{"type": "Sample", "fields": {"Target": "glow", "Peer": "coin"}}]}]})");
        // Gives the Star sprite a width of 4, which the field test reads back through Icon.Width.
        assets.Write("sprites/Star.png", testsupport::PngHeader(4, 2));
    }

    // The second argument names the source of the JSON and becomes the first part of every error
    // text, which is why the expected messages begin with "scenes/Test".
    std::vector<GameObject*> Load(const std::string& json) {
        return SceneLoader(world).LoadObjects(Json::parse(json), "scenes/Test");
    }

    TempAssets assets;
    World world;
};

// The references point in several directions: "finish" stands earlier in the file, "track" is an
// ancestor still being read, and "other" comes later. The last one can only be resolved once the
// components after it are known.
TEST_F(SceneFiles, EveryFieldKindIsReadAndReferencesPointIntoTheFile) {
    const auto roots = Load(R"({"objects": [
      {"id": "track", "name": "Track", "position": [1, 2, 3], "rotation": {"euler": [0, 90, 0]}, "scale": [2, 2, 2],
       "children": [
         {"id": "finish", "name": "Finish", "active": false},
         {"id": "runner", "name": "Runner", "components": [
           {"type": "Sample", "id": "main", "fields": {
             "Count": 3, "Speed": 4.5, "Flag": true, "Label": "fast", "Type": "Heart",
             "Offset": [0, 1, 0], "Turn": [0, 0, 0, 1], "Tint": "#ff000080", "Steps": [1, 2.5],
             "Route": [{"Offset": [1, 0, 0], "Wait": 0.5, "Next": "finish"}, {"Next": null}],
             "Target": "finish", "Anchor": "track", "Peer": "other", "Spawn": "Coin", "Icon": "Star"}},
           {"type": "Sample", "id": "other", "enabled": false, "fields": {"Peer": "runner"}}]}]}]})");

    ASSERT_EQ(roots.size(), 1u);
    GameObject& track = *roots[0];
    EXPECT_EQ(track.GetTransform().LocalPosition(), Vector3(1, 2, 3));
    // A quarter turn about Y carries the forward axis from +Z to +X. The comparison has a
    // tolerance because the rotation goes through trigonometric functions and is not exact.
    EXPECT_TRUE(glm::all(glm::epsilonEqual(track.GetTransform().Forward(), Vector3(1, 0, 0), 1e-5f)));
    // Children keep the order of the file, so index 0 is Finish and index 1 is Runner.
    GameObject& finish = track.GetTransform().GetChild(0).Owner();
    GameObject& runner = track.GetTransform().GetChild(1).Owner();
    EXPECT_FALSE(finish.ActiveSelf());

    const auto samples = runner.GetComponents<Sample>();
    ASSERT_EQ(samples.size(), 2u);
    const Sample& main = *samples[0];
    EXPECT_EQ(main.Count, 3);
    EXPECT_FLOAT_EQ(main.Speed, 4.5f);
    EXPECT_TRUE(main.Flag);
    EXPECT_EQ(main.Type, Kind::Heart);
    EXPECT_EQ(main.Offset, Vector3(0, 1, 0));
    // The fourth pair of hex digits is the alpha: 80 in hex is 128, and 128 / 255 is about 0.502.
    EXPECT_NEAR(main.Tint.a, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(main.Steps, (std::vector<float>{1.0f, 2.5f}));
    ASSERT_EQ(main.Route.size(), 2u);
    EXPECT_EQ(main.Route[0].Next, &finish);
    EXPECT_EQ(main.Route[1].Next, nullptr);
    EXPECT_FLOAT_EQ(main.Route[0].Wait, 0.5f);
    EXPECT_EQ(main.Target, &finish);
    EXPECT_EQ(main.Anchor, &track.GetTransform());
    EXPECT_EQ(main.Peer, samples[1]) << "a component id";
    // "runner" is the id of an object with two Samples, and the referring one is the second of
    // them. The expected answer is the first, so the lookup does not simply return the component
    // that asks.
    EXPECT_EQ(samples[1]->Peer, samples[0]) << "an object id gives its first component of the type";
    EXPECT_FALSE(samples[1]->Enabled());
    EXPECT_EQ(main.Spawn.Name, "Coin");
    EXPECT_TRUE(main.Spawn);
    EXPECT_EQ(main.Icon.Width, 4);
    EXPECT_EQ(main.seenAtAwake, "fast->Finish") << "creation steps run after every field is set";
}

// Each case holds one mistake and the full text expected for it. The text narrows from the file to
// the object's path, such as 'A/B' for a child, then to the component, the field and the place
// inside the field.
TEST_F(SceneFiles, BadFilesFailWithTheirPlaceAndLeaveNothingBehind) {
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
         "scenes/Test: object 'A', component 'Nope': no component type of that name is registered"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Sample", "fields": {"Sped": 1}}]}]})",
         "scenes/Test: object 'A', component 'Sample', field 'Sped': no such field"},
        {R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Sample", "fields": {"Speed": "fast"}}]}]}]})",
         "scenes/Test: object 'A/B', component 'Sample', field 'Speed': expected a number, got a string"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Sample", "fields": {"Target": "ghost"}}]}]})",
         "scenes/Test: object 'A', component 'Sample', field 'Target': no object with the id 'ghost'"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Sample", "fields": {"Type": "Puddle"}}]}]})",
         "scenes/Test: object 'A', component 'Sample', field 'Type': 'Puddle' is not one of: Obstacle, Heart"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Sample", "fields": {"Route": [{}, {"Wait": true}]}}]}]})",
         "scenes/Test: object 'A', component 'Sample', field 'Route'[1].Wait: expected a number, got a boolean"},
        {R"({"objects": [{"name": "A", "colour": "red"}]})", "scenes/Test: object 'A': unknown key 'colour'"},
        {R"({"objects": [{"id": "x", "name": "A"}, {"id": "x", "name": "B"}]})",
         "scenes/Test: object 'B': the id 'x' is used twice"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Sample", "id": "s", "fields": {"Peer": "b"}}]},
                         {"id": "b", "name": "B"}]})",
         "scenes/Test: object 'A', component 'Sample', field 'Peer': the object 'b' has no Sample"},
        {R"({"objects": [{"name": "A", "position": [1, 2]}]})",
         "scenes/Test: object 'A', position: expected [x, y, z], got an array of 2"},
    };
    // An object from before the loads makes the count of 1 meaningful: leftovers of a failed load
    // would raise it, and a load that cleared the world would lower it to 0.
    world.CreateObject("existing");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            Load(c.json);
            // Reached only when no exception came. The loop then goes on, so one wrongly accepted
            // file does not hide the other cases.
            ADD_FAILURE() << "loaded";
        } catch (const SceneLoadException& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
        // Checked after every case in the same world, so the first case that leaves something
        // behind is the one whose JSON the trace shows.
        EXPECT_EQ(world.ObjectCount(), 1u);
    }
    const auto missing = [&] { Load(R"({"objects": [{"name": "A", "components": [{"type": "Sample", "fields": {"Spawn": "Nothing"}}]}]})"); };
    EXPECT_THROW(missing(), SceneLoadException);
    EXPECT_TRUE(Recorder::Log().empty());
}

TEST_F(SceneFiles, TemplateCopiesAreDeepAndPlacedWhereAsked) {
    GameObject& holder = world.CreateObject("Holder");
    holder.GetTransform().SetLocalPosition({0, 10, 0});
    SceneLoader loader(world);
    const TemplateRef coin{"Coin", assets.Get().LoadTemplate("Coin")};
    // The position and rotation are meant in world space. The holder stands at (0, 10, 0), so a
    // local reading of (5, 0, 0) would put the copy at (5, 10, 0) and fail the position check
    // below.
    GameObject& first = loader.Instantiate(coin, &holder.GetTransform(), Vector3(5, 0, 0), EulerDegrees({0, 180, 0}));
    GameObject& second = loader.Instantiate(coin);

    const Sample* a = first.GetComponent<Sample>();
    const Sample* b = second.GetComponent<Sample>();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Target, &first.GetTransform().GetChild(0).Owner());
    EXPECT_EQ(b->Target, &second.GetTransform().GetChild(0).Owner()) << "each copy refers into itself";
    EXPECT_EQ(a->Peer, a);
    EXPECT_EQ(first.GetTransform().Parent(), &holder.GetTransform());
    EXPECT_TRUE(glm::all(glm::epsilonEqual(first.GetTransform().Position(), Vector3(5, 0, 0), 1e-5f)));
    // Half a turn about Y takes the forward axis from +Z to -Z.
    EXPECT_TRUE(glm::all(glm::epsilonEqual(first.GetTransform().Forward(), Vector3(0, 0, -1), 1e-5f)));
    // The template sets no label, so only the arrow and the child's name remain. Copies thus get
    // their references before Awake, just as scene objects do.
    EXPECT_EQ(a->seenAtAwake, "->Glow");
    // Instantiate returns a reference to the created root, so a template without objects has
    // nothing to return and is refused.
    EXPECT_THROW(loader.Instantiate(Json::parse(R"({"objects": []})"), "templates/Empty"), SceneLoadException);
}

TEST_F(SceneFiles, TheSceneManagerReplacesScenesKeepsPersistentObjectsAndNotifies) {
    assets.Write("scenes/Lobby.json", R"({"objects": [{"name": "Menu", "components": [{"type": "Recorder"}]}]})");
    assets.Write("scenes/Level.json", R"({"objects": [{"name": "Track", "components": [{"type": "Recorder"}]}]})");
    // The engine has its own world, and the fixture's world plays no part from here on. The scene
    // files are still found through the fixture's assets.
    Engine engine;
    World& engineWorld = engine.GetWorld();
    std::vector<std::string> loaded;
    engine.Scenes().SceneLoaded().Subscribe([&](Scene& scene) { loaded.push_back(scene.Name()); });

    engine.Scenes().LoadScene("Lobby");
    engineWorld.DontDestroyOnLoad(engineWorld.CreateObject("Services"));
    // Outside a frame the load runs at once and the caller gets the exception. The list of loaded
    // names compared later has no "Nowhere", so a failed load sends no notification.
    EXPECT_THROW(engine.Scenes().LoadScene("Nowhere"), SceneLoadException);

    // Asked for inside a frame: carried out at the end of that frame.
    struct Switch : Component {
        void Update() override {
            // Both assignments hang on the same condition through the comma, so this runs in the
            // first Update only. Calling front() needs at least one Recorder in the world, which
            // the lobby's Menu provides.
            if (!done) GetWorld().FindObjectsOfType<Recorder>().front()->SetEnabled(true), done = true;
            // The name still reads "Lobby" during this frame because the change waits for its end.
            // Once Level is active the condition is false and no further load is requested.
            if (Engine::Current()->Scenes().ActiveSceneName() == "Lobby") Engine::Current()->Scenes().LoadScene("Level");
        }
        bool done = false;
    };
    engineWorld.CreateObject("Switcher").AddComponent<Switch>();
    engine.RunFrame();
    EXPECT_EQ(loaded, (std::vector<std::string>{"Lobby", "Level"}));
    EXPECT_EQ(engine.Scenes().ActiveSceneName(), "Level");
    // Only Services was moved to the persistent scene, so it alone is there after the change.
    EXPECT_EQ(engineWorld.PersistentScene().RootObjects().size(), 1u);
    ASSERT_EQ(engineWorld.LoadedScenes().size(), 1u);
    EXPECT_EQ(engineWorld.LoadedScenes()[0]->RootObjects()[0]->Name(), "Track");
    const auto& log = Recorder::Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "Menu.OnDestroy"), log.end());
    // The new scene wakes at the frame's end, after that frame's updates, so no Update of Track
    // can follow its OnEnable in the log.
    EXPECT_EQ(log.back(), "Track.OnEnable");
}

/// A file of one chain of objects named "n", `depth` levels deep.
std::string Chain(int depth) {
    // All levels are opened first and then closed, so Chain(2) gives {"objects": [{"name": "n",
    // "children": [{"name": "n", "children": []}]}]}. Loops keep the 20,000 levels used below from
    // costing a call each.
    std::string json = R"({"objects": [)";
    for (int i = 0; i < depth; ++i) json += R"({"name": "n", "children": [)";
    for (int i = 0; i < depth; ++i) json += "]}";
    return json + "]}";
}

/// The path of the object at `depth` in a chain.
std::string ChainPath(int depth) {
    // The root already counts as the first level, so the loop starts at 1 and ChainPath(3) is
    // "n/n/n".
    std::string path = "n";
    for (int i = 1; i < depth; ++i) path += "/n";
    return path;
}

TEST_F(SceneFiles, NestingPastTheDepthLimitIsRefusedWithTheFileAndTheObject) {
    constexpr int limit = SceneLoader::MaxDepth;
    // The object named is the first one past the limit, not the deepest one. The chain of 20,000
    // and the one only a single level too deep therefore share this text and differ only in the
    // file name before it.
    const std::string refused =
        "object '" + ChainPath(limit + 1) + "': nested deeper than " + std::to_string(limit) + " levels";
    assets.Write("scenes/Deep.json", Chain(20'000));
    assets.Write("templates/Deep.json", Chain(limit + 1));
    assets.Write("scenes/AtTheLimit.json", Chain(limit));
    Engine engine;
    World& engineWorld = engine.GetWorld();
    // Shows that the limit itself is still allowed, and leaves a scene in place that both refused
    // loads must not disturb.
    engine.Scenes().LoadScene("AtTheLimit");
    EXPECT_EQ(engineWorld.ObjectCount(), static_cast<std::size_t>(limit));

    // The loads are wrapped in functions so that they run inside the try block below. LoadTemplate
    // is called there too, so it does not matter which of the two calls refuses the template.
    const std::vector<std::pair<std::function<void()>, std::string>> cases{
        {[&] { engine.Scenes().LoadScene("Deep"); }, "scenes/Deep: " + refused},
        {[&] {
             SceneLoader(engineWorld).Instantiate(TemplateRef{"Deep", assets.Get().LoadTemplate("Deep")});
         },
         "templates/Deep: " + refused},
    };
    for (const auto& [load, message] : cases) {
        // The full message holds a path with one step per level, so the trace keeps just its
        // start, which is enough to tell the scene from the template.
        SCOPED_TRACE(message.substr(0, 20));
        try {
            load();
            ADD_FAILURE() << "loaded";
        } catch (const SceneLoadException& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
        EXPECT_EQ(engineWorld.ObjectCount(), static_cast<std::size_t>(limit)) << "nothing of the deep file is left";
        EXPECT_EQ(engine.Scenes().ActiveSceneName(), "AtTheLimit");
    }
    // The deepest allowed tree goes as a whole.
    engineWorld.UnloadScenes();
    EXPECT_EQ(engineWorld.ObjectCount(), 0u);
}

/// Leaves a new root object behind when it is destroyed.
struct LeavesObjectBehind : Component {
    // Points at a pointer in the test, which must be set before the component is destroyed and
    // must still exist then, as OnDestroy writes through it.
    GameObject** made = nullptr;
    void OnDestroy() override {
        *made = &GetWorld().CreateObject("Leftover");
        (*made)->AddComponent<Recorder>();
    }
};

// Finds the object's scene among the loaded ones and then looks for the object by address, since
// names may repeat. An object in the persistent scene gives false, because that scene is not in
// LoadedScenes.
bool IsRootOfALoadedScene(const World& world, const GameObject& object) {
    for (const auto& scene : world.LoadedScenes()) {
        if (scene.get() != object.GetScene()) continue;
        const auto& roots = scene->RootObjects();
        return std::find(roots.begin(), roots.end(), &object) != roots.end();
    }
    return false;
}

TEST_F(SceneFiles, AnObjectMadeWhileItsSceneUnloadsGoesToALiveScene) {
    GameObject* made = nullptr;
    // Unloading everything: the object starts a new scene.
    world.CreateObject("Screen").AddComponent<LeavesObjectBehind>().made = &made;
    // Destroying Screen runs its OnDestroy, which creates Leftover while the unloading is still
    // under way. The new object must not end up in the scene that is going away.
    world.UnloadScenes();
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(IsRootOfALoadedScene(world, *made));
    world.DontDestroyOnLoad(*made);
    EXPECT_EQ(made->GetScene(), &world.PersistentScene());

    // A scene change: the object joins the scene loaded in place of its own.
    assets.Write("scenes/Lobby.json", R"({"objects": [{"name": "Menu"}]})");
    assets.Write("scenes/Level.json", R"({"objects": [{"name": "Track", "components": [{"type": "Recorder"}]}]})");
    Engine engine;
    World& engineWorld = engine.GetWorld();
    engine.Scenes().LoadScene("Lobby");
    engineWorld.CreateObject("Screen").AddComponent<LeavesObjectBehind>().made = &made;
    // Cleared so that the check after the scene change cannot pass on the pointer left from the
    // first half.
    made = nullptr;
    // The first Leftover carried a Recorder too, so its entries have to go before the log is
    // compared as a whole.
    Recorder::Log().clear();
    engine.Scenes().LoadScene("Level");
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(IsRootOfALoadedScene(engineWorld, *made));
    EXPECT_EQ(made->GetScene()->Name(), "Level");
    // Leftover is created while the lobby is torn down, before Track wakes, yet its callbacks come
    // after Track's. Its waking is held back until the new scene is in place.
    EXPECT_EQ(Recorder::Log(), (Log{"Track.Awake", "Track.OnEnable", "Leftover.Awake", "Leftover.OnEnable"}))
        << "it wakes with the new scene";
    engineWorld.DontDestroyOnLoad(*made);
    engine.Scenes().LoadScene("Lobby");
    EXPECT_EQ(made->GetScene(), &engineWorld.PersistentScene());
    // The two are Leftover, now persistent, and the lobby's Menu. Screen went with the first
    // change, so no second Leftover is made.
    EXPECT_EQ(engineWorld.ObjectCount(), 2u);
}

TEST_F(SceneFiles, ASceneThatCannotBeBuiltLeavesTheLoadedSceneInPlace) {
    assets.Write("scenes/Lobby.json", R"({"objects": [{"name": "Menu", "components": [{"type": "Recorder"}]}]})");
    assets.Write("scenes/Level.json", R"({"objects": [{"name": "Track", "components": [{"type": "Recorder"}]}]})");
    // The first root is valid and the unknown component sits in a child of the second. A loader
    // that adds objects to the world as it reads would already have some there when it fails.
    assets.Write(
        "scenes/Broken.json",
        R"({"objects": [{"name": "Track"}, {"name": "Gate", "children": [{"name": "Bar", "components": [{"type": "Nope"}]}]}]})");
    const std::string error =
        "scenes/Broken: object 'Gate/Bar', component 'Nope': no component type of that name is registered";
    Engine engine;
    World& engineWorld = engine.GetWorld();
    std::vector<std::string> loaded;
    engine.Scenes().SceneLoaded().Subscribe([&](Scene& scene) { loaded.push_back(scene.Name()); });
    engine.Scenes().LoadScene("Lobby");
    // Runs the lobby's first frame before the log is emptied, so the comparison further down sees
    // the callbacks of one later frame only.
    engine.RunFrame();
    Recorder::Log().clear();
    testsupport::ConsoleCapture console;

    // At once, the error reaches the caller.
    try {
        engine.Scenes().LoadScene("Broken");
        ADD_FAILURE() << "loaded";
    } catch (const SceneLoadException& thrown) {
        EXPECT_EQ(std::string(thrown.what()), error);
    }
    // Asked for inside a frame, it is logged at the frame's end and the frame loop goes on.
    struct AsksOnce : Component {
        void Update() override {
            if (!asked) Engine::Current()->Scenes().LoadScene("Broken");
            asked = true;
        }
        bool asked = false;
    };
    // Being persistent, the asker is no part of the lobby, whose single root is checked below, and
    // it outlives the later change to Level.
    engineWorld.DontDestroyOnLoad(engineWorld.CreateObject("Asker"));
    engineWorld.PersistentScene().RootObjects()[0]->AddComponent<AsksOnce>();
    EXPECT_NO_THROW(engine.RunFrame());
    // The capture began before the direct attempt, so a single entry also shows that an error
    // thrown to the caller is not logged as well.
    EXPECT_EQ(console.Of(LogType::Exception), (std::vector<std::string>{"Cannot load the scene 'Broken': " + error}));

    // Neither attempt touched the lobby.
    EXPECT_EQ(loaded, std::vector<std::string>{"Lobby"});
    EXPECT_EQ(engine.Scenes().ActiveSceneName(), "Lobby");
    ASSERT_EQ(engineWorld.LoadedScenes().size(), 1u);
    const Scene& lobby = *engineWorld.LoadedScenes()[0];
    EXPECT_EQ(lobby.Name(), "Lobby");
    ASSERT_EQ(lobby.RootObjects().size(), 1u);
    EXPECT_EQ(lobby.RootObjects()[0]->Name(), "Menu");
    // Exactly one frame of updates, with no OnDisable or OnDestroy among them, although two loads
    // failed in between.
    EXPECT_EQ(Recorder::Log(), (Log{"Menu.FixedUpdate", "Menu.Update", "Menu.LateUpdate"}))
        << "the lobby was neither disabled nor destroyed";

    // A scene that builds replaces it: the old scene goes before the new one wakes.
    Recorder::Log().clear();
    engine.Scenes().LoadScene("Level");
    EXPECT_EQ(loaded, (std::vector<std::string>{"Lobby", "Level"}));
    EXPECT_EQ(Recorder::Log(), (Log{"Menu.OnDisable", "Menu.OnDestroy", "Track.Awake", "Track.OnEnable"}));
    // Track and the persistent asker.
    EXPECT_EQ(engineWorld.ObjectCount(), 2u);
}

TEST_F(SceneFiles, ALoadAskedForDuringALoadWaitsForTheEndOfTheNextFrame) {
    assets.Write("scenes/Lobby.json", R"({"objects": [{"name": "Menu"}]})");
    assets.Write("scenes/Level.json", R"({"objects": [{"name": "Track"}]})");
    Engine engine;
    std::vector<std::string> seen;
    // This handler is subscribed first so that its request comes before the second handler has
    // heard of the lobby. Were the load carried out at once, the second handler would hear of
    // Level first and then of a lobby already replaced.
    engine.Scenes().SceneLoaded().Subscribe([&](Scene& scene) {
        // Without the name check, the arrival of Level would request Level again.
        if (scene.Name() == "Lobby") engine.Scenes().LoadScene("Level");
    });
    engine.Scenes().SceneLoaded().Subscribe([&](Scene& scene) { seen.push_back(scene.Name()); });

    engine.Scenes().LoadScene("Lobby");
    EXPECT_EQ(seen, std::vector<std::string>{"Lobby"}) << "every handler hears of the lobby while it is loaded";
    EXPECT_EQ(engine.Scenes().ActiveSceneName(), "Lobby");
    engine.RunFrame();
    EXPECT_EQ(seen, (std::vector<std::string>{"Lobby", "Level"}));
    ASSERT_EQ(engine.GetWorld().LoadedScenes().size(), 1u);
    EXPECT_EQ(engine.GetWorld().LoadedScenes()[0]->RootObjects()[0]->Name(), "Track");
}

TEST_F(SceneFiles, LoadsAskedForUnderDeferLoadsWaitForTheLastHoldAndAFailureIsLogged) {
    assets.Write("scenes/Lobby.json", R"({"objects": [{"name": "Menu"}]})");
    assets.Write("scenes/Level.json", R"({"objects": [{"name": "Track"}]})");
    assets.Write("scenes/Broken.json", R"({"objects": [{"name": "Gate", "components": [{"type": "Nope"}]}]})");
    Engine engine;
    engine.Scenes().LoadScene("Lobby");
    testsupport::ConsoleCapture console;
    {
        // Holds are objects whose lifetime is the holding time, and they nest. The inner one ends
        // first, and its end must not start the load.
        const SceneManager::DeferLoads outer(engine.Scenes());
        {
            const SceneManager::DeferLoads inner(engine.Scenes());
            // Replaced before it is ever tried: the console later holds exactly one exception,
            // which comes from the second hold, so this request caused none.
            engine.Scenes().LoadScene("Broken");
            engine.Scenes().LoadScene("Level");  // the newer request replaces the waiting one
        }
        EXPECT_EQ(engine.Scenes().ActiveSceneName(), "Lobby") << "an outer hold still lives";
    }
    // No frame has run since the request, so it was the end of the outer hold that carried out the
    // load.
    EXPECT_EQ(engine.Scenes().ActiveSceneName(), "Level");
    EXPECT_EQ(engine.GetWorld().LoadedScenes()[0]->RootObjects()[0]->Name(), "Track");

    // A file that cannot be built is logged when the hold ends, and the scene stays.
    {
        const SceneManager::DeferLoads hold(engine.Scenes());
        // The call returns normally, since the file is tried only when the hold is destroyed. The
        // failure is logged there because a C++ destructor that lets an exception out ends the
        // program by default.
        engine.Scenes().LoadScene("Broken");
    }
    EXPECT_EQ(engine.Scenes().ActiveSceneName(), "Level");
    ASSERT_EQ(console.Of(LogType::Exception).size(), 1u);
    EXPECT_NE(console.Of(LogType::Exception)[0].find("Cannot load the scene 'Broken'"), std::string::npos);
    // If the failed request were kept, this frame's end would try it again and log a second
    // exception.
    engine.RunFrame();
    EXPECT_EQ(console.Of(LogType::Exception).size(), 1u) << "nothing was left waiting";
}

}  // namespace
}  // namespace engine::testing
