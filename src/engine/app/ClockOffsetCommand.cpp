/*
 * Registers a debug command that moves the wall clock of the current loop forward, and unregisters
 * it on destruction. The handler refuses a negative count, applies the move, then logs the total
 * offset and the resulting local time. An overflow from the clock is rethrown as
 * DebugCommandException, like the refusal.
 */
#include "engine/app/ClockOffsetCommand.h"

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "engine/core/ConsoleLog.h"
#include "engine/core/MainThread.h"

namespace engine {

namespace {

// "2026-01-01 13:00:00": the local date and time, to the second.
std::string LocalText(const LocalDateTime& time) {
    using namespace std::chrono;
    // floor rounds towards the past even before 1970, so the time since midnight computed below
    // cannot be negative.
    const auto local = floor<seconds>(time.Local());
    const auto day = floor<days>(local);
    const year_month_day date{day};
    const hh_mm_ss clock{local - day};
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), clock.hours().count(),
                       clock.minutes().count(), clock.seconds().count());
}

}  // namespace

ClockOffsetCommand::ClockOffsetCommand(DebugCommands& commands) : _commands(commands) {
    // Register throws for a name that is taken, so an earlier command of this name has to go
    // first.
    _commands.Unregister(Name);
    _commands.Register(
        Name, {DebugParam::Int("seconds")},
        [](const DebugArgs& args) {
            const std::int32_t seconds = args.GetInt(0);
            if (seconds < 0) {
                throw DebugCommandException(
                    fmt::format("{} moves the clock forward only: give 0 or more seconds, not {}", Name, seconds));
            }
            // The clock is looked up at each run, not captured at registration.
            Clock& clock = MainThread::CurrentClock();
            try {
                clock.MoveWallClockForward(std::chrono::seconds(seconds));
            } catch (const std::overflow_error& error) {
                throw DebugCommandException(fmt::format("{} {}: {}", Name, seconds, error.what()));
            }
            // The total is read back because moves add up: 60 and then 30 logs 90.
            const auto ahead = std::chrono::duration_cast<std::chrono::seconds>(clock.WallClockOffset());
            ConsoleLog::Info(
                fmt::format("The clock is {} s ahead of the device's: {}", ahead.count(), LocalText(clock.Now())));
        },
        "moves the local date and time forward by that many seconds for the rest of the run");
}

ClockOffsetCommand::~ClockOffsetCommand() { _commands.Unregister(Name); }

}  // namespace engine
