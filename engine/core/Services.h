#pragma once
// The services of one engine run: at most one object of each type, made on first use or added
// at boot, destroyed in the reverse order of their making when the engine goes. The static
// facades (SceneManager, Resources, Screen, Gui, the popup manager, the loading-screen service,
// the shell's hooks) forward to the current engine's services, so a new engine starts afresh
// and nothing carries over from the run before.
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace engine {

// A registration the catalogues refuse: a name or build index registered twice, or any
// registration once play has started. A fault of the code that registers, so it throws.
class RegistrationError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

namespace detail {
// One address per service type: the key of its slot.
template <class T>
inline constexpr char kServiceKey = 0;
}  // namespace detail

class Services {
 public:
  Services() = default;
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;
  ~Services() { Clear(); }

  template <class T>
  T* Find() const {
    for (const Slot& s : slots_)
      if (s.key == &detail::kServiceKey<T>) return static_cast<T*>(s.object.get());
    return nullptr;
  }

  // Takes ownership of s; a second service of the same type is a fault of the caller.
  template <class T>
  T& Add(std::unique_ptr<T> s) {
    if (!s) throw std::invalid_argument("engine service: null");
    if (Find<T>()) throw std::logic_error(std::string("engine service added twice: ") + typeid(T).name());
    T& ref = *s;
    slots_.push_back({&detail::kServiceKey<T>, Owned(s.release(), [](void* p) { delete static_cast<T*>(p); })});
    return ref;
  }

  // Destroys every service, the last made first. A service is out of the list while it is being
  // destroyed, so what its destructor asks for finds only the services still there.
  void Clear() {
    while (!slots_.empty()) {
      Slot last = std::move(slots_.back());
      slots_.pop_back();
    }
  }

 private:
  using Owned = std::unique_ptr<void, void (*)(void*)>;
  struct Slot {
    const void* key;
    Owned object;
  };
  std::vector<Slot> slots_;
};

}  // namespace engine
