/*
 * Sends the three required parameters straight to the base class's raw add, so none of the rules
 * that the validated event runs on these keys apply here.
 */
#include "analytics/RawAnalitycsEvent.h"

#include <string>

#include "analytics/AnalyticsConstants.h"

namespace analytics {

void RawAnalitycsEvent::SetRequiredParamerters(std::string_view project, std::string_view environment,
                                               std::string_view buildVersion) {
    AddRAWEventParameter(AnalyticsConstants::ProjectKey, std::string(project), "", false);
    AddRAWEventParameter(AnalyticsConstants::BuildVersionKey, std::string(buildVersion),
                         AnalyticsConstants::DictionaryProject16Postfix, false);
    // Passed without override, unlike the validated event's environment.
    AddRAWEventParameter(AnalyticsConstants::EnvironmentKey, std::string(environment),
                         AnalyticsConstants::SPECIALDictionaryProject32Postfix, false);
}

}  // namespace analytics
