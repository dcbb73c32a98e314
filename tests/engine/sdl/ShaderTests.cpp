/*
 * Checks that ShaderSource puts a header for the chosen dialect before a shared shader body and
 * leaves the body as it is.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/sdl/Shaders.h"

namespace {

using engine::sdl::ShaderDialect;
using engine::sdl::ShaderSource;

TEST(ShaderSource, OneBodyServesBothLanguagesWithOnlyTheHeaderSwapped) {
    const std::string body = "in vec3 a;\nvoid main() { gl_Position = vec4(a, 1.0); }\n";
    const std::string desktop = ShaderSource(body, ShaderDialect::Desktop);
    const std::string embedded = ShaderSource(body, ShaderDialect::Embedded);
    EXPECT_EQ(desktop, "#version 330 core\n" + body);
    EXPECT_EQ(embedded.substr(0, embedded.find('\n') + 1), "#version 300 es\n");
    // Must stop the test on failure, because the next line subtracts the body's length.
    ASSERT_TRUE(embedded.ends_with(body));
    const std::string header = embedded.substr(0, embedded.size() - body.size());
    EXPECT_NE(header.find("precision highp float;\n"), std::string::npos) << header;
}

}  // namespace
