/*
 * Loads, picks and stores the body colour of a car. The tagged mesh gets a material of its own,
 * the stored colour is put on it at start, and the picker turns a pointer position into a pixel of
 * its colour texture. A picked colour first lands in TempColor; ApplyColor makes it the selected
 * one, sends it to the receiver by operation name and stores it under the car's id. Mouse and
 * touch input both end in _DrawGUI, which picks only once the opening animation is over.
 */
#include "game/garage/Paint.h"

#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Gui.h"
#include "game/garage/GarageController.h"
#include "game/shell/ProfileStore.h"
#include "platform/web/WebServices.h"

namespace game {

using engine::Color;
using engine::GuiEventType;
using engine::Vec2;

namespace {

// Null when the object or its component is absent; the callers then keep the car_id they already
// have.
const GarageController* Garage() {
  engine::Object* o = engine::Find("GarageController");
  return o ? o->GetComponent<GarageController>() : nullptr;
}

// Rounds to the nearest step of 0 to 255: 0.5 becomes 127.5 and is shown as 128.
std::string ChannelText(float v) { return std::to_string(int(std::lround(v * 255.0f))); }

// Calls a colour operation by name on the components of o, as a designer binding would; a
// receiver without it ignores the call.
void SendColor(engine::Object& o, const std::string& operation, const Color& c) {
  // The colour travels as a list of four numbers, in the order r, g, b, a.
  engine::Value arg(engine::Value::List{double(c.r), double(c.g), double(c.b), double(c.a)});
  for (auto& comp : o.components()) {
    if (!comp->IsAlive()) continue;
    engine::Component& c = *comp;
    // A component's own type info comes first; failing that, the registry is asked by the
    // component's dynamic type.
    const engine::TypeInfo* t = c.typeInfo() ? c.typeInfo() : engine::ComponentRegistry::Find(typeid(c));
    if (!t) continue;
    if (const engine::OperationInfo* op = t->FindOperation(operation)) op->call(*comp, arg);
  }
}

}  // namespace

// ---- ObjectColor -----------------------------------------------------------------------------

void ObjectColor::Describe(engine::Fields<ObjectColor>& f) {
  // SendColor finds this operation by its registered name, so a picker's colorSetFunctionName must
  // hold the same text to reach it.
  f.Field("material", &ObjectColor::material).Operation("OnSetColor", &ObjectColor::OnSetColor);
}

void ObjectColor::OnAwake() {
  // Painting one car must not paint every car that shares the template's material.
  auto* r = GetComponent<engine::MeshRenderer>();
  if (!r) return;
  // A material set in the field replaces the renderer's shared one. This has to happen before
  // material() is called below, because the field then takes what the renderer returns and later
  // colour changes go there.
  if (material && material != r->sharedMaterial()) r->SetSharedMaterial(material);
  material = r->material();
}

void ObjectColor::OnSetColor(Color color) {
  if (material) material->SetColor(color);
}

// NotifyColor sets both the temporary and the selected colour, so the picker starts from the paint
// the car already has.
void ObjectColor::OnGetColor(ColorPicker& picker) {
  if (material) picker.NotifyColor(material->color());
}

// ---- CarCustomization ------------------------------------------------------------------------

void CarCustomization::Describe(engine::Fields<CarCustomization>& f) {
  f.Field("car_id", &CarCustomization::car_id)
      .Field("color_materials", &CarCustomization::color_materials)
      .Operation("GetCurrentCarColor", &CarCustomization::GetCurrentCarColor);
}

void CarCustomization::OnStart() {
  // The id must be settled before the colour is loaded, since the profile key is built from it.
  if (const GarageController* g = Garage()) car_id = g->current_car_id;
  GetCurrentCarColor();
}

// Appends to color_materials without clearing it; FindObjectwithTag empties the list first.
void CarCustomization::GetChildObject(engine::Object& parent, const std::string& _tag) {
  for (engine::Object* o : parent.Descendants())
    if (o->CompareTag(_tag)) color_materials.emplace_back(o);
}

engine::Object* CarCustomization::FindObjectwithTag(const std::string& _tag) {
  color_materials.clear();
  GetChildObject(object(), _tag);
  return color_materials.empty() ? nullptr : color_materials.front().Get();
}

void CarCustomization::GetCurrentCarColor() {
  engine::Object* body = FindObjectwithTag("ColorBody");
  if (!body) {
    engine::Log::Error("Tag with ColorBody the paint mesh of the car!");
    return;
  }
  auto* paint = body->GetComponent<ObjectColor>();
  // For car 3 the key is pait_car_3. ApplyColor writes the same key, so its spelling must change
  // in both places or in neither.
  if (paint && paint->material) paint->material->SetColor(ProfileStore::ReadColor("pait_car_" + std::to_string(car_id)));
}

// ---- ColorPicker -----------------------------------------------------------------------------

ColorPicker::ColorPicker() : sizeFull(engine::Screen::height() / 3) {}

void ColorPicker::Describe(engine::Fields<ColorPicker>& f) {
  using P = ColorPicker;
  f.Field("colorSpace", &P::colorSpace)
      .Field("alphaGradient", &P::alphaGradient)
      .Field("Title", &P::Title)
      .Field("startPos", &P::startPos)
      .Field("receiver", &P::receiver)
      .Field("colorSetFunctionName", &P::colorSetFunctionName)
      .Field("colorGetFunctionName", &P::colorGetFunctionName)
      .Field("useExternalDrawer", &P::useExternalDrawer)
      .Field("drawOrder", &P::drawOrder)
      .Field("TempColor", &P::TempColor)
      .Field("SelectedColor", &P::SelectedColor)
      .Field("car_id", &P::car_id)
      .Field("mState", &P::mState)
      .Field("sizeFull", &P::sizeFull)
      .Field("sizeHidden", &P::sizeHidden)
      .Field("animTime", &P::animTime)
      .Field("dt", &P::dt)
      .Field("sizeCurr", &P::sizeCurr)
      .Field("alphaGradientHeight", &P::alphaGradientHeight)
      .Field("titleStyle", &P::titleStyle)
      .Field("textColor", &P::textColor)
      .Field("txColorDisplay", &P::txColorDisplay)
      .Field("txtR", &P::txtR)
      .Field("txtG", &P::txtG)
      .Field("txtB", &P::txtB)
      .Field("txtA", &P::txtA)
      .Field("valR", &P::valR)
      .Field("valG", &P::valG)
      .Field("valB", &P::valB)
      .Field("valA", &P::valA)
      .Operation("ApplyColor", &P::ApplyColor);
}

void ColorPicker::OnStart() {
  sizeCurr = float(sizeFull);
  // One pixel that SetColor repaints. It is made before the receiver is asked for its colour, so
  // that first colour already reaches it.
  txColorDisplay = std::make_shared<engine::Texture>(1, 1, TempColor);
  if (!receiver) return;
  // Only this name is answered here, and by a direct call; the set operation goes through the
  // lookup in SendColor instead.
  if (colorGetFunctionName == "OnGetColor")
    if (auto* paint = receiver->GetComponent<ObjectColor>()) paint->OnGetColor(*this);
}

void ColorPicker::OnEnable() { activeColorPicker = this; }

void ColorPicker::OnDisable() {
  // Another picker may have become the active one since, and its entry must stay.
  if (activeColorPicker == this) activeColorPicker.Reset();
}

// Changes the temporary colour and the general car_color entry. The selected colour, the receiver
// and the car's own entry wait for ApplyColor.
void ColorPicker::SetColor(Color color) {
  ProfileStore::WriteColor("car_color", color);
  TempColor = color;
  if (txColorDisplay) txColorDisplay->SetPixel(0, 0, color);
}

void ColorPicker::RefreshChannels() {
  txtR = ChannelText(TempColor.r);
  txtG = ChannelText(TempColor.g);
  txtB = ChannelText(TempColor.b);
  txtA = ChannelText(TempColor.a);
  valR = TempColor.r, valG = TempColor.g, valB = TempColor.b, valA = TempColor.a;
}

void ColorPicker::NotifyColor(Color color) {
  SetColor(color);
  SelectedColor = color;
  RefreshChannels();
}

void ColorPicker::SetTitle(std::string title, Color color) {
  Title = std::move(title);
  textColor = color;
}

void ColorPicker::ApplyColor() {
  // Taken before the receiver is checked, so a call that only finds a new receiver still keeps the
  // colour as selected.
  SelectedColor = TempColor;
  if (receiver) {
    SendColor(*receiver, colorSetFunctionName, SelectedColor);
    ProfileStore::WriteColor("pait_car_" + std::to_string(car_id), SelectedColor);
    platform::Achievements::Unlock("painter");
    return;
  }
  // The car was replaced (or none was set): find the shown car's paint; the next apply paints it.
  receiver = engine::FindWithTag("ColorBody");
  // The id is renewed together with the receiver; otherwise the next apply could store one car's
  // paint under another's key.
  if (const GarageController* g = Garage()) car_id = g->current_car_id;
}

int ColorPicker::FieldSide() { return engine::Screen::height() / 3; }

Vec2 ColorPicker::FieldCorner() {
  const int h = engine::Screen::height(), w = engine::Screen::width();
  // On a 1920 by 1080 screen the side is 360 and the corner is (1510, 180), which leaves 50 pixels
  // to the right edge and puts the bottom edge at mid-height.
  return {float(w - h / 3 - 50), float(h / 2 - h / 3)};
}

bool ColorPicker::TouchEvents(std::vector<engine::GuiEvent>* out) {
  using engine::TouchPhase;
  const auto& touches = engine::Input::touches();
  if (touches.empty()) return false;
  const engine::Touch& t = touches.front();
  // Touches count y from the bottom and the GUI from the top: at height 1080, y 300 becomes 780.
  touchPointer_ = {t.position.x, float(engine::Screen::height()) - t.position.y};
  // Layout stands for "no event" here. A resting finger adds nothing to the list, yet the result
  // is still true, so its position is used.
  GuiEventType type = GuiEventType::Layout;
  if (t.phase == TouchPhase::Began) type = GuiEventType::MouseDown;
  else if (t.phase == TouchPhase::Moved) type = GuiEventType::MouseDrag;
  else if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) type = GuiEventType::MouseUp;
  if (type != GuiEventType::Layout) out->push_back({type, touchPointer_, 0});
  return true;
}

