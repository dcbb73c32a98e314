/*
 * Keeps the parameter list that events share and renders it as text. The constructor seeds the
 * list with the type and the stat version, so these two come first. Later additions go through
 * AddRAWEventParameter, which refuses an empty key and, unless told to override, a key already
 * stored.
 */
#include "analytics/BaseAnalyticsEvent.h"

#include "analytics/AnalyticsConstants.h"
#include "analytics/AnalyticsExceptions.h"
#include "util/Errors.h"

namespace analytics {

BaseAnalyticsEvent::BaseAnalyticsEvent(std::string_view type) : _eventType(type) {
    if (type.empty()) throw util::ArgumentException("type can not be null or emprty!", "type");
    _eventParameters.Reserve(ExpectedParameterCount);
    // Appended without a lookup: the list is still empty here, and "type" and "v" are different
    // keys.
    _eventParameters.Append(AnalyticsEventParameter(std::string(AnalyticsConstants::TypeKey), _eventType, {}));
    _eventParameters.Append(AnalyticsEventParameter(std::string(AnalyticsConstants::StatVersionKey),
                                                    std::string(AnalyticsConstants::StatVersionValue), {}));
}

std::string BaseAnalyticsEvent::ToString() const {
    std::string text(ClassName());
    text += ' ';
    for (const AnalyticsEventParameter& parameter : _eventParameters) {
        text += parameter.Key();
        text += ':';
        text += parameter.ToString();
        text += ';';
    }
    return text;
}

void BaseAnalyticsEvent::AddRAWEventParameter(std::string_view key, AnalyticsValue value, std::string_view postfix,
                                              bool canOverride) {
    if (key.empty()) throw util::ArgumentException("key can not be null or emprty!", "key");
    if (const AnalyticsEventParameter* stored = _eventParameters.Find(key)) {
        // Thrown before any write, so the stored parameter stays as it was; its text goes into the
        // exception to show what the new value clashed with.
        if (!canOverride) throw AnalyticsEventParameterAlreadyExistsException(std::string(key), stored->ToString());
        _eventParameters.Replace(AnalyticsEventParameter(std::string(key), std::move(value), std::string(postfix)));
        return;
    }
    _eventParameters.Append(AnalyticsEventParameter(std::string(key), std::move(value), std::string(postfix)));
}

}  // namespace analytics
