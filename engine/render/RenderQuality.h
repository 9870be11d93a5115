#pragma once
// The graphics quality a player picks: what the window's drawing spends its pixels on. One value
// for the whole engine run (RenderSystem::SetQuality); the settings file fills it.
namespace engine {

struct RenderQuality {
  float resolutionScale = 1.0f; // 0.5..1: the 3D view drawn at this share of the window's size, then scaled up
  bool shadows = true;          // soft blob shadows under moving cars
  float drawDistance = 1.0f;    // multiplies every camera's and renderer's cull distance (0.3..1.5)
  int msaaSamples = 4;          // 0 = off; the window asks the driver at creation, falls back to 0
};

}  // namespace engine
