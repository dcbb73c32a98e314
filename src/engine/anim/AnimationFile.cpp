#include "engine/anim/AnimationFile.h"

#include <nlohmann/json.hpp>

#include "engine/anim/AnimationFileException.h"
#include "engine/core/Resources.h"

namespace engine::anim {

Json ReadAnimationFile(const std::string& name) {
    const std::string text = Resources::Current().LoadText(name);
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& error) {
        throw AnimationFileException(name, std::string("not valid JSON: ") + error.what());
    }
}

}  // namespace engine::anim
