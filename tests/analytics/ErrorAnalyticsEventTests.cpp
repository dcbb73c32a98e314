/*
 * Checks what an error event records about an exception and its description, read back from the
 * event's stored parameters. `SetException` stores a class name and the head of the stack trace,
 * and `SetDescription` stores a shortened text; both return the event itself, so calls can be
 * chained. Neither may run twice on one event, because a repeated key throws, which is why the
 * table rows each build a new event. Where console output matters, a capture is set up before the
 * event is used.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "analytics/AnalyticsExceptions.h"
#include "analytics/ErrorAnalyticsEvent.h"
#include "http/RequestManagementErrors.h"
#include "support/ConsoleCapture.h"
#include "tasks/TaskErrors.h"
#include "util/Errors.h"

namespace analytics {
namespace {

/// "subenv" and "stack_head" of `event`, as "name|head:postfix".
std::string Described(const ErrorAnalyticsEvent& event) {
    const AnalyticsEventParameter* subenv = event.EventParameters().Find("subenv");
    const AnalyticsEventParameter* head = event.EventParameters().Find("stack_head");
    // A missing parameter yields a text that matches no expected value, so the comparison fails
    // instead of a null pointer being read.
    if (!subenv || !head) return "missing";
    return ValueText(subenv->Value()) + "|" + head->ToString();
}

TEST(ErrorAnalyticsEventTest, NamesTheExceptionAndGluesTheFirstTwoLinesOfItsStack) {
    struct Case {
        std::string trace;
        std::string head;
    };
    // Lines are joined with nothing between them, and carriage returns go along with line feeds:
    // "first\r\nsecond\r\nthird" gives "firstsecond". With fewer than two lines, whatever is there
    // is kept.
    const std::vector<Case> cases{
        {"at A.Run()\nat B.Main()\nat C.Start()", "at A.Run()at B.Main()"},
        {"only one line", "only one line"},
        {"first\r\nsecond\r\nthird", "firstsecond"},
        {"", ""},
        {"first\n", "first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trace);
        testsupport::ConsoleCapture console;
        ErrorAnalyticsEvent event;
        // Comparing addresses proves that the same event comes back, not a copy.
        EXPECT_EQ(&event.SetException(util::ArgumentNullException("config"), c.trace), &event);
        EXPECT_EQ(Described(event), "ArgumentNullException|" + c.head + ":/pd32");
        // An empty trace that was passed in counts as present, so unlike an omitted one it logs
        // nothing.
        EXPECT_TRUE(console.lines.empty());
    }
    ErrorAnalyticsEvent event;
    // A new event already holds its type and version, both with an empty postfix. The 37
    // characters are 20 for the name and space, 13 for "type:errors:;" and 4 for "v:2:".
    EXPECT_EQ(event.ToString().substr(0, 37), "ErrorAnalyticsEvent type:errors:;v:2:");
}

TEST(ErrorAnalyticsEventTest, AMissingStackTraceIsAConsoleErrorAndAnEmptyHead) {
    testsupport::ConsoleCapture console;
    ErrorAnalyticsEvent event;
    // Leaving out the trace is reported on the console but does not throw, and the class name is
    // still stored.
    event.SetException(std::runtime_error("boom"));
    EXPECT_EQ(Described(event), "runtime_error|:/pd32");
    EXPECT_EQ(console.Of(engine::LogType::Error), std::vector<std::string>{"exception.StackTrace is null!"});
}

TEST(ErrorAnalyticsEventTest, TheShortClassNameIsTheNearestKnownClass) {
    // A class the event has no name for, so the name of its base is expected.
    struct Derived : util::InvalidOperationException {
        Derived() : util::InvalidOperationException("d") {}
    };
    // Exception pointers let unrelated types share one table without slicing. A derived class must
    // be matched before its base: `std::out_of_range` is also a `std::logic_error`, yet has to
    // keep its own name. The thrown int is no `std::exception` at all and falls back to
    // "Exception".
    const std::vector<std::pair<std::exception_ptr, std::string>> cases{
        {std::make_exception_ptr(AnalyticsEventValidationException("v")), "AnalyticsEventValidationException"},
        {std::make_exception_ptr(AnalyticsProjectNameValidationException()), "AnalyticsProjectNameValidationException"},
        {std::make_exception_ptr(UnexpectedServerResponseException("x")), "UnexpectedServerResponseException"},
        {std::make_exception_ptr(util::ArgumentException("a", "p")), "ArgumentException"},
        {std::make_exception_ptr(util::ObjectDisposedException("o")), "ObjectDisposedException"},
        {std::make_exception_ptr(Derived()), "InvalidOperationException"},
        {std::make_exception_ptr(tasks::TaskCanceledException()), "TaskCanceledException"},
        {std::make_exception_ptr(http::ArgumentOutOfRangeException("p", "m")), "ArgumentOutOfRangeException"},
        {std::make_exception_ptr(http::RequestTimeoutException()), "RequestTimeoutException"},
        {std::make_exception_ptr(std::out_of_range("o")), "out_of_range"},
        {std::make_exception_ptr(std::logic_error("l")), "logic_error"},
        {std::make_exception_ptr(std::bad_alloc()), "bad_alloc"},
        {std::make_exception_ptr(std::exception()), "exception"},
        {std::make_exception_ptr(42), "Exception"},
    };
    for (const auto& [error, name] : cases) {
        SCOPED_TRACE(name);
        ErrorAnalyticsEvent event;
        event.SetException(error, "line");
        EXPECT_EQ(Described(event), name + "|line:/pd32");
    }
    ErrorAnalyticsEvent event;
    EXPECT_THROW(event.SetException(std::exception_ptr{}), util::ArgumentNullException);
    // The null pointer is rejected before anything is stored, leaving just the type and version.
    EXPECT_EQ(event.EventParameters().size(), 2u);
}

TEST(ErrorAnalyticsEventTest, TheDescriptionKeepsItsFirst500Characters) {
    // One character that takes two bytes in UTF-8. 501 of them make 1002 bytes, and the kept 500
    // make 1000; a limit counted in bytes would keep only 250.
    const std::string twoByte = "\xC3\xA9";
    std::string accented;
    for (int i = 0; i < 501; ++i) accented += twoByte;
    const std::vector<std::pair<std::string, std::string>> cases{
        {"short", "short"},
        {std::string(500, 'a'), std::string(500, 'a')},
        {std::string(12000, 'b'), std::string(500, 'b')},
        {accented, accented.substr(0, 1000)},  // whole characters, not bytes
    };
    for (const auto& [descr, kept] : cases) {
        SCOPED_TRACE(descr.size());
        ErrorAnalyticsEvent event;
        EXPECT_EQ(&event.SetDescription(descr), &event);
        const AnalyticsEventParameter* stored = event.EventParameters().Find("descr");
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->Value(), AnalyticsValue(kept));
        EXPECT_EQ(stored->Postfix(), "/longs");
    }
}

TEST(ErrorAnalyticsEventTest, DescribingTwiceIsADuplicate) {
    ErrorAnalyticsEvent event;
    event.SetException(std::runtime_error("a"), "x").SetDescription("d");
    EXPECT_THROW(event.SetDescription("e"), AnalyticsEventParameterAlreadyExistsException);
    EXPECT_THROW(event.SetException(std::runtime_error("b"), "y"), AnalyticsEventParameterAlreadyExistsException);
    // Type, version, class name, stack head and description make five; the two rejected calls
    // added nothing.
    EXPECT_EQ(event.EventParameters().size(), 5u);
}

}  // namespace
}  // namespace analytics
