/*
 * Fits wheel sets to the garage's displayed car and runs the list in which a player tries, buys
 * and installs them. A tap on a list entry puts that set on the car straight away, but only as a
 * trial: the profile store changes when the action button is pressed. The two components meet
 * through the object tagged CarInstance and through the store's keys, which hold the owned sets
 * and the set fitted to each car. List entries are rebuilt from the store after each change, so
 * the store has to be written before the list is loaded.
 */
#include "game/garage/WheelsShop.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/garage/GarageController.h"
#include "game/shell/ProfileStore.h"
#include "platform/web/WebServices.h"

namespace game {

using engine::Color;
using engine::Object;

namespace {

// Plain decimal without padding. The profile keys end in it, as in wheel_set_7, so another format
// would no longer find the stored sets.
std::string Id(int32_t i) { return std::to_string(i); }

// Looks the car up by its tag on each call, because the displayed car can change between taps.
// Null when there is no such object or it lacks the component, so callers check the result.
WheelsGarageController* ShownCar() {
  Object* car = engine::FindWithTag("CarInstance");
  return car ? car->GetComponent<WheelsGarageController>() : nullptr;
}

// Takes the component on the object itself first, then one below it. Null in gives null out, so
// the result of Child() can be passed in directly.
template <class T>
T* On(Object* o) {
  if (!o) return nullptr;
  if (T* t = o->GetComponent<T>()) return t;
  return o->GetComponentInChildren<T>(true);
}

}  // namespace

// ---- WheelsGarageController ------------------------------------------------------------------

void WheelsGarageController::Describe(engine::Fields<WheelsGarageController>& f) {
  using W = WheelsGarageController;
  f.Field("garage_controller", &W::garage_controller)
      .Field("current_wheel_FL", &W::current_wheel_FL)
      .Field("current_wheel_FR", &W::current_wheel_FR)
      .Field("current_wheel_RL", &W::current_wheel_RL)
      .Field("current_wheel_RR", &W::current_wheel_RR)
      .Field("FL", &W::FL)
      .Field("FR", &W::FR)
      .Field("RL", &W::RL)
      .Field("RR", &W::RR)
      .Field("wheels", &W::wheels)
      .Field("current_car_id", &W::current_car_id)
      .Field("current_wheels_id", &W::current_wheels_id)
      .Field("m_WheelSize", &W::m_WheelSize)
      .Field("wheel_sizes", &W::wheel_sizes)
      .Operation("ChangeWheels", &W::ChangeWheels)
      .Operation("SetWheel", &W::SetWheel);
}

// ChangeWheels comes last because it needs the catalogue, the four slots and the scale set here.
// The car id must also be known before the stored set is read, since it is part of the key.
void WheelsGarageController::OnStart() {
  garage_controller = engine::Find("GarageController");
  if (auto* g = garage_controller ? garage_controller->GetComponent<GarageController>() : nullptr) {
    wheels = g->wheels;
    current_car_id = g->current_car_id;
  }
  // The slots lie below this car, whatever the car's own place in the scene.
  current_wheel_FL = object().FindChild("Wheel Models/FL");
  current_wheel_FR = object().FindChild("Wheel Models/FR");
  current_wheel_RL = object().FindChild("Wheel Models/RL");
  current_wheel_RR = object().FindChild("Wheel Models/RR");
  // The car catalogue passes m_WheelSize as twice the wheel radius, so a radius of 0.28 gives a
  // scale of 0.56 on all three axes.
  wheel_sizes = {m_WheelSize, m_WheelSize, m_WheelSize};
  current_wheels_id = ProfileStore::ReadInt("selected_wheels_for_car_" + Id(current_car_id));
  ChangeWheels(current_wheels_id);
}

// Replaces the four wheel models and notes the set in current_wheels_id without touching the
// store. That makes it usable for trials; SetWheel or BuyWheel makes the choice last. With an
// empty catalogue the old models still go, and current_wheels_id keeps its value.
void WheelsGarageController::ChangeWheels(int32_t id) {
  for (auto* w : {&FL, &FR, &RL, &RR}) {
    if (*w) engine::Destroy(w->Get());
    w->Reset();
  }
  if (wheels.empty()) return;
  // A set the catalogue does not hold (it shrank, or a damaged key) fits the first set.
  if (id < 0 || size_t(id) >= wheels.size()) id = 0;
  const engine::TemplateRef& set = wheels[size_t(id)];
  struct Slot {
    engine::Ref<Object>* slot;
    engine::Ref<Object>* model;
    bool rightSide;
  };
  for (const Slot& s : {Slot{&current_wheel_FL, &FL, false}, Slot{&current_wheel_FR, &FR, true},
                        Slot{&current_wheel_RL, &RL, false}, Slot{&current_wheel_RR, &RR, true}}) {
    if (!*s.slot) continue;
    Object* model = engine::Instantiate(set, s.slot->Get());
    if (!model) continue;
    // One model serves both sides: the right-hand ones face the other way.
    if (s.rightSide) model->transform().Rotate(engine::kUp, 180, engine::Space::Self);
    model->transform().SetLocalScale(wheel_sizes);
    *s.model = model;
  }
  current_wheels_id = id;
}

// Buys the set now on the car, so ChangeWheels must have fitted the wanted one first. Nothing is
// written unless the garage accepts the payment; then the set is recorded both as owned and as
// fitted to this car.
bool WheelsGarageController::BuyWheel() {
  auto* g = garage_controller ? garage_controller->GetComponent<GarageController>() : nullptr;
  if (!g || !g->TryBuyWheels(kWheelPrice)) return false;
  ProfileStore::WriteInt("wheel_set_" + Id(current_wheels_id), 1);
  ProfileStore::WriteInt("selected_wheels_for_car_" + Id(current_car_id), current_wheels_id);
  platform::Achievements::Unlock("rims");
  return true;
}

void WheelsGarageController::SetWheel() {
  ProfileStore::WriteInt("selected_wheels_for_car_" + Id(current_car_id), current_wheels_id);
}

// ---- WheelPreviewID --------------------------------------------------------------------------

void WheelPreviewID::Describe(engine::Fields<WheelPreviewID>& f) {
  f.Field("wheel_id", &WheelPreviewID::wheel_id).Operation("SetWheelID", &WheelPreviewID::SetWheelID);
}

// ---- WheelsPreview ---------------------------------------------------------------------------

void WheelsPreview::Describe(engine::Fields<WheelsPreview>& f) {
  using P = WheelsPreview;
  // ButtonRunsBuyWheel compares the operation name BuyWheel as text, so a rename here has to be
  // made there too.
  f.Field("wheels_button", &P::wheels_button)
      .Field("offset", &P::offset)
      .Field("start_point", &P::start_point)
      .Field("start_index", &P::start_index)
      .Field("end_index", &P::end_index)
      .Field("wheels_per_set", &P::wheels_per_set)
      .Field("number_of_wheels_sets", &P::number_of_wheels_sets)
      .Field("selected_but_not_mounted", &P::selected_but_not_mounted)
      .Field("current_action", &P::current_action)
      .Field("wheels_sets", &P::wheels_sets)
      .Operation("SelectWheel", &P::SelectWheel)
      .Operation("BuyWheel", &P::BuyWheel)
      .Operation("SlideLeft", &P::SlideLeft)
      .Operation("SlideRight", &P::SlideRight);
}

void WheelsPreview::OnStart() { LoadWheelsPreview(start_index, end_index); }

void WheelsPreview::OnEnable() {
  // Before the start, OnStart does the first load; loading here as well would build the list
  // twice.
  if (!started()) return;
  // Reopened: closing the panel put the stored set back on the car, and the shown car may be
  // another one, so the list, the tapped set and the action start afresh; a buy offer left
  // over from before would otherwise charge for the set already fitted.
  selected_but_not_mounted = -1;
  current_action = 2;
  start_point = kFirstPoint;
  LoadWheelsPreview(start_index, end_index);
  SetButtonInfo(kInstalledButton, "Installed");
}

// Destroys the old entries and builds those from index from up to, but not including, to. Entries
// are placed from start_point, which moves on by offset each time: -280, -175, -70 with the
// defaults. Callers therefore reset start_point before a reload, or the new row would begin where
// the last one ended.
void WheelsPreview::LoadWheelsPreview(int32_t from, int32_t to) {
  for (auto& e : wheels_sets)
    if (e) engine::Destroy(e.Get());
  wheels_sets.clear();
  WheelsGarageController* car = ShownCar();
  const int32_t c = car ? car->GetCarId() : 0;
  const int32_t installed = ProfileStore::ReadInt("selected_wheels_for_car_" + Id(c));
  engine::TemplateRef entryTemplate = engine::Resources::LoadTemplate("WheelPreview");
  if (!entryTemplate) {
    engine::Log::Error("There was no prefab at WheelPreview!");
    return;
  }
  // Only sets the catalogue holds get an entry.
  int32_t count = number_of_wheels_sets;
  if (car && !car->wheels.empty()) count = std::min<int32_t>(count, int32_t(car->wheels.size()));
  const Color green{0, 1, 0, 1};
  for (int32_t i = std::max(from, 0); i < to && i < count; ++i) {
    const bool owned = ProfileStore::ReadInt("wheel_set_" + Id(i)) != 0;
    Object* entry = engine::Instantiate(entryTemplate, &object());
    if (!entry) return;
    entry->SetName("SelectWheel " + Id(i));
    entry->transform().SetLocalPosition({start_point, 0, 0});
    engine::Ref<WheelsPreview> self(this);
    if (auto* b = entry->GetComponent<engine::Button>())
      b->onClick.AddListener([self] {
        if (self) self->SelectWheel();
      });
    Object* picture = entry->Child(0);
    Object* frame = entry->Child(1);
    Object* label = entry->Child(2);
    // Picture numbers start at 1 and have two digits: index 8 loads wheel_09 and index 9 loads
    // wheel_10.
    if (auto* img = On<engine::Image>(picture))
      img->sprite = engine::Resources::Load<engine::Sprite>("WheelsPreview/wheel_" + std::string(i <= 8 ? "0" : "") + Id(i + 1));
    if (auto* id = entry->GetComponent<WheelPreviewID>()) id->SetWheelID(i);
    start_point += offset;
    wheels_sets.emplace_back(entry);
    auto* text = On<engine::Text>(label);
    if (i == installed) {
      if (frame) frame->SetActive(true);
      if (auto* img = On<engine::Image>(frame)) img->color = {1, 131 / 255.0f, 131 / 255.0f, 1};
      if (text) text->text = "Installed", text->color = {1, 0.8f, 0.8f, 1};
    }
    // Comes after the installed branch, so a set stored as fitted but not owned reads Buy Now.
    if (!owned && text) text->text = "Buy Now", text->color = green;
    if (Object* price = entry->Child(3)) price->SetActive(!owned);  // what "Buy Now" costs
    if (i == selected_but_not_mounted) {
      if (frame) frame->SetActive(true);
      if (!owned)
        if (auto* img = On<engine::Image>(frame)) img->color = green;
    }
  }
}

// The click carries no id, so the tapped entry is found from the event system's selection and its
// parents. The id is copied out before the reload, which destroys that entry, and
// selected_but_not_mounted is set before it so that the new entry gets its frame.
void WheelsPreview::SelectWheel() {
  Object* selected = engine::EventSystem::current()->currentSelectedGameObject();
  auto* entry = selected ? selected->GetComponentInParent<WheelPreviewID>() : nullptr;
  WheelsGarageController* car = ShownCar();
  if (!entry || !car) return;
  const int32_t id = entry->GetWheelID();
  car->ChangeWheels(id);
  selected_but_not_mounted = id;
  start_point = kFirstPoint;
  LoadWheelsPreview(start_index, end_index);
  if (ProfileStore::ReadInt("wheel_set_" + Id(id)) != 0) {
    if (id == ProfileStore::ReadInt("selected_wheels_for_car_" + Id(car->GetCarId()))) {
      SetButtonInfo(kInstalledButton, "Installed");
    } else {
      SetButtonInfo(Color::White(), "Install");
      current_action = 1;
    }
  } else {
    SetButtonInfo(kBuyButton, "");
    current_action = 0;
  }
}

// Tells whether a click already leads to BuyWheel, through the listener added in SetButtonInfo or
// a persistent call. A second one would run the purchase twice per click, and as current_action
// stays 0 after buying, the price would be asked for again.
bool WheelsPreview::ButtonRunsBuyWheel() const {
  auto* b = wheels_button ? wheels_button->GetComponent<engine::Button>() : nullptr;
  if (!b) return false;
  if (buyListener_ != 0 && b->onClick.listenerCount() > 0) return true;
  for (const auto& call : b->onClick.persistentCalls)
    if (call.target.Get() == this && call.operation && call.operation->name == "BuyWheel") return true;
  return false;
}

// An empty text selects the buy look, with the mark in child 1 shown in place of a label. The
// exact text Installed disables the button; other texts leave it enabled.
void WheelsPreview::SetButtonInfo(Color color, const std::string& text) {
  auto* b = wheels_button ? wheels_button->GetComponent<engine::Button>() : nullptr;
  if (!b) return;
  b->colors.normalColor = color;
  if (auto* label = On<engine::Text>(wheels_button->Child(0))) label->text = text;
  b->interactable = true;
  Object* buyMark = wheels_button->Child(1);
  if (!text.empty()) {
    if (buyMark) buyMark->SetActive(false);
    if (text == "Installed") b->interactable = false;
    return;
  }
  if (buyMark) buyMark->SetActive(true);
  if (!ButtonRunsBuyWheel()) {
    engine::Ref<WheelsPreview> self(this);
    buyListener_ = b->onClick.AddListener([self] {
      if (self) self->BuyWheel();
    });
  }
}

// Handles installing as well as buying, according to current_action. A refused purchase returns
// early, leaving the list, the button and the trial wheels as they are.
void WheelsPreview::BuyWheel() {
  WheelsGarageController* car = ShownCar();
  if (!car) return;
  if (current_action == 1) car->SetWheel();
  if (current_action == 0 && !car->BuyWheel()) return;
  start_point = kFirstPoint;
  LoadWheelsPreview(start_index, end_index);
  SetButtonInfo(kInstalledButton, "Installed");
}

// Both ends move by the same step, so the window keeps its width.
void WheelsPreview::SlideLeft() {
  if (start_index - wheels_per_set < 0) return;
  start_point = kFirstPoint;
  start_index -= kSlideStep;
  end_index -= kSlideStep;
  LoadWheelsPreview(start_index, end_index);
}

void WheelsPreview::SlideRight() {
  // With the defaults 26 + 26 is past 26, so the list stays put: its window already spans all the
  // sets.
  if (end_index + wheels_per_set >= number_of_wheels_sets) return;
  start_point = kFirstPoint;
  start_index += kSlideStep;
  end_index += kSlideStep;
  LoadWheelsPreview(start_index, end_index);
}

}  // namespace game
