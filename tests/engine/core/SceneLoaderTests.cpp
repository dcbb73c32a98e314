#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>
#include <nlohmann/json.hpp>

#include "EngineTestSupport.h"
#include "engine/core/Engine.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"

namespace engine::testing {
namespace {

enum class Kind { Obstacle, Heart };

struct Waypoint {
    Vector3 Offset{0.0f};
    float Wait = 0.0f;
    GameObject* Next = nullptr;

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
    GameObject* Target = nullptr;
    Transform* Anchor = nullptr;
    Sample* Peer = nullptr;
    TemplateRef Spawn;
    Sprite Icon;

    std::string seenAtAwake;

    void Awake() override { seenAtAwake = Label + (Target ? "->" + Target->Name() : ""); }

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
    static const bool registered = [] {
        EnumNames<Kind>::Set({{"Obstacle", Kind::Obstacle}, {"Heart", Kind::Heart}});
        ComponentRegistry::Global().Register<Sample>("Sample");
        ComponentRegistry::Global().Register<Recorder>("Recorder");
        return true;
    }();
    (void)registered;
}

// A PNG signature and IHDR chunk of a 4 x 2 image: enough for the header read.
std::string TinyPng() {
    const unsigned char bytes[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                   0,    0,   0,   4,   0,    0,    0,    2,    8, 6, 0, 0, 0, 0, 0, 0, 0, 0};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

class SceneFiles : public ::testing::Test {
protected:
    SceneFiles() {
        RegisterTypes();
        Recorder::Log().clear();
        assets.Write("templates/Coin.json",
                     R"({"objects": [{"id": "coin", "name": "Coin", "children": [{"id": "glow", "name": "Glow"}],
                         "components": [{"type": "Sample", "fields": {"Target": "glow", "Peer": "coin"}}]}]})");
        assets.Write("sprites/Star.png", TinyPng());
    }

    std::vector<GameObject*> Load(const std::string& json) {
        return SceneLoader(world).LoadObjects(Json::parse(json), "scenes/Test");
    }

    TempAssets assets;
    World world;
};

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
    EXPECT_TRUE(glm::all(glm::epsilonEqual(track.GetTransform().Forward(), Vector3(1, 0, 0), 1e-5f)));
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
    EXPECT_NEAR(main.Tint.a, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(main.Steps, (std::vector<float>{1.0f, 2.5f}));
    ASSERT_EQ(main.Route.size(), 2u);
    EXPECT_EQ(main.Route[0].Next, &finish);
    EXPECT_EQ(main.Route[1].Next, nullptr);
    EXPECT_FLOAT_EQ(main.Route[0].Wait, 0.5f);
    EXPECT_EQ(main.Target, &finish);
    EXPECT_EQ(main.Anchor, &track.GetTransform());
    EXPECT_EQ(main.Peer, samples[1]) << "a component id";
    EXPECT_EQ(samples[1]->Peer, samples[0]) << "an object id gives its first component of the type";
    EXPECT_FALSE(samples[1]->Enabled());
    EXPECT_EQ(main.Spawn.Name, "Coin");
    EXPECT_TRUE(main.Spawn);
    EXPECT_EQ(main.Icon.Width, 4);
    EXPECT_EQ(main.seenAtAwake, "fast->Finish") << "creation steps run after every field is set";
}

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
    world.CreateObject("existing");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            Load(c.json);
            ADD_FAILURE() << "loaded";
        } catch (const SceneLoadException& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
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
    EXPECT_TRUE(glm::all(glm::epsilonEqual(first.GetTransform().Forward(), Vector3(0, 0, -1), 1e-5f)));
    EXPECT_EQ(a->seenAtAwake, "->Glow");
    EXPECT_THROW(loader.Instantiate(Json::parse(R"({"objects": []})"), "templates/Empty"), SceneLoadException);
}

TEST_F(SceneFiles, TheSceneManagerReplacesScenesKeepsPersistentObjectsAndNotifies) {
    assets.Write("scenes/Lobby.json", R"({"objects": [{"name": "Menu", "components": [{"type": "Recorder"}]}]})");
    assets.Write("scenes/Level.json", R"({"objects": [{"name": "Track", "components": [{"type": "Recorder"}]}]})");
    Engine engine;
    World& engineWorld = engine.GetWorld();
    std::vector<std::string> loaded;
    engine.Scenes().SceneLoaded().Subscribe([&](Scene& scene) { loaded.push_back(scene.Name()); });

    engine.Scenes().LoadScene("Lobby");
    engineWorld.DontDestroyOnLoad(engineWorld.CreateObject("Services"));
    EXPECT_THROW(engine.Scenes().LoadScene("Nowhere"), SceneLoadException);

    // Asked for inside a frame: carried out at the end of that frame.
    struct Switch : Component {
        void Update() override {
            if (!done) GetWorld().FindObjectsOfType<Recorder>().front()->SetEnabled(true), done = true;
            if (Engine::Current()->Scenes().ActiveSceneName() == "Lobby") Engine::Current()->Scenes().LoadScene("Level");
        }
        bool done = false;
    };
    engineWorld.CreateObject("Switcher").AddComponent<Switch>();
    engine.RunFrame();
    EXPECT_EQ(loaded, (std::vector<std::string>{"Lobby", "Level"}));
    EXPECT_EQ(engine.Scenes().ActiveSceneName(), "Level");
    EXPECT_EQ(engineWorld.PersistentScene().RootObjects().size(), 1u);
    ASSERT_EQ(engineWorld.LoadedScenes().size(), 1u);
    EXPECT_EQ(engineWorld.LoadedScenes()[0]->RootObjects()[0]->Name(), "Track");
    const auto& log = Recorder::Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "Menu.OnDestroy"), log.end());
    EXPECT_EQ(log.back(), "Track.OnEnable");
}

}  // namespace
}  // namespace engine::testing
