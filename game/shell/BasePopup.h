#pragma once
// The base of every dialog panel the popup manager shows. A popup binds its buttons in
// ClearCallbacks() from the summoner already set, so a panel shared by several summoners
// always acts on the last one.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Text.h"

namespace game {

class BasePopup : public engine::Component {
 public:
  ~BasePopup() override = 0;  // only derived popups exist

  engine::Ref<engine::Text> Title;        // may be absent
  engine::Ref<engine::Text> Description;  // may be absent
  engine::Ref<engine::Object> Summoner;

  virtual void Display();
  virtual void Display(const std::string& title, const std::string& description);
  // The colours are accepted for the callers' sake and not applied.
  virtual void Display(const std::string& title, const std::string& description, const engine::Color& titleColor,
                       const engine::Color& descriptionColor);
  virtual void ClearCallbacks() {}
  virtual void SetSummoner(engine::Object* summoner);

  // Hides the popup's object; templates bind it to their close buttons.
  void Hide();

 protected:
  virtual void OnShow() {}

  // Derived popups describe the base's fields and operations with their own.
  template <class T>
  static void DescribePopup(engine::Fields<T>& f) {
    f.Field("Title", &BasePopup::Title)
        .Field("Description", &BasePopup::Description)
        .ReadOnly("Summoner", [](const T& p) { return p.Summoner; })
        .Operation("Hide", &BasePopup::Hide);
  }

 public:
  static void Describe(engine::Fields<BasePopup>& f) { DescribePopup(f); }
};

}  // namespace game
