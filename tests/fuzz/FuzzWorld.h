#pragma once
// What the scene and template targets build into: one headless engine with every component
// type and template of the game registered, made on the first input and kept.
#include <memory>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/Boot.h"

namespace fuzz {

inline void EnsureWorld() {
  struct World {
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<engine::HeadlessRunner> runner;
    World() {
      engine::Log::SetConsole(false);  // bad input logs an error line per try
      engine = std::make_unique<engine::Engine>();
      runner = std::make_unique<engine::HeadlessRunner>(*engine);
      game::RegisterAll();  // on this engine; no frame ever runs, so nothing closes
    }
  };
  static World world;
  engine::Log::ClearCapture();
}

}  // namespace fuzz
