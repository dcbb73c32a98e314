#pragma once

#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "composition/Container.h"
#include "engine/anim/Animator.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineTestSupport.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/RigidBody.h"
#include "gameplay/BotComponents.h"
#include "gameplay/BotMoveController.h"
#include "gameplay/BotMovePoint.h"
#include "gameplay/IMovingPlatform.h"

namespace gameplay::testing {

/// A platform whose motion the test switches by hand.
class TestPlatform : public engine::Component, public IMovingPlatform {
public:
    bool IsMoving() const override { return Moving; }
    bool Moving = false;
};

inline void RegisterBotTestComponents() {
    RegisterBotComponents();
    auto& registry = engine::ComponentRegistry::Global();
    if (!registry.Find(std::type_index(typeid(TestPlatform)))) registry.Register<TestPlatform>("TestPlatform");
}

/// One waypoint of a test graph: its object id, position and scene fields.
struct PointSpec {
    PointSpec(std::string id, engine::Vector3 position, std::vector<std::string> connected, std::string platform = "",
              bool isStatic = true)
        : Id(std::move(id)),
          Position(position),
          Connected(std::move(connected)),
          Platform(std::move(platform)),
          IsStatic(isStatic) {}

    std::string Id;
    engine::Vector3 Position;
    std::vector<std::string> Connected;
    std::string Platform;  ///< id of a `TestPlatform` object, or empty
    bool IsStatic;
};

/// Loads `points` (and one `TestPlatform` object per id in `platforms`) through the scene loader
/// into `world`, and returns the waypoints in the order given.
inline std::vector<BotMovePoint*> LoadGraph(engine::World& world, const std::vector<PointSpec>& points,
                                            const std::vector<std::string>& platforms = {}) {
    RegisterBotTestComponents();
    nlohmann::ordered_json objects = nlohmann::ordered_json::array();
    for (const std::string& platform : platforms) {
        objects.push_back({{"id", platform}, {"name", platform}, {"components", {{{"type", "TestPlatform"}}}}});
    }
    for (const PointSpec& point : points) {
        nlohmann::ordered_json fields = {{"_connectedPoints", point.Connected}, {"_isStaticPoint", point.IsStatic}};
        if (!point.Platform.empty()) fields["_movingPlatform"] = point.Platform;
        objects.push_back({{"id", point.Id},
                           {"name", point.Id},
                           {"position", {point.Position.x, point.Position.y, point.Position.z}},
                           {"components", {{{"type", "BotMovePoint"}, {"fields", fields}}}}});
    }
    const auto roots = engine::SceneLoader(world).LoadObjects({{"objects", objects}}, "scenes/BotGraph");
    std::vector<BotMovePoint*> loaded;
    for (engine::GameObject* root : roots) {
        if (auto* point = root->GetComponent<BotMovePoint>()) loaded.push_back(point);
    }
    return loaded;
}

/// The `TestPlatform` on the root object named `name`, or null.
inline TestPlatform* FindPlatform(engine::World& world, const std::string& name) {
    for (TestPlatform* platform : world.FindObjectsOfType<TestPlatform>()) {
        if (platform->Owner().Name() == name) return platform;
    }
    return nullptr;
}

/// A bot standing at `feet` (a capsule on a dynamic body, like every runner of `MovementRig`),
/// injected with the settings `id` and the waypoints `points`.
template <class Controller = BotMoveController>
Controller& MakeBot(engine::World& world, composition::Container& scene, const engine::Vector3& feet,
                    std::vector<BotMovePoint*> points, const std::string& id = "runner") {
    RegisterBotTestComponents();
    engine::GameObject& bot = world.CreateObject("bot");
    bot.GetTransform().SetPosition(feet + engine::Vector3(0.0f, 1.0f, 0.0f));
    bot.AddComponent<engine::physics::CapsuleCollider>();
    bot.AddComponent<engine::physics::RigidBody>().SetFreezeRotation({true, true, true});
    bot.AddComponent<engine::anim::Animator>("anim/Runner");
    auto& controller = bot.AddComponent<Controller>();
    const BotMoveController::ExtraData data(id, std::move(points));
    controller.Inject(scene, &data);
    return controller;
}

}  // namespace gameplay::testing
