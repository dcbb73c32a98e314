// The lobby scene as its generator writes it: the shipped file is the generator's output, and
// every canvas of it fits its content to the screen's safe area.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/TempFolder.h"

namespace app {
namespace {

using json = nlohmann::json;

// A path set by the build. The generator is found from its parent folder, so the assets and tools
// folders have to stay side by side.
const std::filesystem::path Assets = OVANDREL_ASSETS_DIR;

// Reads the bytes as they are, so a comparison of two files also catches a changed line ending. A
// file that cannot be opened reads as empty, which json::parse refuses with an exception.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const json* ComponentOf(const json& object, const std::string& type) {
    if (!object.contains("components")) return nullptr;
    for (const json& component : object["components"]) {
        if (component.value("type", "") == type) return &component;
    }
    return nullptr;
}

// Lists each object before its children, depth first. The pointers lead into the parsed document,
// which has to outlive `out` and stay unchanged.
void Objects(const json& objects, std::vector<const json*>& out) {
    for (const json& object : objects) {
        out.push_back(&object);
        if (object.contains("children")) Objects(object["children"], out);
    }
}

TEST(LobbyGenerator, TheShippedLobbyIsWhatItWrites) {
    if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3 to run the generator";
    testsupport::TempFolder out("ovandrel-lobby");
    const std::string command = "python3 '" + (Assets.parent_path() / "tools/lobby/make_lobby.py").string() +
                                "' --out '" + out.Path().string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadFile(out.Path() / "scenes/LobbyScene.json"), ReadFile(Assets / "scenes/LobbyScene.json"))
        << "LobbyScene.json is not up to date: run tools/lobby/make_lobby.py";
}

TEST(LobbyScene, EveryCanvasFitsItsOwnPanelToTheSafeAreaAndNothingElseFitsOne) {
    const json scene = json::parse(ReadFile(Assets / "scenes/LobbyScene.json"));
    std::vector<const json*> all;
    Objects(scene["objects"], all);
    int canvases = 0;
    for (const json* object : all) {
        const std::string name = object->value("name", "");
        SCOPED_TRACE(name);
        EXPECT_EQ(ComponentOf(*object, "SafeAreaFitter"), nullptr) << "a panel is fitted by the canvas's helper";
        const json* canvas = ComponentOf(*object, "Canvas");
        const json* helper = ComponentOf(*object, "SafeScreenHelper");
        // Both sides are truth values, so a helper without a canvas fails here just as a canvas
        // without a helper does.
        EXPECT_EQ(canvas != nullptr, helper != nullptr) << "the helper sits on every canvas, and only there";
        if (!canvas || !helper) continue;
        ++canvases;
        if (name == "BlockerCanvas") continue;  // covers the whole screen, notch included
        // A missing `fields` or `_safeAreaTransform` ends as an empty string, so the test fails on
        // the next line instead of throwing.
        const std::string panel = helper->value("fields", json::object()).value("_safeAreaTransform", "");
        ASSERT_FALSE(panel.empty());
        // One branch is a temporary, so the conditional makes a copy that the reference keeps
        // alive; `rect` points into that copy and is good until the end of this pass.
        const json& children = object->contains("children") ? (*object)["children"] : json::array();
        ASSERT_EQ(children.size(), 1u) << "the canvas's content is all in its panel";
        EXPECT_EQ(children[0].value("id", ""), panel);
        const json* rect = ComponentOf(children[0], "RectTransform");
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->at("fields").at("AnchorMin"), json::array({0, 0}));
        EXPECT_EQ(rect->at("fields").at("AnchorMax"), json::array({1, 1}));
    }
    // The blocker is counted before it is passed over: 1 for the buttons, 5, 5 and 1 make 12.
    EXPECT_EQ(canvases, 12) << "the lobby's buttons, five counters and labels, five screens and the blocker";
}

}  // namespace
}  // namespace app
