/*
 * Turns resource names into files below an assets folder and reads them as text, JSON documents or
 * sprite descriptions. A name is first checked as text, then looked up in its kind's folder with
 * that kind's extensions, and the file found must still lie inside the assets folder once symbolic
 * links are followed. Scenes and templates are cached after parsing, while texts and sprites are
 * read again on each load. The asynchronous loads check the name at once and run the same reading
 * steps from the main-thread queue on a later frame.
 */
#include "engine/core/Resources.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <system_error>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/MainThread.h"
#include "util/Errors.h"

namespace engine {

namespace fs = std::filesystem;

// The values index the table in State::InfoOf, so a new kind needs an entry at the same position
// there.
enum class Resources::Kind : int { Text, Scene, Template, Sprite };

namespace {

// What sets one kind apart: its word in messages, its folder under the root and the file endings
// it accepts.
struct KindInfo {
    std::string_view Label;
    std::string_view Folder;
    std::array<std::string_view, 2> Extensions;  // in lookup order; empty ones are unused
};

/// Where a name of a kind was found.
struct FoundFile {
    fs::path File;      // as reached from the assets folder
    fs::path Resolved;  // after following symbolic links
    // Stays false when the path cannot be resolved, so such a file counts as lying outside.
    bool Inside = false;
};

/// The name as it is shown in messages: quoted, with control characters escaped.
std::string Quoted(std::string_view name) {
    std::string shown = "'";
    for (const char c : name) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be -61 and pass for a control
        // character; as unsigned it is 195 and is shown unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            shown += fmt::format("\\x{:02x}", byte);
        } else {
            shown += c;
        }
    }
    return shown + "'";
}

/// Why `name` cannot name a resource, or empty when it can.
std::string NameProblem(std::string_view name) {
    if (name.empty()) return "A resource name must not be empty";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return "The resource name " + Quoted(name) + " holds a control character";
        }
        if (c == '\\') {
            return "The resource name " + Quoted(name) + " holds a backslash; sub-folders are separated by '/'";
        }
    }
    if (name.front() == '/') {
        return "The resource name " + Quoted(name) + " is an absolute path; names are relative to their kind's folder";
    }
    std::size_t start = 0;
    // The `<=` gives a trailing slash one more round. For "a/" the first round sees "a" and sets
    // start to 2, which equals the size, so the second sees an empty component and rejects the
    // name. For "a/b" start ends at 4 and the loop stops.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string_view component = name.substr(start, end - start);
        if (component == "..") {
            return "The resource name " + Quoted(name) + " has a '..' component, which would leave its folder";
        }
        if (component.empty() || component == ".") {
            return "The resource name " + Quoted(name) + " has an empty or '.' component";
        }
        start = end + 1;
    }
    return {};
}

std::string ValidName(std::string_view name) {
    // Raises an ArgumentException for a malformed name, which keeps it apart from the
    // ResourceException used for a missing or unreadable file.
    if (std::string problem = NameProblem(name); !problem.empty()) {
        throw util::ArgumentException(problem, "name");
    }
    return std::string(name);
}

/// Whether `path` lies strictly inside `folder`; both are canonical.
bool IsInside(const fs::path& path, const fs::path& folder) {
    // Compares whole path components, not characters: "/data/assets2/x" is not inside
    // "/data/assets", although the text of one begins with the other.
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f) {
        if (f->empty()) continue;  // a trailing separator
        if (p == path.end() || *p != *f) return false;
        ++p;
    }
    // Something must be left after the folder's components, so the folder itself does not count as
    // inside.
    return p != path.end();
}

std::string ReadFile(const fs::path& file, std::string_view label) {
    // Binary mode keeps line endings as they are in the file on every platform.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw ResourceException(fmt::format("Could not open the {} file {}: {}", label, file.string(),
                                            std::generic_category().message(errno)));
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        throw ResourceException(fmt::format("Could not read the {} file {}", label, file.string()));
    }
    return content;
}

Resources::Document ParseJson(const std::string& text, const fs::path& file, std::string_view label) {
    try {
        // The document is const because the cache and its callers share the same instance.
        return std::make_shared<const nlohmann::ordered_json>(nlohmann::ordered_json::parse(text));
    } catch (const nlohmann::ordered_json::exception& error) {
        // A syntax error, or a number too large for a double (out_of_range). Drop the library's
        // "[json.exception.parse_error.N] " prefix; keep its line and column.
        std::string_view reason = error.what();
        if (const auto close = reason.find("] "); reason.starts_with('[') && close != std::string_view::npos) {
            reason.remove_prefix(close + 2);
        }
        // `reason` points into the exception's own text, so the message has to be formatted inside
        // this handler.
        throw ResourceException(fmt::format("The {} file {} is not valid JSON: {}", label, file.string(), reason));
    }
}

