#include "engine/anim/AnimationFile.h"

#include <nlohmann/json.hpp>

#include "engine/anim/AnimationFileException.h"
#include "engine/core/Resources.h"

namespace engine::anim {

Json ReadAnimationFile(const std::string& name) {
    const std::string text = Resources::Current().LoadText(name);
    try {
        return Json::parse(text);
    } catch (const Json::exception& error) {
        // A syntax error, or a number too large for a double (out_of_range).
        throw AnimationFileException(name, std::string("not valid JSON: ") + error.what());
    }
}

}  // namespace engine::anim
