#pragma once
// Runs timed sequences and delayed calls for their owning components (engine-internal).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "engine/core/Time.h"

namespace engine {

class Component;

class Scheduler {
 public:
  ~Scheduler();
  void Start(Component* owner, Sequence s);
  void StopAll(const Component* owner);
  void AddInvoke(Component* owner, std::string key, std::function<void()> fn, float delay, float repeat);
  bool HasInvoke(const Component* owner, const std::string* key) const;  // null key: any
  void RemoveInvokes(const Component* owner, const std::string* key);
  // Step 4 of the frame: resumes due sequences and runs due calls.
  void Tick(const Clock& clock);
  size_t sequenceCount() const { return runners_.size(); }
  void Clear();

  struct Runner;
  static Runner* current();  // the runner whose coroutine is executing

 private:
  void Run(Runner& r);
  bool Due(const Runner& r, const Clock& clock) const;

  std::vector<std::unique_ptr<Runner>> runners_;
  struct Invocation {
    Ref<Component> owner;
    const Component* ownerPtr;
    std::string key;
    std::function<void()> fn;
    double due;
    float repeat;
    uint64_t createdFrame;
    bool cancelled = false;
  };
  std::vector<Invocation> invokes_;
};

struct Scheduler::Runner {
  Ref<Component> owner;
  const Component* ownerPtr = nullptr;
  std::vector<Sequence::Handle> stack;  // nested sequences, innermost last
  WaitCondition wait;
  uint64_t suspendedFrame = 0;
  bool pushed = false;
  bool stopped = false;
};

}  // namespace engine
