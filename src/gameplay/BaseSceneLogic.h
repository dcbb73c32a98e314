#pragma once

#include "engine/core/Component.h"

namespace gameplay {

/// The base of the component that runs a scene's logic: the level race or the lobby.
class BaseSceneLogic : public engine::Component {
protected:
    BaseSceneLogic() = default;
};

}  // namespace gameplay
