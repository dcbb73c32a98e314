/*
 * Holds the checked settings of a log client and builds the endpoint addresses for them. The two
 * endpoint makers pass their constant through MakeUrlWithScheme, which takes the URL apart by hand
 * into scheme, authority and tail, and joins the parts again under the new scheme.
 */
#include "remotelog/VantixConfig.h"

#include <cctype>

#include "remotelog/VantixConsts.h"
#include "util/Errors.h"

namespace remotelog {

VantixConfig::VantixConfig(std::string vantixURI, std::string projectName, std::int32_t maxLogSize,
                           bool includePackageVersions, bool throwWhenLogTooLong, std::optional<std::string> version)
    : _vantixURI(std::move(vantixURI)),
      _projectName(std::move(projectName)),
      _maxLogSize(maxLogSize),
      _version(version && !version->empty() ? std::move(version) : std::nullopt),
      _includePackageVersions(includePackageVersions),
      _throwWhenLogTooLong(throwWhenLogTooLong) {
    // The checks read the members because the parameters have already been moved from.
    if (_vantixURI.empty()) throw util::ArgumentException("vantixURI can not be null or empty!", "vantixURI");
    if (_projectName.empty()) throw util::ArgumentException("projectName can not be null or empty!", "projectName");
    if (_maxLogSize <= 0) throw util::ArgumentException("MaxLogSize must be greater than 0", "maxLogSize");
}

std::string VantixConfig::MakeProductionEndpoint(std::string_view scheme) {
    return MakeUrlWithScheme(scheme, VantixConsts::ProductionEndpoint());
}

std::string VantixConfig::MakeDevelopmentEndpoint(std::string_view scheme) {
    return MakeUrlWithScheme(scheme, VantixConsts::DevelopmentEndpoint());
}

std::string VantixConfig::MakeUrlWithScheme(std::string_view scheme, std::string_view fullUrl) {
    const auto notAbsolute = [&] {
        return util::ArgumentException("'" + std::string(fullUrl) + "' is not an absolute URL", "fullUrl");
    };
    const std::size_t separator = fullUrl.find("://");
    // A separator at 0 means that the scheme is empty.
    if (separator == std::string_view::npos || separator == 0) throw notAbsolute();
    for (const char c : fullUrl.substr(0, separator)) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') throw notAbsolute();
    }
    const std::string_view rest = fullUrl.substr(separator + 3);
    // Without a path, query or fragment this is npos, and the authority takes all of the rest.
    const std::size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    const std::string_view tail =
        authorityEnd == std::string_view::npos ? std::string_view{} : rest.substr(authorityEnd);
    // The host starts after any user information; a port follows the host's last ':' (outside
    // the brackets of an IPv6 address).
    const std::size_t at = authority.rfind('@');
    const std::size_t hostStart = at == std::string_view::npos ? 0 : at + 1;
    const std::size_t closing = authority.rfind(']');
    const std::size_t colon = authority.rfind(':');
    // In "user:pw@host" the last colon lies before the host and stays. In "[a::b]" it lies inside
    // the brackets and stays too, while "[a::b]:80" loses its ":80".
    if (colon != std::string_view::npos && colon >= hostStart &&
        (closing == std::string_view::npos || colon > closing)) {
        authority = authority.substr(0, colon);
    }
    // Catches an authority with no host, such as "user@", or ":80" once its port is cut.
    if (authority.size() <= hostStart) throw notAbsolute();
    // The new scheme is taken as given, so it must come without "://".
    std::string url(scheme.empty() ? std::string_view("http") : scheme);
    url += "://";
    url += authority;
    url += tail.empty() ? std::string_view("/") : tail;
    return url;
}

}  // namespace remotelog
