#pragma once
// Route searches on a thread of their own. The main thread asks (Request) and later collects
// (TakeResult); only the newest request counts: one asked while another is still being computed
// replaces it, and the older search stops early and hands back nothing. The graph is immutable
// and shared, so the worker reads it without locks; only the request and result slots are
// guarded.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/navigator/RouteSearch.h"

namespace platform {

class RouteWorker {
 public:
  struct Result {
    uint64_t id = 0;  // the request it answers
    Route route;
  };
  // onSearchStart, when given, runs on the worker thread as each search begins (for tests that
  // need a search in progress at a known moment).
  RouteWorker(std::shared_ptr<const RoadGraph> graph, std::shared_ptr<const Landmarks> landmarks,
              std::function<void(uint64_t id)> onSearchStart = {});
  ~RouteWorker();
  RouteWorker(const RouteWorker&) = delete;
  RouteWorker& operator=(const RouteWorker&) = delete;

  // Asks for a route between two ground points; returns the request's id.
  uint64_t Request(engine::Vec2 from, engine::Vec2 to);
  // The answer to the newest request once it is ready, then nothing until the next answer.
  std::optional<Result> TakeResult();
  // True while a request waits or is being computed.
  bool busy() const;
  // Searches that stopped because a newer request came.
  uint64_t abandoned() const { return abandoned_.load(); }

 private:
  struct Job {
    uint64_t id;
    engine::Vec2 from, to;
  };
  void Run();

  RouteSearch search_;  // used by the worker thread only
  std::function<void(uint64_t)> onSearchStart_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Job> pending_;
  std::optional<Result> result_;
  bool computing_ = false;
  bool stop_ = false;
  uint64_t nextId_ = 0;
  std::atomic<uint64_t> latest_{0};
  std::atomic<uint64_t> abandoned_{0};
  std::thread thread_;  // last: starts after everything it reads
};

}  // namespace platform
