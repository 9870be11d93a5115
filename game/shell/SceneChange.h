#pragma once
// Scene changes bound to buttons: leaving the city, and the two sample loads.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace game {

class LoadingNext : public engine::Component {
 public:
  // Leaves the city for `map`: off the rooms service, banner gone, then behind "LoadScreen".
  void LoadScene(std::string map);

  static void Describe(engine::Fields<LoadingNext>& f);
};

class Example : public engine::Component {
 public:
  void Loadlevel();   // "BigScene" behind "LoadScreen"
  void Loadlevel2();  // "BigScene" behind "LoadScreenPressToContinue", waiting for a key

  static void Describe(engine::Fields<Example>& f);
};

}  // namespace game
