#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/HttpContent.h"
#include "http/HttpRequest.h"
#include "http/HttpResponse.h"
#include "tasks/IKiwoTask.h"

namespace http {

/// Text, query-string and header functions around requests and responses.
class HttpUtils {
public:
    /// Query pairs as handed in: a value may be absent (sent as empty text).
    using QueryInput = std::vector<std::pair<std::string, std::optional<std::string>>>;
    /// Query pairs as parsed or sent.
    using QueryPairs = std::vector<std::pair<std::string, std::string>>;

    /// The content decoded as text: by the charset of its content type (UTF-8, UTF-16, Latin-1
    /// and ASCII are known; anything else is read as UTF-8), without a byte-order mark.
    static std::string ContentAsText(const HttpContent& content);
    /// The message's content as text, in a task that has ended; none for an absent message or
    /// an absent content.
    static tasks::IKiwoTask<std::optional<std::string>> AsyncContentAsText(const HttpResponsePtr& response);
    static tasks::IKiwoTask<std::optional<std::string>> AsyncContentAsText(const HttpRequestPtr& request);

    /// None for a success; otherwise the status code's name, then ": " and the reason phrase
    /// when it is not empty.
    static std::optional<std::string> HttpErrorMessage(const HttpResponse& response);
    /// The name of an HTTP status code ("NotFound"); a code without a name as its decimal number.
    static std::string StatusCodeName(int statusCode);

    /// Whether the response carries a body that is not text: false without a response or
    /// content; by its media type when known (anything but the text types is bytes); otherwise
    /// true unless the content was made from text.
    static bool HasByteContent(const HttpResponse* response);

    /// `uri` with the input pairs appended to its query, key and value escaped.
    static std::string AddQuery(const std::string& uri, const std::optional<QueryInput>& inputQuery);
    /// The same on the request's URI, which it replaces.
    static void AddQuery(const HttpRequestPtr& request, const std::optional<QueryInput>& inputQuery);
    /// As `AddQuery`, removing first every existing pair whose key equals an input key.
    static std::string AddQueryUnique(const std::string& uri, const std::optional<QueryInput>& inputQuery);
    static void AddQueryUnique(const HttpRequestPtr& request, const std::optional<QueryInput>& inputQuery);

    /// Adds each header to the request headers without validation and, when the request has a
    /// body, to its content headers the same way (each lands where it is accepted).
    static void AddHeaders(const HttpRequestPtr& request, const std::optional<QueryPairs>& headers);
    static void AddHeaders(const HttpRequestPtr& request, const std::optional<std::map<std::string, std::string>>& headers);

    /// The pairs as key "=" value joined with "&", in order; with `uriEscape` key and value are
    /// percent-escaped first. Absent pairs give empty text.
    static std::string ToQueryString(const std::optional<QueryPairs>& args, bool uriEscape);
    static std::string ToQueryString(const std::optional<std::map<std::string, std::string>>& args, bool uriEscape);

    /// The pairs of a query string (from after the first "?" if there is one), split at every
    /// "&" and "=", nothing unescaped: a piece without exactly one "=" has an empty value.
    static QueryPairs ParseQueryString(std::string_view queryString);
    /// The parsed pairs as a map, a later key replacing an earlier one; none without pairs.
    static std::optional<std::map<std::string, std::string>> ParseQueryStringToDictionary(std::string_view queryString);

    /// Every byte of the UTF-8 text outside the unreserved characters (letters, digits, "-", ".",
    /// "_", "~") as "%XX" with upper-case hex digits.
    static std::string EscapeDataString(std::string_view text);

private:
    static const std::vector<std::string_view> _stringContentTypes;
};

}  // namespace http
