/*
 * Destroying a handler makes the event systems forget it.
 */
#include "engine/ui/PointerHandler.h"

#include "engine/ui/UiEventSystem.h"

namespace engine::ui {

PointerHandler::~PointerHandler() { UiEventSystem::ForgetEverywhere(*this); }

}  // namespace engine::ui
