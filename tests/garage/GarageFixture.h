#pragma once
// The garage on a fresh in-memory profile: load the scene, press its buttons by object name
// the way a click would (inside a frame, through the UI event system), run the clock, read the
// profile and the components.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SqlitePreferences.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Text.h"
#include "game/garage/GarageController.h"
#include "game/shell/MoneySystemGarage.h"
#include "game/garage/UIController.h"
#include "game/shell/ProfileStore.h"
#include "game/shell/ShellHooks.h"
#include "tests/support/TestSupport.h"

namespace garagetest {

using game::AdHooks;
using game::ProfileStore;

class GarageTest : public testsupport::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    auto store = std::make_unique<engine::SqlitePreferences>(":memory:");
    prefs = store.get();
    engine().SetPreferences(std::move(store));
    ProfileStore::SeedRandom(7);
  }
  void TearDown() override {
    GameTest::TearDown();
    prefs = nullptr;
  }

  // Loads the garage and runs its first frames (every start, the first countdown pass).
  void OpenGarage() {
    engine::SceneManager::LoadScene("Garage");
    RunFrames(2);
  }
  // A profile that has been through the first garage start and accepted the terms.
  void OpenGarageAsReturningPlayer() {
    ProfileStore::WriteText("PlayerName", "Tester");
    OpenGarage();
  }

  // The object by name or path among active ones (as scripts find it).
  static engine::Object* Obj(const std::string& nameOrPath) { return engine::Find(nameOrPath); }
  // Any object of the active scene by name or path, active or not.
  // A path may also be the tail of one ("WheelsList/SelectWheel 0/Label").
  engine::Object* AnyObj(const std::string& nameOrPath) {
    for (auto& o : scene().objects()) {
      if (!o->IsAlive()) continue;
      const std::string path = o->Path();
      if (o->name() == nameOrPath || path == nameOrPath) return o.get();
      if (nameOrPath.find('/') != std::string::npos && path.size() > nameOrPath.size() &&
          path.compare(path.size() - nameOrPath.size(), nameOrPath.size(), nameOrPath) == 0 &&
          path[path.size() - nameOrPath.size() - 1] == '/')
        return o.get();
    }
    return nullptr;
  }
  bool Active(const std::string& nameOrPath) {
    engine::Object* o = AnyObj(nameOrPath);
    return o && o->activeInHierarchy();
  }

  // Clicks a button inside the next frame, as a player's tap lands; false when it cannot be
  // pressed (missing, hidden, not interactable), with the reason in the test log.
  bool Press(const std::string& nameOrPath) {
    engine::Ref<engine::Object> target(Obj(nameOrPath));
    if (!target) {
      ADD_FAILURE() << "nothing active named '" << nameOrPath << "' to press";
      return false;
    }
    bool pressed = false;
    std::string why;
    backend().QueueInput([&](engine::InputState&) {
      if (target) pressed = engine::PressUiObject(*target, &why);
    });
    RunFrames(1);
    if (!pressed) ADD_FAILURE() << "cannot press '" << nameOrPath << "': " << why;
    return pressed;
  }

  std::string TextOf(const std::string& nameOrPath) {
    engine::Object* o = AnyObj(nameOrPath);
    if (!o) return "<no object " + nameOrPath + ">";
    auto* t = o->GetComponent<engine::Text>();
    if (!t) t = o->GetComponentInChildren<engine::Text>(true);
    return t ? t->text : "<no text>";
  }

  game::GarageController& Garage() { return *Obj("GarageController")->GetComponent<game::GarageController>(); }
  game::UIController& Screen() { return *Obj("UIController")->GetComponent<game::UIController>(); }
  game::MoneySystemGarage& Wallet() { return *engine::FindObjectOfType<game::MoneySystemGarage>(); }
  engine::Object* ShownCar() { return engine::FindWithTag("CarInstance"); }

  static int32_t Int(const std::string& key) { return ProfileStore::ReadInt(key); }
  static void SetInt(const std::string& key, int32_t v) { ProfileStore::WriteInt(key, v); }

  engine::SqlitePreferences* prefs = nullptr;  // owned by the engine
};

}  // namespace garagetest
