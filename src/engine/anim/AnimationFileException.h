#pragma once

#include <stdexcept>
#include <string>

namespace engine::anim {

/// A controller or clip file that cannot be used; the message names the file and what is wrong.
class AnimationFileException : public std::runtime_error {
public:
    /// `file` is the resource name, `problem` what is wrong with it.
    AnimationFileException(const std::string& file, const std::string& problem)
        : std::runtime_error("animation file '" + file + "': " + problem) {}
};

}  // namespace engine::anim
