/*
 * Runs the built ovandrel-services program as a child process and tests it as a user would meet
 * it: by its output, its HTTP answers, its files and its exit status. RunningProgram starts the
 * child with standard output on a pipe, and the tests read the first line, which both tells that
 * the server is ready and carries the port chosen for --port 0. They then send requests, end the
 * child with a signal and expect exit status 0. The parameterised tests run once for each stop
 * signal, and they skip when the program has not been built.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/TempFolder.h"

// Passed on so that the child gets this process's environment. It stands outside the namespace,
// because inside it would name a different variable.
extern char** environ;

namespace services {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

/// The program, built next to this test binary (<build>/tests and <build>/tools/services).
std::filesystem::path ProgramPath() {
    // The link leads to the running test binary, so the result does not depend on the working
    // directory. For <build>/tests/name, two parent steps give <build>.
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    return self.parent_path().parent_path() / "tools" / "services" / "ovandrel-services";
}

/// The program running as a child with its standard output on a pipe.
class RunningProgram {
public:
    // A broken pipe call throws, but a failed spawn does not: it leaves _pid at -1, so a test must
    // check Spawned() before it uses the child.
    explicit RunningProgram(std::vector<std::string> arguments) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The actions run in the child in this order: the pipe's write end becomes its standard
        // output, and then the read end, which belongs to the parent, is closed.
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // Error messages of the child are discarded so that they do not mix with the test's own
        // output.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const std::string program = ProgramPath().string();
        // By convention the first argument is the program itself. It is inserted before the
        // pointers are taken, because an insertion moves the strings.
        arguments.insert(arguments.begin(), program);
        // Holds pointers into `arguments`, which must stay unchanged until the spawn is done; the
        // null pointer at the end marks the end of the list.
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        const int failed = ::posix_spawn(&_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // The parent's copy of the write end is closed by now. Otherwise the pipe would stay open
        // after the child's exit, and FirstLine would wait out its limit instead of seeing the end
        // of the output.
        _out = fds[0];
        if (failed != 0) _pid = -1;
    }
    // Covers tests that leave early. A child that was already waited for has _pid at -1, so no
    // signal goes to a process id that the system may have given to another process.
    ~RunningProgram() {
        if (_pid > 0) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
        ::close(_out);
    }

    bool Spawned() const { return _pid > 0; }

    /// The first line of the standard output, none when it does not come within `limit`.
    std::optional<std::string> FirstLine(std::chrono::milliseconds limit = 5s) {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd ready{_out, POLLIN, 0};
            // Waits in slices of 50 ms so that the deadline is looked at again even when the child
            // prints nothing.
            if (::poll(&ready, 1, 50) <= 0) continue;
            char c = 0;
            // Reads one byte at a time, so nothing after the line feed is taken from the pipe. If
            // the child ends before a full line, the part read so far is dropped.
            if (::read(_out, &c, 1) != 1) return std::nullopt;
            if (c == '\n') return line;
            line += c;
        }
        return std::nullopt;
    }

    /// Sends `signal` and waits for the exit; the exit status, none when it does not end in time.
    std::optional<int> Signal(int signal, std::chrono::milliseconds limit = 5s) {
        ::kill(_pid, signal);
        return WaitExit(limit);
    }

    // waitpid has no time limit of its own, so it is asked without blocking every 5 ms until the
    // deadline.
    std::optional<int> WaitExit(std::chrono::milliseconds limit = 5s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(_pid, &status, WNOHANG) == _pid) {
                // The child has been collected and its id is free again, so the destructor must
                // not touch it.
                _pid = -1;
                // A child killed by a signal gives 128 plus the signal number, for example 137 for
                // SIGKILL (9), which cannot be mistaken for a clean exit with 0.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(5ms);
        }
        // Out of time: _pid is kept, so the destructor still kills and collects the child.
        return std::nullopt;
    }

private:
    pid_t _pid = -1;
    int _out = -1;
};

// The parameter is the number of the signal that a test sends to stop the program.
class ServicesProgram : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running.
        if (!std::filesystem::exists(ProgramPath())) GTEST_SKIP() << "ovandrel-services is not built";
    }
    testsupport::TempFolder _folder{"ovandrel-services-program"};
};

TEST_P(ServicesProgram, AnnouncesItsPortServesTheFileAndStopsCleanlyOnASignal) {
    const auto file = _folder.Write("answer.json", R"({"data": {}})");
    RunningProgram program({"--port", "0", "--config", file.string(), "--project", "Alpha", "--data-dir",
                            (_folder.Path() / "data").string()});
    ASSERT_TRUE(program.Spawned());
    // Waiting for this line also orders the test: no request is sent before the program says that
    // it listens.
    const auto line = program.FirstLine();
    ASSERT_TRUE(line);
    EXPECT_THAT(*line, MatchesRegex("ovandrel-services listening on http://127\\.0\\.0\\.1:[0-9]+"));
    // The last colon is the one before the port, after the one in "http:". An ending of ":40123"
    // gives 40123.
    const int port = std::stoi(line->substr(line->rfind(':') + 1));
    ASSERT_GT(port, 0);

    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(2s);
    const auto known = client.Get("/prodconfig/download/?projectIdent=Alpha");
    ASSERT_TRUE(known);
    EXPECT_EQ(known->status, 200);
    EXPECT_EQ(known->body, R"({"data": {}})");
    // Ovandrel is the default project, but naming Alpha on the command line replaced it, so it is
    // unknown here.
    const auto unknown = client.Get("/prodconfig/download/?projectIdent=Ovandrel");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
    // The licence page of development builds.
    const auto licence = client.Get("/en/eula/");
    ASSERT_TRUE(licence);
    EXPECT_EQ(licence->status, 200);
    EXPECT_THAT(licence->body, HasSubstr("licence agreement"));

    // Status 0 means the program caught the signal and ended by itself. Unhandled, SIGINT (2)
    // would show as 130 and SIGTERM (15) as 143.
    EXPECT_EQ(program.Signal(GetParam()), 0);
    EXPECT_FALSE(client.Get("/prodconfig/download/?projectIdent=Alpha"));
}

TEST_P(ServicesProgram, StoresTheGamesLogsInItsDataFolder) {
    const auto file = _folder.Write("answer.json", R"({"data": {}})");
    // Neither level exists yet, so the program has to create the whole path.
    const auto data = _folder.Path() / "logs" / "here";
    RunningProgram program({"--port", "0", "--config", file.string(), "--data-dir", data.string()});
    ASSERT_TRUE(program.Spawned());
    const auto line = program.FirstLine();
    ASSERT_TRUE(line);
    const int port = std::stoi(line->substr(line->rfind(':') + 1));

    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(2s);
    const auto added = client.Post("/addlog?v=2&project=ZuqOvandrel&type=Boom&uid=u7",
                                   "{\"logtype\": \"Error\"\n}\n\nBoom\ntrace", "text/plain");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->status, 200) << added->body;
    const auto listed = client.Get("/logs?uid=u7");
    ASSERT_TRUE(listed);
    // Compared with the raw JSON, where the line feed in the text is written as a backslash and an
    // n; the raw string holds just those two characters.
    EXPECT_THAT(listed->body, HasSubstr(R"("text":"Boom\ntrace")"));
    EXPECT_THAT(listed->body, HasSubstr(R"("type":"Boom")"));
    const auto page = client.Get("/logs/page");
    ASSERT_TRUE(page);
    EXPECT_THAT(page->body, HasSubstr("Boom"));
    EXPECT_TRUE(std::filesystem::exists(data / "logs.sqlite3"));

    EXPECT_EQ(program.Signal(GetParam()), 0);
}

TEST_P(ServicesProgram, TakesTheGamesStatisticsAndShowsThemAtTheRoot) {
    const auto file = _folder.Write("answer.json", R"({"data": {}})");
    const auto data = _folder.Path() / "stats";
    RunningProgram program({"--port", "0", "--config", file.string(), "--data-dir", data.string()});
    ASSERT_TRUE(program.Spawned());
    const auto line = program.FirstLine();
    ASSERT_TRUE(line);
    const int port = std::stoi(line->substr(line->rfind(':') + 1));

    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(2s);
    // The body is a JSON array with a single event, although it is sent as text/plain, and it must
    // be counted once under its type.
    const auto posted = client.Post("/event", R"([{"type":"fps_count","v":"2","uid":"u9","fps/ui8":58}])", "text/plain");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 200) << posted->body;
    const auto stats = client.Get("/stats");
    ASSERT_TRUE(stats);
    EXPECT_THAT(stats->body, HasSubstr(R"("byType":{"fps_count":1})"));
    // The dashboard has the root; the log's page keeps its own path.
    const auto root = client.Get("/");
    ASSERT_TRUE(root);
    EXPECT_THAT(root->body, HasSubstr("Ovandrel statistics"));
    EXPECT_THAT(root->body, HasSubstr("<svg"));
    const auto logs = client.Get("/logs/page");
    ASSERT_TRUE(logs);
    EXPECT_THAT(logs->body, HasSubstr("Ovandrel remote log"));
    // The statistics have their own file in the shared data folder, next to the log's.
    EXPECT_TRUE(std::filesystem::exists(data / "stats.sqlite3"));

    EXPECT_EQ(program.Signal(GetParam()), 0);
}

// Every TEST_P above runs twice, once with SIGINT and once with SIGTERM.
INSTANTIATE_TEST_SUITE_P(StopSignals, ServicesProgram, ::testing::Values(SIGINT, SIGTERM));

// A plain test with its own suite name, since no signal is involved. It does not use the fixture,
// so it repeats the check for the built program.
TEST(ServicesProgramUsage, BadFlagsExitWith2AndHelpWith0) {
    if (!std::filesystem::exists(ProgramPath())) GTEST_SKIP() << "ovandrel-services is not built";
    RunningProgram bad({"--mode", "fast", "--config", "a.json"});
    ASSERT_TRUE(bad.Spawned());
    // The child must end by itself: a bad flag is refused before any serving begins, so no signal
    // is sent.
    EXPECT_EQ(bad.WaitExit(), 2);
    RunningProgram help({"--help"});
    ASSERT_TRUE(help.Spawned());
    const auto line = help.FirstLine();
    ASSERT_TRUE(line);
    EXPECT_THAT(*line, HasSubstr("Usage: ovandrel-services"));
    // The output is read before the wait; help ends with success, unlike a usage error.
    EXPECT_EQ(help.WaitExit(), 0);
}

}  // namespace
}  // namespace services