bool ColorPicker::CoveredByUi() const {
  // The field is drawn by the GUI pass, after every canvas: a dialog opened over the paint panel
  // would lie under it. What the canvases put on top at the field's middle decides.
  engine::EventSystem* events = engine::EventSystem::Of(object().scene());
  if (!events) return false;
  const int side = FieldSide();
  const Vec2 corner = FieldCorner();  // from the top left
  // Turned back to count from the bottom for the hit test: at 1920 by 1080 the middle is (1690,
  // 720).
  const Vec2 middle{corner.x + float(side) / 2, float(engine::Screen::height()) - (corner.y + float(side) / 2)};
  engine::Graphic* top = events->HitTest(middle);
  if (!top) return false;
  const engine::Object& hit = top->object();
  // A hit on the picker's own object or on something below it in the tree does not count as cover.
  return &hit != &object() && !hit.IsDescendantOf(&object());
}

void ColorPicker::OnGui() {
  if (useExternalDrawer) return;
  if (CoveredByUi()) return;  // neither drawn nor picking while a dialog is over it
  const engine::GuiEvent& ev = engine::Gui::currentEvent();
  // A touch screen whose platform sends no pointer events of its own: the first finger acts as
  // the mouse for this frame's passes.
  if (engine::Time::frameCount() != touchFrame_) {
    // The stamp keeps the touch events to one delivery per frame, however many GUI passes follow;
    // a repeated release would apply the colour again.
    touchFrame_ = engine::Time::frameCount();
    bool platformEvents = false;
    for (const auto& e : engine::GuiPass::FrameEvents())
      if (e.type == GuiEventType::MouseDown || e.type == GuiEventType::MouseDrag || e.type == GuiEventType::MouseUp)
        platformEvents = true;
    std::vector<engine::GuiEvent> touchEvents;
    // Pointer events from the platform win, so one press is not handled both as mouse and as
    // touch.
    touchActive_ = !platformEvents && TouchEvents(&touchEvents);
    for (const auto& e : touchEvents) _DrawGUI(e.type, e.mousePosition);
  }
  _DrawGUI(ev.type, touchActive_ ? touchPointer_ : ev.mousePosition);
}

