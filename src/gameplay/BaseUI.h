#pragma once

#include "progression/BaseUI.h"

namespace gameplay {

/// The race screens derive from the game's one screen base.
using BaseUI = progression::BaseUI;

}  // namespace gameplay
