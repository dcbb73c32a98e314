#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>

#include "engine/core/ConsoleLog.h"
#include "engine/core/FrameDriver.h"
#include "tasks/Tasks.h"

namespace tasks::testing {

/// The address of the error object an error pointer holds: equal addresses mean the very same
/// object, not a copy.
inline const void* ErrorObject(const std::exception_ptr& error) {
    if (!error) return nullptr;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return &e;
    } catch (...) {
        return nullptr;
    }
}

inline std::string Message(const std::exception_ptr& error) { return util::ErrorMessage(error); }

/// True when `error` holds an object of type `E` (or derived from it).
template <class E>
bool Holds(const std::exception_ptr& error) {
    return util::ErrorIs<E>(error);
}

/// The message (without the parameter suffix) and parameter name of an argument error.
struct ArgumentErrorInfo {
    std::string message;
    std::string param;
    friend bool operator==(const ArgumentErrorInfo&, const ArgumentErrorInfo&) = default;
};

inline ArgumentErrorInfo ArgumentErrorOf(const std::exception_ptr& error) {
    if (!error) return {"no error", ""};
    try {
        std::rethrow_exception(error);
    } catch (const util::ArgumentException& e) {
        return {e.Message(), e.ParamName()};
    } catch (...) {
        return {"not an argument error", ""};
    }
}

inline std::string ParamOf(const std::exception_ptr& error) { return ArgumentErrorOf(error).param; }

template <class E = std::runtime_error>
std::exception_ptr MakeError(const std::string& message) {
    return std::make_exception_ptr(E(message));
}

/// Runs `action` and returns the error it raised (empty when it raised none).
template <class F>
std::exception_ptr Raised(F&& action) {
    try {
        action();
    } catch (...) {
        return std::current_exception();
    }
    return {};
}

/// Installs a frame driver (simulated clock, work queue) and keeps the console quiet.
class TasksTest : public ::testing::Test {
protected:
    TasksTest() { engine::ConsoleLog::SetEcho(false); }
    ~TasksTest() override { engine::ConsoleLog::SetEcho(true); }

    engine::FrameDriver frames{std::chrono::milliseconds(10)};
};

}  // namespace tasks::testing
