// The second floor under bench/peer_frame.sh's figures: the title's text or the play picture (the maze,
// 32 bones, 32 penguins, the dog, the HUD) drawn with SDL and OpenGL alone, the least this driver can
// spend on them: one atlas texture, one shader, one vertex buffer streamed a frame, one draw a frame.
// The maze is copied in from a framebuffer made at start, stored bottom row first, rather than drawn:
// Mesa's software renderer copies its 640x480 pixels in a fraction of what shading them costs.
// Prints the lines that bench_peer_frame prints. Usage: bench_ideal_frame title|play FRAMES (run from
// the build folder's bench/, beside ../Media)
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"

namespace {

// Every picture shares this one texture; texture coordinates are atlas pixels divided by these
// sizes.
constexpr int kAtlasWidth = 1024, kAtlasHeight = 512;
// 1000000 / 30 truncates to 33333 µs.
constexpr auto kFramePeriod = std::chrono::microseconds(1000000 / 30);

// Where each picture lies in the atlas; the field is the maze composed from the tiles at start.
struct Region {
  int x, y;
};
// Fixed corners for each loaded picture; kWhite is a 4x4 opaque block that main fills and
// Rectangle samples.
constexpr Region kFont{640, 0}, kDog{640, 128}, kPenguin{640, 224}, kBone{768, 224}, kFish{784, 224}, kWhite{800, 224};

struct Vertex {
  float x, y, u, v;
  uint32_t rgba;  // bytes r, g, b, a in memory
};

// Read as bytes r, g, b, a on a little-endian machine, 0x800000ff is red 255 with alpha 128, so
// blending draws it at about half strength.
constexpr uint32_t kOpaque = 0xffffffffu;
constexpr uint32_t kHalfRed = 0x800000ffu;

// Zero everywhere nothing is loaded, which means transparent black.
std::vector<uint32_t> atlas(kAtlasWidth* kAtlasHeight, 0);
std::vector<uint32_t> field;  // the maze, 640x480, bottom row first
// Cleared at the start of each frame and refilled by the scene, six vertices per quad.
std::vector<Vertex> vertices;

// The RGBA pixels of a picture of ../Media; false when it does not load.
bool Decode(const char* name, std::vector<uint32_t>* pixels, int* width) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  const std::string path = std::string("../Media/") + name;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // The format is set after begin_read, so finish_read converts any PNG to 8-bit RGBA; a row
  // stride of 0 means packed rows of width * 4 bytes.
  image.format = PNG_FORMAT_RGBA;
  pixels->resize(image.width * image.height);
  *width = static_cast<int>(image.width);
  return png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr) != 0;
}

bool LoadInto(const char* name, Region at) {
  std::vector<uint32_t> pixels;
  int width = 0;
  if (!Decode(name, &pixels, &width)) return false;
  // The row count is pixels.size() / width, which is the picture's height; each row is copied
  // width * 4 bytes to (at.x, at.y + y).
  for (size_t y = 0; y < pixels.size() / width; ++y)
    std::memcpy(&atlas[(at.y + y) * kAtlasWidth + at.x], &pixels[y * width], width * 4);
  return true;
}

// Two triangles: the atlas rectangle (sx, sy, w, h) of a picture drawn over (x, y, width, height).
void Quad(float x, float y, float width, float height, Region from, int sx, int sy, int w, int h,
          uint32_t rgba = kOpaque) {
  // For example, the second penguin frame (sx 32, size 32) gives u0 = 672 / 1024 = 0.65625, v0 =
  // 224 / 512 = 0.4375, u1 = 0.6875 and v1 = 0.5.
  const float u0 = static_cast<float>(from.x + sx) / kAtlasWidth, v0 = static_cast<float>(from.y + sy) / kAtlasHeight;
  const float u1 = u0 + static_cast<float>(w) / kAtlasWidth, v1 = v0 + static_cast<float>(h) / kAtlasHeight;
  const Vertex a{x, y, u0, v0, rgba}, b{x + width, y, u1, v0, rgba}, c{x + width, y + height, u1, v1, rgba},
      d{x, y + height, u0, v1, rgba};
  // a, b, c and a, c, d form two triangles that share the diagonal a to c.
  vertices.insert(vertices.end(), {a, b, c, a, c, d});
}

void Sprite(float x, float y, Region from, int sx, int sy, int size) {
  Quad(x, y, size, size, from, sx, sy, size, size);
}

void Text(const char* text, float x, float y) {
  // The character code picks a 16x16 cell, with column code % 16 and row code / 16 % 8; 'A' (65)
  // is column 1, row 4, so sx is 16 and sy is 64, and each character advances 16 pixels.
  for (; *text != '\0'; ++text, x += 16) Sprite(x, y, kFont, (*text % 16) * 16, (*text / 16 % 8) * 16, 16);
}