std::uint32_t BigEndian32(const unsigned char* bytes) {
    // Each byte is widened before the shift, because a plain unsigned char becomes an int and a
    // first byte of 0x80 or more would not fit after moving 24 bits. The bytes 0, 0, 1, 0 give
    // 256.
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

/// Reads width and height from the signature and IHDR chunk that open every PNG file.
std::pair<int, int> ReadPngSize(const fs::path& file) {
    constexpr std::array<unsigned char, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    constexpr std::size_t headerSize = 8 + 4 + 4 + 13;  // signature, chunk length, chunk type, IHDR data
    // The largest value a 32-bit int holds, so the casts in the return statement cannot overflow.
    constexpr std::uint32_t maxDimension = 0x7FFFFFFF;

    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw ResourceException(fmt::format("Could not open the sprite file {}: {}", file.string(),
                                            std::generic_category().message(errno)));
    }
    std::array<unsigned char, headerSize> header{};
    in.read(reinterpret_cast<char*>(header.data()), header.size());
    // A short file is not an error at this point; the count decides which message below applies.
    // No more than these 29 bytes are read, so the image data is not examined.
    const auto count = static_cast<std::size_t>(in.gcount());
    // Comes before the length check, so a 5-byte file is reported as not a PNG, while a 20-byte
    // file with the right signature is reported as cut short.
    if (count < signature.size() || std::memcmp(header.data(), signature.data(), signature.size()) != 0) {
        throw ResourceException(fmt::format("The sprite file {} is not a PNG image", file.string()));
    }
    if (count < headerSize) {
        throw ResourceException(fmt::format("The sprite file {} ends inside its PNG header", file.string()));
    }
    if (BigEndian32(&header[8]) != 13 || std::memcmp(&header[12], "IHDR", 4) != 0) {
        throw ResourceException(fmt::format("The sprite file {} does not start with an IHDR chunk", file.string()));
    }
    // The IHDR data begins at byte 16, after 8 bytes of signature, 4 of length and 4 of type; the
    // width fills the first four bytes and the height the next four.
    const std::uint32_t width = BigEndian32(&header[16]);
    const std::uint32_t height = BigEndian32(&header[20]);
    if (width == 0 || height == 0 || width > maxDimension || height > maxDimension) {
        throw ResourceException(
            fmt::format("The sprite file {} has an invalid size of {}x{}", file.string(), width, height));
    }
    return {static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace

// The root folder and the caches, held through a shared pointer so that queued loads can go on
// using them after their Resources object is gone. There is no locking, so all use has to stay on
// one thread.
struct Resources::State {
    static const KindInfo& InfoOf(Kind kind) {
        static const std::array<KindInfo, 4> infos{{
            {"text", "texts", {".json", ".txt"}},
            {"scene", "scenes", {".json", ""}},
            {"template", "templates", {".json", ""}},
            {"sprite", "sprites", {".png", ""}},
        }};
        // Kind::Template has the value 2 and selects the third entry; `at` raises for a kind
        // without one.
        return infos.at(static_cast<std::size_t>(kind));
    }

    fs::path Root;
    std::unordered_map<std::string, Document> Scenes;
    std::unordered_map<std::string, Document> Templates;

    fs::path FolderOf(Kind kind) const { return Root / InfoOf(kind).Folder; }

    /// The file of a valid name, or nothing when no regular file has that name.
    std::optional<FoundFile> Find(Kind kind, const std::string& name) const {
        // The first extension with a regular file wins, so for a text with both a .json and a .txt
        // file the .json one is used.
        for (const std::string_view extension : InfoOf(kind).Extensions) {
            if (extension.empty()) continue;
            // The extension is appended, not replaced, so the scene name "menu.v2" looks for
            // "menu.v2.json".
            fs::path file = FolderOf(kind) / (name + std::string(extension));
            std::error_code error;
            if (!fs::is_regular_file(file, error)) continue;
            FoundFile found{std::move(file), {}, false};
            found.Resolved = fs::weakly_canonical(found.File, error);
            if (error) return found;
            // The root is resolved as well, since it may itself be reached through a link and
            // would then not match the resolved file. The test is against the whole assets folder,
            // so a link from one kind's folder into another's is accepted.
            const fs::path root = fs::weakly_canonical(Root, error);
            found.Inside = !error && IsInside(found.Resolved, root);
            return found;
        }
        return std::nullopt;
    }

    /// The file of a valid name; raises when there is none or it lies outside the assets folder.
    fs::path Require(Kind kind, const std::string& name) const {
        const KindInfo& info = InfoOf(kind);
        const std::optional<FoundFile> found = Find(kind, name);
        if (!found) {
            throw ResourceException(
                fmt::format("No {} named {} in {}", info.Label, Quoted(name), FolderOf(kind).string()));
        }
        if (!found->Inside) {
            throw ResourceException(fmt::format("The {} {} resolves to {}, outside the assets folder {}", info.Label,
                                                Quoted(name), found->Resolved.string(), Root.string()));
        }
        // Returns the path below the assets folder, not the link's target, so later messages and
        // sprites show where the resource was asked for.
        return found->File;
    }

    bool Has(Kind kind, std::string_view name) const {
        // A malformed name raises here too; false means that no file was found or that it resolves
        // outside the assets folder.
        const std::optional<FoundFile> found = Find(kind, ValidName(name));
        return found && found->Inside;
    }

    std::vector<std::string> Names(Kind kind) const {
        const KindInfo& info = InfoOf(kind);
        const fs::path folder = FolderOf(kind);
        // The set sorts the names and merges duplicates: "a.json" and "a.txt" among the texts give
        // a single "a".
        std::set<std::string> names;
        std::error_code error;
        // A missing folder sets `error` at once and gives an empty list; an error during the walk
        // ends it with the names found so far.
        for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
             !error && it != end; it.increment(error)) {
            const fs::path& path = it->path();
            const std::string extension = path.extension().string();
            // The explicit empty test matters for kinds with one extension, whose unused slot
            // would otherwise match files that have none.
            if (extension.empty() || (extension != info.Extensions[0] && extension != info.Extensions[1])) continue;
            // With the folder "scenes", the file "scenes/menu/main.json" becomes "menu/main". The
            // generic form uses '/' on every platform, as names require.
            std::string name = path.lexically_relative(folder).replace_extension().generic_string();
            if (!NameProblem(name).empty()) continue;
            // Looking the name up again applies the same rules as a load, which drops directories
            // that end in a known extension and links that lead outside.
            const std::optional<FoundFile> found = Find(kind, name);
            if (found && found->Inside) names.insert(std::move(name));
        }
        return {names.begin(), names.end()};
    }

    std::string ReadText(const std::string& name) const { return ReadFile(Require(Kind::Text, name), "text"); }

    Document LoadJson(Kind kind, const std::string& name) {
        // Separate maps let a scene and a template have the same name. Any kind but Scene uses the
        // template map, so only these two kinds may be passed.
        auto& cache = kind == Kind::Scene ? Scenes : Templates;
        if (const auto cached = cache.find(name); cached != cache.end()) return cached->second;
        const std::string_view label = InfoOf(kind).Label;
        const fs::path file = Require(kind, name);
        Document document = ParseJson(ReadFile(file, label), file, label);
        // Reached only after a successful read and parse, so a failed load leaves nothing behind
        // and the next call tries the file again.
        cache.emplace(name, document);
        return document;
    }
};

Resources::Resources(fs::path root) : _state(std::make_shared<State>()) {
    if (root.empty()) throw util::ArgumentException("The assets folder must not be an empty path", "root");
    // Made absolute once, so a later change of the working directory does not move the assets
    // folder. The folder need not exist yet.
    _state->Root = fs::absolute(root).lexically_normal();
}

Resources::~Resources() = default;

fs::path Resources::DefaultRoot() { return ApplicationInfo::AssetsFolder(); }

const fs::path& Resources::Root() const noexcept { return _state->Root; }

std::string Resources::LoadText(std::string_view name) { return _state->ReadText(ValidName(name)); }

Resources::Document Resources::LoadScene(std::string_view name) {
    return _state->LoadJson(Kind::Scene, ValidName(name));
}

Resources::Document Resources::LoadTemplate(std::string_view name) {
    return _state->LoadJson(Kind::Template, ValidName(name));
}

Sprite Resources::LoadSprite(std::string_view name) {
    std::string valid = ValidName(name);
    fs::path file = _state->Require(Kind::Sprite, valid);
    const auto [width, height] = ReadPngSize(file);
    // The name and path are moved only now, after the lookup and the header read have used them.
    // The sprite describes the image by path and size and holds no pixels.
    return Sprite{std::move(valid), std::move(file), width, height};
}

bool Resources::HasText(std::string_view name) const { return _state->Has(Kind::Text, name); }
bool Resources::HasScene(std::string_view name) const { return _state->Has(Kind::Scene, name); }
bool Resources::HasTemplate(std::string_view name) const { return _state->Has(Kind::Template, name); }
bool Resources::HasSprite(std::string_view name) const { return _state->Has(Kind::Sprite, name); }

std::vector<std::string> Resources::TextNames() const { return _state->Names(Kind::Text); }
std::vector<std::string> Resources::SceneNames() const { return _state->Names(Kind::Scene); }
std::vector<std::string> Resources::TemplateNames() const { return _state->Names(Kind::Template); }
std::vector<std::string> Resources::SpriteNames() const { return _state->Names(Kind::Sprite); }

std::shared_ptr<TextLoad> Resources::LoadTextAsync(std::string_view name) {
    // A malformed name raises here, in the caller; a missing or unreadable file shows up later as
    // the load's error.
    auto load = std::make_shared<TextLoad>(ValidName(name));
    // The work keeps the resource state alive but not the load: nobody waits on a dropped load.
    MainThread::PostNextFrame([state = _state, weakLoad = std::weak_ptr<TextLoad>(load)] {
        // Holding a strong reference for the rest of the work keeps the load alive even if the
        // last caller lets go meanwhile.
        const std::shared_ptr<TextLoad> load = weakLoad.lock();
        if (!load) return;
        std::string text;
        try {
            text = state->ReadText(load->Name());
        } catch (...) {
            // Any failure ends up in the load, so it does not escape into the queue's drain.
            load->MarkDone(std::current_exception());
            return;
        }
        load->Complete(std::move(text));
    });
    return load;
}

std::shared_ptr<SpriteLoad> Resources::LoadSpriteAsync(std::string_view name) {
    auto load = std::make_shared<SpriteLoad>(ValidName(name));
    // As for texts: the work keeps the resources' state alive, not the load.
    MainThread::PostNextFrame([state = _state, weakLoad = std::weak_ptr<SpriteLoad>(load)] {
        const std::shared_ptr<SpriteLoad> load = weakLoad.lock();
        if (!load) return;
        Sprite sprite;
        try {
            fs::path file = state->Require(Kind::Sprite, load->Name());
            const auto [width, height] = ReadPngSize(file);
            // The name is copied, since the load keeps its own for Name().
            sprite = Sprite{load->Name(), std::move(file), width, height};
        } catch (...) {
            load->MarkDone(std::current_exception());
            return;
        }
        load->Complete(std::move(sprite));
    });
    return load;
}

SpriteLoad::SpriteLoad(std::string name) : ResourceLoad("sprite", std::move(name)) {}

const Sprite& SpriteLoad::Result() const {
    // Returns a reference into this load only after the check, so it is valid as long as the load
    // lives.
    ThrowUnlessSucceeded();
    return _sprite;
}

void SpriteLoad::Complete(Sprite sprite) noexcept {
    // As with texts, the value comes before the done mark.
    _sprite = std::move(sprite);
    MarkDone(nullptr);
}

std::shared_ptr<JsonLoad> Resources::LoadSceneAsync(std::string_view name) { return LoadJsonAsync(Kind::Scene, name); }

std::shared_ptr<JsonLoad> Resources::LoadTemplateAsync(std::string_view name) {
    return LoadJsonAsync(Kind::Template, name);
}

std::shared_ptr<JsonLoad> Resources::LoadJsonAsync(Kind kind, std::string_view name) {
    auto load = std::make_shared<JsonLoad>(std::string(State::InfoOf(kind).Label), ValidName(name));
    MainThread::PostNextFrame([state = _state, kind, weakLoad = std::weak_ptr<JsonLoad>(load)] {
        const std::shared_ptr<JsonLoad> load = weakLoad.lock();
        if (!load) return;
        Document document;
        try {
            // The cache is consulted when the work runs, not when the load is requested: two
            // queued loads of one scene read the file once and share the document, and a scene
            // that is already cached still arrives on a later frame.
            document = state->LoadJson(kind, load->Name());
        } catch (...) {
            load->MarkDone(std::current_exception());
            return;
        }
        load->Complete(std::move(document));
    });
    return load;
}

void Resources::ClearCache() noexcept {
    // Documents already handed out live on through their shared pointers; only later loads read
    // the files again.
    _state->Scenes.clear();
    _state->Templates.clear();
}

Resources& Resources::Current() {
    if (Resources* installed = util::Ambient<Resources>::Installed()) return *installed;
    // Created on the first call that finds nothing installed, so a program that installs its own
    // Resources beforehand never needs the default folder. If construction throws, the next such
    // call tries again.
    static Resources defaults(DefaultRoot());
    return defaults;
}

}  // namespace engine
