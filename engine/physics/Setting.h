#pragma once
// A designer field of a physics component that tells its component when it changes, so that the
// world rebuilds what changed instead of comparing every component with its built copy each
// step. It reads as its value and is assigned like one:
//
//   box->size = {2, 1, 4};             // marks the collider for rebuilding
//   Vec3 half = box->size * 0.5f;      // reads the value
//   float y = box->size.get().y;       // members through get()
//
// Writing a member of the value in place (box->size.get().y = 2) is not possible: the whole
// value is assigned so that the change is seen.
#include <type_traits>
#include <utility>

#include "engine/core/Reflect.h"

namespace engine {

template <class T>
class Setting;

// What a setting reports its changes to: the physics component that owns it.
class SettingOwner {
 protected:
  SettingOwner() = default;
  ~SettingOwner() = default;

 private:
  template <class>
  friend class Setting;
  virtual void SettingChanged() = 0;
};

template <class T>
inline constexpr bool kIsSetting = false;
template <class T>
inline constexpr bool kIsSetting<Setting<T>> = true;
template <class U>
concept NotSetting = !kIsSetting<std::remove_cvref_t<U>>;

template <class T>
class Setting {
  T value_;
  SettingOwner* owner_;

 public:
  Setting(SettingOwner* owner, T value) : value_(std::move(value)), owner_(owner) {}
  Setting(const Setting&) = delete;  // a copy would report to the wrong owner
  Setting& operator=(const Setting& other) { return *this = other.value_; }
  Setting& operator=(const T& v) {
    if (!(v == value_)) {
      value_ = v;
      owner_->SettingChanged();
    }
    return *this;
  }

  operator const T&() const { return value_; }
  const T& get() const { return value_; }

  template <class U>
  Setting& operator+=(const U& u) { return *this = T(value_ + u); }
  template <class U>
  Setting& operator-=(const U& u) { return *this = T(value_ - u); }
  template <class U>
  Setting& operator*=(const U& u) { return *this = T(value_ * u); }
  template <class U>
  Setting& operator/=(const U& u) { return *this = T(value_ / u); }
  template <class U>
  Setting& operator|=(const U& u) { return *this = T(value_ | u); }
  template <class U>
  Setting& operator&=(const U& u) { return *this = T(value_ & u); }

  // Operators read the value, so that templated operators (GLM's vectors, enum flags) see a T.
  // Their result types name T, not the members: the class is not complete there (clang).
  friend auto operator-(const Setting& a)
    requires requires(const T& t) { -t; }
  {
    return -a.value_;
  }
#define DRIVE_SETTING_OPERATOR(op)                                                                 \
  template <NotSetting U>                                                                          \
  friend auto operator op(const Setting& a, const U& b)->decltype(std::declval<const T&>() op b) { \
    return a.value_ op b;                                                                          \
  }                                                                                                \
  template <NotSetting U>                                                                          \
  friend auto operator op(const U& a, const Setting& b)->decltype(a op std::declval<const T&>()) { \
    return a op b.value_;                                                                          \
  }                                                                                                \
  template <class V>                                                                               \
    requires(!std::is_same_v<V, T>)                                                                \
  friend auto operator op(const Setting& a, const Setting<V>& b)                                  \
    ->decltype(std::declval<const T&>() op std::declval<const V&>()) {                             \
    return a.value_ op b.get();                                                                    \
  }                                                                                                \
  friend auto operator op(const Setting& a, const Setting& b)                                      \
    requires requires(const T& t) { t op t; }                                                      \
  {                                                                                                \
    return a.value_ op b.value_;                                                                   \
  }
  DRIVE_SETTING_OPERATOR(+)
  DRIVE_SETTING_OPERATOR(-)
  DRIVE_SETTING_OPERATOR(*)
  DRIVE_SETTING_OPERATOR(/)
  DRIVE_SETTING_OPERATOR(|)
  DRIVE_SETTING_OPERATOR(&)
  DRIVE_SETTING_OPERATOR(<)
  DRIVE_SETTING_OPERATOR(>)
  DRIVE_SETTING_OPERATOR(<=)
  DRIVE_SETTING_OPERATOR(>=)
#undef DRIVE_SETTING_OPERATOR
  template <NotSetting U>
  friend auto operator==(const Setting& a, const U& b) -> decltype(std::declval<const T&>() == b) {
    return a.value_ == b;
  }
  friend bool operator==(const Setting& a, const Setting& b) { return a.value_ == b.value_; }
};

// Scene files set a setting as they set its value; anything else the value's codec offers
// (reading it back) works on the setting's value too.
template <class T>
struct FieldCodec<Setting<T>> : FieldCodec<T> {
  static void Set(Setting<T>& f, const Value& v, FieldContext& ctx) {
    T value = f;
    FieldCodec<T>::Set(value, v, ctx);
    f = value;
  }
};

}  // namespace engine
