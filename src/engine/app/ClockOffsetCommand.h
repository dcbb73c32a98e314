#pragma once

#include "engine/app/DebugCommands.h"

namespace engine {

/// The debug command `ClockOffset <seconds:int>`: moves the local date and time that the running
/// loop's clock (`MainThread::CurrentClock`) gives forward by that many seconds for the rest of the
/// run, so a timed gift can be seen becoming ready without waiting. Monotonic time (delays,
/// frames, tweens) does not move. Offsets add up; a negative count is refused. The command is
/// registered for the lifetime of this object.
class ClockOffsetCommand {
public:
    /// The command's name.
    static constexpr const char* Name = "ClockOffset";

    /// Registers the command on `commands` (replacing one of the same name), which must outlive it.
    explicit ClockOffsetCommand(DebugCommands& commands = DebugCommands::Shared());
    /// Removes the command.
    ~ClockOffsetCommand();
    ClockOffsetCommand(const ClockOffsetCommand&) = delete;
    ClockOffsetCommand& operator=(const ClockOffsetCommand&) = delete;

private:
    DebugCommands& _commands;
};

}  // namespace engine
