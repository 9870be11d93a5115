/*
 * Runs route searches on one background thread fed through a single pending slot. Request
 * overwrites the slot and wakes Run, which takes the job, searches with the mutex free, then
 * stores the route for TakeResult. The atomic latest_ lets a running search notice a newer request
 * without locking.
 */
#include "platform/navigator/RouteWorker.h"

namespace platform {

RouteWorker::RouteWorker(std::shared_ptr<const RoadGraph> graph, std::shared_ptr<const Landmarks> landmarks,
                         std::function<void(uint64_t)> onSearchStart)
    : search_(std::move(graph), std::move(landmarks)), onSearchStart_(std::move(onSearchStart)), thread_([this] { Run(); }) {}

RouteWorker::~RouteWorker() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  latest_.store(0);  // a search under way stops at its next check
  wake_.notify_all();
  thread_.join();
}

uint64_t RouteWorker::Request(engine::Vec2 from, engine::Vec2 to) {
  uint64_t id;
  {
    std::lock_guard lock(mutex_);
    // Ids start at 1, so the 0 stored by the destructor matches no job.
    id = ++nextId_;
    pending_ = Job{id, from, to};
    latest_.store(id);
    result_.reset();  // an older answer is no answer to this request
  }
  wake_.notify_one();
  return id;
}

std::optional<RouteWorker::Result> RouteWorker::TakeResult() {
  std::lock_guard lock(mutex_);
  std::optional<Result> out = std::move(result_);
  // A moved-from optional still holds a value, so it must be emptied here.
  result_.reset();
  return out;
}

bool RouteWorker::busy() const {
  std::lock_guard lock(mutex_);
  return pending_.has_value() || computing_;
}

void RouteWorker::Run() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || pending_; });
      if (stop_) return;
      job = *pending_;
      pending_.reset();
      computing_ = true;
    }
    if (onSearchStart_) onSearchStart_(job.id);
    auto superseded = [&] { return latest_.load(std::memory_order_relaxed) != job.id; };
    Route route;
    if (!superseded()) route = search_.Find(job.from, job.to, superseded);
    {
      std::lock_guard lock(mutex_);
      computing_ = false;
      // Compared under the mutex Request also holds, so an outdated route cannot land in the slot
      // Request just reset.
      if (job.id == latest_.load() && !stop_)
        result_ = Result{job.id, std::move(route)};
      else
        abandoned_.fetch_add(1);
    }
  }
}

}  // namespace platform
