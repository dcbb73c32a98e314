/*
 * Checks how analytics events store parameters and print them. Both event classes start with type
 * and version, keep insertion order and print a parameter as key, value and postfix, so the
 * expected strings pin down order and content at once. The tests also cover duplicate keys, with
 * and without override, and the required parameters added by a later call.
 */
#include <gtest/gtest.h>

#include <string>

#include "analytics/AnalyticsExceptions.h"
#include "analytics/RawAnalitycsEvent.h"
#include "analytics/ValidatedAnalyticsEvent.h"
#include "util/Errors.h"

namespace analytics {
namespace {

TEST(AnalyticsEventTest, AFreshEventStartsWithTypeAndVersionAndPrintsItsClass) {
    const ValidatedAnalyticsEvent validated("registration");
    // An empty postfix still leaves its colon, as in "type:registration:;".
    EXPECT_EQ(validated.ToString(), "ValidatedAnalyticsEvent type:registration:;v:2:;");
    EXPECT_EQ(validated.EventType(), "registration");
    // Asserted, not expected, because the next lines index into the list.
    ASSERT_EQ(validated.EventParameters().size(), 2u);
    EXPECT_EQ(validated.EventParameters()[1].Value(), AnalyticsValue(std::string("2")));
    EXPECT_EQ(validated.EventParameters()[1].Postfix(), "");

    RawAnalitycsEvent raw("fps");
    raw.AddEventParameter("fps", std::int32_t{60}, "/ui8");
    EXPECT_EQ(raw.ToString(), "RawAnalitycsEvent type:fps:;v:2:;fps:60:/ui8;");
}

TEST(AnalyticsEventTest, EmptyTypeOrKeyIsAnArgumentError) {
    // Catching by hand gives access to the message and parameter name; FAIL is reached only when
    // nothing is thrown.
    try {
        RawAnalitycsEvent event("");
        FAIL() << "no error";
    } catch (const util::ArgumentException& e) {
        EXPECT_EQ(e.Message(), "type can not be null or emprty!");
        EXPECT_EQ(e.ParamName(), "type");
    }
    RawAnalitycsEvent event("t");
    try {
        event.AddEventParameter("", std::string("x"), "");
        FAIL() << "no error";
    } catch (const util::ArgumentException& e) {
        EXPECT_EQ(e.Message(), "key can not be null or emprty!");
        EXPECT_EQ(e.ParamName(), "key");
    }
    // The refused parameter left nothing behind: only type and v remain.
    EXPECT_EQ(event.EventParameters().size(), 2u);
}

TEST(AnalyticsEventTest, ADuplicateKeyFailsWithoutOverrideAndIsReplacedInPlaceWithIt) {
    ValidatedAnalyticsEvent event("user_progression");
    event.AddIntParameter("weight", 3, IntPostfixTypeLimit::ui16);
    event.AddBoolParameter("done", true);
    try {
        event.AddIntParameter("weight", 4, IntPostfixTypeLimit::ui16);
        FAIL() << "no error";
    } catch (const AnalyticsEventParameterAlreadyExistsException& e) {
        EXPECT_STREQ(e.what(), "Event already has parameter Key:weight and value: 3:/ui16");
    }
    // The refused 4 must leave the stored 3 in place.
    EXPECT_EQ(event.ToString(), "ValidatedAnalyticsEvent type:user_progression:;v:2:;weight:3:/ui16;done:1:/b;");

    // With override the value and the postfix both change, but weight keeps its place before done.
    event.AddIntParameter("weight", -7, IntPostfixTypeLimit::i8, true);
    EXPECT_EQ(event.ToString(), "ValidatedAnalyticsEvent type:user_progression:;v:2:;weight:-7:/i8;done:1:/b;");
}

// "Key" and "key" are two parameters, so the comparison respects case.
TEST(AnalyticsEventTest, KeysCompareExactly) {
    RawAnalitycsEvent event("t");
    event.AddEventParameter("Key", std::string("a"), "/s");
    event.AddEventParameter("key", std::string("b"), "/s");
    EXPECT_EQ(event.ToString(), "RawAnalitycsEvent type:t:;v:2:;Key:a:/s;key:b:/s;");
}

TEST(AnalyticsEventTest, TheRawEventTakesAnythingButDuplicates) {
    RawAnalitycsEvent event("raw");
    // A special key, a reserved key, an empty postfix, a value far past any limit.
    event.AddEventParameter("uid", std::string(20000, 'x'), "");
    event.AddEventParameter("hour", std::int64_t{-1}, "/whatever");
    event.AddEventParameter("arr", std::vector<std::string>(30, "s"), "/arrpd8");
    event.SetRequiredParamerters("not a project!", "Android", "1.2");
    // Two initial parameters, three added here and three required ones make 8.
    ASSERT_EQ(event.EventParameters().size(), 8u);
    // A single parameter prints as value and postfix, without its key.
    EXPECT_EQ(event.EventParameters()[5].ToString(), "not a project!:");
    // Version is stored before the environment, though the call passes it last.
    EXPECT_EQ(event.EventParameters()[6].ToString(), "1.2:/pd16");
    EXPECT_EQ(event.EventParameters()[7].ToString(), "Android:/pd32");
    // Raw required parameters never override, not even "env".
    EXPECT_THROW(event.SetRequiredParamerters("p", "Desktop", "1.3"), AnalyticsEventParameterAlreadyExistsException);
    // The override must hit index 2, the place uid took when it was first added.
    event.AddEventParameter("uid", std::string("u"), "", true);
    EXPECT_EQ(event.EventParameters()[2].ToString(), "u:");
}

TEST(AnalyticsEventTest, RequiredParametersOfAValidatedEventInOrderAndOnlyEnvironmentTwice) {
    ValidatedAnalyticsEvent event("registration");
    event.SetRequiredParamerters("ZuqOvandrel", "Android", "1.2");
    EXPECT_EQ(event.ToString(),
              "ValidatedAnalyticsEvent type:registration:;v:2:;project:ZuqOvandrel:;version:1.2:/pd16;"
              "env:Android:/pd32;");
    // The repeated call fails, and the string expected below still has version 1.2, so 1.3 must
    // not get in.
    EXPECT_THROW(event.SetRequiredParamerters("ZuqOvandrel", "Desktop", "1.3"),
                 AnalyticsEventParameterAlreadyExistsException);
    // Setting the environment alone does replace the stored value, and env stays last.
    event.SetKiwoEnvironment("Desktop");
    EXPECT_EQ(event.ToString(),
              "ValidatedAnalyticsEvent type:registration:;v:2:;project:ZuqOvandrel:;version:1.2:/pd16;"
              "env:Desktop:/pd32;");
}

}  // namespace
}  // namespace analytics
