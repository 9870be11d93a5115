#pragma once
// Fuel stations: driving in offers a refill priced at 15 a kilometre driven since the last one;
// the refill records the odometer reading and shows the waiting popup. It takes no money.
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/physics/ContactListener.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/shell/BasePopup.h"

namespace game {

class PecoHandler : public engine::Component, public engine::ContactListener {
 public:
  static constexpr const char* kTitle = "Fuel station";
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
  static void Describe(engine::Fields<PecoHandler>&) {}
};

class PecoPopup : public BasePopup {
 public:
  engine::Ref<engine::Button> CloseButton;
  engine::Ref<engine::Button> ActionButton;
  engine::Ref<engine::Text> price;

  static constexpr const char* kWaitTitle = "Waiting for fuel refill...";
  static constexpr float kPricePerKm = 15;

  void ClearCallbacks() override;
  void RefillWithFuel();
  void Close();
  // The price of a refill now: ("km" - "last_refill_km") x 15, cut to a whole number.
  static long long Price();
  static void Describe(engine::Fields<PecoPopup>& f);
};

}  // namespace game
