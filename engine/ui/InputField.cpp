#include "engine/ui/InputField.h"

#include "engine/core/Input.h"
#include "engine/core/Object.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/TextMetrics.h"

namespace engine {

void InputField::Describe(Fields<InputField>& f) {
  DescribeSelectable(f);
  f.Field("text", &InputField::text_)
      .Field("textComponent", &InputField::textComponent)
      .Field("placeholder", &InputField::placeholder)
      .Field("characterLimit", &InputField::characterLimit)
      .Field("onValueChanged", &InputField::onValueChanged)
      .Field("onEndEdit", &InputField::onEndEdit)
      .ReadOnly("isFocused", &InputField::isFocused)
      .Operation("SetText", &InputField::SetText);
}

std::string InputField::Limited(const std::string& t) const {
  if (characterLimit <= 0) return t;
  size_t points = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if ((static_cast<unsigned char>(t[i]) & 0xC0) != 0x80) {
      if (points == size_t(characterLimit)) return t.substr(0, i);
      ++points;
    }
  }
  return t;
}

void InputField::SetText(const std::string& t) {
  std::string nt = Limited(t);
  if (nt == text_) return;
  text_ = nt;
  UpdateLabel();
  std::string copy = text_;  // a listener may set the text again
  onValueChanged.Invoke(copy);
}

void InputField::SetTextWithoutNotify(const std::string& t) {
  text_ = Limited(t);
  UpdateLabel();
}

void InputField::UpdateLabel() {
  if (Text* label = textComponent.Get()) label->text = text_;
  if (Graphic* p = placeholder.Get()) {
    bool show = text_.empty();
    if (p->enabled() != show) p->SetEnabled(show);
  }
}

void InputField::EndEdit() {
  focused_ = false;
  std::string copy = text_;
  onEndEdit.Invoke(copy);
}

void InputField::OnAwake() {
  Selectable::OnAwake();
  text_ = Limited(text_);
  UpdateLabel();
}

void InputField::OnFrame() {
  EventSystem* es = EventSystem::Of(object().scene());
  bool selected = es && es->currentSelectedGameObject() == &object() && IsInteractable();
  if (!selected) {
    if (focused_) EndEdit();
    return;
  }
  focused_ = true;
  bool shift = Input::GetKey(Key::LeftShift) || Input::GetKey(Key::RightShift);
  std::string typed;
  for (int k = int(Key::A); k <= int(Key::Z); ++k)
    if (Input::GetKeyDown(Key(k))) typed += char((shift ? 'A' : 'a') + (k - int(Key::A)));
  for (int k = int(Key::Num0); k <= int(Key::Num9); ++k)
    if (Input::GetKeyDown(Key(k))) typed += char('0' + (k - int(Key::Num0)));
  if (Input::GetKeyDown(Key::Space)) typed += ' ';
  std::string next = text_ + typed;
  if (Input::GetKeyDown(Key::Backspace) && !next.empty()) {
    size_t cut = next.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(next[cut]) & 0xC0) == 0x80) --cut;  // whole code point
    next.erase(cut);
  }
  SetText(next);
  if (Input::GetKeyDown(Key::Return)) {
    es->SetSelectedGameObject(nullptr);
    EndEdit();
  }
}

void InputField::OnLateFrame() {
  Selectable::OnLateFrame();
  UpdateLabel();
}

void InputField::OnDisable() {
  Selectable::OnDisable();
  focused_ = false;
}

}  // namespace engine
