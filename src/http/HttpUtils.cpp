/*
 * Decodes message bodies to UTF-8 text, rewrites the query part of request URIs, adds headers and
 * turns status codes into readable messages. The public functions are static and keep no state
 * between calls beyond constant tables; the file-local helpers do the shared work. A query change
 * cuts the URI into three parts, parses the existing pairs in their escaped form, appends newly
 * escaped pairs and joins everything again. Decoding picks a branch by the charset of the content
 * type, and the asynchronous forms run that same decoding before they hand back a finished task.
 */
#include "http/HttpUtils.h"

#include <algorithm>
#include <cctype>

#include "tasks/KiwoTasksUtilities.h"
#include "util/Errors.h"

namespace http {

using namespace tasks;

// HasByteContent looks media types up here, and whatever is not listed counts as bytes. The vector
// is filled during dynamic initialization, so static initializers in other source files must not
// rely on it.
const std::vector<std::string_view> HttpUtils::_stringContentTypes = {
    "application/json", "application/ld+json", "application/xml", "text/css",  "text/csv",
    "text/html",        "text/javascript(obsolete)",             "text/plain", "text/xml"};

namespace {

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 0x7F can be.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

// Appends one code point as one to four UTF-8 bytes: the lead byte holds the top bits, each
// following byte six more. For example 0xE9 becomes C3 A9 and 0x20AC becomes E2 82 AC. Surrogates
// are not checked here, so callers must replace them first, as FromUtf16 does.
void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string FromUtf16(const std::vector<std::uint8_t>& bytes, bool bigEndian) {
    std::size_t i = 0;
    // A byte-order mark overrides the byte order the caller asked for and is skipped, so it never
    // reaches the text.
    if (bytes.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        bigEndian = bytes[0] == 0xFE;
        i = 2;
    }
    std::string out;
    const auto unit = [&](std::size_t at) -> char32_t {
        return bigEndian ? static_cast<char32_t>(bytes[at] << 8 | bytes[at + 1])
                         : static_cast<char32_t>(bytes[at + 1] << 8 | bytes[at]);
    };
    for (; i + 1 < bytes.size(); i += 2) {
        char32_t code = unit(i);
        // A high surrogate needs two more bytes pair after its own, hence the i + 3 bound; one
        // that is the last full unit falls through to the branch for lone surrogates.
        if (code >= 0xD800 && code < 0xDC00 && i + 3 < bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                // Each surrogate carries ten bits of the code point above 0x10000. D83D DE00 gives
                // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of i then consumes the
                // low half.
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                // Only the high surrogate is replaced; i is not advanced further, so the unit
                // after it is decoded by itself in the next round.
                code = 0xFFFD;
            }
        } else if (code >= 0xD800 && code < 0xE000) {
            code = 0xFFFD;
        }
        AppendUtf8(out, code);
    }
    if (i < bytes.size()) AppendUtf8(out, 0xFFFD);  // an odd byte at the end
    return out;
}

/// The URI cut into what comes before its query, the query (without "?") and the fragment
/// (with "#").
struct UriParts {
    std::string head;
    std::string query;
    std::string fragment;
};

UriParts Split(const std::string& uri) {
    UriParts parts;
    const std::size_t hash = uri.find('#');
    parts.fragment = hash == std::string::npos ? "" : uri.substr(hash);
    const std::string beforeFragment = uri.substr(0, hash);
    const std::size_t question = beforeFragment.find('?');
    parts.head = beforeFragment.substr(0, question);
    if (question != std::string::npos) parts.query = beforeFragment.substr(question + 1);
    return parts;
}

std::string Join(const UriParts& parts, const std::string& query) {
    return parts.head + (query.empty() ? "" : "?" + query) + parts.fragment;
}

// Works for any range of string pairs. A vector keeps its order, while a std::map yields its pairs
// sorted by key.
template <class Pairs>
std::string QueryString(const Pairs& args, bool uriEscape) {
    std::string text;
    bool first = true;
    for (const auto& [key, value] : args) {
        if (!first) text += '&';
        first = false;
        text += uriEscape ? HttpUtils::EscapeDataString(key) : key;
        text += '=';
        text += uriEscape ? HttpUtils::EscapeDataString(value) : value;
    }
    return text;
}

std::string AddQueryTo(const std::string& uri, const HttpUtils::QueryInput& inputQuery, bool unique) {
    const UriParts parts = Split(uri);
    // The leading "?" is there because ParseQueryString drops everything up to the first "?";
    // without it, a query that itself contains "?" would lose its beginning.
    HttpUtils::QueryPairs list = HttpUtils::ParseQueryString("?" + parts.query);
    if (unique) {
        // Old pairs are removed before any input is appended, so input pairs that repeat a key all
        // survive.
        for (const auto& input : inputQuery) {
            std::erase_if(list, [&](const auto& existing) { return existing.first == input.first; });
        }
    }
    for (const auto& [key, value] : inputQuery) {
        list.emplace_back(HttpUtils::EscapeDataString(key), HttpUtils::EscapeDataString(value.value_or("")));
    }
    return Join(parts, HttpUtils::ToQueryString(list, false));
}

template <class Headers>
void AddHeadersTo(HttpRequest& request, const Headers& headers) {
    // Each header is offered to both collections and the results are ignored, because a collection
    // refuses names of the other kind. A content header is therefore dropped when the request has
    // no body yet: set Content before adding headers.
    for (const auto& [name, value] : headers) {
        request.Headers.TryAddWithoutValidation(name, value);
        if (request.Content) request.Content->Headers().TryAddWithoutValidation(name, value);
    }
}

// The pointer lets an absent message (null) and an absent body (empty optional) share one path.
// Decoding runs in the caller, so an exception from it leaves the call directly instead of ending
// up in the task.
IKiwoTask<std::optional<std::string>> TextTask(const std::optional<HttpContent>* content) {
    std::optional<std::string> text;
    if (content && *content) text = HttpUtils::ContentAsText(**content);
    return KiwoTasksUtilities::GetCompletedTask<std::optional<std::string>>(std::move(text));
}

}  // namespace

