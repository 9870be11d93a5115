#pragma once
// A car's state in an online room: the owner's copy writes its driving inputs, pose, velocity,
// paint and wheel id into the state stream; every other copy reads them, glides towards the
// received pose (or jumps there from 15 units away), feeds the inputs to its controller and
// repaints and re-fits itself every physics step. On every copy it decides on awake whether the
// car's controls and camera are live, gives the car a name unique in the room, and removes a
// leaving player's map icon. Values from the network are checked before use.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "platform/online/NetworkObject.h"

namespace engine {
class Rigidbody;
class Material;
}  // namespace engine
namespace platform {
class VehicleController;
class ChaseCamera;
}  // namespace platform

namespace game {

class NetworkedCarSync : public engine::Component, public platform::StreamObserver {
 public:
  static constexpr float kJumpDistance = 15;
  static constexpr float kBlendRate = 5;

  engine::Ref<platform::VehicleController> carController;
  engine::Ref<engine::Rigidbody> rigid;
  engine::Ref<platform::ChaseCamera> chaseCamera;
  engine::Vec3 correctPlayerPos{0.0f};
  engine::Quat correctPlayerRot{0, 0, 0, 0};  // as constructed: zero until the first packet
  engine::Vec3 currentVelocity{0.0f};
  float updateTime = 0;
  float gasInput = 0, brakeInput = 0, steerInput = 0, handbrakeInput = 0, boostInput = 0, clutchInput = 0, idleInput = 0;
  int32_t gear = 0;
  int32_t direction = 1;
  bool changingGear = false, semiAutomaticGear = false;
  float fuelInput = 1;
  bool engineRunning = false, lowBeamHeadLightsOn = false, highBeamHeadLightsOn = false;
  int32_t indicatorsOn = 0;
  std::shared_ptr<engine::Material> m_MyCarMaterial;
  engine::Color m_MyCarColor{0, 0, 0, 0};
  engine::Color m_OtherCarColor{0, 0, 0, 0};
  std::vector<engine::Object*> color_materials;
  engine::Ref<engine::Object> color_tag_game_object;
  std::shared_ptr<engine::Material> current_material;
  int32_t car_id = 0;
  int32_t my_wheel_id = 0;
  int32_t wheel_id = 0;
  engine::Ref<engine::Component> wmc;            // the WheelMapController, by its registered name
  engine::Ref<engine::Component> navigationMap;  // the scene's Map, by its registered name, found when first needed

  void OnAwake() override;
  void OnPhysicsStep() override;
  void OnSerializeNetworkView(platform::StateStream& stream) override;
  void OnPlayerLeftRoom(int playerNumber);
  engine::Object* FindObjectwithTag(const std::string& _tag);
  void GetChildObject(engine::Object& parent, const std::string& _tag);

  bool isMine() const;
  static void Describe(engine::Fields<NetworkedCarSync>& f);

 private:
  bool received_ = false;
  int32_t refusedWheel_ = -1;
};

}  // namespace game
