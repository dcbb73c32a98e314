#include "engine/sdl/GuiFont.h"

#include <cstdio>
#include <fstream>
#include <system_error>

namespace engine::sdl {
namespace {

bool IsReadableFile(const std::filesystem::path& path) {
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) return false;
    return std::ifstream(path, std::ios::binary).good();
}

/// What `fc-match` prints for the typeface, or empty when it cannot run. The command line is fixed.
std::string AskFontconfig() {
    FILE* pipe = ::popen("fc-match -f '%{file}' 'DejaVu Sans' 2>/dev/null", "r");
    if (!pipe) return {};
    std::string answer;
    char buffer[512];
    while (const std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe)) answer.append(buffer, read);
    ::pclose(pipe);
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
    return answer;
}

}  // namespace

std::filesystem::path ChooseUiFontFile(const std::string& fontconfigAnswer, const std::filesystem::path& fallback) {
    // fontconfig answers with its nearest match even when DejaVu is missing: take only DejaVu Sans.
    const std::filesystem::path matched(fontconfigAnswer);
    if (matched.filename() == fallback.filename() && IsReadableFile(matched)) return matched;
    if (IsReadableFile(fallback)) return fallback;
    throw FontNotFoundError("the UI font DejaVu Sans was not found (looked through fontconfig and at " +
                            fallback.string() + "); install the package fonts-dejavu-core");
}

std::filesystem::path FindUiFontFile() { return ChooseUiFontFile(AskFontconfig(), DebianUiFontPath); }

}  // namespace engine::sdl
