#pragma once

#include <string>

#include "services/Service.h"

namespace services {

/// The licence agreement of development builds: `GET /en/eula/` (also without the final slash)
/// answers a small HTML page, so the game's licence link has a page to open without the
/// release site. Other methods on the path answer 405.
class EulaService final : public IService {
public:
    /// The page's path, as the game's licence link ends.
    static constexpr const char* Path = "/en/eula/";
    /// The page's title, also its main heading.
    static constexpr const char* Title = "Ovandrel licence agreement (development copy)";

    /// "eula".
    std::string Name() const override { return "eula"; }
    /// Adds the page's route.
    void Register(httplib::Server& server) override;

    /// The page's HTML text.
    static std::string Page();
};

}  // namespace services
