#pragma once

#include <string>
#include <vector>

#include "engine/core/ConsoleLog.h"

namespace testsupport {

/// The lines the console log receives while it lives, with echoing to standard error off.
class ConsoleCapture {
public:
    /// One line received.
    struct Line {
        engine::LogType type;
        std::string message;
    };

    ConsoleCapture() {
        engine::ConsoleLog::SetEcho(false);
        _id = engine::ConsoleLog::MessageReceived().Subscribe(
            [this](const std::string& message, const std::string&, engine::LogType type) {
                lines.push_back({type, message});
            });
    }
    ~ConsoleCapture() {
        engine::ConsoleLog::MessageReceived().Unsubscribe(_id);
        engine::ConsoleLog::SetEcho(true);
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    /// Every message, in order.
    std::vector<std::string> Messages() const {
        std::vector<std::string> found;
        for (const auto& line : lines) found.push_back(line.message);
        return found;
    }

    /// The messages of the lines of `type`, in order.
    std::vector<std::string> Of(engine::LogType type) const {
        std::vector<std::string> found;
        for (const auto& line : lines) {
            if (line.type == type) found.push_back(line.message);
        }
        return found;
    }

    /// How many lines say exactly `message`.
    int Count(const std::string& message) const {
        int count = 0;
        for (const auto& line : lines) count += line.message == message;
        return count;
    }

    /// The lines received so far; tests may clear them.
    std::vector<Line> lines;

private:
    engine::ConsoleLog::MessageEvent::SubscriptionId _id = 0;
};

}  // namespace testsupport
