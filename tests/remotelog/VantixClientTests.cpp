/*
 * Covers the path of a remote log message: the configuration and endpoints it is sent to, the
 * shortcuts that build entries, the decorator that hides failures, the manager that writes the
 * header and body, and the stored user id. RecordingManager stands in where a test looks at the
 * entries handed over, and RecordingHttpManager where it looks at the bytes of the request.
 * Endpoints, resources and the preference store are reached through static calls, so the tests
 * install their own with Scope objects that must outlive the calls relying on them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/Resources.h"
#include "engine/storage/PreferenceStore.h"
#include "remotelog/RecordingHttpManager.h"
#include "remotelog/UserIdUtils.h"
#include "remotelog/VantixConfig.h"
#include "remotelog/VantixConsts.h"
#include "remotelog/VantixEndpoints.h"
#include "remotelog/VantixHttpBackend.h"
#include "remotelog/VantixManager.h"
#include "remotelog/VantixManagerExtensions.h"
#include "remotelog/VantixManagerSilentDecorator.h"
#include "support/EnvironmentGuard.h"
#include "support/TempFolder.h"
#include "tasks/KiwoTaskCompletionSource.h"
#include "tasks/KiwoTasksUtilities.h"
#include "tasks/TaskTestSupport.h"
#include "util/Errors.h"

namespace remotelog {
namespace {

using Opt = std::optional<std::string>;
using tasks::KiwoTaskStatus;
using tasks::testing::ArgumentErrorOf;
using tasks::testing::Raised;

TEST(VantixConfig, RefusesAnEmptyUrlOrProjectAndANonPositiveLimit) {
    struct Case {
        std::string url, project;
        std::int32_t max;
        std::string message, param;
    };
    // Each case breaks one argument and keeps the others valid, so the message and parameter name
    // show which check refused it. Zero is refused like a negative limit, and 1 is the smallest
    // limit accepted.
    const std::vector<Case> cases{
        {"", "P", 1, "vantixURI can not be null or empty!", "vantixURI"},
        {"http://h/addlog", "", 1, "projectName can not be null or empty!", "projectName"},
        {"http://h/addlog", "P", 0, "MaxLogSize must be greater than 0", "maxLogSize"},
        {"http://h/addlog", "P", -5, "MaxLogSize must be greater than 0", "maxLogSize"},
    };
    for (const Case& c : cases) {
        const auto error = Raised([&] { VantixConfig(c.url, c.project, c.max, false, false); });
        EXPECT_EQ(ArgumentErrorOf(error), (tasks::testing::ArgumentErrorInfo{c.message, c.param}));
    }
    const VantixConfig config("http://h/addlog", "P", 1, true, true, "");
    EXPECT_EQ(config.Version(), std::nullopt) << "an empty version is none";
    EXPECT_TRUE(config.IncludePackageVersions());
    EXPECT_TRUE(config.ThrowWhenLogTooLong());
}

TEST(VantixConfig, MakeUrlWithSchemeReplacesTheSchemeAndDropsThePort) {
    struct Case {
        std::string scheme, url, made;
    };
    // An empty scheme means http. The port goes even when it is the usual one of the old scheme,
    // as 443 is for https, while user info, query, fragment and the brackets of an IPv6 host stay.
    // A URL without a path gains "/".
    const std::vector<Case> cases{
        {"https", "http://127.0.0.1:8085/addlog", "https://127.0.0.1/addlog"},
        {"", "https://log.example.org:443/addlog?x=1", "http://log.example.org/addlog?x=1"},
        {"http", "https://user:pw@host:99/a#f", "http://user:pw@host/a#f"},
        {"https", "http://[::1]:8085/addlog", "https://[::1]/addlog"},
        {"https", "http://[::1]/addlog", "https://[::1]/addlog"},
        {"http", "https://host", "http://host/"},
    };
    for (const Case& c : cases) EXPECT_EQ(VantixConfig::MakeUrlWithScheme(c.scheme, c.url), c.made) << c.url;
    for (const char* bad : {"", "no scheme", "://host", "http://", "http://:80/x"}) {
        EXPECT_EQ(ArgumentErrorOf(Raised([&] { VantixConfig::MakeUrlWithScheme("http", bad); })).param, "fullUrl")
            << bad;
    }
}

TEST(VantixEndpoints, AreSettingsWithLoopbackForDevelopmentBuilds) {
    testsupport::EnvironmentGuard guard({VantixEndpoints::DevelopmentVariable, VantixEndpoints::ProductionVariable});
    testsupport::EnvironmentGuard::Set(VantixEndpoints::DevelopmentVariable, std::nullopt);
    testsupport::EnvironmentGuard::Set(VantixEndpoints::ProductionVariable, "ftp://nope");
    const VantixEndpoints defaults = VantixEndpoints::FromEnvironment();
    EXPECT_EQ(defaults.Development, "http://127.0.0.1:8085");
    EXPECT_EQ(defaults.Production, std::string(VantixEndpoints::DefaultProduction)) << "a bad value is ignored";
    EXPECT_TRUE(defaults.Production.starts_with("https://"));

    testsupport::EnvironmentGuard::Set(VantixEndpoints::DevelopmentVariable, "http://10.0.0.2:9000/");
    const VantixEndpoints set = VantixEndpoints::FromEnvironment();
    EXPECT_EQ(set.Development, "http://10.0.0.2:9000");

    // From here to the end of the test the static endpoint functions answer from `set`. Its
    // production value is still the default, because the variable holds the refused ftp address.
    const VantixEndpoints::Scope scope(set);
    EXPECT_EQ(VantixConsts::DevelopmentEndpoint(), "http://10.0.0.2:9000/addlog");
    EXPECT_EQ(VantixConsts::ProductionEndpoint(), std::string(VantixEndpoints::DefaultProduction) + "/addlog");
    // Choosing a scheme also drops the port, so 9000 is gone here although DevelopmentEndpoint()
    // above still has it.
    EXPECT_EQ(VantixConfig::MakeDevelopmentEndpoint("https"), "https://10.0.0.2/addlog");
    EXPECT_EQ(VantixConfig::MakeProductionEndpoint(""),
              VantixConfig::MakeUrlWithScheme("http", VantixConsts::ProductionEndpoint()));
}

/// A manager that keeps the entries it is handed and answers with `answer`.
struct RecordingManager : IVantixManager {
    // The entry is kept before raising, so a send that throws is counted too. The decorator test
    // relies on this when it compares the number of entries with the number of cases.
    tasks::IKiwoTask<> Send(const LogEntry& entry) override {
        entries.push_back(entry);
        if (raise) throw std::runtime_error("raised at once");
        return answer;
    }
    tasks::IKiwoTask<> Send(const std::vector<std::uint8_t>& body, const Opt&, const Opt&) override {
        bodies.push_back(body);
        if (raise) throw util::ArgumentException("Log body cannot be null or empty", "logBody");
        return answer;
    }
    // Sends of a LogEntry and sends of raw bytes are kept apart, so the size of one list says
    // nothing about the other.
    std::vector<LogEntry> entries;
    std::vector<std::vector<std::uint8_t>> bodies;
    tasks::IKiwoTask<> answer = tasks::KiwoTasksUtilities::CompletedTask();
    bool raise = false;
};

// A type of its own inside nested namespaces, which lets the test show that the log text carries
// the bare class name without any qualifier.
class SampleError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

TEST(VantixManagerExtensions, BuildTheEntriesOfTheirShortcuts) {
    RecordingManager vantix;
    const LogParameters pairs{{"k", "v"}};
    const std::map<std::string, std::string> map{{"m", "1"}};
    // The order of these eight calls must match the order of `expected` below, as the two lists
    // are compared by index.
    VantixManagerExtensions::Send(vantix, "a");
    VantixManagerExtensions::Send(vantix, "b", pairs);
    VantixManagerExtensions::Send(vantix, "c", map);
    VantixManagerExtensions::Send(vantix, Opt("T"), "d");
    VantixManagerExtensions::Send(vantix, Opt("T"), "e", pairs);
    VantixManagerExtensions::Send(vantix, Opt("T"), "f", map);
    const auto error = std::make_exception_ptr(SampleError("it broke"));
    VantixManagerExtensions::SendException(vantix, error);
    VantixManagerExtensions::SendCrash(vantix, error, pairs);

    struct Expected {
        Opt type;
        std::string body;
        LogParameters pairs;
    };
    // Both exception shortcuts produce the same body and differ in the type they set, "exception"
    // or "crash". The stack trace line is written even when there is no trace.
    const std::string errorLog = "SampleError: it broke \nStackTrace is null";
    const std::vector<Expected> expected{
        {std::nullopt, "a", {}},
        {std::nullopt, "b", pairs},
        {std::nullopt, "c", {{"m", "1"}}},
        {"T", "d", {}},
        {"T", "e", pairs},
        {"T", "f", {{"m", "1"}}},
        {"exception", errorLog, {}},
        {"crash", errorLog, pairs},
    };
    // Has to stop the test on a mismatch, because the loop indexes vantix.entries by the size of
    // `expected`.
    ASSERT_EQ(vantix.entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(vantix.entries[i].Type, expected[i].type);
        EXPECT_EQ(vantix.entries[i].Body, expected[i].body);
        EXPECT_EQ(LogParameters(vantix.entries[i].begin(), vantix.entries[i].end()), expected[i].pairs);
    }
    EXPECT_EQ(
        VantixManagerExtensions::GetLogFromException(std::make_exception_ptr(util::InvalidOperationException("M"))),
        "InvalidOperationException: M \nStackTrace is null");
    // A thrown int has no what() to ask, so the text falls back to the type name and "unknown
    // error".
    EXPECT_EQ(VantixManagerExtensions::GetLogFromException(std::make_exception_ptr(42)),
              "int: unknown error \nStackTrace is null");
}

TEST(VantixManagerSilentDecorator, EverySendSucceedsWhateverTheWrappedManagerDoes) {
    auto inner = std::make_shared<RecordingManager>();
    VantixManagerSilentDecorator silent(inner);
    EXPECT_EQ(ArgumentErrorOf(Raised([] { VantixManagerSilentDecorator(nullptr); })).param, "vantix");

    struct Case {
        const char* name;
        tasks::IKiwoTask<> answer;
        bool raise;
    };
    // The four ways a send can end: a task that succeeds, fails or is cancelled, and an exception
    // thrown before any task is returned. The last needs separate handling, since there is no task
    // whose error could be swallowed.
    const std::vector<Case> cases{
        {"resolved", tasks::KiwoTasksUtilities::CompletedTask(), false},
        {"rejected", tasks::KiwoTasksUtilities::GetTaskWithError(tasks::testing::MakeError("down")), false},
        {"cancelled", tasks::KiwoTasksUtilities::CanceledTask(), false},
        {"raised at once", tasks::KiwoTasksUtilities::CompletedTask(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The decorator wraps this same object, so changing it here changes what the next sends
        // meet without building a new decorator.
        inner->answer = c.answer;
        inner->raise = c.raise;
        EXPECT_EQ(silent.Send(LogEntry("x")).Status(), KiwoTaskStatus::Resolved);
        EXPECT_EQ(silent.Send(std::vector<std::uint8_t>{'x'}, {}, {}).Status(), KiwoTaskStatus::Resolved);
    }
    EXPECT_EQ(inner->entries.size(), cases.size()) << "every send reached the wrapped manager";

    // A pending send keeps the decorator's task pending until it ends, and a failure then is
    // swallowed too.
    tasks::KiwoTaskCompletionSource<> later;
    inner->answer = later.Task();
    // The last case left this on. With it still set, the wrapped manager would throw instead of
    // returning the pending task, and the decorator's task would be resolved at once.
    inner->raise = false;
    const auto pending = silent.Send(LogEntry("x"));
    EXPECT_EQ(pending.Status(), KiwoTaskStatus::Pending);
    later.SetError(tasks::testing::MakeError("late failure"));
    // The task handed out earlier is the one that changes, and it has done so by the time SetError
    // returns.
    EXPECT_EQ(pending.Status(), KiwoTaskStatus::Resolved);
}

TEST(VantixManager, ReadsThePackageVersionsIntoEveryHeader) {
    EXPECT_EQ(VantixManager::GetVersionsFromStream(R"({"core": "1.2.0", "net": "3.1"})"),
              (std::vector<std::pair<std::string, std::string>>{{"core", "1.2.0"}, {"net", "3.1"}}));
    // Values come out in document order, each under the nearest property name. Array elements
    // repeat the name of their array, "x" has no property and gets an empty name, and "d" is
    // listed under "c" rather than "b". The null yields no pair, and 2.50 keeps its final zero
    // because numbers are taken as written.
    EXPECT_EQ(VantixManager::GetVersionsFromStream(R"(["x", {"a": [1, 2.50, true, null], "b": {"c": "d"}}])"),
              (std::vector<std::pair<std::string, std::string>>{
                  {"", "x"}, {"a", "1"}, {"a", "2.50"}, {"a", "true"}, {"c", "d"}}));
    // A document that breaks off is not treated as an empty list: the parser's exception reaches
    // the caller.
    EXPECT_THROW(VantixManager::GetVersionsFromStream(R"({"core": )"), nlohmann::json::parse_error);

    testsupport::TempFolder assets;
    assets.Write("texts/UsedPacketsDump.txt", R"({"core": "1.2.0", "net": "3.1"})");
    engine::Resources resources(assets.Path());
    const engine::Resources::Scope scope(resources);
    // Confirms that the file written above is the one the resource name leads to. Otherwise
    // missing versions in the header could be blamed on the manager.
    ASSERT_TRUE(resources.HasText(VantixManager::PackagesResource));

    for (const bool include : {true, false}) {
        auto config = std::make_shared<const VantixConfig>("http://h/addlog", "P", 1000, include, false, "9");
        // A new recorder for each pass, so that Body(), which reads request 0 by default, gives
        // the request of this pass.
        auto http = std::make_shared<testing::RecordingHttpManager>();
        VantixManager manager(config, std::make_shared<VantixHttpBackend>(config, http));
        manager.Send(LogEntry("text", LogParameters{{"a", "b"}}));
        // The header lists the entry's own pairs, then the configured version, then the package
        // versions if they are included. A blank line separates it from the body. The version "9"
        // is written in both passes, as the flag governs the package versions alone.
        EXPECT_EQ(http->Body(),
                  include ? "{\"a\": \"b\",\n\"version\": \"9\",\n\"core\": \"1.2.0\",\n\"net\": \"3.1\"\n}\n\ntext"
                          : "{\"a\": \"b\",\n\"version\": \"9\"\n}\n\ntext");
    }
}

TEST(UserIdUtils, KeepsTheFirstDeviceIdentifierForEveryLaterCallAndLaunch) {
    testsupport::TempFolder data;
    engine::ApplicationInfo::SetDataFolder(data.Path());
    const std::string device = engine::ApplicationInfo::DeviceUniqueIdentifier();
    std::string first;
    {
        // The store lives in a block of its own, so the later launch has to read the user id from
        // the file and not from this object.
        engine::PreferenceStore store(engine::PreferenceStore::FileIn(data.Path()));
        const engine::PreferenceStore::Scope scope(store);
        first = UserIdUtils::UserId();
        EXPECT_EQ(first, device);
        EXPECT_EQ(UserIdUtils::UserId(), first);
        EXPECT_FALSE(store.HasUnsavedChanges()) << "stored and saved";
    }
    // A new device identifier (its file gone) does not change the user id of the next launch.
    std::filesystem::remove(data.Path() / engine::ApplicationInfo::DeviceIdFileName);
    engine::ApplicationInfo::SetDataFolder(data.Path());
    // Checks the setup itself. If the device identifier were still the old one, the comparison
    // below would pass even if UserId() simply followed the device.
    EXPECT_NE(engine::ApplicationInfo::DeviceUniqueIdentifier(), device);
    {
        engine::PreferenceStore store(engine::PreferenceStore::FileIn(data.Path()));
        const engine::PreferenceStore::Scope scope(store);
        EXPECT_EQ(UserIdUtils::UserId(), first);
    }
    // The data folder is static state. Without this reset, tests that run later in the same
    // process would still point at this test's temporary folder.
    engine::ApplicationInfo::SetDataFolder({});
}

}  // namespace
}  // namespace remotelog
