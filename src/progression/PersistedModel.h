#pragma once

#include <string>
#include <string_view>

#include "config/JsonFields.h"
#include "progression/BaseModel.h"

namespace progression {

/// A model whose stored fields are those `Derived` declares in its
/// `static void Describe(config::Fields<Derived>& fields)`, read and written by the game's JSON
/// conventions. The file of each model includes progression/PersistedModelJson.h and
/// instantiates `PersistedModel<Model>` there, so the model's header needs no JSON.
template <class Derived>
class PersistedModel : public BaseModel {
protected:
    PersistedModel() = default;

    /// Fills the declared fields of `Derived` from JSON text.
    void PopulateFromJson(std::string_view json) override;

    /// The compact JSON text of the declared fields of `Derived`.
    std::string ToJson() const override;
};

}  // namespace progression
