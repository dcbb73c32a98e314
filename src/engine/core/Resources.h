#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/ResourceLoad.h"
#include "util/Ambient.h"

namespace engine {

/// A resource that is absent, unreadable, malformed, or that resolves outside the assets folder.
class ResourceException : public std::runtime_error {
public:
    explicit ResourceException(const std::string& message) : std::runtime_error(message) {}
};

/// What the header of an image resource says about it.
struct Sprite {
    /// The resource name the sprite was loaded by.
    std::string Name;
    /// The image file.
    std::filesystem::path Path;
    /// Width in pixels.
    int Width = 0;
    /// Height in pixels.
    int Height = 0;
};

/// The asynchronous read of a sprite (its PNG header), as `ResourceLoad` describes.
class SpriteLoad final : public ResourceLoad {
public:
    /// A pending read of the sprite named `name`.
    explicit SpriteLoad(std::string name);

    /// The sprite read; raises while pending and the read's error when it failed (no such
    /// sprite, a file that is no PNG image).
    const Sprite& Result() const;

private:
    friend class Resources;
    void Complete(Sprite sprite) noexcept;

    Sprite _sprite;
};

/// The game's built-in resources, read from an assets folder laid out by kind:
///
/// | kind     | file                                              |
/// |----------|---------------------------------------------------|
/// | text     | `texts/<name>.json`, else `texts/<name>.txt`      |
/// | scene    | `scenes/<name>.json`                              |
/// | template | `templates/<name>.json`                           |
/// | sprite   | `sprites/<name>.png`                              |
///
/// Names are relative paths without the extension and may go into sub-folders
/// (`ui/ShopTile`). A name is rejected with `util::ArgumentException` when it is empty, absolute,
/// has an empty, `.` or `..` component, or holds a backslash or a control character; a file that
/// (through symbolic links) resolves outside the assets folder is treated as not loadable. Scenes
/// and templates are parsed once and shared from a cache. Used from the main thread.
class Resources {
public:
    /// The JSON of a scene or a template, shared with the cache.
    using Document = std::shared_ptr<const nlohmann::ordered_json>;

    /// Resources read from the assets folder `root` (made absolute; it need not exist yet).
    explicit Resources(std::filesystem::path root);
    ~Resources();
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    /// The assets folder of the game: `ApplicationInfo::AssetsFolder()`, as the program described
    /// it at start-up.
    static std::filesystem::path DefaultRoot();

    /// The assets folder read from.
    const std::filesystem::path& Root() const noexcept;

    /// The content of a text resource (the game's built-in configuration is the text "config").
    std::string LoadText(std::string_view name);

    /// A scene file, parsed on the first call and then shared from the cache.
    Document LoadScene(std::string_view name);

    /// An object template, parsed on the first call and then shared from the cache.
    Document LoadTemplate(std::string_view name);

    /// The size of an image, read from its PNG header.
    Sprite LoadSprite(std::string_view name);

    /// Whether a load of that name would find its file (inside the assets folder). Invalid names
    /// raise as they do for loads.
    bool HasText(std::string_view name) const;
    /// Whether a scene of that name exists.
    bool HasScene(std::string_view name) const;
    /// Whether a template of that name exists.
    bool HasTemplate(std::string_view name) const;
    /// Whether a sprite of that name exists.
    bool HasSprite(std::string_view name) const;

    /// Names of all texts, sorted.
    std::vector<std::string> TextNames() const;
    /// Names of all scenes, sorted.
    std::vector<std::string> SceneNames() const;
    /// Names of all templates, sorted.
    std::vector<std::string> TemplateNames() const;
    /// Names of all sprites, sorted.
    std::vector<std::string> SpriteNames() const;

    /// Reads a text in the next frame to begin (never in the frame that asks), on its drain of the
    /// main-thread work queue. An invalid name raises here.
    std::shared_ptr<TextLoad> LoadTextAsync(std::string_view name);

    /// Reads and caches a scene in the next frame to begin (a cached one is handed over then
    /// too). An invalid name raises here.
    std::shared_ptr<JsonLoad> LoadSceneAsync(std::string_view name);

    /// Reads and caches a template in the next frame to begin (a cached one is handed over then
    /// too). An invalid name raises here.
    std::shared_ptr<JsonLoad> LoadTemplateAsync(std::string_view name);

    /// Reads a sprite in the next frame to begin (never in the frame that asks), on its drain of
    /// the main-thread work queue. An invalid name raises here.
    std::shared_ptr<SpriteLoad> LoadSpriteAsync(std::string_view name);

    /// Forgets every parsed scene and template, so the next load reads the files again.
    void ClearCache() noexcept;

    /// The resources game code reads from: the innermost `Scope`'s, else resources on
    /// `DefaultRoot()`.
    static Resources& Current();

    /// Makes resources the current ones until destroyed; scopes nest and end in order.
    using Scope = util::Ambient<Resources>::Scope;

private:
    enum class Kind : int;
    struct State;

    std::shared_ptr<JsonLoad> LoadJsonAsync(Kind kind, std::string_view name);

    std::shared_ptr<State> _state;
};

}  // namespace engine
