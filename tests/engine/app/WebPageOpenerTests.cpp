#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ios>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/WebPageOpener.h"
#include "engine/core/ConsoleLog.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto Patience = 10s;

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// The processes this test started through `program` that are not yet collected (running, or
/// ended and waiting as zombies), read from /proc.
int ChildrenRunning(const std::string& program) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string stat;
        try {
            stat = ReadFile(entry.path() / "stat");
        } catch (const std::ios_base::failure&) {
            continue;  // the process ended between the listing and the read
        }
        const auto open = stat.find('(');
        const auto close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 > stat.size()) continue;
        const std::string name = stat.substr(open + 1, close - open - 1);
        char state = 0;
        int parent = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2) continue;
        if (parent == getpid() && name == program.substr(0, 15)) ++count;
    }
    return count;
}

/// An opener program in a fresh folder: a script that saves the arguments of each run, one
/// file a run holding the argument count and then each argument, ended by NUL bytes.
class WebPageOpenerTest : public ::testing::Test {
protected:
    static constexpr const char* ScriptName = "record-opener";

    void SetUp() override {
        folder = _folder.Path();
        fs::create_directory(folder / "runs");
        script = folder / ScriptName;
        std::ofstream(script) << "#!/bin/sh\n"
                                 "run=\""
                              << (folder / "runs").string()
                              << "/$$\"\n"
                                 "{ printf '%s\\0' \"$#\"; printf '%s\\0' \"$@\"; } > \"$run.part\"\n"
                                 "mv \"$run.part\" \"$run\"\n";
        fs::permissions(script, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
        WebPageOpener::SetOpenerProgram(script.string());
    }

    void TearDown() override {
        WebPageOpener::SetOpenerProgram({});
        // Let every opener end before its folder goes away.
        WaitForChildrenToBeCollected();
    }

    /// Waits until `count` runs are saved and returns the arguments of each (without the count).
    std::vector<std::vector<std::string>> WaitForRuns(std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + Patience;
        std::vector<fs::path> files;
        while (std::chrono::steady_clock::now() < deadline) {
            files.clear();
            for (const auto& entry : fs::directory_iterator(folder / "runs")) {
                if (entry.path().extension() != ".part") files.push_back(entry.path());
            }
            if (files.size() >= count) break;
            std::this_thread::sleep_for(2ms);
        }
        std::vector<std::vector<std::string>> runs;
        for (const fs::path& file : files) {
            const std::string text = ReadFile(file);
            std::vector<std::string> fields;
            for (std::size_t start = 0; start < text.size();) {
                const auto end = text.find('\0', start);
                fields.push_back(text.substr(start, end - start));
                start = end + 1;
            }
            if (fields.empty() || fields[0] != std::to_string(fields.size() - 1)) {
                ADD_FAILURE() << "a run saved a broken record";
                continue;
            }
            runs.emplace_back(fields.begin() + 1, fields.end());
            fs::remove(file);
        }
        return runs;
    }

    bool WaitForChildrenToBeCollected() {
        const auto deadline = std::chrono::steady_clock::now() + Patience;
        while (ChildrenRunning(ScriptName) > 0) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    /// The warning lines logged since set-up or the last `ClearWarnings`.
    std::vector<std::string> Warnings() const { return _log.Of(LogType::Warning); }

    /// The other lines logged since set-up or the last `ClearErrors`.
    std::vector<std::string> Errors() const {
        std::vector<std::string> found;
        for (const auto& line : _log.lines) {
            if (line.type != LogType::Warning) found.push_back(line.message);
        }
        return found;
    }

    void ClearWarnings() {
        std::erase_if(_log.lines, [](const auto& line) { return line.type == LogType::Warning; });
    }
    void ClearErrors() {
        std::erase_if(_log.lines, [](const auto& line) { return line.type != LogType::Warning; });
    }

    fs::path folder;
    fs::path script;

private:
    testsupport::TempFolder _folder{"ovandrel-opener"};
    testsupport::ConsoleCapture _log;
};

TEST_F(WebPageOpenerTest, PassesTheAddressAsOneArgumentThatNoShellInterprets) {
    const std::string trap = (folder / "trapped").string();
    const std::vector<std::string> urls = {
        "https://example.com",
        "http://example.com:8080/path/page.html?q=1&x=y#top",
        "HTTPS://Shop.Example.COM/skins",
        "http://[::1]:8000/",
        "http://192.168.1.10/",
        // ${IFS} is a space to a shell, so each of these would run `touch` if a shell saw it.
        "https://example.com/a;touch${IFS}" + trap,
        "https://example.com/$(touch${IFS}" + trap + ")&`touch${IFS}" + trap + "`|true",
        "https://example.com/it's\"quoted\"'$HOME'\\n",
        "https://example.com/search?q=%22a%20b%22&lang=en#x",
    };
    for (const std::string& url : urls) {
        ASSERT_TRUE(WebPageOpener::Open(url)) << url;
        EXPECT_EQ(WaitForRuns(1), std::vector<std::vector<std::string>>{{url}});
    }
    EXPECT_FALSE(fs::exists(trap)) << "something ran a command hidden in an address";
    EXPECT_TRUE(Errors().empty());
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(WebPageOpenerTest, RefusesEverythingButWebAddressesAndStartsNothing) {
    const std::vector<std::string> refused = {
        "",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "mailto:help@example.com",
        "ftp://example.com/file",
        "data:text/html,<script>alert(1)</script>",
        "example.com",
        "/relative/path",
        "//example.com/no-scheme",
        "http:/example.com",
        "http://",
        "https:///path-without-host",
        "https://:443/",
        "http://example.com:port/",
        "http://user:secret@example.com/",
        "https://example.com\\@evil.example/",
        "http://exa mple.com/",
        " http://example.com/",
        "http://example.com/\n--new-window",
        "http://example.com/\tx",
        std::string("http://example.com/\0x", 21),
        "http://example.com/\x7f",
        "http://ex\xc3\xa4mple.com/",
        "httpx://example.com/",
        "-http://example.com/",
    };
    for (const std::string& url : refused) {
        ClearWarnings();
        EXPECT_FALSE(WebPageOpener::IsAllowed(url)) << url;
        EXPECT_FALSE(WebPageOpener::Open(url)) << url;
        const std::vector<std::string> warnings = Warnings();
        ASSERT_EQ(warnings.size(), 1u) << url;
        EXPECT_NE(warnings[0].find("Refused to open the web page"), std::string::npos);
        EXPECT_EQ(warnings[0].find('\n'), std::string::npos) << "control characters are escaped in the log";
    }
    EXPECT_TRUE(Errors().empty());

    // Whatever was started has ended once no child is left; only the accepted address ran.
    ASSERT_TRUE(WebPageOpener::Open("https://example.com/after"));
    ASSERT_TRUE(WaitForChildrenToBeCollected());
    EXPECT_EQ(WaitForRuns(1), std::vector<std::vector<std::string>>{{"https://example.com/after"}});
}

TEST_F(WebPageOpenerTest, AnOpenerThatCannotStartIsLoggedAsAnError) {
    const fs::path notExecutable = folder / "plain-file";
    std::ofstream(notExecutable) << "#!/bin/sh\n";
    const std::vector<std::string> programs = {
        (folder / "no-such-opener").string(),
        "ovandrel-no-such-opener-program",
        notExecutable.string(),
        folder.string(),
    };
    for (const std::string& program : programs) {
        ClearErrors();
        WebPageOpener::SetOpenerProgram(program);
        EXPECT_FALSE(WebPageOpener::Open("https://example.com/")) << program;
        const std::vector<std::string> errors = Errors();
        ASSERT_EQ(errors.size(), 1u) << program;
        EXPECT_NE(errors[0].find("Could not start the web page opener '" + program + "'"), std::string::npos)
            << errors[0];
    }
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(WebPageOpenerTest, OpenersThatEndAreCollectedWithoutWaitingForThem) {
    EXPECT_EQ(WebPageOpener::OpenerProgram(), script.string());
    constexpr int Count = 5;
    for (int i = 0; i < Count; ++i) ASSERT_TRUE(WebPageOpener::Open("https://example.com/" + std::to_string(i)));
    EXPECT_EQ(WaitForRuns(Count).size(), static_cast<std::size_t>(Count));
    EXPECT_TRUE(WaitForChildrenToBeCollected()) << "an ended opener is left as a zombie";

    WebPageOpener::SetOpenerProgram({});
    EXPECT_EQ(WebPageOpener::OpenerProgram(), "xdg-open");
}

}  // namespace
}  // namespace engine