void Rectangle(float x0, float y0, float x1, float y1, uint32_t rgba) {
  // Stretches one opaque white texel, so the fragment colour is the tint itself.
  Quad(x0, y0, x1 - x0, y1 - y0, kWhite, 0, 0, 1, 1, rgba);
}

// The frame number is ignored, so every frame streams the same vertices.
void TitleScene(int) {
  const struct {
    const char* text;
    int y;
  } lines[] = {{"BRISKWELL", 0},
               {"ORB #09", 16},
               {"ZORVIK", 48},
               {"GRAPHICS: OSRIC QUILLAN", 80},
               {"MARIT DOVRE as the voice of the PENGUINS", 96},
               {"COLLECT ALL BONES", 336},
               {"AVOID PENGUINS THROWING YOU", 352},
               {"USE FISH TO DISTRACT PENGUINS", 368},
               {"[W]/[A]/[S]/[D] UP/LEFT/DOWN/RIGHT", 400},
               {"[SPACE] DROP FISH", 416},
               {"[1] START", 448}};
  // A line is 16 * length pixels wide, so starting at 320 - 8 * length centres it; "ZORVIK" starts
  // at 272.
  for (const auto& line : lines) Text(line.text, 320 - 8 * static_cast<float>(std::strlen(line.text)), line.y);
  Text("HISCORE(LOCAL)", 16, 128);
  Text("HISCORE(GLOBAL)", 336, 128);
  for (int i = 0; i < 10; ++i) {
    // Row i = 0 lands at y 304 and i = 9 at y 160, so higher scores sit higher up.
    const float y = (8 - i) * 16 + 176;
    const std::string score = std::to_string(1000 * (i + 1));
    Text("BRISKWELL", 16, y);
    // Right-aligned to end at x 304; "1000" starts at 240.
    Text(score.c_str(), 304 - 16 * static_cast<float>(score.size()), y);
    Text("----------", 336, y);
    Text("0", 608, y);
  }
  Text("[5] SOUND", 496, 432);
  Text("[0] PAUSE", 496, 448);
  Text("[1] QUIT ", 496, 464);
}

struct Figure {
  // Position plus horizontal step per frame.
  int x, y, dx;
};
Figure penguins[32], bones[32], dog;

void PlayScene(int frame) {
  for (Figure& p : penguins) {
    // Adding 608 keeps the remainder non-negative when dx is -1, so (0 - 1 + 608) % 608 = 607; 608
    // is 640 minus a 32-pixel sprite.
    p.x = (p.x + p.dx + 608) % 608;
    // Four 32-pixel frames, each held for 4 frames.
    Sprite(p.x, p.y, kPenguin, 32 * (frame / 4 % 4), 0, 32);
  }
  // The 16-pixel bone is offset 8 pixels to sit centred in its 32-pixel cell.
  for (const Figure& b : bones) Sprite(b.x + 8, b.y + 8, kBone, 0, 0, 16);
  Rectangle(240, 24, 400, 56, kHalfRed);
  for (int k = 0; k < 3; ++k) Quad(272 + 32 * k, 24, 32, 32, kFish, 0, 0, 16, 16);
  Text("SCORE 0", 320 - 8 * 7, 8);
  Text("LIVES", 280, 424);
  Rectangle(256, 440, 384, 472, kHalfRed);
  // Six dog frames, each held for 4 frames.
  const int dogFrame = frame / 4 % 6;
  Sprite(288, 440, kDog, 32 * dogFrame, 0, 32);
  Sprite(320, 440, kDog, 32 * dogFrame, 0, 32);
  dog.x = (dog.x + 1) % 608;
  Sprite(dog.x, dog.y, kDog, 32 * dogFrame, 0, 32);
  Text(".", 624, 0);
}

