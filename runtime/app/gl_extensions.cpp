// Loading of extension entry points through the platform's procedure look-up.
#include "runtime/app/gl_extensions.h"

#include <cstring>

#include "runtime/platform/platform.h"

namespace kvn {

// The one table every caller reads; LoadGlExtensions replaces it whole, so entries loaded for an
// earlier context never outlive a new load.
GlExtensions Gl;

namespace {

template <typename Proc>
void Load(Proc& entry, const char* name) {
  // The entry's own pointer type comes from the template parameter, so one helper serves every
  // signature in the table.
  entry = reinterpret_cast<Proc>(platform::GLProcAddress(name));
}

}  // namespace

const char* GlExtensionString() {
  const auto* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  // When glGetString gives null, "" lets the strstr checks run and match nothing, leaving every
  // entry null.
  return text != nullptr ? text : "";
}

void LoadGlExtensions() {
  // Clearing first keeps the entries of any extension this context does not name null.
  Gl = GlExtensions();
  const char* extensions = GlExtensionString();
  if (std::strstr(extensions, "GL_ARB_multitexture") != nullptr) {
    Load(Gl.glActiveTextureARB, "glActiveTextureARB");
    Load(Gl.glMultiTexCoord2fARB, "glMultiTexCoord2fARB");
    Load(Gl.glClientActiveTextureARB, "glClientActiveTextureARB");
    // The buffer-object entries load under the multitexture check rather than one of their own.
    Load(Gl.glGenBuffersARB, "glGenBuffersARB");
    Load(Gl.glBindBufferARB, "glBindBufferARB");
    Load(Gl.glBufferDataARB, "glBufferDataARB");
    Load(Gl.glDeleteBuffersARB, "glDeleteBuffersARB");
    Load(Gl.glMapBufferARB, "glMapBufferARB");
    Load(Gl.glUnmapBufferARB, "glUnmapBufferARB");
    Load(Gl.glGetBufferParameterivARB, "glGetBufferParameterivARB");
  }
  // The shader-object entries depend only on this name being in the string.
  if (std::strstr(extensions, "GL_ARB_fragment_program") != nullptr) {
    Load(Gl.glCreateProgramObjectARB, "glCreateProgramObjectARB");
    Load(Gl.glDeleteObjectARB, "glDeleteObjectARB");
    Load(Gl.glCreateShaderObjectARB, "glCreateShaderObjectARB");
    Load(Gl.glShaderSourceARB, "glShaderSourceARB");
    Load(Gl.glCompileShaderARB, "glCompileShaderARB");
    Load(Gl.glGetObjectParameterivARB, "glGetObjectParameterivARB");
    Load(Gl.glAttachObjectARB, "glAttachObjectARB");
    Load(Gl.glGetInfoLogARB, "glGetInfoLogARB");
    Load(Gl.glLinkProgramARB, "glLinkProgramARB");
    Load(Gl.glUseProgramObjectARB, "glUseProgramObjectARB");
    Load(Gl.glGetUniformLocationARB, "glGetUniformLocationARB");
    Load(Gl.glUniform1fARB, "glUniform1fARB");
    Load(Gl.glUniform1iARB, "glUniform1iARB");
    Load(Gl.glGetAttribLocationARB, "glGetAttribLocationARB");
    Load(Gl.glVertexAttrib1fARB, "glVertexAttrib1fARB");
  }
}

}  // namespace kvn
