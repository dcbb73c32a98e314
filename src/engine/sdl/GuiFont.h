#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace engine::sdl {

/// The UI's font cannot be found or read.
class FontNotFoundError : public std::runtime_error {
public:
    explicit FontNotFoundError(const std::string& message) : std::runtime_error(message) {}
};

/// The file of the UI's typeface, DejaVu Sans: where fontconfig says it is
/// (`fc-match -f %{file} "DejaVu Sans"`), else its Debian path. Raises `FontNotFoundError`, naming
/// the package that provides it, when neither gives a readable file.
std::filesystem::path FindUiFontFile();

/// The Debian path of DejaVu Sans (package fonts-dejavu-core).
inline const std::filesystem::path DebianUiFontPath{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};

/// The first readable regular file of `fontconfigAnswer` (what fc-match printed; may be empty)
/// and `fallback`; raises `FontNotFoundError` when neither is one.
std::filesystem::path ChooseUiFontFile(const std::string& fontconfigAnswer, const std::filesystem::path& fallback);

}  // namespace engine::sdl
