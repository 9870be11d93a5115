#pragma once
// The online identity of a networked object: its view number (the same on every copy in a
// room), its owner's player number and the is-mine test, remote calls by operation name to the
// components of its object, and the state stream its observers write on the owner's copy and
// read on the others'. An object made outside a room is the local player's (IsMine is true),
// has view 0, and its remote calls reach nobody.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/core/Value.h"
#include "platform/online/StateCodec.h"
#include "platform/online/Wire.h"

namespace engine {
// A remote call's receiver is an operation taking the call's one array parameter as it came.
template <>
struct FieldCodec<Value> {
  static void Set(Value& field, const Value& v, FieldContext&) { field = v; }
  static Value Get(const Value& field) { return field; }
};
}  // namespace engine

namespace platform {

using RpcTarget = wire::Target;

// The stream a network object hands its observers: writing on the owner's copy, reading on the
// others'. Values are read back in the order and of the kinds they were written; a read of the
// wrong kind or past the end gives false and leaves the value alone.
class StateStream {
 public:
  explicit StateStream(state::Frame& writeTo) : frame_(&writeTo), reader_(writeTo) {}
  explicit StateStream(const state::Frame& readFrom) : reader_(readFrom) {}
  bool isWriting() const { return frame_ != nullptr; }
  bool isReading() const { return frame_ == nullptr; }

  void SendNext(bool v) { Note(frame_ && frame_->Add(v)); }
  void SendNext(int32_t v) { Note(frame_ && frame_->Add(v)); }
  void SendNext(float v) { Note(frame_ && frame_->Add(v)); }
  void SendNext(const engine::Vec3& v) { Note(frame_ && frame_->Add(v)); }
  void SendNext(const engine::Quat& v) { Note(frame_ && frame_->Add(v)); }
  bool ReceiveNext(bool& v) { return !frame_ && reader_.Read(v); }
  bool ReceiveNext(int32_t& v) { return !frame_ && reader_.Read(v); }
  bool ReceiveNext(float& v) { return !frame_ && reader_.Read(v); }
  bool ReceiveNext(engine::Vec3& v) { return !frame_ && reader_.Read(v); }
  bool ReceiveNext(engine::Quat& v) { return !frame_ && reader_.Read(v); }
  bool overflowed() const { return overflow_; }

 private:
  void Note(bool ok) { overflow_ |= !ok; }
  state::Frame* frame_ = nullptr;
  state::FrameReader reader_;
  bool overflow_ = false;
};

// A component that streams its state through the network object on its object.
class StreamObserver {
 public:
  virtual ~StreamObserver() = default;
  virtual void OnSerializeNetworkView(StateStream& stream) = 0;
};

class NetworkObject : public engine::Component {
 public:
  int viewID() const { return view_; }
  int ownerActorNr() const { return owner_; }
  bool IsMine() const;
  bool networked() const { return view_ != 0; }
  std::string ownerName() const;  // the owner's player name; empty outside a room

  // Runs `method` with the one array parameter on every component of this object's copies: on
  // the local one at once for the all-players targets, on the others' through the server
  // (buffered ones also for players who join later). Outside a room it reaches nobody.
  void RPC(const std::string& method, RpcTarget target, engine::Value::List data);
  // Runs a received call on this copy's components; false when none has that operation.
  bool Deliver(const std::string& method, const engine::Value& data);

  // The state stream: the owner's observers write at the client's send rate, the others read
  // each packet that arrives.
  void Serialize(StateStream& stream);

  // Set by the rooms client before the object wakes.
  void SetIdentity(int view, int owner) { view_ = view, owner_ = owner; }
  void Detach() { detached_ = true; }  // the room is gone: this copy is plainly local now

  void OnDestroy() override;
  static void Describe(engine::Fields<NetworkObject>& f);

 private:
  int view_ = 0;
  int owner_ = 0;
  bool detached_ = false;
};

}  // namespace platform
