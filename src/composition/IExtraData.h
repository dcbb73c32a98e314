#pragma once

#include <string>
#include <utility>

namespace composition {

/// Data handed to one component or object when it is injected or built (which configuration
/// record a runner uses, for example). A marker: the receiver knows which kind to expect.
class IExtraData {
public:
    virtual ~IExtraData() = default;
};

/// Extra data that names a record by its id.
class IdExtraData : public IExtraData {
public:
    /// Data naming `id`.
    explicit IdExtraData(std::string id) : Id(std::move(id)) {}

    /// The id of the record.
    std::string Id;
};

}  // namespace composition
