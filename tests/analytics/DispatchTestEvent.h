#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "analytics/AnalyticsExceptions.h"
#include "analytics/IAnalyticsEvent.h"

namespace analytics::testing {

/// An event that stores what it is given, with the duplicate rule of the real events: a key
/// added twice fails unless overriding is allowed ("env" is, in the required parameters).
class DispatchTestEvent : public IAnalyticsEvent {
public:
    DispatchTestEvent() = default;
    explicit DispatchTestEvent(std::string type) {
        Add("type", std::move(type), "");
        Add("v", std::string("2"), "");
    }

    std::string ToString() const override {
        std::string text = "DispatchTestEvent ";
        for (const AnalyticsEventParameter& parameter : _parameters)
            text += parameter.Key() + ":" + parameter.ToString() + ";";
        return text;
    }
    const AnalyticsEventParameters& EventParameters() const override {
        ++reads;
        return _parameters;
    }
    void SetRequiredParamerters(std::string_view project, std::string_view environment,
                                std::string_view buildVersion) override {
        Add("project", std::string(project), "");
        Add("version", std::string(buildVersion), "/pd16");
        Add("env", std::string(environment), "/pd32", true);
    }

    /// Adds (or, with `canOverride`, replaces) a parameter.
    void Add(std::string key, AnalyticsValue value, std::string postfix, bool canOverride = false) {
        if (const AnalyticsEventParameter* stored = _parameters.Find(key)) {
            if (!canOverride) throw AnalyticsEventParameterAlreadyExistsException(key, stored->ToString());
            _parameters.Replace(AnalyticsEventParameter(std::move(key), std::move(value), std::move(postfix)));
            return;
        }
        _parameters.Append(AnalyticsEventParameter(std::move(key), std::move(value), std::move(postfix)));
    }

    /// How often the parameters were read (serialising reads them once).
    mutable int reads = 0;

private:
    AnalyticsEventParameters _parameters;
};

/// A shared test event with its type and version.
inline std::shared_ptr<DispatchTestEvent> MakeEvent(std::string type = "registration") {
    return std::make_shared<DispatchTestEvent>(std::move(type));
}

/// A shared event with exactly the parameters added by the caller (no type or version).
inline std::shared_ptr<DispatchTestEvent> MakeBareEvent() { return std::make_shared<DispatchTestEvent>(); }

}  // namespace analytics::testing
