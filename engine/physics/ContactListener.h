#pragma once
// What a component derives from, beside Component, to hear of the contacts of its object:
//
//   class Coin : public engine::Component, public engine::ContactListener {
//     void OnTriggerEnter(engine::Collider& other) override { ... }
//   };
//
// The physics world calls these after each step, on every enabled component of an active object
// that takes part in the contact (docs/architecture.md, Physics).
namespace engine {

class Collider;
struct Collision;

class ContactListener {
 public:
  virtual ~ContactListener() = default;
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerStay(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnCollisionStay(const Collision& /*collision*/) {}
};

}  // namespace engine
