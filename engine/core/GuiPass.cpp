/*
 * Answers GUI pass queries from the current engine, so no pass state is held here.
 */
#include "engine/core/GuiPass.h"

#include "engine/core/Engine.h"

namespace engine {

const GuiEvent& GuiPass::current() { return Engine::Get().guiEvent(); }
bool GuiPass::inPass() { return Engine::Get().inGuiPass(); }
std::vector<GuiEvent> GuiPass::FrameEvents() { return Engine::Get().FrameGuiEvents(); }

}  // namespace engine
