#pragma once
// A rooms client without an engine: speaks the protocol directly, for the load generator, the
// benchmarks and tests that need many players in one process. It keeps what the server said
// and streams frames the caller builds; it is the engine client's wire without its objects.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/online/StateCodec.h"
#include "platform/online/Wire.h"

namespace platform {

class BotClient {
 public:
  BotClient();
  ~BotClient();
  BotClient(const BotClient&) = delete;

  // Connects and says hello; false when no answer came in timeoutMs.
  bool Connect(const std::string& host, uint16_t port, const std::string& version, const std::string& name, int timeoutMs = 3000);
  void Disconnect();
  bool connected() const;

  void Send(const wire::ClientMessage& m);
  void SendRaw(uint8_t channel, const std::string& bytes, bool reliable);
  // Streams one frame for a view this bot owns, delta against the last one the server acked.
  void SendState(int32_t view, const state::Frame& f);
  // Several objects' frames in one datagram (it must fit one), in the order given.
  void SendStates(const std::vector<std::pair<int32_t, state::Frame>>& frames);

  // Handles what arrived, waiting up to waitMs for the first of it.
  void Poll(int waitMs);
  // Polls until pred holds or timeoutMs passes.
  bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 3000);

  std::vector<wire::ServerMessage> messages;  // every control message, in order
  template <class T>
  const T* Last() const {
    for (auto it = messages.rbegin(); it != messages.rend(); ++it)
      if (auto* p = std::get_if<T>(&*it)) return p;
    return nullptr;
  }
  template <class T>
  int Count() const {
    int n = 0;
    for (auto& m : messages) n += std::holds_alternative<T>(m);
    return n;
  }
  // Called with every state frame received (view, frame).
  std::function<void(int32_t, const state::Frame&)> onState;
  uint64_t statesReceived = 0, stateBytesSent = 0, statesSent = 0, stateDatagramsReceived = 0;
  // States go raw to the server's state port when it has one (false: on the connection, as a
  // client that knows no state port does).
  bool rawStates = true;
  uint16_t statePort = 0;  // the server's, from its welcome
  int32_t self() const;  // player number in the room, 0 outside
  int socket() const;     // the UDP socket, for waiting on many bots at once
  // The connection as its raw state header names it: the bot's index at the server, its id.
  uint16_t serverIndex() const;
  uint32_t connectId() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
