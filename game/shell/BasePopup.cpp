/*
 * Switches the panel's object on before filling the texts and calls OnShow last, so a derived
 * popup's hook finds everything in place.
 */
#include "game/shell/BasePopup.h"

#include "engine/core/Object.h"

namespace game {

// A pure virtual destructor still needs a body, because derived destructors call it.
BasePopup::~BasePopup() = default;

void BasePopup::Display() {
  object().SetActive(true);
  OnShow();
}

void BasePopup::Display(const std::string& title, const std::string& description) {
  object().SetActive(true);
  if (Title) Title->text = title;
  if (Description) Description->text = description;
  OnShow();
}

void BasePopup::Display(const std::string& title, const std::string& description, const engine::Color&,
                        const engine::Color&) {
  Display(title, description);
}

void BasePopup::SetSummoner(engine::Object* summoner) { Summoner = summoner; }

void BasePopup::Hide() { object().SetActive(false); }

}  // namespace game
