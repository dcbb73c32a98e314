/*
 * Serves one fixed HTML page in place of the licence agreement and answers 405 to the other
 * methods it registers.
 */
#include "services/EulaService.h"

#include <fmt/format.h>
#include <httplib.h>

namespace services {

std::string EulaService::Page() {
    return fmt::format(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>{0}</title></head>\n"
        "<body>\n<h1>{0}</h1>\n"
        "<p>This page stands in for the licence agreement while the game is developed. Release builds "
        "open the published agreement instead.</p>\n"
        "</body>\n</html>\n",
        Title);
}

// Neither handler captures anything, so they do not depend on the lifetime of this object.
void EulaService::Register(httplib::Server& server) {
    const auto page = [](const httplib::Request&, httplib::Response& response) {
        response.set_content(Page(), "text/html; charset=utf-8");
    };
    const auto refuse = [](const httplib::Request&, httplib::Response& response) {
        response.status = 405;
        // HEAD is listed because httplib answers it through the Get handler.
        response.set_header("Allow", "GET, HEAD");
        response.set_content("Only GET is served here\n", "text/plain");
    };
    for (const char* path : {"/en/eula/", "/en/eula"}) {
        server.Get(path, page);
        server.Post(path, refuse);
        server.Put(path, refuse);
        server.Delete(path, refuse);
    }
}

}  // namespace services
