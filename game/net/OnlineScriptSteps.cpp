/*
 * Adds script steps that check the rooms client and the cars in the scene. Each handler compares
 * the state at the moment it runs with the step's arguments, without waiting, and returns nullopt
 * on a match or a text saying what was found. The two client steps look the client up on each run
 * and treat a missing one as offline with no players.
 */
#include "game/net/OnlineScriptSteps.h"

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/ScriptHooks.h"
#include "platform/online/NetworkObject.h"
#include "platform/online/RoomsClient.h"

namespace game {

namespace {

// What a script calls the client's state: offline, connected (to the server, in no lobby or
// room), lobby or room.
std::string OnlineWord(const platform::RoomsClient* c) {
  if (!c) return "offline";
  switch (c->state()) {
    // Connecting also reads as offline, so a script cannot tell an attempt under way from no
    // connection.
    case platform::ClientState::Disconnected:
    case platform::ClientState::Connecting:
      return "offline";
    case platform::ClientState::InLobby:
      return "lobby";
    case platform::ClientState::InRoom:
      return "room";
    default:
      return "connected";
  }
}

platform::RoomsClient* Client() { return engine::Engine::Get().FindService<platform::RoomsClient>(); }

}  // namespace

void AddOnlineSteps(engine::ScriptSteps& steps) {
  steps.Add("expect online offline|connected|lobby|room", [](engine::ScriptContext&, const engine::ScriptArgs& a) -> engine::StepResult {
    std::string now = OnlineWord(Client());
    if (now == a.word(0)) return std::nullopt;
    return "online: expected " + a.word(0) + ", the rooms client is " + now;
  });
  steps.Add("expect room-players N", [](engine::ScriptContext&, const engine::ScriptArgs& a) -> engine::StepResult {
    platform::RoomsClient* c = Client();
    // Outside a room the count is 0, so expecting 0 players passes offline and in the lobby too.
    int64_t n = c && c->inRoom() ? int64_t(c->players().size()) : 0;
    if (n == a.count(0)) return std::nullopt;
    return "room players: expected " + std::to_string(a.count(0)) + ", got " + std::to_string(n) +
           (c && c->inRoom() ? " in room " + c->roomName() : " (not in a room)");
  });
  steps.Add("expect remote-car NAME true|false", [](engine::ScriptContext&, const engine::ScriptArgs& a) -> engine::StepResult {
    // The local player's own car does not count, even when its owner's name matches.
    bool want = a.flag(1), found = false;
    for (auto* net : engine::FindObjectsOfType<platform::NetworkObject>())
      if (!net->IsMine() && net->ownerName() == a.word(0)) found = true;
    if (found == want) return std::nullopt;
    return found ? "a remote car of '" + a.word(0) + "' is in the scene" : "no remote car of '" + a.word(0) + "' in the scene";
  });
}

}  // namespace game
