#pragma once
namespace content {
// Registers the scene "EngineDemo" (build index 101): a lit 3D scene of primitives with a
// canvas of widgets that react to the pointer, showing the engine's drawing, UI and sound.
void RegisterEngineDemo();
}  // namespace content
