#pragma once
// The one home of generated content: what code makes rather than a designer places (car and
// wheel meshes, preview pictures, the colour field, music, engine tones, road data) is made on
// first request by name and kept here, an engine service, for everyone who asks in that run.
// Making is a pure function of the name, so a later run makes the same thing again; nothing
// outlives its engine.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <utility>

namespace engine {

class GeneratedContent {
 public:
  // The thing made under `name`, made now by `make` if this run has not made it yet. Safe to
  // call from a loading thread.
  template <class T>
  std::shared_ptr<const T> Get(const std::string& name, const std::function<std::shared_ptr<const T>()>& make) {
    std::lock_guard<std::mutex> hold(lock_);
    auto& slot = made_[{std::type_index(typeid(T)), name}];
    if (!slot) slot = make();
    return std::static_pointer_cast<const T>(slot);
  }
  size_t count() const {
    std::lock_guard<std::mutex> hold(lock_);
    return made_.size();
  }

 private:
  mutable std::mutex lock_;
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<const void>> made_;
};

}  // namespace engine
