// The 3D scene object. The game draws no 3D: the scene is created with the engine at start-up and
// released after it, and its per-frame hooks have nothing to do while no 3D is drawn.
#pragma once

namespace kvn {

class OpenGLDovizide;

class Dovizide3D {
 public:
  explicit Dovizide3D(OpenGLDovizide* engine) : engine_(engine) {}
  OpenGLDovizide* engine() const { return engine_; }

 private:
  OpenGLDovizide* engine_;
};

// The 3D scene of the run under way; null before start-up has made it and after the end.
Dovizide3D* Scene3D();

}  // namespace kvn
