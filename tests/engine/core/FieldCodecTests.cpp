/*
 * Loads integers of different widths from scene JSON into a component and checks both acceptance
 * and refusal. Each shared range case supplies a field name, a literal and whether it fits; the
 * test builds a scene around them and passes it through the scene loader. Fitting values are read
 * back as decimal text, and the others must fail with the exact message naming object, component
 * and field.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "EngineTestSupport.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "support/IntegerRangeCases.h"

namespace engine::testing {
namespace {

/// One field of every integer width.
class Integers : public Component {
public:
    std::int8_t I8 = 0;
    std::uint8_t U8 = 0;
    std::int16_t I16 = 0;
    std::uint16_t U16 = 0;
    std::int32_t I32 = 0;
    std::uint32_t U32 = 0;
    std::int64_t I64 = 0;
    std::uint64_t U64 = 0;

    // These names serve as keys in the scene file and must match the ones Text looks up, as one
    // case name is used for both.
    static void Describe(FieldList<Integers>& fields) {
        fields.Field("I8", &Integers::I8)
            .Field("U8", &Integers::U8)
            .Field("I16", &Integers::I16)
            .Field("U16", &Integers::U16)
            .Field("I32", &Integers::I32)
            .Field("U32", &Integers::U32)
            .Field("I64", &Integers::I64)
            .Field("U64", &Integers::U64);
    }

    /// The decimal text of the field `name`.
    std::string Text(const std::string& name) const {
        // std::to_string promotes the 8-bit fields to int, so they come out as numbers and not as
        // characters. An unknown name makes at() throw.
        const std::map<std::string, std::function<std::string()>> fields = {
            {"I8", [this] { return std::to_string(I8); }},   {"U8", [this] { return std::to_string(U8); }},
            {"I16", [this] { return std::to_string(I16); }}, {"U16", [this] { return std::to_string(U16); }},
            {"I32", [this] { return std::to_string(I32); }}, {"U32", [this] { return std::to_string(U32); }},
            {"I64", [this] { return std::to_string(I64); }}, {"U64", [this] { return std::to_string(U64); }},
        };
        return fields.at(name)();
    }
};

TEST(SceneFileIntegers, EveryWidthTakesItsWholeRangeAndRefusesTheRestNamingTheField) {
    // The registry is global, so the static initializer keeps registration to one time per process
    // even if the test body runs repeatedly.
    static const bool registered = [] {
        ComponentRegistry::Global().Register<Integers>("Integers");
        return true;
    }();
    (void)registered;
    TempAssets assets;
    World world;
    for (const auto& c : testsupport::IntegerRangeCases()) {
        SCOPED_TRACE(c.Field + " = " + c.Literal);
        // The literal is inserted without quotes so that JSON reads it as a number; field I8 with
        // 127 gives "fields": {"I8": 127}.
        const std::string scene = R"({"objects": [{"name": "A", "components": [{"type": "Integers", "fields": {")" +
                                  c.Field + "\": " + c.Literal + "}}]}]}";
        const Json document = Json::parse(scene);
        if (c.Fits) {
            const auto roots = SceneLoader(world).LoadObjects(document, "scenes/Test");
            ASSERT_EQ(roots.size(), 1u);
            EXPECT_EQ(roots[0]->GetComponent<Integers>()->Text(c.Field), c.Literal);
            // Removed at once, so the next case starts with an empty world and the object count
            // below stays meaningful.
            world.DestroyImmediate(*roots[0]);
            continue;
        }
        // The parser stores whole numbers beyond 64 bits as floating point, so
        // 18446744073709551616 gets the "expected an integer" message, like a fraction, while 300
        // for U8 is out of range.
        const bool integer = Json::parse(c.Literal).is_number_integer();
        const std::string reason = integer ? "the integer " + c.Literal + " is out of range" : "expected an integer, got a number";
        try {
            SceneLoader(world).LoadObjects(document, "scenes/Test");
            ADD_FAILURE() << "loaded";
        } catch (const SceneLoadException& error) {
            EXPECT_EQ(std::string(error.what()),
                      "scenes/Test: object 'A', component 'Integers', field '" + c.Field + "': " + reason);
        }
        // A refused load must leave no partly built object behind.
        EXPECT_EQ(world.ObjectCount(), 0u);
    }
}

}  // namespace
}  // namespace engine::testing