std::string HttpUtils::ContentAsText(const HttpContent& content) {
    const auto& bytes = content.Bytes();
    const auto type = content.ContentType();
    const std::string charset = type ? Lowered(type->CharSet().value_or("")) : "";
    if (charset == "utf-16" || charset == "utf-16le" || charset == "unicode") return FromUtf16(bytes, false);
    if (charset == "utf-16be") return FromUtf16(bytes, true);
    if (charset == "iso-8859-1" || charset == "latin1" || charset == "us-ascii" || charset == "ascii") {
        std::string out;
        // Latin-1 byte values equal their code points, so 0xE9 is written as C3 A9. For the two
        // ASCII names, bytes above 0x7F have no meaning and become "?".
        for (const std::uint8_t byte : bytes) AppendUtf8(out, charset.find("ascii") != std::string::npos && byte > 0x7F ? U'?' : byte);
        return out;
    }
    std::size_t start = 0;
    // This path serves UTF-8, a missing charset and unknown ones. Apart from the three-byte mark,
    // the bytes are copied unchanged, so invalid UTF-8 passes through to the caller.
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) start = 3;
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end());
}

IKiwoTask<std::optional<std::string>> HttpUtils::AsyncContentAsText(const HttpResponsePtr& response) {
    return TextTask(response ? &response->Content : nullptr);
}

IKiwoTask<std::optional<std::string>> HttpUtils::AsyncContentAsText(const HttpRequestPtr& request) {
    return TextTask(request ? &request->Content : nullptr);
}

