#pragma once
namespace platform {
// The online package's components ("NetworkObject").
void RegisterOnlineComponents();
}  // namespace platform
