#pragma once
// Load on a rooms server: N rooms of bot players, each streaming a driving car's state at the
// send rate, every receiver timing how long each state took from its sender. Traffic goes to
// loopback only. apps/roomsd-load and the online benchmark run it.
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

struct LoadConfig {
  uint16_t port = 5055;  // on 127.0.0.1
  int listeners = 1;     // the server's consecutive ports, bots spread over them
  int rooms = 10;
  int players = 6;
  int rate = 20;           // states a second per bot
  double seconds = 5;      // measured, after a second of warm-up
  int threads = 4;         // bot threads
  int connectTimeoutMs = 20000;
  bool realtime = false;   // bot threads under the fixed-priority scheduler where allowed
  // Optional: the server's processor seconds so far, read at the measured window's ends.
  std::function<double()> onMeasured;
};

struct LoadResult {
  bool ok = false;
  std::string error;
  int rooms = 0;        // rooms that filled and streamed
  uint64_t sent = 0;    // states sent in the measured window
  uint64_t received = 0;
  double p50Ms = 0, p95Ms = 0, p99Ms = 0, maxMs = 0;
  double bytesPerState = 0;  // a state entry on the wire, as bots sent it
  double lossShare = 0;      // received / (sent * (players - 1)) short of 1
  double botCore = 0;        // the bot threads' average share of their core while streaming
  bool realtime = false;     // every bot thread asked for real time and got it
  double serverCore = -1;    // the server's share of a core over the window (with onMeasured)
};

LoadResult RunLoad(const LoadConfig& config);

namespace state {
struct Frame;
}
// The car stream's 21 values of a car driving loops of streets at time t (seat varies the
// line), appended to f: what the bots stream and the benchmark measures.
void AddDrivingCar(state::Frame& f, double t, int seat);

}  // namespace platform
