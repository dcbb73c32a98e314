#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/HttpRequest.h"
#include "http/HttpResponse.h"
#include "http/IRequestResponseManager.h"
#include "remotelog/IVantixManager.h"
#include "remotelog/VantixConfig.h"

namespace remotelog {

/// Delivers log bodies to the remote log service over HTTP: a POST of "text/plain" UTF-8 to the
/// configured URL with "?v=2" and the percent-encoded "project", "type", "uid" and "version"
/// values that are present and not empty, in that order.
class VantixHttpBackend : public IVantixBackend {
public:
    using HttpManager = http::IRequestResponseManager<http::HttpRequest, http::HttpResponse>;

    /// The characters removed from text bodies: U+0000-U+0008, tab, U+000B, U+000C,
    /// U+000E-U+001F and U+007F (line feed and carriage return stay).
    static constexpr std::u32string_view IllegalSymbols{
        U"\u0000\u0001\u0002\u0003\u0004\u0005\u0006\u0007\u0008\u0009\u000B\u000C\u000E\u000F\u0010\u0011\u0012"
        U"\u0013\u0014\u0015\u0016\u0017\u0018\u0019\u001A\u001B\u001C\u001D\u001E\u001F\u007F",
        31};

    /// Raises `util::ArgumentNullException` naming "config" or "httpManager" when absent.
    VantixHttpBackend(std::shared_ptr<const VantixConfig> config, std::shared_ptr<HttpManager> httpManager);

    std::vector<char32_t> GetFrobiddenSymbols() const override { return GetDefaultFrobiddenSymbols(); }
    /// `IllegalSymbols` as an array.
    static std::vector<char32_t> GetDefaultFrobiddenSymbols();

    /// Raises `util::ArgumentException` at once for an empty project ("Project name cannot be null
    /// or empty", "project") or body ("Log body cannot be null or empty", "logBody"). Removes the
    /// illegal characters (and writes every byte that is not UTF-8 as U+FFFD), cuts the text to
    /// `MaxLogSize` bytes without splitting a character and sends it; a cut text fails with
    /// `LogTooLongException` instead when `ThrowWhenLogTooLong` is set.
    tasks::IKiwoTask<> Send(const std::string& project, const std::string& logBody,
                            const std::optional<std::string>& logType, const std::optional<std::string>& uid,
                            const std::optional<std::string>& version) override;
    /// The same argument checks; the bytes are sent as they are, cut to `MaxLogSize` (or refused
    /// with `LogTooLongException` when `ThrowWhenLogTooLong` is set).
    tasks::IKiwoTask<> Send(const std::string& project, const std::vector<std::uint8_t>& logBody,
                            const std::optional<std::string>& logType, const std::optional<std::string>& uid,
                            const std::optional<std::string>& version) override;

    /// `text` without the illegal characters.
    static std::string RemoveIllegalSymbols(std::string_view text);
    /// The request URL: the configured URL, "?v=2", then "&key=value" for each present, non-empty
    /// value of "project", "type", "uid" and "version", percent-encoded.
    std::string BuildRequestUri(const std::string& project, const std::optional<std::string>& logType,
                                const std::optional<std::string>& uid, const std::optional<std::string>& version) const;
    /// Every byte of `value` except A-Z, a-z, 0-9, "-", ".", "_" and "~" as "%" and two
    /// upper-case hex digits.
    static std::string PercentEncode(std::string_view value);
    /// The name of an HTTP status (NotFound, InternalServerError), its decimal number when the
    /// status has no name (0 gives "0").
    static std::string StatusName(int statusCode);

private:
    tasks::IKiwoTask<> SendInternal(const std::string& project, std::vector<std::uint8_t> logBody,
                                    const std::optional<std::string>& logType, const std::optional<std::string>& uid,
                                    const std::optional<std::string>& version);
    tasks::IKiwoTask<> TooLong() const;

    std::shared_ptr<const VantixConfig> _config;
    std::shared_ptr<HttpManager> _httpManager;
    std::string _url;
};

}  // namespace remotelog