// Status 404 with the reason "Missing" gives "NotFound: Missing". Status 0, meaning no response
// arrived, is no success either and starts the message with "0".
std::optional<std::string> HttpUtils::HttpErrorMessage(const HttpResponse& response) {
    if (response.IsSuccessStatusCode()) return std::nullopt;
    std::string message = StatusCodeName(response.StatusCode);
    if (response.ReasonPhrase && !response.ReasonPhrase->empty()) message += ": " + *response.ReasonPhrase;
    return message;
}

std::string HttpUtils::StatusCodeName(int statusCode) {
    // Built once, on the first call; the views point to string literals and so stay valid for the
    // whole run.
    static const std::map<int, std::string_view> names = {
        {100, "Continue"},
        {101, "SwitchingProtocols"},
        {102, "Processing"},
        {103, "EarlyHints"},
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {203, "NonAuthoritativeInformation"},
        {204, "NoContent"},
        {205, "ResetContent"},
        {206, "PartialContent"},
        {207, "MultiStatus"},
        {208, "AlreadyReported"},
        {226, "IMUsed"},
        {300, "MultipleChoices"},
        {301, "MovedPermanently"},
        {302, "Found"},
        {303, "SeeOther"},
        {304, "NotModified"},
        {305, "UseProxy"},
        {306, "Unused"},
        {307, "TemporaryRedirect"},
        {308, "PermanentRedirect"},
        {400, "BadRequest"},
        {401, "Unauthorized"},
        {402, "PaymentRequired"},
        {403, "Forbidden"},
        {404, "NotFound"},
        {405, "MethodNotAllowed"},
        {406, "NotAcceptable"},
        {407, "ProxyAuthenticationRequired"},
        {408, "RequestTimeout"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "LengthRequired"},
        {412, "PreconditionFailed"},
        {413, "RequestEntityTooLarge"},
        {414, "RequestUriTooLong"},
        {415, "UnsupportedMediaType"},
        {416, "RequestedRangeNotSatisfiable"},
        {417, "ExpectationFailed"},
        {421, "MisdirectedRequest"},
        {422, "UnprocessableEntity"},
        {423, "Locked"},
        {424, "FailedDependency"},
        {426, "UpgradeRequired"},
        {428, "PreconditionRequired"},
        {429, "TooManyRequests"},
        {431, "RequestHeaderFieldsTooLarge"},
        {451, "UnavailableForLegalReasons"},
        {500, "InternalServerError"},
        {501, "NotImplemented"},
        {502, "BadGateway"},
        {503, "ServiceUnavailable"},
        {504, "GatewayTimeout"},
        {505, "HttpVersionNotSupported"},
        {506, "VariantAlsoNegotiates"},
        {507, "InsufficientStorage"},
        {508, "LoopDetected"},
        {510, "NotExtended"},
        {511, "NetworkAuthenticationRequired"},
    };
    const auto found = names.find(statusCode);
    return found == names.end() ? std::to_string(statusCode) : std::string(found->second);
}

// The content's own type decides first, then the response header, and only when neither gives a
// media type does the way the content was made count.
bool HttpUtils::HasByteContent(const HttpResponse* response) {
    if (!response || !response->Content) return false;
    std::string mediaType;
    if (const auto type = response->Content->ContentType()) {
        mediaType = type->MediaType;
    } else {
        const auto header = std::find_if(response->Headers.begin(), response->Headers.end(), [](const auto& entry) {
            return HttpHeaders::EqualsIgnoreCase(entry.first, "ContentType");
        });
        if (header != response->Headers.end() && !header->second.empty()) mediaType = header->second.front();
    }
    if (!mediaType.empty()) {
        return std::find(_stringContentTypes.begin(), _stringContentTypes.end(), mediaType) == _stringContentTypes.end();
    }
    return !response->Content->IsTextContent();
}

std::string HttpUtils::AddQuery(const std::string& uri, const std::optional<QueryInput>& inputQuery) {
    if (!inputQuery) return uri;
    return AddQueryTo(uri, *inputQuery, false);
}

