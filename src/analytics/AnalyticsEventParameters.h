#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "analytics/AnalyticsEventParameter.h"

namespace analytics {

/// The parameters of one event, keyed by `Key` (exact, case-sensitive comparison) and enumerated
/// in insertion order; replacing the parameter of a key keeps the key's position. Events hold a
/// handful of parameters, so lookups scan.
class AnalyticsEventParameters {
public:
    using const_iterator = std::vector<AnalyticsEventParameter>::const_iterator;

    const_iterator begin() const noexcept { return _parameters.begin(); }
    const_iterator end() const noexcept { return _parameters.end(); }
    std::size_t size() const noexcept { return _parameters.size(); }
    bool empty() const noexcept { return _parameters.empty(); }
    /// The parameter at position `index` of the insertion order.
    const AnalyticsEventParameter& operator[](std::size_t index) const { return _parameters[index]; }

    /// The parameter of `key`; null when there is none.
    const AnalyticsEventParameter* Find(std::string_view key) const noexcept {
        for (const AnalyticsEventParameter& parameter : _parameters) {
            if (parameter.Key() == key) return &parameter;
        }
        return nullptr;
    }
    /// Whether a parameter of `key` is present.
    bool Contains(std::string_view key) const noexcept { return Find(key) != nullptr; }
    /// The parameter of `key`; `std::out_of_range` (its text the key) when there is none.
    const AnalyticsEventParameter& operator[](std::string_view key) const {
        if (const AnalyticsEventParameter* parameter = Find(key)) return *parameter;
        throw std::out_of_range(std::string(key));
    }

    /// Appends `parameter`; the caller has made sure its key is not present.
    void Append(AnalyticsEventParameter parameter) { _parameters.push_back(std::move(parameter)); }
    /// Replaces the parameter of the same key in its position; returns false (and changes
    /// nothing) when the key is not present.
    bool Replace(AnalyticsEventParameter parameter) {
        for (AnalyticsEventParameter& stored : _parameters) {
            if (stored.Key() == parameter.Key()) {
                stored = std::move(parameter);
                return true;
            }
        }
        return false;
    }
    /// Room for `count` parameters without growing.
    void Reserve(std::size_t count) { _parameters.reserve(count); }

private:
    std::vector<AnalyticsEventParameter> _parameters;
};

}  // namespace analytics
