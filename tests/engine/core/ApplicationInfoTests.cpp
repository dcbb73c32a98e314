#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/ConsoleLog.h"
#include "support/ConsoleCapture.h"
#include "support/EnvironmentGuard.h"
#include "support/TempFolder.h"
#include "support/DescribedProduct.h"
#include "util/Errors.h"

namespace engine {
namespace {

using testsupport::DescribedProduct;
using testsupport::EnvironmentGuard;

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

bool IsLowercaseHex(const std::string& text, std::size_t length) {
    return text.size() == length && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

/// Points the application data folder at `data` inside a fresh temporary folder (not created
/// yet) and goes back to the default afterwards.
class ApplicationInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = _folder.Path();
        data = root / "data";
        ApplicationInfo::SetDataFolder(data);
    }

    void TearDown() override { ApplicationInfo::SetDataFolder({}); }

    /// What a later run of the program sees: nothing cached, the same folder.
    void NextRun() { ApplicationInfo::SetDataFolder(data); }

    fs::path IdFile() const { return data / ApplicationInfo::DeviceIdFileName; }

    testsupport::TempFolder _folder{"ovandrel-appinfo"};
    fs::path root;
    fs::path data;
};

TEST(ApplicationInfo, KnowsOnlyTheProductTheProgramDescribes) {
#ifdef __linux__
    EXPECT_EQ(ApplicationInfo::Platform(), "Linux");
#endif
    EnvironmentGuard guard({"TESTGAME_ASSETS_DIR"});
    EnvironmentGuard::Set("TESTGAME_ASSETS_DIR", std::nullopt);
    EXPECT_EQ(ApplicationInfo::ProductName(), "Untitled");
    EXPECT_EQ(ApplicationInfo::Version(), "0.0.0");
    EXPECT_EQ(ApplicationInfo::AssetsFolder(), fs::path("assets"));
    EXPECT_THROW(ApplicationInfo::DataFolder(), util::InvalidOperationException);
    {
        const DescribedProduct product;
        EXPECT_EQ(ApplicationInfo::ProductName(), "Testgame");
        EXPECT_EQ(ApplicationInfo::Version(), "2.3.4");
        EXPECT_EQ(ApplicationInfo::AssetsFolder(), fs::path("/opt/testgame/assets"));
        EnvironmentGuard::Set("TESTGAME_ASSETS_DIR", "/srv/elsewhere");
        EXPECT_EQ(ApplicationInfo::AssetsFolder(), fs::path("/srv/elsewhere"));
        EnvironmentGuard::Set("TESTGAME_ASSETS_DIR", "");
        EXPECT_EQ(ApplicationInfo::AssetsFolder(), fs::path("/opt/testgame/assets"));
    }
    EXPECT_EQ(ApplicationInfo::ProductName(), "Untitled");
}

TEST(ApplicationInfo, DevelopmentModeFollowsTheBuildAndTheFlag) {
#ifdef NDEBUG
    constexpr bool builtForDevelopment = false;
#else
    constexpr bool builtForDevelopment = true;
#endif
    for (const bool flag : {true, false}) {
        ApplicationInfo::SetDevelopmentBuild(flag);
        EXPECT_EQ(ApplicationInfo::IsDevelopmentBuild(), builtForDevelopment || flag) << "flag " << flag;
    }
}

TEST_F(ApplicationInfoTest, TheDeviceIdIsMadeOnceAndReadBackOnLaterRuns) {
    const std::string id = ApplicationInfo::DeviceUniqueIdentifier();
    EXPECT_TRUE(IsLowercaseHex(id, 32)) << id;
    EXPECT_EQ(ReadFile(IdFile()), id + "\n");
    EXPECT_EQ(Entries(data), std::set<std::string>{"device-id"}) << "no temporary file is left behind";
    EXPECT_EQ(ApplicationInfo::DeviceUniqueIdentifier(), id);

    NextRun();
    EXPECT_EQ(ApplicationInfo::DeviceUniqueIdentifier(), id);

    // The file is what counts: one written by an earlier run is used as it is.
    const std::string earlier = "0123456789abcdef0123456789abcdef";
    WriteFile(IdFile(), earlier);
    NextRun();
    EXPECT_EQ(ApplicationInfo::DeviceUniqueIdentifier(), earlier);
    EXPECT_EQ(ReadFile(IdFile()), earlier) << "a valid file is not rewritten";
}

TEST_F(ApplicationInfoTest, EachDeviceGetsItsOwnId) {
    std::set<std::string> ids;
    for (int device = 0; device < 4; ++device) {
        ApplicationInfo::SetDataFolder(root / ("device" + std::to_string(device)));
        ids.insert(ApplicationInfo::DeviceUniqueIdentifier());
    }
    EXPECT_EQ(ids.size(), 4u);
}

TEST_F(ApplicationInfoTest, ADamagedFileIsReplacedByANewId) {
    const std::string valid = "00112233445566778899aabbccddeeff";
    const std::vector<std::string> damaged = {
        "",
        "not an identifier",
        "00112233445566778899AABBCCDDEEFF",
        valid.substr(1),
        valid + "0",
        valid + "\nmore",
        std::string("\0\xff\x01", 3) + valid.substr(3),
        "g0112233445566778899aabbccddeeff",
    };
    fs::create_directories(data);
    for (const std::string& content : damaged) {
        SCOPED_TRACE("file content: " + content);
        WriteFile(IdFile(), content);
        NextRun();
        const std::string id = ApplicationInfo::DeviceUniqueIdentifier();
        EXPECT_TRUE(IsLowercaseHex(id, 32)) << id;
        EXPECT_EQ(ReadFile(IdFile()), id + "\n");
    }
}

TEST_F(ApplicationInfoTest, AnIdThatCannotBeSavedServesThisRunWithAWarning) {
    // A plain file where the folder should be: the folder can not be made.
    WriteFile(root / "blocked", "");
    ApplicationInfo::SetDataFolder(root / "blocked");

    testsupport::ConsoleCapture log;
    const std::string id = ApplicationInfo::DeviceUniqueIdentifier();
    const std::string again = ApplicationInfo::DeviceUniqueIdentifier();
    const std::vector<std::string> warnings = log.Of(LogType::Warning);

    EXPECT_TRUE(IsLowercaseHex(id, 32)) << id;
    EXPECT_EQ(again, id);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find((root / "blocked" / "device-id").string()), std::string::npos) << warnings[0];
}

