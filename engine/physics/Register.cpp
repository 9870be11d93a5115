/*
 * Binds each physics component type to the name scene files use for it, which makes these strings
 * part of the file format: changing one breaks scenes that already use it.
 */
#include "engine/physics/Register.h"

#include "engine/core/Reflect.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace engine {

void RegisterPhysicsComponents() {
  RegisterComponent<Rigidbody>("Rigidbody");
  RegisterComponent<Collider>("Collider");
  RegisterComponent<BoxCollider>("BoxCollider");
  RegisterComponent<SphereCollider>("SphereCollider");
  RegisterComponent<CapsuleCollider>("CapsuleCollider");
  RegisterComponent<WheelCollider>("WheelCollider");
  RegisterComponent<CharacterController>("CharacterController");
}

}  // namespace engine
