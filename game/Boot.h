#pragma once
// What the game registers on its engine before the first scene starts (the catalogues close
// then): the component types of every engine layer and of the game, the designer data (scenes
// and templates from assets/). The demo scenes are the executable's to register.
namespace game {
// The engine layers' component types and asset loaders, then RegisterGame().
void RegisterAll();
// The game's own: its component types, then the scenes and templates of the assets folder.
void RegisterGame();
}  // namespace game
