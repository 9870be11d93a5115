/*
 * Runs one HTTP request on its own thread and publishes the outcome through two atomics that the
 * game thread polls.
 */
#include "platform/web/Probe.h"

#include <curl/curl.h>

#include <cstdlib>
#include <mutex>

#include "engine/core/Engine.h"

namespace platform {
namespace {

// Curl treats any count other than the full size as a write error, which would turn a good answer
// into a failed probe.
size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

void GlobalInit() {
  static std::once_flag once;  // curl's process-wide set-up, not game state
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

ProbeSettings& ProbeSettings::Get() {
  engine::Engine& e = engine::Engine::Get();
  if (auto* s = e.FindService<ProbeSettings>()) return *s;
  auto made = std::make_unique<ProbeSettings>();
  // The environment is read only when an engine's settings are first made; an empty variable keeps
  // the default.
  if (const char* env = std::getenv("DRIVE_PROBE_URL"); env && *env) made->address = env;
  return e.AddService(std::move(made));
}

ReachabilityProbe::ReachabilityProbe(std::string address, double timeoutSeconds) {
  GlobalInit();
  // Clamped to 50..60000 ms, since curl takes a time-out of 0 as no limit: 4 s gives 4000.
  long ms = long(std::max(0.05, std::min(timeoutSeconds, 60.0)) * 1000);
  worker_ = std::thread([this, address = std::move(address), ms] {
    bool ok = false;
    if (CURL* c = curl_easy_init()) {
      curl_easy_setopt(c, CURLOPT_URL, address.c_str());
      curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
      curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, ms);
      curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, ms);
      curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // no alarm signals in a game process
      curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
      curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
      curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Discard);
      ok = curl_easy_perform(c) == CURLE_OK;
      curl_easy_cleanup(c);
    }
    // Stored before done_, so a reader that sees done() true also sees the final answer.
    reachable_.store(ok, std::memory_order_release);
    done_.store(true, std::memory_order_release);
  });
}

ReachabilityProbe::~ReachabilityProbe() {
  // The worker writes to this object's members, and destroying a joinable std::thread would
  // terminate the process.
  if (worker_.joinable()) worker_.join();
}

std::unique_ptr<ReachabilityProbe> ReachabilityProbe::Start() {
  const ProbeSettings& s = ProbeSettings::Get();
  return std::make_unique<ReachabilityProbe>(s.address, s.timeoutSeconds);
}

}  // namespace platform
