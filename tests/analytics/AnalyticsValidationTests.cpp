/*
 * Pins down what ValidatedAnalyticsEvent accepts and the exact error texts it gives: number
 * ranges, string and array limits, special and reserved keys, project names, postfix lookups, time
 * spans and money. A typed add checks its key and value, then passes them to the OnValidate
 * callbacks, then tests for a duplicate and stores the parameter. A refused add leaves the event
 * as it was, which the tests check by size: a new event already holds type and v, so 2 means
 * nothing was added and 3 means one parameter was. OnValidate belongs to the rules and not to one
 * event, so subscriptions have to be removed before the next test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "analytics/AnalyticsExceptions.h"
#include "analytics/AnalyticsValidationRules.h"
#include "analytics/ValidatedAnalyticsEvent.h"

namespace analytics {
namespace {

using namespace std::chrono_literals;

/// The message of the `E` that `action` raises; fails the test when it raises none or another.
template <class E>
std::string MessageOf(const std::function<void()>& action) {
    // The handler for E comes first; after the one for std::exception it would never be reached
    // for types derived from that class.
    try {
        action();
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "other error: " << e.what();
        return {};
    }
    // ADD_FAILURE records the failure and carries on. The fatal FAIL() contains a plain return and
    // cannot be used in a function that returns a string.
    ADD_FAILURE() << "no error";
    return {};
}

/// The parameters after "type" and "v", as `ToString` prints them.
std::string Added(const ValidatedAnalyticsEvent& event) {
    // A fresh event of the same type prints only its opening parameters, so the length of that
    // text is where the added ones begin. This works while nothing has overridden type or v with
    // text of another length.
    const std::string text = event.ToString();
    const std::string fresh = ValidatedAnalyticsEvent(event.EventType()).ToString();
    return text.substr(fresh.size());
}

// The add is kept as a function and run later, so each case gets an event of its own and one
// refused value cannot affect the next.
struct RangeCase {
    std::string name;
    std::function<void(ValidatedAnalyticsEvent&)> add;
    std::string message;  // empty: passes
};

TEST(AnalyticsValidationTest, EveryRangeAtItsBoundsAndOnePastThem) {
    using I = IntPostfixTypeLimit;
    using L = LongPostfixTypeLimit;
    // The helpers capture by value because the returned lambdas are stored in the table and run
    // after the helper's own parameters are gone.
    const auto addInt = [](std::int32_t v, I p) {
        return [=](ValidatedAnalyticsEvent& e) { e.AddIntParameter("k", v, p); };
    };
    const auto addLong = [](std::int64_t v, L p) {
        return [=](ValidatedAnalyticsEvent& e) { e.AddLongParameter("k", v, p); };
    };
    const auto intArray = [](std::vector<std::int32_t> v, I p) {
        return [=](ValidatedAnalyticsEvent& e) { e.AddIntArray("k", v, p); };
    };
    const auto longArray = [](std::vector<std::int64_t> v, L p) {
        return [=](ValidatedAnalyticsEvent& e) { e.AddLongArray("k", v, p); };
    };
    // The 8- and 16-bit limits apply to int32 values, the 32- and 64-bit ones to int64. Each
    // checked range is tried at both ends and one step outside: ui8 takes 0 and 255 but not -1 or
    // 256. The 64-bit limits have no check, so ui64 accepts -1. Arrays are checked in order and
    // name the first fault: {1, 300, -5} reports 300. Setters use the same checks with their own
    // key, as in SetAge(256), which names "age".
    const std::vector<RangeCase> cases{
        {"ui8 low", addInt(0, I::ui8), ""},
        {"ui8 high", addInt(255, I::ui8), ""},
        {"ui8 below", addInt(-1, I::ui8), "Value -1 not unsigned int 8. Event:ev parameter:k"},
        {"ui8 above", addInt(256, I::ui8), "Value 256 not unsigned int 8. Event:ev parameter:k"},
        {"ui16 low", addInt(0, I::ui16), ""},
        {"ui16 high", addInt(65535, I::ui16), ""},
        {"ui16 below", addInt(-1, I::ui16), "Value -1 not unsigned int 16. Event:ev parameter:k"},
        {"ui16 above", addInt(65536, I::ui16), "Value 65536 not unsigned int 16. Event:ev parameter:k"},
        {"i8 low", addInt(-128, I::i8), ""},
        {"i8 high", addInt(127, I::i8), ""},
        {"i8 below", addInt(-129, I::i8), "Value -129 not int 8. Event:ev parameter:k"},
        {"i8 above", addInt(128, I::i8), "Value 128 not int 8. Event:ev parameter:k"},
        {"i16 low", addInt(-32768, I::i16), ""},
        {"i16 high", addInt(32767, I::i16), ""},
        {"i16 below", addInt(-32769, I::i16), "Value -32769 not int 16. Event:ev parameter:k"},
        {"i16 above", addInt(32768, I::i16), "Value 32768 not int 16. Event:ev parameter:k"},
        {"ui32 low", addLong(0, L::ui32), ""},
        {"ui32 high", addLong(4294967295LL, L::ui32), ""},
        {"ui32 below", addLong(-1, L::ui32), "Value -1 not unsigned int 32. Event:ev parameter:k"},
        {"ui32 above", addLong(4294967296LL, L::ui32), "Value 4294967296 not unsigned int 32. Event:ev parameter:k"},
        {"i32 low", addLong(-2147483648LL, L::i32), ""},
        {"i32 high", addLong(2147483647LL, L::i32), ""},
        {"i32 below", addLong(-2147483649LL, L::i32), "Value -2147483649 not int 32. Event:ev parameter:k"},
        {"i32 above", addLong(2147483648LL, L::i32), "Value 2147483648 not int 32. Event:ev parameter:k"},
        {"ui64 takes a negative", addLong(-1, L::ui64), ""},
        {"i64 takes the extremes", addLong(INT64_MIN, L::i64), ""},
        {"array ui8 ok", intArray({0, 255}, I::ui8), ""},
        {"array stops at the first fault", intArray({1, 300, -5}, I::ui8),
         "Value 300 not unsigned int 8. Event:ev parameter:k"},
        {"array i16", intArray({-32768, 32768}, I::i16), "Value 32768 not int 16. Event:ev parameter:k"},
        {"array ui32", longArray({4294967295LL, -1}, L::ui32), "Value -1 not unsigned int 32. Event:ev parameter:k"},
        {"array i32", longArray({-2147483649LL}, L::i32), "Value -2147483649 not int 32. Event:ev parameter:k"},
        {"array ui64 unchecked", longArray({-1, INT64_MAX}, L::ui64), ""},
        {"age", [](ValidatedAnalyticsEvent& e) { e.SetAge(256); },
         "Value 256 not unsigned int 8. Event:ev parameter:age"},
        {"age ok", [](ValidatedAnalyticsEvent& e) { e.SetAge(255); }, ""},
        {"solvency", [](ValidatedAnalyticsEvent& e) { e.SetSolvency(-129); },
         "Value -129 not int 8. Event:ev parameter:solvency"},
        {"solvency ok", [](ValidatedAnalyticsEvent& e) { e.SetSolvency(-128); }, ""},
        {"visits", [](ValidatedAnalyticsEvent& e) { e.SetVisits(-1); },
         "Value -1 not unsigned int 32. Event:ev parameter:visits"},
        {"visits ok", [](ValidatedAnalyticsEvent& e) { e.SetVisits(INT32_MAX); }, ""},
        {"level", [](ValidatedAnalyticsEvent& e) { e.SetLevel(4294967296LL); },
         "Value 4294967296 not unsigned int 32. Event:ev parameter:level"},
        {"level ok", [](ValidatedAnalyticsEvent& e) { e.SetLevel(4294967295LL); }, ""},
        {"sex", [](ValidatedAnalyticsEvent& e) { e.SetSex(static_cast<SexTypeLimit>(3)); }, "Sex has invalid value 3"},
        {"sex ok", [](ValidatedAnalyticsEvent& e) { e.SetSex(SexTypeLimit::Male); }, ""},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ValidatedAnalyticsEvent event("ev");
        if (c.message.empty()) {
            // Three parameters are type, v and the new one.
            EXPECT_NO_THROW(c.add(event));
            EXPECT_EQ(event.EventParameters().size(), 3u);
        } else {
            EXPECT_EQ(MessageOf<AnalyticsEventValidationException>([&] { c.add(event); }), c.message);
            EXPECT_EQ(event.EventParameters().size(), 2u);
        }
    }
}

TEST(AnalyticsValidationTest, StringLimitsCountUtf8Bytes) {
    const std::string twoByte = "\xC3\xA9";  // one character, two bytes
    std::string threeHundredCharacters;
    for (int i = 0; i < 300; ++i) threeHundredCharacters += twoByte;
    // The last case is what tells bytes from characters: 300 characters are within 500, but at two
    // bytes each they make 600 and are refused.
    const std::vector<std::pair<std::string, bool>> shortCases{
        {std::string(500, 'a'), true}, {std::string(501, 'a'), false}, {threeHundredCharacters, false}};
    for (const auto& [value, passes] : shortCases) {
        SCOPED_TRACE(value.size());
        // These five share the 500-byte limit; LongString has a larger one and is tested on its
        // own below.
        for (const StringPostfixTypeLimit postfix :
             {StringPostfixTypeLimit::String, StringPostfixTypeLimit::Pd8, StringPostfixTypeLimit::Pd16,
              StringPostfixTypeLimit::Td8, StringPostfixTypeLimit::Td16}) {
            ValidatedAnalyticsEvent event("ev");
            if (passes) {
                EXPECT_NO_THROW(event.AddStringParameter("name", value, postfix));
            } else {
                EXPECT_EQ(MessageOf<AnalyticsEventValidationException>(
                              [&] { event.AddStringParameter("name", value, postfix); }),
                          "Value too long " + std::to_string(value.size()) +
                              " bytes. Limit 500 bytes. EventType:ev EventParameter:name Value:" + value);
            }
        }
    }
    ValidatedAnalyticsEvent event("ev");
    // Exactly 10000 bytes still pass, and 10001 do not. The message gives this limit as "10kb" and
    // not as a byte count.
    event.AddStringParameter("long", std::string(10000, 'a'), StringPostfixTypeLimit::LongString);
    EXPECT_EQ(
        MessageOf<AnalyticsEventValidationException>(
            [&] { event.AddStringParameter("longer", std::string(10001, 'b'), StringPostfixTypeLimit::LongString); }),
        "Value too long 10001 bytes. Limit 10kb. EventType:ev EventParameter:longer Value:" + std::string(10001, 'b'));
    // The setters check their values too.
    EXPECT_EQ(
        MessageOf<AnalyticsEventValidationException>([&] { event.SetUid(std::string(501, 'u')); }),
        "Value too long 501 bytes. Limit 500 bytes. EventType:ev EventParameter:uid Value:" + std::string(501, 'u'));
    // The oversized text is the third argument, the version. The project and environment are
    // acceptable, so only the version can cause the error.
    EXPECT_THROW(event.SetRequiredParamerters("p", "env", std::string(501, 'v')), AnalyticsEventValidationException);
    EXPECT_THROW(event.SetKiwoEnvironment(std::string(501, 'e')), AnalyticsEventValidationException);
}

TEST(AnalyticsValidationTest, StringArraysAreCountedBeforeTheirElements) {
    ValidatedAnalyticsEvent event("ev");
    // Meets both limits at once, ten elements of 500 bytes each, and has to pass.
    event.AddStringArray("ten", std::vector<std::string>(10, std::string(500, 'a')),
                         StringArrayPostfixTypeLimit::arrpd8);
    // Eleven elements that would each fail: the count is what is reported.
    EXPECT_EQ(MessageOf<AnalyticsEventValidationException>([&] {
                  event.AddStringArray("eleven", std::vector<std::string>(11, std::string(501, 'a')),
                                       StringArrayPostfixTypeLimit::arrtd16);
              }),
              "String array elements count is 11, but maximum 10. EventType:ev EventParameter:eleven postfix:arrtd16");
    EXPECT_EQ(
        MessageOf<AnalyticsEventValidationException>([&] {
            // The error quotes the 501-byte element and not the 600-byte one after it, so checking
            // stops at the first that is too long.
            event.AddStringArray("bad", {"ok", std::string(501, 'x'), std::string(600, 'y')},
                                 StringArrayPostfixTypeLimit::arrpd16);
        }),
        "Value too long 501 bytes. Limit 500 bytes. EventType:ev EventParameter:bad Value:" + std::string(501, 'x'));
    EXPECT_EQ(Added(event).substr(0, 4), "ten:");
    // Only "ten" was stored. An array that fails on its second element does not leave its first
    // one behind.
    EXPECT_EQ(event.EventParameters().size(), 3u);
    EXPECT_EQ(event.EventParameters()[2].Postfix(), "/arrpd8");
}

TEST(AnalyticsValidationTest, SpecialKeysAreRefusedByEveryTypedAddWhateverTheirCase) {
    // One entry for each typed add, with a value that would otherwise be accepted, so that only
    // the key can be the reason for a refusal.
    const std::vector<std::function<void(ValidatedAnalyticsEvent&, const std::string&)>> adds{
        [](auto& e, const auto& k) { e.AddStringParameter(k, "v", StringPostfixTypeLimit::String); },
        [](auto& e, const auto& k) { e.AddIntParameter(k, 1, IntPostfixTypeLimit::ui8); },
        [](auto& e, const auto& k) { e.AddLongParameter(k, 1, LongPostfixTypeLimit::i64); },
        [](auto& e, const auto& k) { e.AddBoolParameter(k, true); },
        [](auto& e, const auto& k) { e.AddMoneyParameter(k, 1.5, MoneyPrecisions::CountSymbolsAfterDot_2); },
        [](auto& e, const auto& k) { e.AddDateParameter(k, {}, DateTimePostfixTypeLimit::Date); },
        [](auto& e, const auto& k) { e.AddIpParameter(k, "127.0.0.1"); },
        [](auto& e, const auto& k) { e.AddIntArray(k, {1}, IntPostfixTypeLimit::ui8); },
        [](auto& e, const auto& k) { e.AddLongArray(k, {1}, LongPostfixTypeLimit::ui64); },
        [](auto& e, const auto& k) { e.AddStringArray(k, {"a"}, StringArrayPostfixTypeLimit::arrpd8); },
        [](auto& e, const auto& k) { e.AddTimeSpan(k, 5s); },
    };
    for (const std::string key : {"uid",    "UID",  "Currency_Soft", "sex",     "env",    "date",         "ip",
                                  "email",  "age",  "level",         "partner", "count",  "value",        "solvency",
                                  "amount", "site", "pay",           "visits",  "subenv", "currency_hard"}) {
        for (std::size_t i = 0; i < adds.size(); ++i) {
            SCOPED_TRACE(key + " with add " + std::to_string(i));
            ValidatedAnalyticsEvent event("session_start");
            // The text quotes the key as the caller wrote it, so "UID" is reported as "UID"
            // although it is matched without regard to case.
            EXPECT_EQ(MessageOf<AnalyticsWrongUseSpecialParameterNameException>([&] { adds[i](event, key); }),
                      "Attempt to use a special event parameter " + key +
                          " for event session_start! This parameter must be added by special for this parameter "
                          "function ");
            EXPECT_EQ(event.EventParameters().size(), 2u);
        }
    }
    // The set holds the keys in lower case and compares exactly.
    using R = AnalyticsValidationRules;
    // The loop above uses 20 spellings, with uid among them twice, which gives the 19 names of the
    // set.
    EXPECT_EQ(R::SpecialParameterNames.size(), 19u);
    EXPECT_TRUE(R::SpecialParameterNames.contains("currency_hard"));
    EXPECT_EQ(R::SpecialParameterNames.count("UID"), 0u);
    EXPECT_EQ(R::SpecialParameterNames.count("uid"), 1u);
    EXPECT_FALSE(R::SpecialParameterNames.contains("subtype"));
    // The set itself does not find "UID", so the lower-casing is done in IsSpecialParameterName.
    // Code that looks into the set directly has to lower the key first.
    EXPECT_TRUE(R::IsSpecialParameterName("UID"));
    // Near misses are ordinary keys.
    ValidatedAnalyticsEvent event("ev");
    // "uids" is longer than the special "uid" and "u" is shorter, so both would be caught if only
    // part of the key were compared.
    event.AddStringParameter("user_status", "new", StringPostfixTypeLimit::String);
    event.AddStringParameter("uids", "a", StringPostfixTypeLimit::String);
    event.AddStringParameter("u", "b", StringPostfixTypeLimit::String);
    EXPECT_EQ(Added(event), "user_status:new:/s;uids:a:/s;u:b:/s;");
}

TEST(AnalyticsValidationTest, ReservedKeysAreRefusedWithTheirOwnTexts) {
    // The end of the text names what the field is calculated from: the ip, the regdate or the
    // date. Mixed-case keys show that matching ignores case while the text keeps the caller's
    // spelling.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"geo_city", "! This field authocalculated from ip"},
        {"GEO_Country", "! This field authocalculated from ip"},
        {"regage", "! This field authocalculated from regdate parameter"},
        {"true_regage", "! This field authocalculated from regdate parameter"},
        {"True_RegDate", "! This field authocalculated from regdate parameter"},
        {"Hour", "! This field authocalculated from date parameter"},
    };
    for (const auto& [key, text] : cases) {
        SCOPED_TRACE(key);
        ValidatedAnalyticsEvent event("session_start");
        EXPECT_EQ(MessageOf<AnalyticsWrongUseReservedParameterNameException>(
                      [&] { event.AddIntParameter(key, 1, IntPostfixTypeLimit::ui8); }),
                  "Attempt to use a reserved event parameter " + key + " for event session_start" + text);
        // The same error comes from the rule called directly, which takes the event type before
        // the key.
        EXPECT_EQ(MessageOf<AnalyticsWrongUseReservedParameterNameException>(
                      [&] { AnalyticsValidationRules::ValidateSpecialEventParameterKey("session_start", key); }),
                  "Attempt to use a reserved event parameter " + key + " for event session_start" + text);
    }
}

TEST(AnalyticsValidationTest, ProjectNamesAreAsciiLettersAndDigits) {
    // An empty name passes, because the rule looks at the characters that are there and has
    // nothing to say about length. AnalyticsConfig is what refuses an empty project.
    for (const std::string name : {"ZuqOvandrel", "abc019XYZ", ""}) {
        EXPECT_NO_THROW(AnalyticsValidationRules::ValidateProjectName(name)) << name;
    }
    // The fourth name fails on the bytes C3 and A9, which lie outside ASCII even though they spell
    // a letter.
    for (const std::string name : {"Zuq Ovandrel", "zuq-ovandrel", "zuq_1", "caf\xC3\xA9", "a/"}) {
        SCOPED_TRACE(name);
        ValidatedAnalyticsEvent event("ev");
        EXPECT_EQ(MessageOf<AnalyticsProjectNameValidationException>(
                      [&] { event.SetRequiredParamerters(name, "Android", "1.0"); }),
                  "Project name has unsupported char!!! Supported only 0-9 a-z A-Z");
        // The project is checked before anything is stored, so the version and environment from
        // the same call are not left in the event.
        EXPECT_EQ(event.EventParameters().size(), 2u);
    }
}

TEST(AnalyticsValidationTest, PostfixLookupsAndTheirFaults) {
    using R = AnalyticsValidationRules;
    // Single values and arrays share one enum for numbers, and the method called decides the form:
    // i32 is "/i32" for a value and "/arri32" for an array.
    EXPECT_EQ(R::GetStringPostfixByEnum(StringPostfixTypeLimit::Td16), "/td16");
    EXPECT_EQ(R::GetStringPostfixByEnum(StringPostfixTypeLimit::LongString), "/longs");
    EXPECT_EQ(R::GetIntPostfixByEnum(IntPostfixTypeLimit::i8), "/i8");
    EXPECT_EQ(R::GetArrayIntPostfixByEnum(IntPostfixTypeLimit::ui16), "/arrui16");
    EXPECT_EQ(R::GetLongPostfixByEnum(LongPostfixTypeLimit::ui64), "/ui64");
    EXPECT_EQ(R::GetArrayLongPostfixByEnum(LongPostfixTypeLimit::i32), "/arri32");
    EXPECT_EQ(R::GetArrayStringPostfixByEnum(StringArrayPostfixTypeLimit::arrtd8), "/arrtd8");
    EXPECT_EQ(R::GetDatetimePostfixByEnum(DateTimePostfixTypeLimit::DateTime), "/datetime");

    // Catches only std::out_of_range, so an error of another type leaves the lambda and fails the
    // test. Both results are made std::string explicitly because a lambda with a deduced return
    // type needs the same type in each return.
    const auto outOfRange = [](const std::function<void()>& lookup) {
        try {
            lookup();
        } catch (const std::out_of_range& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    // The casts make enum values that have no postfix, and the error text is nothing but the
    // number.
    EXPECT_EQ(outOfRange([] { R::GetStringPostfixByEnum(static_cast<StringPostfixTypeLimit>(6)); }), "6");
    EXPECT_EQ(outOfRange([] { R::GetIntPostfixByEnum(static_cast<IntPostfixTypeLimit>(-1)); }), "-1");
    EXPECT_EQ(outOfRange([] { R::GetArrayLongPostfixByEnum(static_cast<LongPostfixTypeLimit>(4)); }), "4");
    EXPECT_EQ(outOfRange([] { R::GetDatetimePostfixByEnum(static_cast<DateTimePostfixTypeLimit>(2)); }), "2");

    // A typed add with such a postfix fails at the lookup and adds nothing.
    ValidatedAnalyticsEvent event("ev");
    EXPECT_THROW(event.AddIntParameter("k", 1, static_cast<IntPostfixTypeLimit>(9)), std::out_of_range);
    EXPECT_EQ(event.EventParameters().size(), 2u);
    EXPECT_EQ(EnumName(StringArrayPostfixTypeLimit::arrpd16), "arrpd16");
    // A value without a name is printed as its number, so an error text can still be built for it.
    EXPECT_EQ(EnumName(static_cast<SexTypeLimit>(7)), "7");
}

TEST(AnalyticsValidationTest, TypedAddsStoreTheirValuesWithTheirPostfixes) {
    ValidatedAnalyticsEvent event("ev");
    // The extra 999 ms must be dropped and not rounded up: both date forms below store 1766534400
    // and not 1766534401.
    const auto instant = DateTimeExtensions::FromUnixTimestamp(std::int64_t{1766534400}) + 999ms;
    event.AddDateParameter("d", instant, DateTimePostfixTypeLimit::Date);
    event.AddDateParameter("dt", instant, DateTimePostfixTypeLimit::DateTime);
    event.AddIpParameter("addr", "10.0.0.1");
    event.AddBoolParameter("yes", true);
    event.AddBoolParameter("no", false);
    event.AddLongParameter("big", 5000000000LL, LongPostfixTypeLimit::i64);
    event.AddIntArray("ia", {1, 2}, IntPostfixTypeLimit::i8);
    event.AddLongArray("la", {3}, LongPostfixTypeLimit::ui32);
    event.AddStringArray("sa", {"x", "y"}, StringArrayPostfixTypeLimit::arrtd16);
    // Date and DateTime store the same number of seconds and differ only in the postfix. Booleans
    // are stored as 1 and 0, and array elements are joined by commas without spaces.
    EXPECT_EQ(Added(event),
              "d:1766534400:/d;dt:1766534400:/datetime;addr:10.0.0.1:/ip;yes:1:/b;no:0:/b;big:5000000000:/i64;"
              "ia:[1,2]:/arri8;la:[3]:/arrui32;sa:[x,y]:/arrtd16;");

    ValidatedAnalyticsEvent setters("ev");
    setters.SetUid("u1");
    setters.SetEmail("a@b");
    setters.SetAge(30);
    setters.SetSubEnvironment("sub");
    setters.SetSex(SexTypeLimit::Female);
    setters.SetSolvency(-3);
    setters.SetLevel(7);
    setters.SetPartner("p");
    setters.SetRegDate(instant);
    setters.SetEventDate(instant);
    // With the override flag the stored date is replaced where it stands: it appears once in the
    // text below, still between regdate and ip, with the later second.
    setters.SetEventDate(instant + 1s, true);
    setters.SetIp("::1");
    setters.SetSoftCurrency(-5);
    setters.SetHardCurrency(6);
    setters.SetSite("s");
    setters.SetVisits(2);
    // Most setters store an empty postfix, so their entries end in ":;", while the two currencies
    // carry "/i64". The run of colons in "ip:::1:" is the separator followed by the address "::1".
    EXPECT_EQ(Added(setters),
              "uid:u1:;email:a@b:;age:30:;subenv:sub:;sex:1:;solvency:-3:;level:7:;partner:p:;regdate:1766534400:;"
              "date:1766534401:;ip:::1:;currency_soft:-5:/i64;currency_hard:6:/i64;site:s:;visits:2:;");
    // The printed text cannot show the stored type, so these compare against a value built from
    // int64 for the level and from int32 for the age.
    EXPECT_EQ(setters.EventParameters().Find("level")->Value(), AnalyticsValue(std::int64_t{7}));
    EXPECT_EQ(setters.EventParameters().Find("age")->Value(), AnalyticsValue(std::int32_t{30}));
    // Without the override flag a second set is refused, also for the date that was overridden a
    // moment ago.
    EXPECT_THROW(setters.SetUid("again"), AnalyticsEventParameterAlreadyExistsException);
    EXPECT_THROW(setters.SetEventDate(instant), AnalyticsEventParameterAlreadyExistsException);
}

TEST(AnalyticsValidationTest, TimeSpansAreWholeSecondsAndNeverNegative) {
    // Fractions are cut off, so 1999 ms gives 1, and negative or NaN spans give 0. Converting a
    // double of 2^63 or more to int64 is undefined in C++, so such spans have to be caught first
    // and stored as INT64_MAX. 9.21e18 lies just under 2^63 and is still converted as it is.
    const std::vector<std::pair<std::chrono::duration<double>, std::int64_t>> cases{
        {-5s, 0},
        {0s, 0},
        {1999ms, 1},
        {90min, 5400},
        {std::chrono::duration<double>(-0.5), 0},
        {std::chrono::duration<double>(std::numeric_limits<double>::quiet_NaN()), 0},
        {std::chrono::duration<double>(9.21e18), 9210000000000000000},
        {std::chrono::duration<double>(0x1p63), INT64_MAX},
        {std::chrono::duration<double>(1e300), INT64_MAX}};
    for (const auto& [time, seconds] : cases) {
        SCOPED_TRACE(time.count());
        ValidatedAnalyticsEvent event("ev");
        event.AddTimeSpan("duration", time);
        const AnalyticsEventParameter* stored = event.EventParameters().Find("duration");
        // Find returns a pointer that is null when the key is missing, so this has to stop the
        // test before the pointer is used.
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->Value(), AnalyticsValue(seconds));
        EXPECT_EQ(stored->Postfix(), "/ui64");
    }
}

/// An event that reshapes its long adds: `AddTimeSpan` goes through the virtual slot.
class DoublingEvent : public ValidatedAnalyticsEvent {
public:
    DoublingEvent() : ValidatedAnalyticsEvent("doubling") {}
    void AddLongParameter(std::string_view key, std::int64_t value, LongPostfixTypeLimit postfix,
                          bool canOverride) override {
        // The qualified name calls the base version. An unqualified call would come back to this
        // override without end.
        ValidatedAnalyticsEvent::AddLongParameter(key, value * 2, postfix, canOverride);
    }
};

TEST(AnalyticsValidationTest, ADerivedEventReshapesTheTimeSpan) {
    DoublingEvent event;
    event.AddTimeSpan("t", 21s);
    // 21 seconds become 42, which shows that AddTimeSpan calls the overridable AddLongParameter
    // and does not store the number by itself.
    EXPECT_EQ(event.EventParameters().Find("t")->Value(), AnalyticsValue(std::int64_t{42}));
}

TEST(AnalyticsValidationTest, MoneyIsRoundedHalfAwayFromZeroFromItsShortestDecimal) {
    using P = MoneyPrecisions;
    struct Case {
        double value;
        const P& precision;
        std::string text;
        std::string postfix;
    };
    // Rounding works on the shortest decimal digits that read back as the same double. 9.995 is
    // held in binary slightly below that value and would round to 9.99, but its digits "9.995"
    // give 10.00. A result of zero loses its sign, so -0.001 gives "0.00", while -0.005 rounds to
    // "-0.01". A carry may lengthen the number, as 999.9999995 does, and 1e21 is written out
    // without an exponent.
    const std::vector<Case> cases{
        {12.345, P::CountSymbolsAfterDot_2, "12.35", "/m2"},
        {-12.345, P::CountSymbolsAfterDot_2, "-12.35", "/m2"},
        {0.0, P::CountSymbolsAfterDot_1, "0.0", "/m1"},
        {-0.0, P::CountSymbolsAfterDot_1, "0.0", "/m1"},
        {-0.001, P::CountSymbolsAfterDot_2, "0.00", "/m2"},
        {-0.005, P::CountSymbolsAfterDot_2, "-0.01", "/m2"},
        {2.5, P::CountSymbolsAfterDot_1, "2.5", "/m1"},
        {0.05, P::CountSymbolsAfterDot_1, "0.1", "/m1"},
        {9.995, P::CountSymbolsAfterDot_2, "10.00", "/m2"},
        {999.9999995, P::CountSymbolsAfterDot_6, "1000.000000", "/m6"},
        {1.0, P::CountSymbolsAfterDot_3, "1.000", "/m3"},
        {1.23456789, P::CountSymbolsAfterDot_4, "1.2346", "/m4"},
        {0.1 + 0.2, P::CountSymbolsAfterDot_5, "0.30000", "/m5"},
        {1e21, P::CountSymbolsAfterDot_1, "1000000000000000000000.0", "/m1"},
        {1.5e-7, P::CountSymbolsAfterDot_6, "0.000000", "/m6"},
        {5e-7, P::CountSymbolsAfterDot_6, "0.000001", "/m6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ValidatedAnalyticsEvent event("purchase");
        event.AddMoneyParameter("price", c.value, c.precision);
        // Indexes 0 and 1 are type and v, so the price is at 2.
        const AnalyticsEventParameter& stored = event.EventParameters()[2];
        // Money is stored as text and not as a number, which keeps trailing zeros such as those in
        // "1.000".
        EXPECT_EQ(stored.Value(), AnalyticsValue(c.text));
        EXPECT_EQ(stored.Postfix(), c.postfix);
    }
    ValidatedAnalyticsEvent event("purchase");
    // Infinity and NaN have no decimal digits to round, so they are refused with the same error
    // type as values out of range.
    EXPECT_THROW(event.AddMoneyParameter("price", std::numeric_limits<double>::infinity(), P::CountSymbolsAfterDot_2),
                 AnalyticsEventValidationException);
    EXPECT_THROW(event.AddMoneyParameter("price", std::nan(""), P::CountSymbolsAfterDot_2),
                 AnalyticsEventValidationException);
    EXPECT_EQ(event.EventParameters().size(), 2u);
}

/// Subscribes a callback to `OnValidate` for the fixture's lifetime.
class ValidationHookTest : public ::testing::Test {
protected:
    void Subscribe(AnalyticsValidationRules::CustomValidationCallback handler) {
        // The id is kept because it is the only handle with which TearDown can remove the
        // callback.
        _ids.push_back(AnalyticsValidationRules::OnValidate.Subscribe(std::move(handler)));
    }
    // Runs even when a test stops at a failed assertion. The callbacks hold references to local
    // variables of the test body, so one left subscribed would touch dead variables at the next
    // validated add.
    void TearDown() override {
        for (const auto id : _ids) AnalyticsValidationRules::OnValidate.Unsubscribe(id);
    }

private:
    std::vector<AnalyticsValidationRules::ValidationEvent::SubscriptionId> _ids;
};

TEST_F(ValidationHookTest, CallbacksSeeEveryValidatedAddAfterItsChecksAndBeforeTheDuplicateTest) {
    std::vector<std::string> seen;
    Subscribe([&](const ValidatedAnalyticsEvent& evt, std::string_view key, const AnalyticsValue& value,
                  std::string_view postfix) {
        // Each entry reads "type key=value/postfix", which puts everything a callback is given
        // into one comparable line.
        seen.push_back(evt.EventType() + " " + std::string(key) + "=" + ValueText(value) + std::string(postfix));
    });
    ValidatedAnalyticsEvent event("ev");
    // One call, but three validated adds: the callback sees project, version and env one after the
    // other.
    event.SetRequiredParamerters("P", "Android", "1.0");
    event.AddIntParameter("fps", 60, IntPostfixTypeLimit::ui8);
    EXPECT_THROW(event.AddIntParameter("fps", 61, IntPostfixTypeLimit::ui8),
                 AnalyticsEventParameterAlreadyExistsException);
    // Its own checks run first: a value out of range never reaches the callbacks.
    EXPECT_THROW(event.AddIntParameter("slow", 300, IntPostfixTypeLimit::ui8), AnalyticsEventValidationException);
    // The refused duplicate with 61 is in the list, so callbacks run before the duplicate test and
    // must not take a call as proof that the value was stored.
    EXPECT_EQ(seen, (std::vector<std::string>{"ev project=P", "ev version=1.0/pd16", "ev env=Android/pd32",
                                              "ev fps=60/ui8", "ev fps=61/ui8"}));
}

TEST_F(ValidationHookTest, ACallbackThatRaisesStopsTheAddAndRemovedCallbacksAreNotCalled) {
    int first = 0;
    int second = 0;
    Subscribe([&](const ValidatedAnalyticsEvent&, std::string_view key, const AnalyticsValue&, std::string_view) {
        // Counted before the throw, so the refused add is included in `first`.
        ++first;
        if (key == "forbidden") throw std::runtime_error("not here");
    });
    // Subscribed directly and not through the fixture, because the test needs the id to remove
    // this callback itself.
    const auto id = AnalyticsValidationRules::OnValidate.Subscribe(
        [&](const ValidatedAnalyticsEvent&, std::string_view, const AnalyticsValue&, std::string_view) { ++second; });

    ValidatedAnalyticsEvent event("ev");
    // The callback's own exception reaches the caller unchanged, without being wrapped in a
    // validation error.
    EXPECT_THROW(event.AddBoolParameter("forbidden", true), std::runtime_error);
    EXPECT_FALSE(event.EventParameters().Contains("forbidden"));
    EXPECT_EQ(second, 0);  // the raise stops the callbacks after it too

    ASSERT_TRUE(AnalyticsValidationRules::OnValidate.Unsubscribe(id));
    event.AddBoolParameter("allowed", true);
    // The count of 2 is one run for "forbidden" and one for "allowed". `second` stays 0 for two
    // different reasons: the raise stopped the first round before its turn, and by the second
    // round it was no longer subscribed.
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 0);
}

}  // namespace
}  // namespace analytics
