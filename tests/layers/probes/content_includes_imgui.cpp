// probe: content content imgui.h
// Dear ImGui is the sdl backend's alone.
#include <imgui.h>
