#include "analytics/BaseAnalyticsEvent.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "analytics/AnalyticsConstants.h"
#include "analytics/AnalyticsExceptions.h"
#include "util/Errors.h"

namespace analytics {
namespace {

/// The readable name of `type` without its namespaces and enclosing scopes:
/// "analytics::(anonymous namespace)::PurchaseEvent" gives "PurchaseEvent".
std::string ShortTypeName(const std::type_info& type) {
    int status = 0;
    const std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                          std::free);
    const std::string_view name = status == 0 && readable ? std::string_view(readable.get()) : type.name();
    // The last "::" outside template arguments and parameter lists starts the short name.
    std::size_t start = 0;
    int depth = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '<' || c == '(') ++depth;
        if (c == '>' || c == ')') --depth;
        if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':') start = i + 2;
    }
    return std::string(name.substr(start));
}

}  // namespace

std::string_view BaseAnalyticsEvent::ClassName() const noexcept {
    const std::type_info& type = typeid(*this);
    try {
        // Computed once per class; events may be printed from any thread.
        static std::mutex mutex;
        static std::unordered_map<std::type_index, std::string> names;
        const std::lock_guard lock(mutex);
        auto found = names.find(type);
        if (found == names.end()) found = names.emplace(type, ShortTypeName(type)).first;
        return found->second;
    } catch (...) {
        return type.name();
    }
}

BaseAnalyticsEvent::BaseAnalyticsEvent(std::string_view type) : _eventType(type) {
    if (type.empty()) throw util::ArgumentException("type can not be null or emprty!", "type");
    _eventParameters.Reserve(ExpectedParameterCount);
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
        if (!canOverride) throw AnalyticsEventParameterAlreadyExistsException(std::string(key), stored->ToString());
        _eventParameters.Replace(AnalyticsEventParameter(std::string(key), std::move(value), std::string(postfix)));
        return;
    }
    _eventParameters.Append(AnalyticsEventParameter(std::string(key), std::move(value), std::string(postfix)));
}

}  // namespace analytics
