/*
 * Runs the HTTP helper functions over tables of inputs and exact results: query strings parsed,
 * built and added to addresses, headers spread over a request and its body, error messages, and
 * bodies classified and decoded. Many helpers have several overloads, for plain strings, maps,
 * optional values or shared messages, and the tests cover these side by side. No request is sent.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "http/HttpUtils.h"
#include "util/Errors.h"

namespace http {
namespace {

using Pairs = HttpUtils::QueryPairs;
using Input = HttpUtils::QueryInput;

TEST(HttpUtilsQuery, ParseQueryStringSplitsWithoutUnescaping) {
    // The query starts after the first '?', or is the whole text when there is none, so "x?y?a=1"
    // gives the key "y?a". A part with no '=' or with more than one keeps its key and gets an
    // empty value, as "c=d=e" does. "&&" yields an empty pair, but an empty query yields none.
    const std::vector<std::pair<std::string, Pairs>> cases = {
        {"", {}},
        {"?", {}},
        {"http://h/p?", {}},
        {"?a=1&b&c=d=e", {{"a", "1"}, {"b", ""}, {"c", ""}}},
        {"a=1", {{"a", "1"}}},
        {"http://h/p?a=1&&b=", {{"a", "1"}, {"", ""}, {"b", ""}}},
        {"x?y?a=1", {{"y?a", "1"}}},
        {"?a=%20+b&=v", {{"a", "%20+b"}, {"", "v"}}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(HttpUtils::ParseQueryString(text), expected) << text;
}

TEST(HttpUtilsQuery, ParseQueryStringToDictionaryKeepsTheLastValueAndGivesNoneWithoutPairs) {
    // No pairs gives an absent map and not an empty one, so callers have to check before they
    // dereference it.
    EXPECT_FALSE(HttpUtils::ParseQueryStringToDictionary("").has_value());
    EXPECT_FALSE(HttpUtils::ParseQueryStringToDictionary("http://h/p?").has_value());
    const auto map = HttpUtils::ParseQueryStringToDictionary("?a=1&b&a=2");
    ASSERT_TRUE(map.has_value());
    EXPECT_EQ(*map, (std::map<std::string, std::string>{{"a", "2"}, {"b", ""}}));
}

TEST(HttpUtilsQuery, ToQueryStringJoinsInOrderAndEscapesOnlyWhenAsked) {
    const Pairs pairs = {{"a b", "c&d"}, {"k", ""}, {"\xC3\xA9~-._", "!*'()/?="}};
    // Unescaped output can't be parsed back here: the '&' inside "c&d" would read as a separator.
    // Escaped, a space becomes %20 and not '+', UTF-8 is escaped byte by byte, and "~-._" stays as
    // it is.
    EXPECT_EQ(HttpUtils::ToQueryString(pairs, false), "a b=c&d&k=&\xC3\xA9~-._=!*'()/?=");
    EXPECT_EQ(HttpUtils::ToQueryString(pairs, true), "a%20b=c%26d&k=&%C3%A9~-._=%21%2A%27%28%29%2F%3F%3D");
    const std::map<std::string, std::string> map = {{"z", "1"}, {"a", "2"}};
    // A map is written in key order, so "a" comes before "z" however it was filled.
    EXPECT_EQ(HttpUtils::ToQueryString(map, false), "a=2&z=1");
    EXPECT_EQ(HttpUtils::ToQueryString(std::optional<Pairs>(), true), "");
    EXPECT_EQ(HttpUtils::ToQueryString(Pairs{}, true), "");
}

TEST(HttpUtilsQuery, AddQueryAppendsEscapedPairsAndAddQueryUniqueReplacesKeys) {
    struct Case {
        std::string uri;
        std::optional<Input> input;
        bool unique;
        std::string expected;
    };
    // An absent input leaves the address untouched, while an empty one still rewrites the query:
    // "?b" becomes "?b=" and a lone '?' goes. The fragment stays last. Unique removes existing
    // pairs whose key is in the input, with case counting, and then appends the whole input, so
    // a=1&a=5&b=3 with a=2 and a=4 becomes b=3&a=2&a=4.
    const std::vector<Case> cases = {
        {"http://h/p", Input{{"a", "1"}}, false, "http://h/p?a=1"},
        {"http://h/p?x=1", Input{{"a b", "v&w"}}, false, "http://h/p?x=1&a%20b=v%26w"},
        {"http://h/p?x=1#frag", Input{{"a", std::nullopt}}, false, "http://h/p?x=1&a=#frag"},
        {"http://h/p?a=1", Input{{"a", "2"}}, false, "http://h/p?a=1&a=2"},
        {"http://h/p?b", Input{}, false, "http://h/p?b="},
        {"http://h/p?", Input{}, false, "http://h/p"},
        {"http://h/p?b", std::nullopt, false, "http://h/p?b"},
        {"http://h/p?a=1&b=3", Input{{"a", "2"}}, true, "http://h/p?b=3&a=2"},
        {"http://h/p?a=1&a=5&b=3", Input{{"a", "2"}, {"a", "4"}}, true, "http://h/p?b=3&a=2&a=4"},
        {"http://h/p?A=1", Input{{"a", "2"}}, true, "http://h/p?A=1&a=2"},
        // Existing keys are compared with the input key as given, not escaped.
        {"http://h/p?a%20b=1", Input{{"a b", "2"}}, true, "http://h/p?a%20b=1&a%20b=2"},
        {"http://h/p?b", std::nullopt, true, "http://h/p?b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri + (c.unique ? " unique" : ""));
        const std::string uri = c.unique ? HttpUtils::AddQueryUnique(c.uri, c.input) : HttpUtils::AddQuery(c.uri, c.input);
        EXPECT_EQ(uri, c.expected);
        // The request overloads change RequestUri in place and must agree with the string
        // overloads.
        auto request = std::make_shared<HttpRequest>(HttpMethod::Get(), c.uri);
        c.unique ? HttpUtils::AddQueryUnique(request, c.input) : HttpUtils::AddQuery(request, c.input);
        EXPECT_EQ(request->RequestUri, c.expected);
    }
    // A null request is refused even when there is nothing to add.
    EXPECT_THROW(HttpUtils::AddQuery(HttpRequestPtr(), Input{}), util::ArgumentNullException);
    EXPECT_THROW(HttpUtils::AddQueryUnique(HttpRequestPtr(), Input{}), util::ArgumentNullException);
}

TEST(HttpUtilsHeaders, AddHeadersPutsEachWhereItIsAccepted) {
    const Pairs headers = {{"X-A", "1"}, {"Content-Language", "de"}, {"X-A", "2"}};
    auto bare = std::make_shared<HttpRequest>(HttpMethod::Get(), "http://h/");
    HttpUtils::AddHeaders(bare, headers);
    // Adding the same name twice collects both values; the second does not replace the first.
    EXPECT_EQ(*bare->Headers.TryGetValues("X-A"), (std::vector<std::string>{"1", "2"}));
    EXPECT_FALSE(bare->Headers.Contains("Content-Language"));  // no body to carry it

    auto withBody = std::make_shared<HttpRequest>(HttpMethod::Post(), "http://h/");
    withBody->Content = HttpContent::FromText("x");
    // With a body present, the content header goes to the body's collection and the other one
    // stays on the request, whatever the spelling.
    HttpUtils::AddHeaders(withBody, std::map<std::string, std::string>{{"content-language", "de"}, {"X-B", "3"}});
    EXPECT_EQ(withBody->Content->Headers().FirstValue("Content-Language"), "de");
    EXPECT_FALSE(withBody->Content->Headers().Contains("X-B"));
    EXPECT_EQ(withBody->Headers.FirstValue("X-B"), "3");

    HttpUtils::AddHeaders(withBody, std::optional<Pairs>());  // absent: nothing
    // Just X-B is counted, since content-language is held by the body.
    EXPECT_EQ(withBody->Headers.Count(), 1u);
    EXPECT_THROW(HttpUtils::AddHeaders(HttpRequestPtr(), headers), util::ArgumentNullException);
}

TEST(HttpUtilsText, HttpErrorMessageNamesTheStatusAndAddsTheReason) {
    struct Case {
        int status;
        std::optional<std::string> reason;
        std::optional<std::string> expected;
    };
    // A status from 200 to 299 gives no message, even with a reason. Otherwise the status name
    // comes first, or the bare number for codes such as 418, and an empty reason adds no colon.
    const std::vector<Case> cases = {
        {200, "ignored", std::nullopt},
        {299, std::nullopt, std::nullopt},
        {404, "HTTP/1.1 404 Not Found", "NotFound: HTTP/1.1 404 Not Found"},
        {500, "", "InternalServerError"},
        {302, std::nullopt, "Found"},
        {0, "Could not connect", "0: Could not connect"},
        {418, std::nullopt, "418"},
        {199, std::nullopt, "199"},
    };
    for (const Case& c : cases) {
        HttpResponse response;
        response.StatusCode = c.status;
        response.ReasonPhrase = c.reason;
        EXPECT_EQ(HttpUtils::HttpErrorMessage(response), c.expected) << c.status;
    }
}

TEST(HttpUtilsText, HasByteContentByMediaTypeThenByHowTheContentWasMade) {
    const auto withType = [](std::optional<std::string> type) {
        HttpResponse response;
        response.Content.emplace(std::vector<std::uint8_t>{1}, std::move(type));
        return response;
    };
    struct Case {
        const char* name;
        HttpResponse response;
        bool expected;
    };
    std::vector<Case> cases;
    // The media type decides first, and is compared with case. Without one, content made from
    // bytes counts as bytes and content made from text does not.
    cases.push_back({"no content", HttpResponse(), false});
    cases.push_back({"json", withType("application/json; charset=utf-8"), false});
    cases.push_back({"plain", withType("text/plain"), false});
    cases.push_back({"png", withType("image/png"), true});
    cases.push_back({"case matters", withType("Application/JSON"), true});
    cases.push_back({"javascript", withType("text/javascript"), true});
    cases.push_back({"bytes without type", withType(std::nullopt), true});
    HttpResponse fromText;
    fromText.Content = HttpContent::FromText("x");
    // Removing the header leaves just the way the content was made to decide.
    fromText.Content->Headers().Remove("Content-Type");
    cases.push_back({"text without type", fromText, false});
    // Differs from "bytes without type" by this one message header, which turns the result from
    // true to false.
    HttpResponse header = withType(std::nullopt);
    header.Headers.TryAddWithoutValidation("contenttype", "text/csv");
    cases.push_back({"ContentType header", header, false});
    for (const Case& c : cases) EXPECT_EQ(HttpUtils::HasByteContent(&c.response), c.expected) << c.name;
    EXPECT_FALSE(HttpUtils::HasByteContent(nullptr));
}

TEST(HttpUtilsText, ContentIsDecodedByItsCharset) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::optional<std::string> type;
        std::string expected;
    };
    // Without a charset the bytes are read as UTF-8. A byte order mark is dropped, and for utf-16
    // it also sets the byte order, which is little-endian without one. A byte outside us-ascii
    // becomes '?'.
    const std::vector<Case> cases = {
        {{'h', 0xC3, 0xA9}, std::nullopt, "h\xC3\xA9"},
        {{0xEF, 0xBB, 0xBF, 'a'}, "text/plain; charset=utf-8", "a"},
        {{'c', 0xE9}, "text/plain; charset=ISO-8859-1", "c\xC3\xA9"},
        {{'a', 0, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE}, "text/plain; charset=utf-16", "a\xC3\xA9\xF0\x9F\x98\x80"},
        {{0xFE, 0xFF, 0, 'a'}, "text/plain; charset=utf-16", "a"},
        {{'a', 0xE9}, "text/plain; charset=\"us-ascii\"", "a?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HttpUtils::ContentAsText(HttpContent(c.bytes, c.type)), c.expected) << c.type.value_or("none");
    }
}

TEST(HttpUtilsText, AsyncContentAsTextGivesNoneWithoutMessageOrContent) {
    auto response = std::make_shared<HttpResponse>();
    EXPECT_EQ(HttpUtils::AsyncContentAsText(HttpResponsePtr()).Result(), std::nullopt);
    EXPECT_EQ(HttpUtils::AsyncContentAsText(response).Result(), std::nullopt);
    response->Content = HttpContent::FromText("body");
    EXPECT_EQ(HttpUtils::AsyncContentAsText(response).Result(), "body");
    auto request = std::make_shared<HttpRequest>(HttpMethod::Post(), "http://h/");
    EXPECT_EQ(HttpUtils::AsyncContentAsText(request).Result(), std::nullopt);
    request->Content = HttpContent::FromText("");
    // An empty body gives an empty string, which is not the same as no body.
    EXPECT_EQ(HttpUtils::AsyncContentAsText(request).Result(), "");
    EXPECT_EQ(HttpUtils::AsyncContentAsText(HttpRequestPtr()).Result(), std::nullopt);
}

}  // namespace
}  // namespace http
