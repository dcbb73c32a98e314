// Linked into every test program: unless the environment already names them, the game's web
// services (configuration, remote log, statistics) point at a loopback port that nothing can
// listen on, so that a test which starts the whole game never reaches beyond this machine. A
// test that wants a service starts one on loopback and installs its endpoints, or sets and
// restores these variables itself.
#include <cstdlib>
#include <initializer_list>

namespace {

/// Port 9 is privileged: no test server (which binds a free port above 1023) ever takes it, so a
/// request there is refused at once.
constexpr const char* Unreachable = "http://127.0.0.1:9";

const bool installed = [] {
    for (const char* variable :
         {"OVANDREL_CONFIG_DEV_ENDPOINT", "OVANDREL_CONFIG_PROD_ENDPOINT", "OVANDREL_VANTIX_DEV_ENDPOINT",
          "OVANDREL_VANTIX_PROD_ENDPOINT", "OVANDREL_STATS_DEV_ENDPOINT", "OVANDREL_STATS_PROD_ENDPOINT"}) {
        ::setenv(variable, Unreachable, /*overwrite=*/0);
    }
    return true;
}();

}  // namespace
