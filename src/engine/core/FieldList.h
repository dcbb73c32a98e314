#pragma once

#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/DeclaredFields.h"

namespace engine {

class LoadContext;

/// The JSON value of scene, template and other engine files (members keep their order).
using Json = nlohmann::ordered_json;

/// How scene and template files read a declared field (by `FieldCodec<V>`).
struct SceneFieldCodec {
    /// One scene-file field of a `T`.
    template <class T>
    struct Entry {
        /// The field's name in the file.
        std::string Name;
        /// Reads the file's value into the field.
        std::function<void(T&, const Json&, LoadContext&)> Read;
    };

    /// The field `member` under `name`; defined in engine/core/FieldCodec.h.
    template <class T, class V>
    static Entry<T> Make(std::string name, V T::*member);
};

/// The scene-file fields of a component type or of a record nested in one, which the type lists
/// in `static void Describe(FieldList<T>& fields)`. The file that defines `Describe` includes
/// engine/core/FieldCodec.h.
template <class T>
using FieldList = DeclaredFields<T, SceneFieldCodec>;

}  // namespace engine
