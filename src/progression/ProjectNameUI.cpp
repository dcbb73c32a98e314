/*
 * Copies the product name into a label once, at wake-up, with no later refresh, and exposes the
 * label to scene data.
 */
#include "progression/ProjectNameUI.h"

#include <string>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/FieldCodec.h"
#include "engine/ui/Text.h"

namespace progression {

void ProjectNameUI::Awake() { Required(_text, "_text").Content = std::string(engine::ApplicationInfo::ProductName()); }

void ProjectNameUI::Describe(engine::FieldList<ProjectNameUI>& fields) { fields.Field("_text", &ProjectNameUI::_text); }

}  // namespace progression
