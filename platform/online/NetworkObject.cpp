#include "platform/online/NetworkObject.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "platform/online/Register.h"
#include "platform/online/RoomsClient.h"

namespace platform {

namespace {
RoomsClient* Client() {
  engine::Engine* e = engine::Engine::TryGet();
  return e ? e->FindService<RoomsClient>() : nullptr;
}
}  // namespace

bool NetworkObject::IsMine() const {
  if (view_ == 0 || detached_) return true;
  RoomsClient* c = Client();
  return c && c->inRoom() && c->localPlayerNumber() == owner_;
}

std::string NetworkObject::ownerName() const {
  RoomsClient* c = Client();
  return c && networked() && !detached_ ? c->PlayerName(owner_) : std::string();
}

void NetworkObject::RPC(const std::string& method, RpcTarget target, engine::Value::List data) {
  RoomsClient* c = Client();
  if (!networked() || detached_ || !c || !c->inRoom()) {
    engine::Log::Info("RPC " + method + " not sent: not in a room");
    return;
  }
  if (target == RpcTarget::All || target == RpcTarget::AllBuffered) Deliver(method, engine::Value(data));
  c->SendRpc(*this, method, target, data);
}

bool NetworkObject::Deliver(const std::string& method, const engine::Value& data) {
  bool any = false;
  // A snapshot: a receiver may add or remove components.
  std::vector<engine::Ref<engine::Component>> comps;
  for (auto& c : object().components()) comps.emplace_back(c.get());
  for (auto& ref : comps) {
    engine::Component* c = ref.Get();
    if (!c) continue;
    const engine::TypeInfo* info = engine::ComponentRegistry::Find(std::type_index(typeid(*c)));
    const engine::OperationInfo* op = info ? info->FindOperation(method) : nullptr;
    if (!op) continue;
    any = true;
    engine::Engine::Guard("remote call", c, [&] { op->call(*c, data); });
  }
  return any;
}

void NetworkObject::Serialize(StateStream& stream) {
  for (auto& c : object().components())
    if (auto* observer = dynamic_cast<StreamObserver*>(c.get()); observer && c->isActiveAndEnabled())
      engine::Engine::Guard("state stream", c.get(), [&] { observer->OnSerializeNetworkView(stream); });
}

void NetworkObject::OnDestroy() {
  if (RoomsClient* c = Client(); c && networked()) c->Forget(*this);
}

void NetworkObject::Describe(engine::Fields<NetworkObject>& f) {
  f.ReadOnly("viewID", &NetworkObject::viewID)
      .ReadOnly("ownerActorNr", &NetworkObject::ownerActorNr)
      .ReadOnly("IsMine", &NetworkObject::IsMine);
}

void RegisterOnlineComponents() { engine::RegisterComponent<NetworkObject>("NetworkObject"); }

}  // namespace platform
