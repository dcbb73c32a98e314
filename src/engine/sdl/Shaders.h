#pragma once

#include <string>
#include <string_view>

namespace engine::sdl {

/// The shading language a shader source is compiled as. Every shader of the window layer is
/// written once in the common subset of both; only the lines `ShaderSource` puts first differ.
enum class ShaderDialect {
    /// GLSL 3.30 for an OpenGL 3.3 core context (desktop).
    Desktop,
    /// GLSL ES 3.00 for an OpenGL ES 3.0 context (phones), with default precisions.
    Embedded,
};

/// `body` (a shader without its `#version` line) as a complete source for `dialect`.
std::string ShaderSource(std::string_view body, ShaderDialect dialect);

/// The dialect of the current context: `Embedded` for an OpenGL ES context.
ShaderDialect CurrentShaderDialect();

/// A linked OpenGL program from a vertex and a fragment shader body, in the current context.
/// Throws `std::runtime_error` with the compiler's log when either does not compile or link.
unsigned CompileProgram(std::string_view vertexBody, std::string_view fragmentBody, ShaderDialect dialect,
                        std::string_view name);

}  // namespace engine::sdl
