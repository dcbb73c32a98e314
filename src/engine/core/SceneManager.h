#pragma once

#include <optional>
#include <string>

#include "engine/core/Resources.h"
#include "util/Event.h"

namespace engine {

class Scene;
class World;

/// Loads scenes by name. A load builds the new scene completely, then replaces every other loaded
/// scene with it (objects kept across loads stay), then wakes the new objects and raises the
/// scene-loaded notification. A scene that cannot be built leaves the loaded scenes as they were.
/// Asked for while a frame runs, the load happens at the end of that frame; asked for while
/// another load is carried out (by the steps of its objects or a scene-loaded handler), at the end
/// of the next frame; while a `DeferLoads` lives outside a frame, when the last of them ends;
/// otherwise at once. A newer request replaces one that waits.
class SceneManager {
public:
    /// Holds back the loads asked for outside a frame while it lives, so code that asks for a
    /// load from the handler of an object of the current scene (a button's click) returns to a
    /// scene that is still there. When the last one ends outside a frame, the load that waits is
    /// carried out; an error it meets is logged.
    class DeferLoads {
    public:
        explicit DeferLoads(SceneManager& scenes) : _scenes(scenes) { ++_scenes._deferring; }
        ~DeferLoads();
        DeferLoads(const DeferLoads&) = delete;
        DeferLoads& operator=(const DeferLoads&) = delete;

    private:
        SceneManager& _scenes;
    };

    /// Scenes come from `resources`, or, without any, from the current resources of each load.
    explicit SceneManager(World& world, Resources* resources = nullptr);

    /// Loads the scene file named `name`. An unknown name or a file that is not JSON raises here.
    /// A file that cannot be built raises here too when the load happens at once; a load that
    /// waits logs that error (with the file and the object) when its time comes.
    void LoadScene(const std::string& name);

    /// Raises as `LoadScene` would when the scene file named `name` is unknown or malformed, and
    /// changes nothing; the file read stays cached for the load.
    void CheckScene(const std::string& name);

    /// Raised after every load with the new scene.
    util::Event<Scene&>& SceneLoaded() { return _sceneLoaded; }

    /// Raised with the scene's name when a scene file could not be built, before the error is
    /// raised or logged; the scenes loaded before stay.
    util::Event<const std::string&>& SceneLoadFailed() { return _sceneLoadFailed; }

    /// The name of the scene loaded last (empty before the first load).
    const std::string& ActiveSceneName() const { return _activeName; }

    // -- Used by the frame loop ----------------------------------------------------------------

    void SetInFrame(bool inFrame) { _inFrame = inFrame; }
    /// Carries out the load that waits, if any; an error it meets is logged. Loads asked for
    /// meanwhile wait for the next call.
    void ProcessPending();

private:
    /// The scene file of `name`, or a `SceneLoadException` naming the scene.
    Resources::Document ReadScene(const std::string& name) const;
    void LoadNow(const std::string& name, const Resources::Document& document);

    World& _world;
    Resources* _resources;
    util::Event<Scene&> _sceneLoaded;
    util::Event<const std::string&> _sceneLoadFailed;
    std::string _activeName;
    std::optional<std::pair<std::string, Resources::Document>> _pending;
    bool _inFrame = false;
    bool _loading = false;          ///< a load is being carried out
    int _deferring = 0;             ///< live `DeferLoads`
    bool _pendingDeferred = false;  ///< the load that waits was held back only by a `DeferLoads`
};

}  // namespace engine
