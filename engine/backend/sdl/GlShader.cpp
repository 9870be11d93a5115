/*
 * Compiles GLSL sources and links them into programs; when the driver refuses one, its message is
 * logged and the handle is returned all the same, so callers get no error value.
 */
#include "engine/backend/sdl/GlShader.h"

#include <string>

#include "engine/core/Log.h"

namespace engine {

GLuint CompileShader(GLenum kind, const char* src, const char* prefix) {
  GLuint s = glCreateShader(kind);
  // GL joins both strings into one source, prefix first, because a #version line must come before
  // any other code.
  const char* parts[] = {prefix, src};
  glShaderSource(s, 2, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    Log::Error(std::string("Shader does not compile: ") + log);
  }
  return s;
}

GLuint LinkProgram(const char* vs, const char* fs, const char* fsPrefix, const char* vsPrefix) {
  GLuint v = CompileShader(GL_VERTEX_SHADER, vs, vsPrefix), f = CompileShader(GL_FRAGMENT_SHADER, fs, fsPrefix);
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    Log::Error(std::string("Shader program does not link: ") + log);
  }
  // While attached, the shaders are only marked for deletion; they go when the program is deleted.
  glDeleteShader(v);
  glDeleteShader(f);
  return p;
}

bool SoftwareRasteriser() {
  const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string name = r ? r : "";
  return name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos ||
         name.find("Software") != std::string::npos;
}

}  // namespace engine
