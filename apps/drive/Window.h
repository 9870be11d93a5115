#pragma once
// The game window: the sdl backend installed on the engine, or nothing when no display exists.
#include <memory>
#include <string>

namespace engine {
class Engine;
}

namespace drive {

class Window {
 public:
  virtual ~Window() = default;
  static std::unique_ptr<Window> Open(engine::Engine& e);  // null without a display
  virtual bool Screenshot(const std::string& path) = 0;
};

}  // namespace drive
