#pragma once
// The online service's identity of a networked object: a view number equal on every copy, the
// owner's player number, and whether this device owns it. An object made outside a room is
// this device's own.
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace platform {

class NetworkObject : public engine::Component {
 public:
  int viewID() const { return viewID_; }
  int ownerActorNr() const { return ownerActorNr_; }
  bool IsMine() const { return mine_; }

  static void Describe(engine::Fields<NetworkObject>& f);

 private:
  int viewID_ = 0;
  int ownerActorNr_ = 0;
  bool mine_ = true;
};

}  // namespace platform