// The maze of the delivered map composed into the atlas (red floor, green and blue walls), the figures
// placed on its floor.
bool SetUpPlay() {
  std::vector<uint32_t> map, tiles;
  int mapWidth = 0, tilesWidth = 0;
  // map.png holds one pixel per cell; 20 x 15 cells of 32 pixels fill 640x480.
  if (!Decode("osric/map.png", &map, &mapWidth) || !Decode("osric/bkg.png", &tiles, &tilesWidth)) return false;
  field.resize(640 * 480);
  std::vector<Region> floor;
  for (int y = 0; y < 15; ++y) {
    for (int x = 0; x < 20; ++x) {
      const uint32_t rgb = map[y * mapWidth + x] & 0xffffffu;
      // Pure green takes the tile at (32, 32) and pure red the tile at (0, 0); any other colour
      // takes (0, 32), and only those cells become floor.
      const Region tile = rgb == 0x00ff00u ? Region{32, 32} : rgb == 0xff0000u ? Region{0, 0} : Region{0, 32};
      if (tile.y == 32 && tile.x == 0) floor.push_back({32 * x, 32 * y});
      for (int row = 0; row < 32; ++row)
        std::memcpy(&field[(479 - 32 * y - row) * 640 + 32 * x], &tiles[(tile.y + row) * tilesWidth + tile.x], 32 * 4);
    }
  }
  // An empty floor would make the rand() % floor.size() below divide by zero.
  if (floor.empty()) return false;
  // A fixed seed places the figures the same way on every run.
  srand(9);
  for (int i = 0; i < 32; ++i) {
    const Region p = floor[rand() % floor.size()], b = floor[rand() % floor.size()];
    // rand() % 3 - 1 gives a step of -1, 0 or 1.
    penguins[i] = {p.x, p.y, rand() % 3 - 1};
    bones[i] = {b.x, b.y, 0};
  }
  dog = {floor[0].x, floor[0].y, 1};
  return true;
}

template <typename Function>
Function Lookup(const char* name) {
  return reinterpret_cast<Function>(SDL_GL_GetProcAddress(name));
}

GLuint Shader(GLenum kind, const char* source) {
  const GLuint shader = Lookup<PFNGLCREATESHADERPROC>("glCreateShader")(kind);
  Lookup<PFNGLSHADERSOURCEPROC>("glShaderSource")(shader, 1, &source, nullptr);
  Lookup<PFNGLCOMPILESHADERPROC>("glCompileShader")(shader);
  return shader;
}

// Pixels to clip space in the vertex shader: the one transform, fixed for the 640x480 window.
constexpr const char* kVertexShader = R"(#version 110
attribute vec2 position;
attribute vec2 texCoord;
attribute vec4 colour;
varying vec2 uv;
varying vec4 tint;
void main() {
  uv = texCoord;
  tint = colour;
  gl_Position = vec4(position.x / 320.0 - 1.0, 1.0 - position.y / 240.0, 0.0, 1.0);
})";
// Texel times tint, so Rectangle's white texel yields its tint colour.
constexpr const char* kFragmentShader = R"(#version 110
uniform sampler2D atlas;
varying vec2 uv;
varying vec4 tint;
void main() { gl_FragColor = texture2D(atlas, uv) * tint; })";

}  // namespace