TEST_F(ApplicationInfoTest, TheDefaultFolderComesFromTheProductAndTheEnvironment) {
    EnvironmentGuard guard({"TESTGAME_DATA_DIR", "XDG_DATA_HOME", "HOME"});
    const DescribedProduct product;
    using Value = std::optional<std::string>;
    struct Case {
        Value own, xdg, home;
        fs::path expected;
    };
    const std::vector<Case> cases = {
        {"/srv/testgame", "/xdg", "/home/ann", "/srv/testgame"},
        {std::nullopt, "/xdg", "/home/ann", "/xdg/testgame"},
        {"", "/xdg", "/home/ann", "/xdg/testgame"},
        {std::nullopt, "relative/xdg", "/home/ann", "/home/ann/.local/share/testgame"},
        {std::nullopt, std::nullopt, "/home/ann", "/home/ann/.local/share/testgame"},
        {std::nullopt, "", "/home/bob", "/home/bob/.local/share/testgame"},
    };
    ApplicationInfo::SetDataFolder({});
    for (const Case& c : cases) {
        EnvironmentGuard::Set("TESTGAME_DATA_DIR", c.own);
        EnvironmentGuard::Set("XDG_DATA_HOME", c.xdg);
        EnvironmentGuard::Set("HOME", c.home);
        EXPECT_EQ(ApplicationInfo::DataFolder(), c.expected);
    }

    // The identifier is kept in the default folder when no folder is set.
    EnvironmentGuard::Set("TESTGAME_DATA_DIR", data.string());
    ApplicationInfo::SetDataFolder({});
    const std::string id = ApplicationInfo::DeviceUniqueIdentifier();
    EXPECT_EQ(ReadFile(IdFile()), id + "\n");
}

}  // namespace
}  // namespace engine
