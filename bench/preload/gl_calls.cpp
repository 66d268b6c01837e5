// Preloaded by bench/peer_frame.sh: counts the OpenGL calls a program makes between two frames shown,
// by kind (state reads: glGet*, glIsEnabled; state changes; draws; everything else), and writes the
// counts of the frames from the 60th to the last one shown, summed, with the number of frames, to the
// file that PEER_FRAME_GL_CALLS_FILE names when the program ends: "frames N total T get G state S
// draw D". What the program calls after its last frame (its shutdown) is not counted. With
// PEER_FRAME_GL_CALLS_BY_NAME set, each function's count of those frames follows, a line each
// ("name N"), to see where the calls go.
// The calls counted are those of the functions below, made straight to the library or through the
// entry points SDL_GL_GetProcAddress hands out (a program that looks every function up, as LÖVE does,
// is counted too); other functions go uncounted.
#include <GL/gl.h>
#include <GL/glext.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Declared only, so the SDL replacements below can take a window pointer without SDL's headers.
struct SDL_Window;

namespace {

// kKinds is the number of kinds and sizes the two arrays.
enum Kind { kGet, kState, kDraw, kOther, kKinds };

// frame counts the swaps so far; calls are counted once 60 swaps are done, so start-up and loading
// stay out of the figures.
constexpr long kFirstFrameCounted = 60;
long frame = 0;
// Running totals, which move during a frame; shown is the copy taken at each swap, and only that
// copy is written.
long counts[kKinds] = {};
long shown[kKinds] = {};  // the counts when the last frame was shown

void Count(Kind kind) {
  if (frame >= kFirstFrameCounted) ++counts[kind];
}

template <typename Function>
Function Next(const char* name) {
  // RTLD_NEXT skips this library, so the name resolves to the real function rather than to the
  // wrapper of the same name.
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The count of one function, in a list of every function called.
struct Named {
  // The stringized name from COUNTED, a literal that lasts as long as the program.
  const char* name;
  long count = 0;
  // count and shown work as counts and shown do for the kinds, one function at a time.
  long shown = 0;
  Named* next = nullptr;
};
// Head of the list; entries are pushed in front, so the by-name lines come out in reverse order of
// first call.
Named* named = nullptr;

Named* Register(Named* entry) {
  entry->next = named;
  named = entry;
  return entry;
}

void CountNamed(Named* entry) {
  if (frame >= kFirstFrameCounted) ++entry->count;
}

struct Report {
  // Runs when namespace-scope objects are destroyed at normal exit; a process that ends without
  // running static destructors writes nothing.
  ~Report() {
    const char* path = std::getenv("PEER_FRAME_GL_CALLS_FILE");
    // Nothing is written without a file name or unless more than 60 swaps happened, since frame 60
    // would report 0 frames.
    if (path == nullptr || frame <= kFirstFrameCounted) return;
    // Appending lets several runs share one file.
    if (FILE* file = std::fopen(path, "a")) {
      // total includes the other calls, which have no field of their own: 100 swaps, for example,
      // give frames 40 and the counts of the calls made from the 60th swap up to the 100th.
      const long total = shown[kGet] + shown[kState] + shown[kDraw] + shown[kOther];
      std::fprintf(file, "frames %ld total %ld get %ld state %ld draw %ld\n", frame - kFirstFrameCounted, total,
                   shown[kGet], shown[kState], shown[kDraw]);
      if (std::getenv("PEER_FRAME_GL_CALLS_BY_NAME") != nullptr) {
        // Only functions called while counting, and only those with a Named entry, are listed.
        for (const Named* entry = named; entry != nullptr; entry = entry->next)
          if (entry->shown > 0) std::fprintf(file, "%s %ld\n", entry->name, entry->shown);
      }
      std::fclose(file);
    }
  }
} report;

}  // namespace

// One counting wrapper for each function of the library the programs call.
#define COUNTED(kind, result, name, params, args)           \
  extern "C" result name params {                           \
    static const auto next = Next<result(*) params>(#name); \
    static Named* const entry = Register(new Named{#name}); \
    Count(kind);                                            \
    CountNamed(entry);                                      \
    return next args;                                       \
  }

// Each expansion defines an extern "C" function with the library's name, which the preload places
// ahead of libGL's for direct calls. Its first call resolves the real function and registers a
// Named entry, both held in function statics and kept for the life of the process; every call then
// counts by kind and by name and forwards the same arguments, returning the real result.
COUNTED(kGet, void, glGetIntegerv, (GLenum a, GLint* b), (a, b))
COUNTED(kGet, void, glGetFloatv, (GLenum a, GLfloat* b), (a, b))
COUNTED(kGet, void, glGetBooleanv, (GLenum a, GLboolean* b), (a, b))
COUNTED(kGet, void, glGetDoublev, (GLenum a, GLdouble* b), (a, b))
COUNTED(kGet, GLboolean, glIsEnabled, (GLenum a), (a))
COUNTED(kGet, GLenum, glGetError, (), ())
COUNTED(kGet, void, glGetTexParameteriv, (GLenum a, GLenum b, GLint* c), (a, b, c))
COUNTED(kGet, void, glGetTexLevelParameteriv, (GLenum a, GLint b, GLenum c, GLint* d), (a, b, c, d))
COUNTED(kState, void, glEnable, (GLenum a), (a))
COUNTED(kState, void, glDisable, (GLenum a), (a))
COUNTED(kState, void, glEnableClientState, (GLenum a), (a))
COUNTED(kState, void, glDisableClientState, (GLenum a), (a))
COUNTED(kState, void, glAlphaFunc, (GLenum a, GLclampf b), (a, b))
COUNTED(kState, void, glBlendFunc, (GLenum a, GLenum b), (a, b))
COUNTED(kState, void, glBindTexture, (GLenum a, GLuint b), (a, b))
COUNTED(kState, void, glTexParameteri, (GLenum a, GLenum b, GLint c), (a, b, c))
COUNTED(kState, void, glColor4f, (GLfloat a, GLfloat b, GLfloat c, GLfloat d), (a, b, c, d))
COUNTED(kState, void, glShadeModel, (GLenum a), (a))
COUNTED(kState, void, glFrontFace, (GLenum a), (a))
COUNTED(kState, void, glHint, (GLenum a, GLenum b), (a, b))
COUNTED(kState, void, glViewport, (GLint a, GLint b, GLsizei c, GLsizei d), (a, b, c, d))
COUNTED(kState, void, glScissor, (GLint a, GLint b, GLsizei c, GLsizei d), (a, b, c, d))
COUNTED(kState, void, glMatrixMode, (GLenum a), (a))
COUNTED(kState, void, glLoadIdentity, (), ())
COUNTED(kState, void, glPushMatrix, (), ())
COUNTED(kState, void, glPopMatrix, (), ())
COUNTED(kState, void, glMultMatrixf, (const GLfloat* a), (a))
COUNTED(kState, void, glTranslatef, (GLfloat a, GLfloat b, GLfloat c), (a, b, c))
COUNTED(kState, void, glRotatef, (GLfloat a, GLfloat b, GLfloat c, GLfloat d), (a, b, c, d))
COUNTED(kState, void, glOrtho, (GLdouble a, GLdouble b, GLdouble c, GLdouble d, GLdouble e, GLdouble f),
        (a, b, c, d, e, f))
COUNTED(kState, void, glClearColor, (GLclampf a, GLclampf b, GLclampf c, GLclampf d), (a, b, c, d))
COUNTED(kState, void, glColorMask, (GLboolean a, GLboolean b, GLboolean c, GLboolean d), (a, b, c, d))
COUNTED(kState, void, glPushAttrib, (GLbitfield a), (a))
COUNTED(kState, void, glPopAttrib, (), ())
COUNTED(kState, void, glPixelStorei, (GLenum a, GLint b), (a, b))
COUNTED(kState, void, glVertexPointer, (GLint a, GLenum b, GLsizei c, const void* d), (a, b, c, d))
COUNTED(kState, void, glTexCoordPointer, (GLint a, GLenum b, GLsizei c, const void* d), (a, b, c, d))
COUNTED(kState, void, glColorPointer, (GLint a, GLenum b, GLsizei c, const void* d), (a, b, c, d))
COUNTED(kDraw, void, glDrawArrays, (GLenum a, GLint b, GLsizei c), (a, b, c))
COUNTED(kDraw, void, glClear, (GLbitfield a), (a))
COUNTED(kDraw, void, glDrawElements, (GLenum a, GLsizei b, GLenum c, const void* d), (a, b, c, d))
COUNTED(kOther, void, glCopyTexSubImage2D,
        (GLenum a, GLint b, GLint c, GLint d, GLint e, GLint f, GLsizei g, GLsizei h), (a, b, c, d, e, f, g, h))
COUNTED(kOther, void, glReadPixels, (GLint a, GLint b, GLsizei c, GLsizei d, GLenum e, GLenum f, void* g),
        (a, b, c, d, e, f, g))
COUNTED(kOther, void, glTexImage2D,
        (GLenum a, GLint b, GLint c, GLsizei d, GLsizei e, GLint f, GLenum g, GLenum h, const void* i),
        (a, b, c, d, e, f, g, h, i))

// The entry points the programs look up: the framebuffer calls of a frame's presentation and copies.
namespace {
// Each slot holds the real entry point last handed out for its name, set by Wrap; the counting
// function of that name calls through it and is handed out only once the slot is filled.
PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;
PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D = nullptr;
PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
PFNGLACTIVETEXTUREPROC activeTexture = nullptr;
PFNGLBINDBUFFERPROC bindBuffer = nullptr;
PFNGLBUFFERDATAPROC bufferData = nullptr;
PFNGLBUFFERSUBDATAPROC bufferSubData = nullptr;
PFNGLUSEPROGRAMPROC useProgram = nullptr;
PFNGLUNIFORM1IPROC uniform1i = nullptr;
PFNGLUNIFORM1FPROC uniform1f = nullptr;
PFNGLUNIFORM4FPROC uniform4f = nullptr;
PFNGLUNIFORMMATRIX4FVPROC uniformMatrix4fv = nullptr;
PFNGLVERTEXATTRIBPOINTERPROC vertexAttribPointer = nullptr;
PFNGLENABLEVERTEXATTRIBARRAYPROC enableVertexAttribArray = nullptr;
PFNGLDISABLEVERTEXATTRIBARRAYPROC disableVertexAttribArray = nullptr;

// The comma operator counts before forwarding. These counting entry points add only to the kind
// totals; having no Named entry, they never appear in the by-name lines.
void APIENTRY BindFramebuffer(GLenum a, GLuint b) { Count(kState), bindFramebuffer(a, b); }
// A blit copies pixels, so it counts as a draw.
void APIENTRY BlitFramebuffer(GLint a, GLint b, GLint c, GLint d, GLint e, GLint f, GLint g, GLint h, GLbitfield i,
                              GLenum j) {
  Count(kDraw), blitFramebuffer(a, b, c, d, e, f, g, h, i, j);
}
void APIENTRY GenFramebuffers(GLsizei a, GLuint* b) { Count(kOther), genFramebuffers(a, b); }
void APIENTRY DeleteFramebuffers(GLsizei a, const GLuint* b) { Count(kOther), deleteFramebuffers(a, b); }
void APIENTRY FramebufferTexture2D(GLenum a, GLenum b, GLenum c, GLuint d, GLint e) {
  Count(kState), framebufferTexture2D(a, b, c, d, e);
}
// The comma expression yields the real call's result; the status check counts as a state read.
GLenum APIENTRY CheckFramebufferStatus(GLenum a) { return Count(kGet), checkFramebufferStatus(a); }
void APIENTRY ActiveTexture(GLenum a) { Count(kState), activeTexture(a); }
void APIENTRY BindBuffer(GLenum a, GLuint b) { Count(kState), bindBuffer(a, b); }
// Buffer uploads count as other calls.
void APIENTRY BufferData(GLenum a, GLsizeiptr b, const void* c, GLenum d) { Count(kOther), bufferData(a, b, c, d); }
void APIENTRY BufferSubData(GLenum a, GLintptr b, GLsizeiptr c, const void* d) {
  Count(kOther), bufferSubData(a, b, c, d);
}
// Program and uniform changes count as state changes.
void APIENTRY UseProgram(GLuint a) { Count(kState), useProgram(a); }
void APIENTRY Uniform1i(GLint a, GLint b) { Count(kState), uniform1i(a, b); }
void APIENTRY Uniform1f(GLint a, GLfloat b) { Count(kState), uniform1f(a, b); }
void APIENTRY Uniform4f(GLint a, GLfloat b, GLfloat c, GLfloat d, GLfloat e) {
  Count(kState), uniform4f(a, b, c, d, e);
}
void APIENTRY UniformMatrix4fv(GLint a, GLsizei b, GLboolean c, const GLfloat* d) {
  Count(kState), uniformMatrix4fv(a, b, c, d);
}
void APIENTRY VertexAttribPointer(GLuint a, GLint b, GLenum c, GLboolean d, GLsizei e, const void* f) {
  Count(kState), vertexAttribPointer(a, b, c, d, e, f);
}
void APIENTRY EnableVertexAttribArray(GLuint a) { Count(kState), enableVertexAttribArray(a); }
void APIENTRY DisableVertexAttribArray(GLuint a) { Count(kState), disableVertexAttribArray(a); }

// Keeps the real entry point in slot and hands out the counting one.
template <typename Function>
void* Wrap(void* real, Function* slot, Function counting) {
  // A name the driver lacks stays null for the program, and its slot is left as it was.
  if (real == nullptr) return nullptr;
  *slot = reinterpret_cast<Function>(real);
  return reinterpret_cast<void*>(counting);
}
}  // namespace

// The counting function of this library by that name, or null.
static void* OwnFunction(const char* name) {
  // This library's own load base, found once from the address of a function in it.
  static Dl_info self{};
  static const bool found = dladdr(reinterpret_cast<void*>(&OwnFunction), &self) != 0;
  // The global search finds the first definition of the name; with this library preloaded, that is
  // its COUNTED wrapper when one exists, otherwise the library's function.
  void* function = dlsym(RTLD_DEFAULT, name);
  Dl_info info{};
  if (!found || function == nullptr || dladdr(function, &info) == 0) return nullptr;
  // Same load base means the definition is this library's: glGetIntegerv yields its wrapper, while
  // a name defined only in the driver yields null.
  return info.dli_fbase == self.dli_fbase ? function : nullptr;
}

extern "C" void* SDL_GL_GetProcAddress(const char* name) {
  static const auto next = Next<void* (*)(const char*)>("SDL_GL_GetProcAddress");
  // The real lookup comes first, so a name the driver lacks gives null even if a counting version
  // exists.
  void* real = next(name);
  if (real == nullptr) return nullptr;
  // Functions with a COUNTED wrapper get that wrapper, so counting by lookup reaches the by-name
  // list too.
  if (void* own = OwnFunction(name)) return own;
  // Matches one spelling, or two when b is given; an empty b stands for none.
  const auto is = [name](const char* a, const char* b = "") {
    return std::strcmp(name, a) == 0 || (*b != '\0' && std::strcmp(name, b) == 0);
  };
  // Extension spellings share the core name's slot and counting function.
  if (is("glBindFramebuffer", "glBindFramebufferEXT")) return Wrap(real, &bindFramebuffer, BindFramebuffer);
  if (is("glBlitFramebuffer", "glBlitFramebufferEXT")) return Wrap(real, &blitFramebuffer, BlitFramebuffer);
  if (is("glGenFramebuffers", "glGenFramebuffersEXT")) return Wrap(real, &genFramebuffers, GenFramebuffers);
  if (is("glDeleteFramebuffers", "glDeleteFramebuffersEXT")) return Wrap(real, &deleteFramebuffers, DeleteFramebuffers);
  if (is("glFramebufferTexture2D", "glFramebufferTexture2DEXT"))
    return Wrap(real, &framebufferTexture2D, FramebufferTexture2D);
  if (is("glCheckFramebufferStatus", "glCheckFramebufferStatusEXT"))
    return Wrap(real, &checkFramebufferStatus, CheckFramebufferStatus);
  if (is("glActiveTexture", "glActiveTextureARB")) return Wrap(real, &activeTexture, ActiveTexture);
  if (is("glBindBuffer")) return Wrap(real, &bindBuffer, BindBuffer);
  if (is("glBufferData")) return Wrap(real, &bufferData, BufferData);
  if (is("glBufferSubData")) return Wrap(real, &bufferSubData, BufferSubData);
  if (is("glUseProgram")) return Wrap(real, &useProgram, UseProgram);
  if (is("glUniform1i")) return Wrap(real, &uniform1i, Uniform1i);
  if (is("glUniform1f")) return Wrap(real, &uniform1f, Uniform1f);
  if (is("glUniform4f")) return Wrap(real, &uniform4f, Uniform4f);
  if (is("glUniformMatrix4fv")) return Wrap(real, &uniformMatrix4fv, UniformMatrix4fv);
  if (is("glVertexAttribPointer")) return Wrap(real, &vertexAttribPointer, VertexAttribPointer);
  if (is("glEnableVertexAttribArray")) return Wrap(real, &enableVertexAttribArray, EnableVertexAttribArray);
  if (is("glDisableVertexAttribArray")) return Wrap(real, &disableVertexAttribArray, DisableVertexAttribArray);
  // Any other function is handed out as is and goes uncounted.
  return real;
}

extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
  static const auto next = Next<void (*)(SDL_Window*)>("SDL_GL_SwapWindow");
  // frame rises before the real swap, so calls made inside it count toward the frame being shown:
  // on the 60th swap frame becomes 60, and those calls are the first counted.
  ++frame;
  next(window);
  // The snapshot after the swap is what Report writes, which leaves out the calls made after the
  // last frame.
  std::memcpy(shown, counts, sizeof counts);
  // The same snapshot for each function's count.
  for (Named* entry = named; entry != nullptr; entry = entry->next) entry->shown = entry->count;
}
