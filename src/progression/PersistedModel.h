#pragma once

#include <string>
#include <string_view>

#include "config/JsonConventions.h"
#include "progression/BaseModel.h"

namespace progression {

/// A model whose stored fields are those `Derived` declares in its
/// `static void Describe(config::Fields<Derived>& fields)`, read and written by the game's JSON
/// conventions.
template <class Derived>
class PersistedModel : public BaseModel {
protected:
    PersistedModel() = default;

    /// Fills the declared fields of `Derived` from JSON text.
    void PopulateFromJson(std::string_view json) override {
        config::JsonConventions::Populate(json, static_cast<Derived&>(*this));
    }

    /// The compact JSON text of the declared fields of `Derived`.
    std::string ToJson() const override {
        return config::JsonConventions::Serialize(static_cast<const Derived&>(*this));
    }
};

}  // namespace progression
