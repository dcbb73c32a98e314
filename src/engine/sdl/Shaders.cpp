/*
 * Builds OpenGL programs from shader bodies that carry no version line. CompileProgram compiles
 * the vertex and then the fragment stage, each behind the prefix for its dialect, links them and
 * returns the program. When a stage or the link fails, the shaders and program made so far are
 * deleted and the driver's log is thrown. A context must be current on the calling thread, and the
 * dialect must suit it.
 */
#include "engine/sdl/Shaders.h"

#include <algorithm>
#include <stdexcept>

#include "engine/sdl/OpenGl.h"

namespace engine::sdl {

std::string ShaderSource(std::string_view body, ShaderDialect dialect) {
    std::string source = dialect == ShaderDialect::Desktop
                             ? "#version 330 core\n"
                             : "#version 300 es\nprecision highp float;\nprecision highp int;\n";
    source += body;
    return source;
}

ShaderDialect CurrentShaderDialect() {
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // The version string is null when no context is current, which counts as Desktop. "OpenGL ES
    // 3.0" gives Embedded, "3.3.0" gives Desktop.
    return version != nullptr && std::string_view(version).starts_with("OpenGL ES") ? ShaderDialect::Embedded
                                                                                    : ShaderDialect::Desktop;
}

namespace {

std::string ShaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length includes the terminating null and is 0 without a log, so one zeroed byte
    // is the least kept; returning through c_str() drops the padding.
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    return log.c_str();
}

GLuint CompileShader(GLenum stage, std::string_view body, ShaderDialect dialect, std::string_view name) {
    const std::string source = ShaderSource(body, dialect);
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        const std::string log = ShaderLog(shader);
        glDeleteShader(shader);
        throw std::runtime_error(std::string(name) + (stage == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                                 " shader does not compile: " + log);
    }
    return shader;
}

}  // namespace

unsigned CompileProgram(std::string_view vertexBody, std::string_view fragmentBody, ShaderDialect dialect,
                        std::string_view name) {
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, vertexBody, dialect, name);
    GLuint fragment = 0;
    try {
        fragment = CompileShader(GL_FRAGMENT_SHADER, fragmentBody, dialect, name);
    } catch (...) {
        // No program holds the vertex shader yet, so it must be deleted here before the exception
        // goes on.
        glDeleteShader(vertex);
        throw;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // GL keeps an attached shader until its program is deleted, so the caller has only the program
    // to free.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
        glGetProgramInfoLog(program, length, nullptr, log.data());
        glDeleteProgram(program);
        throw std::runtime_error(std::string(name) + " program does not link: " + log.c_str());
    }
    return program;
}

}  // namespace engine::sdl
