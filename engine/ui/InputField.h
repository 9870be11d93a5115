#pragma once
// A one-line text entry. While selected (pressed last) it takes typing from the keyboard:
// letters, digits and spaces, Backspace deletes, Return ends the edit. Losing the selection
// also ends it. onValueChanged gets every change, onEndEdit the text when an edit ends.
#include <string>

#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class InputField : public Selectable {
 public:
  Ref<Text> textComponent;  // shows the text
  Ref<Graphic> placeholder; // shown while the text is empty
  // Optional marks, placed at the shown text: the caret (at its end, blinking while focused) and
  // the selection (behind it while the whole text is selected, as it is on focus).
  Ref<Graphic> caret;
  Ref<Graphic> selection;
  int characterLimit = 0;   // 0: no limit (code points)
  InputFieldEvent onValueChanged;
  InputFieldEvent onEndEdit;

  const std::string& text() const { return text_; }
  // Cuts the text to characterLimit; raises onValueChanged when it changes.
  void SetText(const std::string& t);
  void SetTextWithoutNotify(const std::string& t);
  bool isFocused() const { return focused_; }
  // Focusing selects the whole text, so the first key typed replaces it and the first backspace
  // clears it (a pre-filled name goes at once).
  bool allSelected() const { return allSelected_; }
  bool atLimit() const;  // the text holds characterLimit code points

  void OnAwake() override;
  void OnFrame() override;
  void OnLateFrame() override;
  void OnDisable() override;
  static void Describe(Fields<InputField>& f);

 private:
  std::string Limited(const std::string& t) const;
  void UpdateLabel();
  void EndEdit();
  void PlaceMarks();
  std::string text_;
  bool focused_ = false;
  bool allSelected_ = false;
};

}  // namespace engine
