#pragma once
// A rooms server on a thread of its own, pinned to one core when asked, with the processor time
// that thread used: what the load generator and the benchmark measure a core's worth against.
// Asked for real time, the thread runs under the fixed-priority scheduler where the system lets
// it (RealTimeThread), so that other work on a shared machine does not preempt it mid-pass.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "platform/online/RoomsServer.h"

namespace platform {

class ServerThread {
 public:
  // Starts the server; ok() tells whether it listens.
  ServerThread(RoomsServerConfig config, int pinToCpu = -1, bool realtime = false);
  ~ServerThread();  // stops it
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  uint16_t port() const { return port_; }
  double cpuSeconds() const;  // of the server's thread so far
  bool realtime() const { return realtime_.load(); }  // it asked and got it
  const RoomsServerStats& stats() const { return server_.stats(); }

 private:
  RoomsServer server_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> started_{false};
  std::atomic<bool> realtime_{false};
  bool ok_ = false;
  std::string error_;
  uint16_t port_ = 0;
  std::thread thread_;
};

// Puts the calling thread under the fixed-priority (FIFO) scheduler at a low real-time
// priority; false when the system refuses (no privilege). Only for threads that sleep when idle.
bool RealTimeThread();

}  // namespace platform
