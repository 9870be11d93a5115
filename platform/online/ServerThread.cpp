/*
 * Binds the server on the constructing thread, so a failed start is known at once and leaves no
 * thread, then runs its loop on a second thread until the destructor stops it.
 */
#include "platform/online/ServerThread.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

namespace platform {

bool RealTimeThread() {
  sched_param sp{};
  sp.sched_priority = 10;
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp) == 0;
}

ServerThread::ServerThread(RoomsServerConfig config, int pinToCpu, bool realtime) : server_(std::move(config)) {
  ok_ = server_.Start(&error_);
  if (!ok_) return;
  port_ = server_.port();
  thread_ = std::thread([this, pinToCpu, realtime] {
    if (realtime) realtime_ = RealTimeThread();
    if (pinToCpu >= 0) {
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(pinToCpu, &set);
      pthread_setaffinity_np(pthread_self(), sizeof set, &set);
    }
    pthread_setname_np(pthread_self(), "rooms-server");
    // Raised after the scheduler call, so realtime() holds its final answer once the constructor
    // returns.
    started_ = true;
    server_.Run(stop_);
  });
  while (!started_.load()) std::this_thread::yield();
}

ServerThread::~ServerThread() {
  // Run ends on this flag, and the join keeps server_ alive until it has.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

double ServerThread::cpuSeconds() const {
  if (!thread_.joinable()) return 0;
  clockid_t id;
  timespec ts{};
  if (pthread_getcpuclockid(const_cast<std::thread&>(thread_).native_handle(), &id) != 0 || clock_gettime(id, &ts) != 0) return 0;
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

}  // namespace platform
