/*
 * Supplies the bodies of PersistedModel's two JSON methods, which hand the derived model to the
 * shared conventions; the casts rely on Derived inheriting from PersistedModel<Derived>.
 */
#pragma once

#include <string>
#include <string_view>

#include "config/JsonConventions.h"
#include "progression/PersistedModel.h"

namespace progression {

template <class Derived>
void PersistedModel<Derived>::PopulateFromJson(std::string_view json) {
    config::JsonConventions::Populate(json, static_cast<Derived&>(*this));
}

template <class Derived>
std::string PersistedModel<Derived>::ToJson() const {
    return config::JsonConventions::Serialize(static_cast<const Derived&>(*this));
}

}  // namespace progression