void ColorPicker::_DrawGUI(GuiEventType type, Vec2 pointer) {
  // 1. Opening.
  if (mState == ESTATE::Showing) {
    // With dt 0.125 and animTime 0.25, k is 0.5, and a size going from 20 to 360 stands at 190. An
    // animTime of zero or less gives 2, which ends the opening at once.
    const float k = animTime > 0 ? dt / animTime : 2.0f;
    sizeCurr = float(sizeHidden) + (float(sizeFull) - float(sizeHidden)) * std::min(k, 1.0f);
    if (k > 1) mState = ESTATE::Showed;
    dt += engine::Time::deltaTime();
  }
  // 2. Layout and drawing.
  const int side = FieldSide();
  startPos = FieldCorner();
  if (type == GuiEventType::Repaint) engine::Gui::DrawTexture({startPos.x, startPos.y, float(side), float(side)}, colorSpace);
  // At full size the area is taller than the square by alphaGradientHeight: 360 becomes 376 with
  // the default 16. The check on sizeFull avoids a division by zero.
  const float areaHeight = sizeCurr + (sizeFull > 0 ? alphaGradientHeight * sizeCurr / float(sizeFull) : 0.0f);
  auto inside = [&](float w, float h) {
    return pointer.x >= startPos.x && pointer.x < startPos.x + w && pointer.y >= startPos.y && pointer.y < startPos.y + h;
  };
  const bool inArea = inside(sizeCurr, areaHeight);
  // 3-4. A release, or a press or move outside the picker.
  const bool release = type == GuiEventType::MouseUp;
  const bool pressOrMove = type == GuiEventType::MouseDown || type == GuiEventType::MouseDrag;
  // A release applies the temporary colour wherever the pointer is; a press or drag outside
  // returns to the last selected one.
  if ((release || (pressOrMove && !inArea)) && mState == ESTATE::Showed) {
    if (release) ApplyColor();
    else SetColor(SelectedColor);
    dt = 0;
  }
  // 5. Picking.
  if (mState != ESTATE::Showed) return;
  // This runs for every event type, so a pointer merely resting over the field already changes the
  // temporary colour.
  if (inside(sizeCurr, sizeCurr) && colorSpace && sizeCurr > 0) {
    const int tw = colorSpace->width(), th = colorSpace->height();
    // Scales the pointer to texture pixels, with rows counted from the bottom. On a 256 by 256
    // texture at size 360, a point 90 right and 90 down gives column 64 and row 191.
    const int column = int((pointer.x - startPos.x) * float(tw) / sizeCurr);
    const int row = th - 1 - int((pointer.y - startPos.y) * float(th) / sizeCurr);
    SetColor(colorSpace->GetPixel(column, row));
    // Must follow SetColor, because ApplyColor takes its colour from TempColor.
    if (type == GuiEventType::MouseDrag) ApplyColor();
    RefreshChannels();
  } else {
    SetColor(SelectedColor);
  }
}

}  // namespace game
