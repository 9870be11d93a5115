/*
 * Exposes a networked object's identity to the engine's reflection through its public getters, as
 * read-only fields without setters.
 */
#include "platform/online/NetworkObject.h"

namespace platform {

void NetworkObject::Describe(engine::Fields<NetworkObject>& f) {
  f.ReadOnly("viewID", [](const NetworkObject& n) { return n.viewID(); })
      .ReadOnly("ownerActorNr", [](const NetworkObject& n) { return n.ownerActorNr(); })
      .ReadOnly("IsMine", [](const NetworkObject& n) { return n.IsMine(); });
}

}  // namespace platform
