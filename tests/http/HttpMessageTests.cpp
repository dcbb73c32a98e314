/*
 * Checks the parts HTTP messages are built from: header collections that accept names by kind,
 * media type parsing, content made from text or bytes, and the success range of status codes. Each
 * test builds its values in memory and sends nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/HttpContent.h"
#include "http/HttpHeaders.h"
#include "http/HttpRequest.h"
#include "http/HttpResponse.h"
#include "http/HttpSettings.h"
#include "http/IRequestResponseManager.h"

namespace http {
namespace {

TEST(HttpHeaders, EachHeaderLandsInTheCollectionThatAcceptsIt) {
    struct Case {
        const char* name;
        bool inMessage;
        bool inContent;
    };
    // Names match without regard to case, but the hyphen counts: "ContentType" is an ordinary
    // message header. A space, a colon or an empty name is refused by both kinds, and TryAdd
    // reports it by returning false.
    const std::vector<Case> cases = {
        {"Server", true, false},     {"content-type", false, true}, {"Content-Length", false, true},
        {"Expires", false, true},    {"X-Trace", true, false},      {"ContentType", true, false},
        {"Bad Name", false, false},  {"", false, false},            {"a:b", false, false},
    };
    for (const auto& c : cases) {
        HttpHeaders message(HttpHeadersKind::Response);
        HttpHeaders content(HttpHeadersKind::Content);
        EXPECT_EQ(message.TryAddWithoutValidation(c.name, "v"), c.inMessage) << c.name;
        EXPECT_EQ(content.TryAddWithoutValidation(c.name, "v"), c.inContent) << c.name;
        EXPECT_EQ(message.Contains(c.name), c.inMessage) << c.name;
    }
}

TEST(HttpHeaders, RepeatedNamesCollectValuesUnderTheFirstSpelling) {
    HttpHeaders headers(HttpHeadersKind::Request);
    ASSERT_TRUE(headers.TryAddWithoutValidation("X-A", "1"));
    ASSERT_TRUE(headers.TryAddWithoutValidation("x-a", "2\r\nnot checked"));
    ASSERT_TRUE(headers.TryAddWithoutValidation("X-B", "3"));
    // Counts names, not values: "X-A" and "x-a" share one entry with two values in the order
    // added. Remove, in a third spelling, drops them both.
    ASSERT_EQ(headers.Count(), 2u);
    EXPECT_EQ(headers.Entries()[0].first, "X-A");
    EXPECT_EQ(headers.Entries()[0].second, (std::vector<std::string>{"1", "2\r\nnot checked"}));
    EXPECT_EQ(headers.FirstValue("X-A"), "1");
    EXPECT_TRUE(headers.Remove("X-a"));
    EXPECT_FALSE(headers.FirstValue("X-A").has_value());
}

TEST(MediaTypeHeaderValue, ParsesTypeAndParameters) {
    const auto parsed = MediaTypeHeaderValue::Parse(" text/html ; charset=\"ISO-8859-1\";q=1 ");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->MediaType, "text/html");
    EXPECT_EQ(parsed->CharSet(), "ISO-8859-1");
    // Writing the value back normalises it: outer spaces and quotes are gone, and parameters are
    // joined with "; ". Without a type before the first semicolon, parsing gives no value.
    EXPECT_EQ(parsed->ToString(), "text/html; charset=ISO-8859-1; q=1");
    EXPECT_FALSE(MediaTypeHeaderValue::Parse(" ; charset=utf-8").has_value());
}

TEST(HttpContent, TextContentCarriesItsTypeAndUtf8Bytes) {
    const auto text = HttpContent::FromText("h\xC3\xA9", "application/json");
    EXPECT_TRUE(text.IsTextContent());
    // One byte for "h" and two for the accented letter, so the size counts bytes and not
    // characters.
    EXPECT_EQ(text.Bytes().size(), 3u);
    EXPECT_EQ(text.Headers().FirstValue("Content-Type"), "application/json; charset=utf-8");
    const HttpContent bytes({1, 2});
    EXPECT_FALSE(bytes.IsTextContent());
    EXPECT_FALSE(bytes.ContentType().has_value());
}

TEST(HttpResponse, SuccessIsTwoHundredToTwoNinetyNine) {
    for (const auto& [code, success] : std::vector<std::pair<int, bool>>{
             {0, false}, {199, false}, {200, true}, {204, true}, {299, true}, {300, false}, {404, false}}) {
        HttpResponse response;
        response.StatusCode = code;
        EXPECT_EQ(response.IsSuccessStatusCode(), success) << code;
    }
    // An unset timeout stays empty in the settings; the 60 seconds are a separate constant and are
    // not filled in.
    EXPECT_FALSE(HttpSettings().RequestTimeout.has_value());
    EXPECT_EQ(HttpSettings::DefaultTimeout, std::chrono::seconds(60));
}

}  // namespace
}  // namespace http