void HttpUtils::AddQuery(const HttpRequestPtr& request, const std::optional<QueryInput>& inputQuery) {
    if (!request) throw util::ArgumentNullException("request");
    // The new URI is complete before the assignment, so an exception while building it leaves the
    // request as it was.
    request->RequestUri = AddQuery(request->RequestUri, inputQuery);
}

std::string HttpUtils::AddQueryUnique(const std::string& uri, const std::optional<QueryInput>& inputQuery) {
    if (!inputQuery) return uri;
    return AddQueryTo(uri, *inputQuery, true);
}

void HttpUtils::AddQueryUnique(const HttpRequestPtr& request, const std::optional<QueryInput>& inputQuery) {
    if (!request) throw util::ArgumentNullException("request");
    request->RequestUri = AddQueryUnique(request->RequestUri, inputQuery);
}

void HttpUtils::AddHeaders(const HttpRequestPtr& request, const std::optional<QueryPairs>& headers) {
    if (!request) throw util::ArgumentNullException("request");
    if (headers) AddHeadersTo(*request, *headers);
}

void HttpUtils::AddHeaders(const HttpRequestPtr& request,
                           const std::optional<std::map<std::string, std::string>>& headers) {
    if (!request) throw util::ArgumentNullException("request");
    if (headers) AddHeadersTo(*request, *headers);
}

std::string HttpUtils::ToQueryString(const std::optional<QueryPairs>& args, bool uriEscape) {
    return args ? QueryString(*args, uriEscape) : std::string();
}

std::string HttpUtils::ToQueryString(const std::optional<std::map<std::string, std::string>>& args, bool uriEscape) {
    return args ? QueryString(*args, uriEscape) : std::string();
}

HttpUtils::QueryPairs HttpUtils::ParseQueryString(std::string_view queryString) {
    QueryPairs pairs;
    if (queryString.empty()) return pairs;
    if (const std::size_t question = queryString.find('?'); question != std::string_view::npos) {
        queryString.remove_prefix(question + 1);
        // A lone "?" yields no pairs instead of one empty pair; AddQueryTo depends on this for
        // URIs without a query, which would otherwise gain a stray "=".
        if (queryString.empty()) return pairs;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t amp = queryString.find('&', start);
        const std::string_view piece = queryString.substr(start, amp == std::string_view::npos ? amp : amp - start);
        const std::size_t equals = piece.find('=');
        const std::string_view key = piece.substr(0, equals);
        // True for exactly one "=" in the piece. "a=1&&b=x=y" parses to (a, 1), an empty pair and
        // (b, empty).
        const bool twoParts = equals != std::string_view::npos && piece.find('=', equals + 1) == std::string_view::npos;
        pairs.emplace_back(std::string(key), twoParts ? std::string(piece.substr(equals + 1)) : std::string());
        if (amp == std::string_view::npos) break;
        // After a trailing "&" this equals the length, which substr still accepts, so the last
        // round adds one empty pair and ends.
        start = amp + 1;
    }
    return pairs;
}

std::optional<std::map<std::string, std::string>> HttpUtils::ParseQueryStringToDictionary(std::string_view queryString) {
    const QueryPairs pairs = ParseQueryString(queryString);
    if (pairs.empty()) return std::nullopt;
    std::map<std::string, std::string> map;
    // Pairs are assigned in order, so "a=1&a=2" leaves a = 2.
    for (const auto& [key, value] : pairs) map[key] = value;
    return map;
}

std::string HttpUtils::EscapeDataString(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        // The unsigned value keeps the table index below within 0 to 15 and the argument of
        // std::isalnum valid. A two-byte character such as C3 A9 becomes "%C3%A9", a space "%20",
        // and "%" itself "%25", so text must be escaped only once.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
            escaped += c;
        } else {
            escaped += '%';
            escaped += hex[byte >> 4];
            escaped += hex[byte & 0x0F];
        }
    }
    return escaped;
}

}  // namespace http
