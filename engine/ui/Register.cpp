/*
 * Registers the UI component types under string names, then the UI asset loaders, in one call. The
 * names are given apart from the C++ types, so renaming a class leaves its registered name alone.
 * The base class Selectable is not listed; Slider takes its fields in through DescribeSelectable.
 */
#include "engine/ui/Register.h"

#include "engine/core/Reflect.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiAssets.h"

namespace engine {

void RegisterUiComponents() {
  RegisterComponent<Canvas>("Canvas");
  RegisterComponent<RectTransform>("RectTransform");
  RegisterComponent<CanvasGroup>("CanvasGroup");
  RegisterComponent<Mask>("Mask");
  RegisterComponent<Text>("Text");
  RegisterComponent<Image>("Image");
  RegisterComponent<RawImage>("RawImage");
  RegisterComponent<Button>("Button");
  RegisterComponent<Toggle>("Toggle");
  RegisterComponent<Slider>("Slider");
  RegisterComponent<InputField>("InputField");
  RegisterComponent<WorldText>("WorldText");
  RegisterUiLoaders();
}

}  // namespace engine
