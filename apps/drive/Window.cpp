/*
 * Opens a window by installing an SDL backend on the engine, which then owns it. The returned
 * SdlWindow only borrows that backend for screenshots, so it is usable only while the backend
 * lives.
 */
#include "apps/drive/Window.h"

#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/Engine.h"

namespace drive {
namespace {

class SdlWindow : public Window {
 public:
  explicit SdlWindow(engine::SdlBackend* b) : backend_(b) {}
  bool Screenshot(const std::string& path) override { return backend_->Screenshot(path); }

 private:
  engine::SdlBackend* backend_;  // owned by the engine
};

}  // namespace

std::unique_ptr<Window> Window::Open(engine::Engine& e) {
  if (!engine::SdlBackend::DisplayAvailable()) return nullptr;
  auto backend = engine::SdlBackend::Create();
  if (!backend) return nullptr;
  // Taken before the move below empties the unique_ptr.
  auto* raw = backend.get();
  e.SetBackend(std::move(backend));
  return std::make_unique<SdlWindow>(raw);
}

}  // namespace drive
