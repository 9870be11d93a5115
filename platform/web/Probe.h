#pragma once
// The reachability probe: one HTTP GET to a well-known address, on a worker thread, so a frame
// never waits for the network. A machine without a network answers false within the time-out.
// The address and time-out are settings of the run (DRIVE_PROBE_URL overrides the address, so
// test runs point it at 127.0.0.1).
#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace platform {

struct ProbeSettings {
  std::string address = "http://connectivitycheck.gstatic.com/generate_204";
  double timeoutSeconds = 4;

  static ProbeSettings& Get();  // the current engine's
};

// One probe. done() turns true once the answer is in; reachable() is then the answer. The
// destructor waits for the worker, which never runs past the time-out.
class ReachabilityProbe {
 public:
  ReachabilityProbe(std::string address, double timeoutSeconds);
  ~ReachabilityProbe();
  ReachabilityProbe(const ReachabilityProbe&) = delete;
  ReachabilityProbe& operator=(const ReachabilityProbe&) = delete;

  bool done() const { return done_.load(std::memory_order_acquire); }
  bool reachable() const { return reachable_.load(std::memory_order_acquire); }

  // A probe with the run's settings.
  static std::unique_ptr<ReachabilityProbe> Start();

 private:
  std::atomic<bool> done_{false};
  std::atomic<bool> reachable_{false};
  std::thread worker_;
};

}  // namespace platform
