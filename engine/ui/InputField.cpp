/*
 * Edits a line of text from the keyboard while the event system has this object selected. OnFrame
 * starts or ends the edit by comparing that selection with its own object, then sends the new text
 * through SetText, which limits it, refreshes the label and notifies listeners. OnLateFrame then
 * refreshes the label and places the caret and selection marks from the measured text width.
 */
#include "engine/ui/InputField.h"

#include <cmath>

#include "engine/core/Input.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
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
      .Field("caret", &InputField::caret)
      .Field("selection", &InputField::selection)
      .ReadOnly("isFocused", &InputField::isFocused)
      .ReadOnly("allSelected", &InputField::allSelected)
      .ReadOnly("atLimit", &InputField::atLimit)
      .Operation("SetText", &InputField::SetText);
}

// Counts the bytes that start a UTF-8 code point and cuts before the first one over the limit,
// never inside a character. With limit 2, the four bytes of "aéb" are cut at byte 3, leaving "aé".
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

bool InputField::atLimit() const { return characterLimit > 0 && CountCodePoints(text_) >= size_t(characterLimit); }

void InputField::SetText(const std::string& t) {
  std::string nt = Limited(t);
  // Compared after limiting, so typing into a full field raises no event, and a listener setting
  // the same text again does not loop.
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

void InputField::PlaceMarks() {
  Text* label = textComponent.Get();
  // The caret shows in the first half of each second, and not while the whole text is selected.
  const bool showCaret = focused_ && !allSelected_ && std::fmod(Time::unscaledTime(), 1.0) < 0.5;
  const bool showSelection = focused_ && allSelected_ && !text_.empty();
  for (auto [mark, show] : {std::pair{caret.Get(), showCaret}, std::pair{selection.Get(), showSelection}})
    if (mark && mark->enabled() != show) mark->SetEnabled(show);
  // The marks are switched above this return, so they still hide when there is no label.
  if (!label) return;
  auto* labelRect = label->object().GetComponent<RectTransform>();
  if (!labelRect) return;
  // Where the shown text starts and ends along the label, by its alignment.
  const float width = MeasureText(text_, float(label->fontSize)).x;
  const float box = labelRect->rect().width;
  const int column = int(label->alignment) % 3;  // left, centre, right
  // Measured from the label's centre: a box of 200 with text 60 wide starts at -100, -30 or 40.
  const float start = column == 0 ? -box / 2 : column == 1 ? -width / 2 : box / 2 - width;
  const Vec2 at = labelRect->anchoredPosition;
  if (Graphic* c = caret.Get())
    if (auto* r = c->object().GetComponent<RectTransform>()) r->anchoredPosition = {at.x + start + width + 3, at.y};
  if (Graphic* sel = selection.Get())
    if (auto* r = sel->object().GetComponent<RectTransform>()) {
      r->anchoredPosition = {at.x + start + width / 2, at.y};
      // The 8 extra units let the mark stand out 4 on each side of the text.
      r->sizeDelta.x = width + 8;
    }
}

void InputField::EndEdit() {
  focused_ = false;
  allSelected_ = false;
  // Flags are cleared and the text copied before the call, so a listener may change the field
  // without altering the string it was given.
  std::string copy = text_;
  onEndEdit.Invoke(copy);
}

void InputField::OnAwake() {
  Selectable::OnAwake();
  // The reflected text field writes text_ directly, so the limit is applied here, without an
  // event.
  text_ = Limited(text_);
  UpdateLabel();
}

void InputField::OnFrame() {
  EventSystem* es = EventSystem::Of(object().scene());
  // A field that stops being interactable loses its focus the same way as one that is deselected.
  bool selected = es && es->currentSelectedGameObject() == &object() && IsInteractable();
  if (!selected) {
    if (focused_) EndEdit();
    return;
  }
  // Must run before focused_ is set: it selects the text only on the first frame of an edit, and
  // an empty text has nothing to select.
  if (!focused_) allSelected_ = !text_.empty();
  focused_ = true;
  bool shift = Input::GetKey(Key::LeftShift) || Input::GetKey(Key::RightShift);
  std::string typed;
  // Relies on the letter keys being consecutive. Keys going down in the same frame are added in
  // alphabetical order, then digits, then a space.
  for (int k = int(Key::A); k <= int(Key::Z); ++k)
    if (Input::GetKeyDown(Key(k))) typed += char((shift ? 'A' : 'a') + (k - int(Key::A)));
  for (int k = int(Key::Num0); k <= int(Key::Num9); ++k)
    if (Input::GetKeyDown(Key(k))) typed += char('0' + (k - int(Key::Num0)));
  if (Input::GetKeyDown(Key::Space)) typed += ' ';
  const bool backspace = Input::GetKeyDown(Key::Backspace);
  if (allSelected_ && (backspace || !typed.empty())) {  // the selection goes, what was typed stays
    allSelected_ = false;
    // With "Bob" selected, typing x leaves "x" and Backspace alone leaves an empty text.
    SetText(typed);
    return;
  }
  std::string next = text_ + typed;
  // Backspace acts after this frame's typing, so it removes the last character just typed, if
  // there is one.
  if (backspace && !next.empty()) {
    size_t cut = next.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(next[cut]) & 0xC0) == 0x80) --cut;  // whole code point
    next.erase(cut);
  }
  SetText(next);
  if (Input::GetKeyDown(Key::Return)) {
    // Deselecting first keeps the next frame from focusing again, and lets an onEndEdit listener
    // select another object.
    es->SetSelectedGameObject(nullptr);
    EndEdit();
  }
}

void InputField::OnLateFrame() {
  Selectable::OnLateFrame();
  UpdateLabel();
  PlaceMarks();
}

void InputField::OnDisable() {
  Selectable::OnDisable();
  // Disabling drops the focus without raising onEndEdit.
  focused_ = false;
  allSelected_ = false;
}

}  // namespace engine
