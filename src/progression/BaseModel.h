#pragma once

#include <string>
#include <string_view>

namespace progression {

/// A piece of the player's progress kept as one JSON document in the current preference store,
/// under the model's own key.
///
/// A model is constructed with every stored field at its zero value (zero, false, absent); `Load`
/// then fills it from the stored document, or gives it its defaults when there is none.
class BaseModel {
public:
    virtual ~BaseModel() = default;

    /// The preference key the model's document is stored under.
    virtual std::string GetPrefsKey() const = 0;

    /// Sets every stored field to its default value (a fresh installation's state).
    virtual void InitByDefaultValues() = 0;

    /// Reads the model from the current preference store. Without a stored document the model
    /// takes its defaults and saves them at once. A stored document fills the fields it has
    /// members for and writes nothing. A document that does not read (not JSON, or a value of the
    /// wrong JSON type) is logged as an error and the model takes its defaults without saving
    /// them, so the broken text stays stored until the model's next change.
    void Load();

protected:
    BaseModel() = default;
    BaseModel(const BaseModel&) = default;
    BaseModel& operator=(const BaseModel&) = default;

    /// Stores the model's document under its key and flushes the store to disk. Errors of the
    /// store are not caught.
    void Save();

    /// Fills the stored fields from JSON text; members present overwrite their fields, the others
    /// keep their values. Raises `config::JsonReadException` when the text does not read.
    virtual void PopulateFromJson(std::string_view json) = 0;

    /// The compact JSON text of the stored fields, in their declared order.
    virtual std::string ToJson() const = 0;
};

}  // namespace progression
