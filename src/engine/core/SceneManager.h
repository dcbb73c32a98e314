#pragma once

#include <optional>
#include <string>

#include "engine/core/Resources.h"
#include "util/Event.h"

namespace engine {

class Scene;
class World;

/// Loads scenes by name. A load replaces every loaded scene (objects kept across loads stay)
/// and is followed by the scene-loaded notification. Asked for while a frame runs, the load
/// happens at the end of that frame; otherwise at once.
class SceneManager {
public:
    /// Scenes come from `resources`, or, without any, from the current resources of each load.
    explicit SceneManager(World& world, Resources* resources = nullptr);

    /// Loads the scene file named `name`. An unknown name or a malformed file raises here; only
    /// the replacement of the objects waits for the end of a running frame.
    void LoadScene(const std::string& name);

    /// Raises as `LoadScene` would when the scene file named `name` is unknown or malformed, and
    /// changes nothing; the file read stays cached for the load.
    void CheckScene(const std::string& name);

    /// Raised after every load with the new scene.
    util::Event<Scene&>& SceneLoaded() { return _sceneLoaded; }

    /// The name of the scene loaded last (empty before the first load).
    const std::string& ActiveSceneName() const { return _activeName; }

    // -- Used by the frame loop ----------------------------------------------------------------

    void SetInFrame(bool inFrame) { _inFrame = inFrame; }
    /// Carries out a load asked for during the frame.
    void ProcessPending();

private:
    void LoadNow(const std::string& name, const Resources::Document& document);

    World& _world;
    Resources* _resources;
    util::Event<Scene&> _sceneLoaded;
    std::string _activeName;
    std::optional<std::pair<std::string, Resources::Document>> _pending;
    bool _inFrame = false;
};

}  // namespace engine
