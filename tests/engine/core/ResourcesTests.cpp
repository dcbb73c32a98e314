/*
 * Checks how texts, JSON documents and sprites are loaded by name from a folder of assets that the
 * tests write to a temporary place. A name is a relative path without extension below the folder
 * of its kind. A malformed name raises an ArgumentException at the call, while a missing or
 * corrupt file raises a ResourceException. Asynchronous loads return an object at once, which a
 * later frame completes with either a result or a stored error. JSON documents loaded in either
 * way share one cache, which lasts until it is cleared.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/ConsoleLog.h"
#include "engine/core/Engine.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/Resources.h"
#include "util/Errors.h"
#include "support/ConsoleCapture.h"
#include "support/DescribedProduct.h"
#include "support/EnvironmentGuard.h"
#include "support/PngHeader.h"
#include "support/TempFolder.h"

namespace engine {
namespace {

using testsupport::PngHeader;
using testsupport::TempFolder;

namespace fs = std::filesystem;
using ::testing::HasSubstr;

/// The message of the error `action` raises as `E`, or nothing when it raises none.
template <class E>
std::optional<std::string> MessageOf(const std::function<void()>& action) {
    // Only an error of type E is caught. Any other type leaves the function, so an empty result
    // means that nothing was raised at all.
    try {
        action();
    } catch (const E& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

TEST(ResourcesText, ReadsJsonAndTxtTextsWithJsonFirst) {
    TempFolder assets;
    assets.Write("texts/config.json", "{\"laps\": 3}\n");
    assets.Write("texts/ui/welcome.txt", "Hello, runner!\n");
    // Two files share one name here. The JSON file wins, and the list of names below shows the
    // name once.
    assets.Write("texts/both.json", "json");
    assets.Write("texts/both.txt", "txt");
    assets.Write("texts/notes.md", "not a text resource");
    Resources resources(assets.Path());

    EXPECT_EQ(resources.LoadText("config"), "{\"laps\": 3}\n");
    EXPECT_EQ(resources.LoadText("ui/welcome"), "Hello, runner!\n");
    EXPECT_EQ(resources.LoadText("both"), "json");
    EXPECT_TRUE(resources.HasText("ui/welcome"));
    EXPECT_FALSE(resources.HasText("notes"));
    // The extension is not part of a name, so a name that includes it finds nothing.
    EXPECT_FALSE(resources.HasText("config.json"));
    // Names come sorted, with the subfolder and without the extension. The file with the unknown
    // extension is left out.
    EXPECT_EQ(resources.TextNames(), (std::vector<std::string>{"both", "config", "ui/welcome"}));
}

TEST(ResourcesJson, ScenesAndTemplatesAreParsedOnceAndShared) {
    TempFolder assets;
    assets.Write("scenes/Level_one.json", R"({"track": "meadow", "bots": 4, "a": [1, 2]})");
    assets.Write("scenes/Arena.json", "{}");
    assets.Write("templates/ui/ShopTile.json", R"({"price": 120})");
    Resources resources(assets.Path());

    const Resources::Document scene = resources.LoadScene("Level_one");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->at("bots"), 4);
    // A container sorted by key would give a, bots, track instead.
    std::vector<std::string> keys;
    for (const auto& [key, value] : scene->items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"track", "bots", "a"})) << "the file's key order is kept";

    const Resources::Document tile = resources.LoadTemplate("ui/ShopTile");
    EXPECT_EQ(tile->at("price"), 120);

    // Later loads share the cached document, even after the file changes, until the cache is cleared.
    assets.Write("scenes/Level_one.json", R"({"bots": 2})");
    EXPECT_EQ(resources.LoadScene("Level_one"), scene);
    EXPECT_EQ(resources.LoadTemplate("ui/ShopTile"), tile);
    resources.ClearCache();
    // Clearing drops the cached document, so the file is parsed again and the changed number of
    // bots shows up.
    const Resources::Document reread = resources.LoadScene("Level_one");
    EXPECT_NE(reread, scene);
    EXPECT_EQ(reread->at("bots"), 2);

    EXPECT_EQ(resources.SceneNames(), (std::vector<std::string>{"Arena", "Level_one"}));
    EXPECT_EQ(resources.TemplateNames(), (std::vector<std::string>{"ui/ShopTile"}));
    EXPECT_TRUE(resources.HasTemplate("ui/ShopTile"));
    // The subfolder belongs to the name, so the bare file name is not enough.
    EXPECT_FALSE(resources.HasTemplate("ShopTile"));
    // Kinds do not mix: a template cannot be found as a scene.
    EXPECT_FALSE(resources.HasScene("ui/ShopTile"));
}

TEST(ResourcesSprite, ReadsTheSizeFromThePngHeader) {
    TempFolder assets;
    struct Case {
        std::string Name;
        std::uint32_t Width;
        std::uint32_t Height;
    };
    // Most of these widths and heights differ, so a mix-up of the two would show.
    const std::vector<Case> cases{{"dot", 1, 1}, {"ui/coin", 64, 32}, {"track/long", 4096, 7}};
    // What follows the header is no real image data. The load succeeds all the same, because the
    // size needs nothing beyond the header.
    for (const Case& c : cases) assets.Write("sprites/" + c.Name + ".png", PngHeader(c.Width, c.Height) + "IDAT...");
    Resources resources(assets.Path());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Sprite sprite = resources.LoadSprite(c.Name);
        EXPECT_EQ(sprite.Name, c.Name);
        EXPECT_EQ(sprite.Path, assets.Path() / "sprites" / (c.Name + ".png"));
        EXPECT_EQ(sprite.Width, static_cast<int>(c.Width));
        EXPECT_EQ(sprite.Height, static_cast<int>(c.Height));
    }
    EXPECT_EQ(resources.SpriteNames(), (std::vector<std::string>{"dot", "track/long", "ui/coin"}));
}

TEST(ResourcesSprite, RejectsFilesThatAreNotPngImages) {
    TempFolder assets;
    struct Case {
        std::string Name;
        std::string Bytes;
        std::string Expected;
    };
    // The plain text is long enough for a header, so it is refused for its content and not for its
    // length. The cut at 20 bytes keeps the 8-byte signature, the length and type of the first
    // chunk and the 4-byte width, but loses the height. The last height, 0x80000000 or 2147483648,
    // is one more than a 32-bit signed int can hold, and the sprite stores its size as int.
    const std::vector<Case> cases{
        {"text", "just some text that is long enough to hold a header", "is not a PNG image"},
        {"empty", "", "is not a PNG image"},
        {"cut", PngHeader(8, 8).substr(0, 20), "ends inside its PNG header"},
        {"data_first", PngHeader(8, 8, "IDAT"), "does not start with an IHDR chunk"},
        {"no_width", PngHeader(0, 8), "invalid size of 0x8"},
        {"too_tall", PngHeader(8, 0x80000000u), "invalid size of 8x2147483648"},
    };
    for (const Case& c : cases) assets.Write("sprites/" + c.Name + ".png", c.Bytes);
    Resources resources(assets.Path());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto message = MessageOf<ResourceException>([&] { resources.LoadSprite(c.Name); });
        ASSERT_TRUE(message.has_value());
        // The message has to name the file as well as the reason, so that a bad image can be found
        // among many.
        EXPECT_THAT(*message, HasSubstr((assets.Path() / "sprites" / (c.Name + ".png")).string()));
        EXPECT_THAT(*message, HasSubstr(c.Expected));
    }
}

TEST(ResourcesErrors, AMissingResourceNamesItsKindAndFolder) {
    TempFolder assets;
    Resources resources(assets.Path());
    const std::string root = assets.Path().string();
    const std::vector<std::pair<std::function<void()>, std::string>> cases{
        {[&] { resources.LoadScene("Level_nine"); }, "No scene named 'Level_nine' in " + root + "/scenes"},
        {[&] { resources.LoadText("config"); }, "No text named 'config' in " + root + "/texts"},
        {[&] { resources.LoadTemplate("ui/ShopTile"); }, "No template named 'ui/ShopTile' in " + root + "/templates"},
        {[&] { resources.LoadSprite("coin"); }, "No sprite named 'coin' in " + root + "/sprites"},
    };
    for (const auto& [action, expected] : cases) {
        // Compares the whole message, so the kind, the quoted name and the folder must all match.
        EXPECT_EQ(MessageOf<ResourceException>(action), expected);
    }
    EXPECT_FALSE(resources.HasScene("Level_nine"));
    // The folder of scenes does not even exist here. Asking for its names gives an empty list and
    // no error.
    EXPECT_TRUE(resources.SceneNames().empty());
}

TEST(ResourcesErrors, CorruptJsonNamesTheFileAndThePosition) {
    TempFolder assets;
    const fs::path file = assets.Write("scenes/Broken.json", "{\n  \"track\": \"meadow\",\n  \"bots\": ]\n}\n");
    Resources resources(assets.Path());

    const auto message = MessageOf<ResourceException>([&] { resources.LoadScene("Broken"); });
    ASSERT_TRUE(message.has_value());
    EXPECT_THAT(*message, HasSubstr("The scene file " + file.string() + " is not valid JSON"));
    // The stray bracket is the 11th character of the third line: two spaces, six characters for
    // the quoted key, a colon and a space come before it.
    EXPECT_THAT(*message, HasSubstr("line 3, column 11"));

    // A failed parse is not cached: the repaired file loads.
    assets.Write("scenes/Broken.json", R"({"bots": 1})");
    EXPECT_EQ(resources.LoadScene("Broken")->at("bots"), 1);

    // A number beyond the range of a double is no JSON either.
    const fs::path huge = assets.Write("templates/Huge.json", R"({"objects": [{"position": [1e999, 0, 0]}]})");
    const auto hugeMessage = MessageOf<ResourceException>([&] { resources.LoadTemplate("Huge"); });
    ASSERT_TRUE(hugeMessage.has_value());
    EXPECT_THAT(*hugeMessage, HasSubstr("The template file " + huge.string() + " is not valid JSON: number overflow"));
}

TEST(ResourcesNames, RejectsNamesThatCouldLeaveTheirFolder) {
    TempFolder assets;
    // Files that the rejected names would reach if they were followed.
    assets.Write("secret.json", "{}");
    assets.Write("x.json", "{}");
    assets.Write("scenes/a/b.json", "{}");
    Resources resources(assets.Path());
    // Supplies the main-thread queue for the asynchronous loads below. Its pending count is
    // checked at the end.
    FrameDriver frames;

    // Each name with how messages show it.
    const std::vector<std::pair<std::string, std::string>> names{
        {"..", "'..'"},
        {"../x", "'../x'"},
        {"a/../../b", "'a/../../b'"},
        {"../secret", "'../secret'"},
        {"/etc/passwd", "'/etc/passwd'"},
        {"a\\b", "'a\\b'"},
        {"", ""},
        {"a\nb", "'a\\nb'"},
        {std::string("a\0b", 3), "'a\\x00b'"},
        {"tab\there", "'tab\\there'"},
        {"\x7f", "'\\x7f'"},
        {"a//b", "'a//b'"},
        {"./x", "'./x'"},
        {"a/", "'a/'"},
    };
    // Control characters appear escaped in the message, so a line break in a name does not split
    // it. The name with a null character is built with an explicit length of 3, since the literal
    // alone would end after its first letter.
    for (const auto& [name, shown] : names) {
        SCOPED_TRACE(shown);
        // HasScene throws for such a name too instead of answering false, and the asynchronous
        // loads throw at the call rather than through the object they return.
        const std::vector<std::function<void()>> uses{
            [&] { resources.LoadText(name); },          [&] { resources.LoadScene(name); },
            [&] { resources.LoadTemplate(name); },      [&] { resources.LoadSprite(name); },
            [&] { resources.HasScene(name); },          [&] { resources.LoadTextAsync(name); },
            [&] { resources.LoadTemplateAsync(name); },
        };
        for (const auto& use : uses) {
            try {
                use();
                ADD_FAILURE() << "the name was accepted";
            } catch (const util::ArgumentException& error) {
                EXPECT_EQ(error.ParamName(), "name");
                // An empty name has nothing to show in quotes, so its message is worded
                // differently.
                EXPECT_THAT(error.Message(), HasSubstr(name.empty() ? "must not be empty" : shown));
            }
        }
    }
    EXPECT_EQ(frames.Queue().PendingCount(), 0u) << "a rejected asynchronous load posts nothing";
}

TEST(ResourcesNames, ASymlinkOutOfTheRootIsRefused) {
    TempFolder assets;
    TempFolder outside;
    const fs::path secret = outside.Write("secret.json", R"({"password": "hunter2"})");
    assets.Write("templates/Runner.json", R"({"speed": 5})");
    fs::create_directories(assets.Path() / "scenes");
    fs::create_symlink(secret, assets.Path() / "scenes/escape.json");
    // Here the whole folder of texts is a link, so each file in it lies outside although its own
    // name looks ordinary.
    fs::create_directory_symlink(outside.Path(), assets.Path() / "texts");
    // A relative target is resolved from the folder of the link, here scenes, so this one ends at
    // the template inside the assets folder.
    fs::create_symlink("../templates/Runner.json", assets.Path() / "scenes/alias.json");
    Resources resources(assets.Path());

    const auto message = MessageOf<ResourceException>([&] { resources.LoadScene("escape"); });
    ASSERT_TRUE(message.has_value());
    // The message shows the resolved path. The temporary folder may itself be reached through a
    // link, so the expected path has to be made canonical as well.
    EXPECT_THAT(*message, HasSubstr("'escape' resolves to " + fs::canonical(secret).string()));
    EXPECT_THAT(*message, HasSubstr("outside the assets folder"));
    // A well-formed name that leads outside counts as absent here, whereas loading it raises an
    // error.
    EXPECT_FALSE(resources.HasScene("escape"));
    EXPECT_THROW(resources.LoadText("secret"), ResourceException);
    EXPECT_FALSE(resources.HasText("secret"));
    EXPECT_TRUE(resources.TextNames().empty());

    // A link that stays inside the assets folder is followed.
    EXPECT_EQ(resources.LoadScene("alias")->at("speed"), 5);
    // The list follows the same rule as loading: the link that stays inside is named, the one that
    // leaves is not.
    EXPECT_EQ(resources.SceneNames(), (std::vector<std::string>{"alias"}));
}

TEST(ResourcesAsync, ATextIsReadOnTheNextFrame) {
    TempFolder assets;
    assets.Write("texts/config.json", "old");
    Resources resources(assets.Path());
    FrameDriver frames;

    const std::shared_ptr<TextLoad> load = resources.LoadTextAsync("config");
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->Kind(), "text");
    EXPECT_EQ(load->Name(), "config");
    EXPECT_FALSE(load->IsDone());
    EXPECT_EQ(load->Progress(), 0.0f);
    // Asking for the result too early is an error in the caller's order of calls, so its type
    // differs from that of a failed load.
    EXPECT_THROW(load->Result(), util::InvalidOperationException);

    // The file is read in the frame, not when the load is asked for.
    assets.Write("texts/config.json", "new");
    EXPECT_FALSE(load->IsDone());
    frames.RunFrame();
    EXPECT_TRUE(load->IsDone());
    EXPECT_TRUE(load->Succeeded());
    EXPECT_EQ(load->Progress(), 1.0f);
    // A null error on a finished load is the sign of success.
    EXPECT_EQ(load->Error(), nullptr);
    EXPECT_EQ(load->Result(), "new");
}

TEST(ResourcesAsync, AJsonLoadFillsTheSharedCache) {
    TempFolder assets;
    assets.Write("templates/ui/ShopTile.json", R"({"price": 120})");
    assets.Write("scenes/Arena.json", R"({"bots": 4})");
    Resources resources(assets.Path());
    FrameDriver frames;

    const std::shared_ptr<JsonLoad> tile = resources.LoadTemplateAsync("ui/ShopTile");
    const std::shared_ptr<JsonLoad> arena = resources.LoadSceneAsync("Arena");
    EXPECT_EQ(tile->Kind(), "template");
    EXPECT_EQ(arena->Kind(), "scene");
    EXPECT_FALSE(tile->IsDone());
    EXPECT_FALSE(arena->IsDone());
    // One frame completes both loads, since both were waiting in the queue when it began.
    frames.RunFrame();
    ASSERT_TRUE(tile->Succeeded());
    ASSERT_TRUE(arena->Succeeded());
    EXPECT_EQ(tile->Result()->at("price"), 120);
    // The ordinary load finds the document that the asynchronous one stored, so both return the
    // same object and not just equal content.
    EXPECT_EQ(resources.LoadTemplate("ui/ShopTile"), tile->Result());
    EXPECT_EQ(resources.LoadScene("Arena"), arena->Result());

    // A cached document still arrives on a later frame, as the same object.
    const std::shared_ptr<JsonLoad> again = resources.LoadTemplateAsync("ui/ShopTile");
    EXPECT_FALSE(again->IsDone());
    frames.RunFrame();
    EXPECT_EQ(again->Result(), tile->Result());
}

TEST(ResourcesAsync, AFailedLoadIsDoneWithItsErrorAndNothingEscapesTheFrame) {
    TempFolder assets;
    // The text ends where a value should follow, so the file exists and can be read but cannot be
    // parsed.
    assets.Write("templates/Broken.json", "{\"speed\": ");
    Resources resources(assets.Path());
    FrameDriver frames;
    // Must be in place before the frame runs, because an error that escaped a queued task would
    // show up only as a log message.
    testsupport::ConsoleCapture log;

    const std::shared_ptr<TextLoad> missing = resources.LoadTextAsync("config");
    const std::shared_ptr<JsonLoad> broken = resources.LoadTemplateAsync("Broken");
    EXPECT_NO_THROW(frames.RunFrame());
    const std::vector<std::string> logged = log.Messages();
    EXPECT_TRUE(logged.empty()) << "the queue caught an error: " << (logged.empty() ? "" : logged.front());

    // The two loads have different result types, so they are checked through their common base.
    // The pointers do not own the loads; the shared pointers above keep them alive.
    const std::vector<std::pair<const ResourceLoad*, std::string>> cases{
        {missing.get(), "No text named 'config' in " + (assets.Path() / "texts").string()},
        {broken.get(), (assets.Path() / "templates/Broken.json").string() + " is not valid JSON"},
    };
    for (const auto& [load, expected] : cases) {
        SCOPED_TRACE(load->Name());
        EXPECT_TRUE(load->IsDone());
        EXPECT_FALSE(load->Succeeded());
        // Progress tells that the work has ended, not that it went well, so it reaches 1 for a
        // failed load as well.
        EXPECT_EQ(load->Progress(), 1.0f);
        ASSERT_TRUE(util::ErrorIs<ResourceException>(load->Error()));
        EXPECT_THAT(util::ErrorMessage(load->Error()), HasSubstr(expected));
    }
    // On a failed load, asking for the result raises the stored error, not the one for a load that
    // is still waiting.
    EXPECT_THROW(missing->Result(), ResourceException);
    EXPECT_THROW(broken->Result(), ResourceException);
}

TEST(ResourcesAsync, ASpriteIsReadOnTheNextFrameOrFailsThere) {
    TempFolder assets;
    assets.Write("sprites/skins/ninja.png", PngHeader(48, 24) + "IDAT...");
    assets.Write("sprites/skins/broken.png", "not an image at all, but long enough for a header");
    Resources resources(assets.Path());
    FrameDriver frames;
    testsupport::ConsoleCapture log;

    const std::shared_ptr<SpriteLoad> ninja = resources.LoadSpriteAsync("skins/ninja");
    const std::shared_ptr<SpriteLoad> missing = resources.LoadSpriteAsync("skins/pirate");
    const std::shared_ptr<SpriteLoad> broken = resources.LoadSpriteAsync("skins/broken");
    EXPECT_EQ(ninja->Kind(), "sprite");
    EXPECT_FALSE(ninja->IsDone());
    EXPECT_THROW(ninja->Result(), util::InvalidOperationException);
    // The name is checked at the call, so this load never reaches the queue and only three are
    // left for the frame.
    EXPECT_THROW(resources.LoadSpriteAsync("../outside"), util::ArgumentException);

    EXPECT_NO_THROW(frames.RunFrame());
    EXPECT_TRUE(log.Messages().empty());
    ASSERT_TRUE(ninja->Succeeded());
    // The sprite keeps the full name it was asked for, subfolder included.
    EXPECT_EQ(ninja->Result().Name, "skins/ninja");
    EXPECT_EQ(ninja->Result().Path, assets.Path() / "sprites/skins/ninja.png");
    EXPECT_EQ(ninja->Result().Width, 48);
    EXPECT_EQ(ninja->Result().Height, 24);
    // A missing file and an unreadable one end in the same state, so a caller needs just one way
    // to handle both.
    for (const SpriteLoad* failed : {missing.get(), broken.get()}) {
        SCOPED_TRACE(failed->Name());
        EXPECT_TRUE(failed->IsDone());
        EXPECT_FALSE(failed->Succeeded());
        EXPECT_TRUE(util::ErrorIs<ResourceException>(failed->Error()));
        EXPECT_THROW(failed->Result(), ResourceException);
    }
}

TEST(ResourcesAsync, ALoadOutlivesTheResourcesThatStartedIt) {
    TempFolder assets;
    assets.Write("texts/config.json", "{}");
    FrameDriver frames;
    std::shared_ptr<TextLoad> load;
    {
        // The resources are gone before the frame reads the file, so the queued work must hold
        // what it needs, such as the folder, and not refer back to them.
        Resources resources(assets.Path());
        load = resources.LoadTextAsync("config");
    }
    frames.RunFrame();
    EXPECT_EQ(load->Result(), "{}");
}

TEST(ResourcesAsync, ALoadAskedForInAFrameIsDoneOnlyInALaterFrame) {
    TempFolder assets;
    assets.Write("texts/config.json", "{}");
    assets.Write("scenes/Arena.json", R"({"bots": 4})");
    Resources resources(assets.Path());
    Engine engine({.FrameTime = Engine::FixedStep});  // one fixed step a frame

    // Asks for one load in each step of its first frame; notes, at the end of every frame, which
    // loads are done.
    struct Asker : Component {
        Resources* resources = nullptr;
        // Holds the loads through their base type, since the three steps ask for different kinds.
        std::vector<std::shared_ptr<ResourceLoad>> loads;
        // One row for each frame, with one entry for each load in the order they were asked for.
        std::vector<std::vector<bool>> doneAtFrameEnd;
        bool first = true;

        void FixedUpdate() override {
            if (first) loads.push_back(resources->LoadTextAsync("config"));
        }
        void Update() override {
            if (first) loads.push_back(resources->LoadSceneAsync("Arena"));
        }
        void LateUpdate() override {
            // No such template exists, so this load fails. A failed load has to count as done in
            // the same frame as the others.
            if (first) loads.push_back(resources->LoadTemplateAsync("Missing"));
            // Cleared in the last of the three steps. Clearing it in an earlier step would keep
            // the later ones from asking for their loads.
            first = false;
            std::vector<bool> done;
            for (const auto& load : loads) done.push_back(load->IsDone());
            doneAtFrameEnd.push_back(done);
        }
    };
    Asker& asker = engine.GetWorld().CreateObject("asker").AddComponent<Asker>();
    // Has to be set before the first frame, because the steps use the pointer without a check.
    asker.resources = &resources;
    engine.RunFrames(2);
    // If the queue were drained between the steps of a frame, the load from the fixed step would
    // already be done at the end of the first row.
    EXPECT_EQ(asker.doneAtFrameEnd, (std::vector<std::vector<bool>>{{false, false, false}, {true, true, true}}))
        << "asked for in the fixed, per-frame and late steps of frame 1";
}

TEST(ResourcesCurrent, ScopesNestAndTheDefaultUsesTheDefaultRoot) {
    // No scope is in force yet, so this is the shared default object. Its address is compared
    // again at the end, once the scopes are gone.
    Resources& fallback = Resources::Current();
    // The root is stored as an absolute, normalized path, so a relative default has to be
    // converted before the two are compared.
    EXPECT_EQ(fallback.Root(), fs::absolute(Resources::DefaultRoot()).lexically_normal());

    TempFolder first;
    TempFolder second;
    Resources outer(first.Path());
    Resources inner(second.Path());
    {
        Resources::Scope outerScope(outer);
        EXPECT_EQ(&Resources::Current(), &outer);
        {
            Resources::Scope innerScope(inner);
            EXPECT_EQ(&Resources::Current(), &inner);
        }
        // The inner scope ended with its block, which brings back the outer one and not the
        // default.
        EXPECT_EQ(&Resources::Current(), &outer);
    }
    EXPECT_EQ(&Resources::Current(), &fallback);
}

TEST(ResourcesCurrent, TheDefaultRootIsTheDescribedProductsAssetsFolder) {
    testsupport::EnvironmentGuard guard({"TESTGAME_ASSETS_DIR"});
    const testsupport::DescribedProduct product;
    testsupport::EnvironmentGuard::Set("TESTGAME_ASSETS_DIR", "/srv/testgame/assets");
    // While the variable is set, its folder takes precedence over the one that the product gives.
    EXPECT_EQ(Resources::DefaultRoot(), fs::path("/srv/testgame/assets"));
    // An empty optional removes the variable, which is not the same as setting it to an empty
    // text.
    testsupport::EnvironmentGuard::Set("TESTGAME_ASSETS_DIR", std::nullopt);
    EXPECT_EQ(Resources::DefaultRoot(), fs::path("/opt/testgame/assets"));
    // An empty root is refused, so it can't quietly stand for the current directory.
    EXPECT_THROW(Resources(fs::path()), util::ArgumentException);
}

}  // namespace
}  // namespace engine
