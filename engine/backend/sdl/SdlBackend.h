#pragma once
// The window backend: an SDL2 window with an OpenGL 3.3 core context. It feeds real input into
// the engine, draws the main camera's view of the scene and then the frame's UI draw list, plays
// sound through the SDL audio device when there is one, and keeps frames to the target rate.
//
// Nothing of SDL or OpenGL shows here, so anything may include this header.
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Math.h"

namespace engine {

class Texture;

struct SdlOptions {
  std::string title = "Drive";
  int width = 1280;   // landscape
  int height = 720;
  bool hidden = false;  // no window on screen (drawing still works; tests, tools)
  bool audio = true;    // open the sound device when one exists
  // Samples a pixel to ask the driver for (multisample anti-aliasing); -1: the engine's render
  // quality (RenderQuality::msaaSamples). When the driver refuses, the window opens without.
  int msaaSamples = -1;
};

class SdlBackend : public Backend {
 public:
  ~SdlBackend() override;

  // Whether a video display can be reached (an X server or Wayland compositor).
  static bool DisplayAvailable();
  // A window with its GL context, or null (with a log line) when none can be opened, so that
  // callers fall back to the headless backend.
  static std::unique_ptr<SdlBackend> Create(const SdlOptions& options = {});

  void PollInput(Engine& e) override;
  void Present(Engine& e) override;
  double RealSeconds() override;
  bool headless() const override { return false; }

  // The last presented frame, drawn again into the back buffer and read before any swap, rows
  // bottom-up; null before the first frame.
  std::shared_ptr<Texture> ReadFrame() const;
  // Writes the last drawn frame as a PNG. The path must end in ".png" and its folder must exist.
  bool Screenshot(const std::string& path) const;

  int drawableWidth() const;
  int drawableHeight() const;
  void SetWindowSize(int width, int height);
  bool audioOpen() const;

  // Synthetic input, put into SDL's own event queue and read by the next PollInput exactly like
  // real events (tools, tests). Window points: the window's pixels from its top-left corner.
  void SimulateMouseMove(Vec2 windowPoint);
  void SimulateMouseButton(Vec2 windowPoint, int button, bool down);  // 0 left, 1 right, 2 middle
  void SimulateKey(Key key, bool down);
  void SimulateFinger(int64_t fingerId, Vec2 windowFraction, TouchPhase phase);  // 0..1 from the top left
  void SimulateFocus(bool focused);
  void SimulateQuit();  // as if the window were closed
  // Samples a pixel the window's framebuffer was granted (0: no multisampling).
  int msaaSamples() const;
  // What the GL driver calls itself ("llvmpipe (LLVM ...)").
  std::string rendererName() const;
  uint64_t framesPresented() const;
  // GL draw calls of the last frame's UI (one a canvas where nothing breaks the batch).
  size_t uiDrawCalls() const;
  // What the last frame's 3D view drew: draw calls, triangles, static chunks in view and how many
  // of those were hidden behind nearer buildings.
  struct DrawStats {
    size_t drawCalls = 0, triangles = 0, chunks = 0, hiddenChunks = 0;
  };
  DrawStats lastDrawStats() const;

  struct Impl;

 private:
  explicit SdlBackend(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
