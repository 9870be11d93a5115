#pragma once
// Paint: the paint mesh of a car ("ColorBody", ObjectColor), the car's start-up paint from the
// profile (CarCustomization), and the colour field of the paint panel (ColorPicker), which
// paints the shown car while the finger drags over it and stores the colour per car.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GuiPass.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace game {

class ColorPicker;

class ObjectColor : public engine::Component {
 public:
  std::shared_ptr<engine::Material> material;  // the paint; this object's own copy once awake

  void OnAwake() override;
  void OnSetColor(engine::Color color);
  void OnGetColor(ColorPicker& picker);

  static void Describe(engine::Fields<ObjectColor>& f);
};

class CarCustomization : public engine::Component {
 public:
  int32_t car_id = 0;
  std::vector<engine::Ref<engine::Object>> color_materials;

  void OnStart() override;
  void GetCurrentCarColor();
  engine::Object* FindObjectwithTag(const std::string& _tag);
  void GetChildObject(engine::Object& parent, const std::string& _tag);

  static void Describe(engine::Fields<CarCustomization>& f);
};

class ColorPicker : public engine::Component {
 public:
  enum class ESTATE { Hidden = 0, Showed = 1, Showing = 2, Hidding = 3 };

  ColorPicker();

  std::shared_ptr<engine::Texture> colorSpace;
  std::shared_ptr<engine::Texture> alphaGradient;
  std::string Title = "Color Picker";
  engine::Vec2 startPos{20, 20};
  engine::Ref<engine::Object> receiver;
  std::string colorSetFunctionName = "OnSetNewColor";
  std::string colorGetFunctionName = "OnGetColor";
  bool useExternalDrawer = false;
  int32_t drawOrder = 0;
  engine::Color TempColor;
  engine::Color SelectedColor;
  int32_t car_id = 0;
  ESTATE mState = ESTATE::Showing;
  int32_t sizeFull = 0;  // a third of the screen height, set at construction
  int32_t sizeHidden = 20;
  float animTime = 0.25f;
  float dt = 0;
  float sizeCurr = 0;
  float alphaGradientHeight = 16;
  std::string titleStyle;  // not drawn
  engine::Color textColor;
  std::shared_ptr<engine::Texture> txColorDisplay;
  std::string txtR, txtG, txtB, txtA;
  float valR = 0, valG = 0, valB = 0, valA = 0;

  // The picker that is open, if any.
  static inline engine::Ref<ColorPicker> activeColorPicker;

  void OnStart() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnGui() override;

  void SetColor(engine::Color color);
  engine::Color GetColor() const { return TempColor; }
  void NotifyColor(engine::Color color);
  void ApplyColor();
  void SetTitle(std::string title, engine::Color color);

  // Where the colour field lies on screen: GUI pixels, origin at the top left.
  static engine::Vec2 FieldCorner();
  static int FieldSide();

  static void Describe(engine::Fields<ColorPicker>& f);

 private:
  void _DrawGUI(engine::GuiEventType type, engine::Vec2 pointer);
  bool CoveredByUi() const;
  void RefreshChannels();
  // The touch screen's first finger as the GUI events of this frame, where the platform sent
  // none of its own; true when a finger is down or just lifted.
  bool TouchEvents(std::vector<engine::GuiEvent>* out);
  uint64_t touchFrame_ = 0;
  bool touchActive_ = false;
  engine::Vec2 touchPointer_{0, 0};
};

}  // namespace game
