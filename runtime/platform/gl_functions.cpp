// The one loader of OpenGL entry points, through the context's procedure look-up, and the
// context's extension string.
#include "runtime/platform/gl_functions.h"

#include <SDL.h>

#include <cstring>

#include "runtime/platform/platform.h"

namespace kvn::platform {
namespace {

// Stores the address that SDL_GL_GetProcAddress gives for the name in the current context; a name
// it cannot find leaves the entry null.
template <typename Proc>
void Load(Proc& entry, const char* name) {
  // The look-up returns void*, so a reinterpret_cast is needed to turn it into the entry's
  // function pointer type.
  entry = reinterpret_cast<Proc>(SDL_GL_GetProcAddress(name));
}

}  // namespace

const char* GLExtensionString() {
  // glGetString gives null when no context is current or it fails; the empty string returned
  // instead lets callers pass the result to strstr without a test.
  const auto* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  return text != nullptr ? text : "";
}

GlFunctions LoadGlFunctions() {
  // A fresh table each call; every entry not looked up below keeps its null default.
  GlFunctions gl;
  const char* extensions = GLExtensionString();
  // The extension string is read once and tested for each group.
  if (std::strstr(extensions, "GL_ARB_multitexture") != nullptr) {
    Load(gl.glActiveTextureARB, "glActiveTextureARB");
    Load(gl.glMultiTexCoord2fARB, "glMultiTexCoord2fARB");
    Load(gl.glClientActiveTextureARB, "glClientActiveTextureARB");
    Load(gl.glGenBuffersARB, "glGenBuffersARB");
    Load(gl.glBindBufferARB, "glBindBufferARB");
    Load(gl.glBufferDataARB, "glBufferDataARB");
    Load(gl.glDeleteBuffersARB, "glDeleteBuffersARB");
    Load(gl.glMapBufferARB, "glMapBufferARB");
    Load(gl.glUnmapBufferARB, "glUnmapBufferARB");
    Load(gl.glGetBufferParameterivARB, "glGetBufferParameterivARB");
  }
  if (std::strstr(extensions, "GL_ARB_fragment_program") != nullptr) {
    Load(gl.glCreateProgramObjectARB, "glCreateProgramObjectARB");
    Load(gl.glDeleteObjectARB, "glDeleteObjectARB");
    Load(gl.glCreateShaderObjectARB, "glCreateShaderObjectARB");
    Load(gl.glShaderSourceARB, "glShaderSourceARB");
    Load(gl.glCompileShaderARB, "glCompileShaderARB");
    Load(gl.glGetObjectParameterivARB, "glGetObjectParameterivARB");
    Load(gl.glAttachObjectARB, "glAttachObjectARB");
    Load(gl.glGetInfoLogARB, "glGetInfoLogARB");
    Load(gl.glLinkProgramARB, "glLinkProgramARB");
    Load(gl.glUseProgramObjectARB, "glUseProgramObjectARB");
    Load(gl.glGetUniformLocationARB, "glGetUniformLocationARB");
    Load(gl.glUniform1fARB, "glUniform1fARB");
    Load(gl.glUniform1iARB, "glUniform1iARB");
    Load(gl.glGetAttribLocationARB, "glGetAttribLocationARB");
    Load(gl.glVertexAttrib1fARB, "glVertexAttrib1fARB");
  }
  // The two framebuffer groups are looked up whatever the extension string says, so whether each
  // exists is known only from its entries.
  Load(gl.glBindRenderbufferEXT, "glBindRenderbufferEXT");
  Load(gl.glDeleteRenderbuffersEXT, "glDeleteRenderbuffersEXT");
  Load(gl.glGenRenderbuffersEXT, "glGenRenderbuffersEXT");
  Load(gl.glRenderbufferStorageEXT, "glRenderbufferStorageEXT");
  Load(gl.glBindFramebufferEXT, "glBindFramebufferEXT");
  Load(gl.glDeleteFramebuffersEXT, "glDeleteFramebuffersEXT");
  Load(gl.glGenFramebuffersEXT, "glGenFramebuffersEXT");
  Load(gl.glCheckFramebufferStatusEXT, "glCheckFramebufferStatusEXT");
  Load(gl.glFramebufferTexture2DEXT, "glFramebufferTexture2DEXT");
  Load(gl.glFramebufferRenderbufferEXT, "glFramebufferRenderbufferEXT");
  Load(gl.glGetFramebufferAttachmentParameterivEXT, "glGetFramebufferAttachmentParameterivEXT");
  // The OpenGL 3.0 names are looked up separately from the EXT ones; a driver may give one set,
  // both, or neither.
  Load(gl.glGenFramebuffers, "glGenFramebuffers");
  Load(gl.glDeleteFramebuffers, "glDeleteFramebuffers");
  Load(gl.glBindFramebuffer, "glBindFramebuffer");
  Load(gl.glGenRenderbuffers, "glGenRenderbuffers");
  Load(gl.glDeleteRenderbuffers, "glDeleteRenderbuffers");
  Load(gl.glBindRenderbuffer, "glBindRenderbuffer");
  Load(gl.glRenderbufferStorage, "glRenderbufferStorage");
  Load(gl.glFramebufferRenderbuffer, "glFramebufferRenderbuffer");
  Load(gl.glCheckFramebufferStatus, "glCheckFramebufferStatus");
  Load(gl.glFramebufferTexture2D, "glFramebufferTexture2D");
  Load(gl.glBlitFramebuffer, "glBlitFramebuffer");
  // Returned by value; the table serves only the context that was current during the look-ups.
  return gl;
}

}  // namespace kvn::platform
