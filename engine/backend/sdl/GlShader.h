#pragma once
// Building GL programs from source, with the driver's complaint logged when one fails.
#include "engine/backend/sdl/Gl.h"

namespace engine {

// `prefix` goes before the source (a #version line and defines).
GLuint CompileShader(GLenum kind, const char* src, const char* prefix = "");
GLuint LinkProgram(const char* vertexSrc, const char* fragmentSrc, const char* fragmentPrefix = "",
                   const char* vertexPrefix = "");
// The current context draws on the CPU (llvmpipe, softpipe, a "Software" renderer).
bool SoftwareRasteriser();

}  // namespace engine
