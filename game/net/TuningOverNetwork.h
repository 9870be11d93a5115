#pragma once
// A car's looks for the other players of a room: the owner's copy tells every copy, through two
// buffered remote calls, which paint and which wheel set it shows, so a player who joins later
// sees them too; the other copies apply what arrives. A car without the city's own dressers
// (WheelMapController, CarCustomizationMap) is also dressed from the local profile here; a car
// that has them is dressed by them alone, so nothing is applied twice. Values that arrive are
// checked before use.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/core/Value.h"
#include "engine/render/MeshRenderer.h"
#include "platform/online/NetworkObject.h"

namespace game {

class TuningOverNetwork : public engine::Component {
 public:
  static constexpr const char* kColorCall = "SetCarColorRPC";
  static constexpr const char* kWheelsCall = "SetWheelsRPC";

  std::vector<engine::Ref<engine::MeshRenderer>> bodyColor;
  float wheelSize = 1;
  std::vector<engine::Ref<engine::Object>> wheelModels;
  engine::Ref<platform::NetworkObject> networkObject;

  void OnAwake() override;
  void OnStart() override;

  void SetCarColor(engine::Color color);
  void SendCarColor(engine::Color color);
  void SetCarWheels(int32_t wheelID);
  void SendCarWheels(int32_t wheel);
  void SetCarTunes(int32_t current_car_id);
  // Receivers of the two calls: [view, r, g, b] and [view, wheel id].
  void SetCarColorRPC(const engine::Value& data);
  void SetWheelsRPC(const engine::Value& data);

  // "wheels/Wheel_" + the two-or-more-digit number of wheel id + 1 ("wheels/Wheel_01" for 0).
  static std::string WheelTemplatePath(int32_t wheelID);
  bool isMine() const;

  static void Describe(engine::Fields<TuningOverNetwork>& f);

 private:
  // Whether a sibling registered under `type` is on the car (enabled or not: a designer who
  // switched one off did so on purpose).
  bool CarHas(const char* type) const;
  bool ViewMatches(const engine::Value::List& data, const char* call) const;
  bool started_ = false;
  // Looks that came before this copy started: the car's dressers start first and would paint
  // over them, so they are applied on start.
  std::optional<engine::Color> pendingColor_;
  std::optional<int32_t> pendingWheels_;
  std::vector<engine::Ref<engine::Object>> madeWheels_;  // models this component fitted
  int32_t shownWheels_ = -1;
};

}  // namespace game