int main(int argc, char** argv) {
  constexpr int kMemoryFrame = bench::FrameFigures::kMemoryFrame;
  const bool play = argc == 3 && std::strcmp(argv[1], "play") == 0;
  const int frames = argc == 3 ? std::atoi(argv[2]) : 0;
  // FRAMES must exceed kMemoryFrame (60) so the memory figure is printed.
  if (argc != 3 || (!play && std::strcmp(argv[1], "title") != 0) || frames <= kMemoryFrame) {
    std::fprintf(stderr, "usage: %s title|play FRAMES (more than %d)\n", argv[0], kMemoryFrame);
    return 2;
  }
  // Play also builds the maze and places the figures.
  if (!LoadInto("font16.png", kFont) || !LoadInto("osric/Doggy.png", kDog) ||
      !LoadInto("osric/Penguin.png", kPenguin) || !LoadInto("osric/Bone.png", kBone) ||
      !LoadInto("osric/Fish.png", kFish) || (play && !SetUpPlay())) {
    std::fprintf(stderr, "%s: the pictures in ../Media did not load\n", argv[0]);
    return 1;
  }
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) atlas[(kWhite.y + y) * kAtlasWidth + kWhite.x + x] = kOpaque;

  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  // The window's picture as the runtime asks for it: 8 bits a channel with alpha, no depth or stencil.
  for (const SDL_GLattr attribute : {SDL_GL_RED_SIZE, SDL_GL_GREEN_SIZE, SDL_GL_BLUE_SIZE, SDL_GL_ALPHA_SIZE})
    SDL_GL_SetAttribute(attribute, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_Window* window =
      SDL_CreateWindow("ideal", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 480, SDL_WINDOW_OPENGL);
  if (window == nullptr || SDL_GL_CreateContext(window) == nullptr) {
    std::fprintf(stderr, "%s: no window: %s\n", argv[0], SDL_GetError());
    return 1;
  }
  // Interval 0 turns off waiting for the display; frame pacing comes only from sleep_until below.
  SDL_GL_SetSwapInterval(0);

  const GLuint program = Lookup<PFNGLCREATEPROGRAMPROC>("glCreateProgram")();
  Lookup<PFNGLATTACHSHADERPROC>("glAttachShader")(program, Shader(GL_VERTEX_SHADER, kVertexShader));
  Lookup<PFNGLATTACHSHADERPROC>("glAttachShader")(program, Shader(GL_FRAGMENT_SHADER, kFragmentShader));
  const auto bindAttribute = Lookup<PFNGLBINDATTRIBLOCATIONPROC>("glBindAttribLocation");
  // Locations are bound before linking, to indices 0 to 2, which match the glVertexAttribPointer
  // calls below.
  bindAttribute(program, 0, "position");
  bindAttribute(program, 1, "texCoord");
  bindAttribute(program, 2, "colour");
  Lookup<PFNGLLINKPROGRAMPROC>("glLinkProgram")(program);
  Lookup<PFNGLUSEPROGRAMPROC>("glUseProgram")(program);

  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // GL_RGBA with GL_UNSIGNED_BYTE reads each uint32_t as bytes r, g, b, a.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kAtlasWidth, kAtlasHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, atlas.data());
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  GLuint buffer = 0;
  Lookup<PFNGLGENBUFFERSPROC>("glGenBuffers")(1, &buffer);
  Lookup<PFNGLBINDBUFFERPROC>("glBindBuffer")(GL_ARRAY_BUFFER, buffer);
  const auto bufferData = Lookup<PFNGLBUFFERDATAPROC>("glBufferData");
  const auto attribute = Lookup<PFNGLVERTEXATTRIBPOINTERPROC>("glVertexAttribPointer");
  const auto enable = Lookup<PFNGLENABLEVERTEXATTRIBARRAYPROC>("glEnableVertexAttribArray");
  // Offsets into the bound GL_ARRAY_BUFFER; the colour bytes are normalized to 0 to 1 by GL_TRUE.
  attribute(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
  attribute(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
  attribute(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, rgba)));
  for (GLuint i = 0; i < 3; ++i) enable(i);
  glClearColor(0, 0, 0, 1);

  const auto blit = Lookup<PFNGLBLITFRAMEBUFFERPROC>("glBlitFramebuffer");
  if (play) {
    GLuint fieldTexture = 0, framebuffer = 0;
    glGenTextures(1, &fieldTexture);
    glBindTexture(GL_TEXTURE_2D, fieldTexture);
    // Uploaded bottom row first, matching OpenGL's lower-left origin, so the blit copies it
    // unflipped.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 640, 480, 0, GL_RGBA, GL_UNSIGNED_BYTE, field.data());
    // The atlas is bound again so the draw samples it rather than the field.
    glBindTexture(GL_TEXTURE_2D, texture);
    Lookup<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers")(1, &framebuffer);
    // Only the read framebuffer is redirected; drawing stays on the window, so the blit copies the
    // maze into it.
    Lookup<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer")(GL_READ_FRAMEBUFFER, framebuffer);
    Lookup<PFNGLFRAMEBUFFERTEXTURE2DPROC>("glFramebufferTexture2D")(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                                    GL_TEXTURE_2D, fieldTexture, 0);
  }

  void (*scene)(int) = play ? PlayScene : TitleScene;
  bench::FrameFigures figures;
  // Starting the deadline at now makes the first sleep return at once.
  auto deadline = std::chrono::steady_clock::now();
  for (int frame = 0; frame < frames; ++frame) {
    vertices.clear();
    scene(frame);
    if (play) {
      // The blit overwrites every pixel, so play needs no clear.
      blit(0, 0, 640, 480, 0, 0, 640, 480, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    } else {
      glClear(GL_COLOR_BUFFER_BIT);
    }
    // The whole array is sent again each frame as stream data, followed by a single draw.
    bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
               GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
    SDL_GL_SwapWindow(window);
    SDL_Event event;
    // Events are drained and ignored.
    while (SDL_PollEvent(&event)) {
    }
    std::this_thread::sleep_until(deadline);
    const auto now = std::chrono::steady_clock::now();
    figures.Record(frame, std::chrono::duration<double, std::milli>(now - deadline).count());
    // On time, the next deadline is the old one plus a period, so nothing drifts; late past the
    // next one, it restarts from now, so a deadline of 100 ms met at 100.4 gives 133.7, while
    // finishing at 140 gives 173.3.
    deadline = now <= deadline + kFramePeriod ? deadline + kFramePeriod : now + kFramePeriod;
  }
  figures.Print();
  SDL_Quit();
  return 0;
}
