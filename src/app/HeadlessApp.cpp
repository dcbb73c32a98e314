/*
 * Prepares one demo race from the command line and reports it to the given stream. The arguments
 * fill a DemoOptions, the debug command lines may then change it, and the result goes to
 * RunHeadlessDemo. The preference store is opened first and saved last, around the race it counts.
 */
#include "app/HeadlessApp.h"

#include <fmt/format.h>

#include "app/HeadlessDemo.h"
#include "engine/app/DebugCommands.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/storage/PreferenceStore.h"

namespace app {

namespace {
constexpr const char* RacesKey = "DemoRacesRun";
}

int RunHeadless(const Arguments& arguments, std::ostream& out) {
    engine::PreferenceStore preferences(ApplyApplicationSettings(arguments));
    engine::PreferenceStore::Scope preferencesScope(preferences);

    DemoOptions options{.Seed = arguments.Seed, .Runners = arguments.Runners, .TimeLimitSeconds = arguments.TimeLimitSeconds};
    // A command set local to this run; its handlers capture options and out by reference.
    engine::DebugCommands commands;
    commands.Register("runners", {engine::DebugParam::Int("count")},
                      [&](const engine::DebugArgs& args) { options.Runners = args.GetInt(0); },
                      "runners in the demo race");
    commands.Register("time-limit", {engine::DebugParam::Float("seconds")},
                      [&](const engine::DebugArgs& args) { options.TimeLimitSeconds = args.GetFloat(0); },
                      "time limit of the demo race");
    commands.Register("help", {}, [&](const engine::DebugArgs&) { out << commands.HelpText() << '\n'; },
                      "the list of commands");
    // Runs before the race so that changes take effect: "runners 3" replaces the value from
    // --runners, and a later line overrides an earlier one.
    for (const std::string& line : arguments.Commands) commands.Execute(line);

    out << fmt::format("{0} {1} on {2}{3}, device {4}\n", engine::ApplicationInfo::ProductName(),
                       engine::ApplicationInfo::Version(), engine::ApplicationInfo::Platform(),
                       engine::ApplicationInfo::IsDevelopmentBuild() ? " (development build)" : "",
                       engine::ApplicationInfo::DeviceUniqueIdentifier());
    // Raised before the race but saved after it, so an exception from the demo skips the Save
    // call.
    const int races = preferences.GetInt(RacesKey) + 1;
    preferences.SetInt(RacesKey, races);
    out << fmt::format("Race number {0} on this device\n", races);
    RunHeadlessDemo(options, out);
    preferences.Save();
    return 0;
}

}  // namespace app
