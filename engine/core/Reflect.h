#pragma once
// Designer fields and bindable operations. A component declares them once:
//
//   static void Describe(engine::Fields<EntrySceneController>& f) {
//     f.Field("playButton", &EntrySceneController::playButton)
//      .ReadOnly("progress", &EntrySceneController::progress)
//      .Operation("NextScene", &EntrySceneController::NextScene);
//   }
//
// and is registered by name with engine::RegisterComponent<EntrySceneController>("EntrySceneController").
// Scene and template files then set the fields through this table and bind UI events to the
// operations by name. Every field can also be read back as a scene file would write it
// (scripts and tests compare it); read-only fields are values the component computes, listed
// so a designer or a test can look at them, and refused in files.
#include <concepts>
#include <cmath>
#include <functional>
#include <limits>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Resources.h"
#include "engine/core/Value.h"

namespace engine {

// A value that does not fit its field. The loader adds the file, object and field names.
class FieldError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a field setter may need beyond the value: where it stands, and how paths resolve.
struct FieldContext {
  Object* self = nullptr;
  // Resolves an object path of the file being loaded ("." is self, "./a/b" is below self,
  // anything else starts at the file's root objects). Returns null when nothing is there.
  std::function<Object*(const std::string& path)> resolve;
  Object* Require(const std::string& path) const;  // throws FieldError when unresolved
};

// static void Set(T& field, const Value& v, FieldContext& ctx), and, for kinds that can be read
// back, static Value Get(const T& field) giving the value as a scene file writes it.
template <class T, class Enable = void>
struct FieldCodec;

template <class T>
concept ReadableField = requires(const T& f) {
  { FieldCodec<std::remove_cvref_t<T>>::Get(f) } -> std::convertible_to<Value>;
};

struct FieldInfo {
  std::string name;
  // Throws FieldError when the value does not fit (always for a read-only field).
  std::function<void(Component&, const Value&, FieldContext&)> set;
  // Empty when the field's kind cannot be written out.
  std::function<Value(const Component&)> get;
  bool readOnly = false;
};

// A value as a scene file writes it: [1, 0.5, 0], "text", {"key": ...}; a number held as a
// float prints as its shortest float text (0.1, not 0.100000001).
std::string SceneText(const Value& v);

struct OperationInfo {
  std::string name;
  std::string argKind;  // "", "int", "float", "text", "bool"
  std::function<void(Component&, const Value& arg)> call;
};

struct TypeInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  // Which per-frame callbacks the class overrides (kCalls... bits), for components made by name.
  uint8_t callbacks = kCallsAll;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  const FieldInfo* FindField(const std::string& n) const;
  const OperationInfo* FindOperation(const std::string& n) const;
};

// The current engine's component types, filled at boot: a name or class registered twice, or a
// registration once play has started, throws RegistrationError (engine/core/Services.h).
class ComponentRegistry {
 public:
  static const TypeInfo* Find(const std::string& name);
  static const TypeInfo* Find(std::type_index type);
  static void Add(std::unique_ptr<TypeInfo> info);
  static std::vector<std::string> Names();
};

namespace detail {
double Number(const Value& v);
// A whole-number field given something else or a number outside [lo, hi]: the message says the range.
[[noreturn]] void NotWholeInRange(const Value& v, const std::string& lo, const std::string& hi);
[[noreturn]] void NotNumberInRange(const Value& v, double lo, double hi);
}  // namespace detail

template <class T>
class Fields {
 public:
  explicit Fields(TypeInfo& info) : info_(info) {}

  template <class M, class B>
  Fields& Field(const std::string& name, M B::*member) {
    static_assert(std::is_base_of_v<B, T>);
    std::function<Value(const Component&)> get;
    if constexpr (ReadableField<M>)
      get = [member](const Component& c) -> Value { return FieldCodec<M>::Get(static_cast<const T&>(c).*member); };
    info_.fields.push_back({name, Setter(member), std::move(get)});
    return *this;
  }
  // A field set through its member and read through an accessor (a value the component keeps
  // in range, say).
  template <class M, class B, class R, class B2>
  Fields& Field(const std::string& name, M B::*member, R (B2::*read)() const) {
    static_assert(std::is_base_of_v<B, T> && std::is_base_of_v<B2, T>);
    info_.fields.push_back({name, Setter(member), Getter(read)});
    return *this;
  }
  // A count or rate a designer may set only within [lo, hi]: the numbers that size memory or a
  // frame's work (particles, traffic cars). Anything outside is a FieldError naming the range.
  template <class M, class B>
    requires std::is_arithmetic_v<M> && (!std::is_same_v<M, bool>)
  Fields& FieldInRange(const std::string& name, M B::*member, M lo, M hi) {
    static_assert(std::is_base_of_v<B, T>);
    auto set = [member, lo, hi](Component& c, const Value& v, FieldContext&) {
      if constexpr (std::is_integral_v<M>) {
        if (!v.isInt() || v.integer() < int64_t(lo) || v.integer() > int64_t(hi))
          detail::NotWholeInRange(v, std::to_string(lo), std::to_string(hi));
        static_cast<T&>(c).*member = static_cast<M>(v.integer());
      } else {
        const double d = detail::Number(v);
        if (!(d >= double(lo) && d <= double(hi))) detail::NotNumberInRange(v, double(lo), double(hi));
        static_cast<T&>(c).*member = static_cast<M>(d);
      }
    };
    info_.fields.push_back({name, std::move(set), [member](const Component& c) -> Value {
                              return FieldCodec<M>::Get(static_cast<const T&>(c).*member);
                            }});
    return *this;
  }
  // A value the component computes: readable, and an error when a file sets it.
  template <class R, class B>
  Fields& ReadOnly(const std::string& name, R (B::*read)() const) {
    static_assert(std::is_base_of_v<B, T>);
    return AddReadOnly(name, Getter(read));
  }
  template <class Fn>
    requires std::is_invocable_v<const Fn&, const T&>
  Fields& ReadOnly(const std::string& name, Fn read) {
    using R = std::invoke_result_t<const Fn&, const T&>;
    static_assert(ReadableField<R>, "no FieldCodec<R>::Get for this kind");
    return AddReadOnly(name, [read](const Component& c) -> Value {
      return FieldCodec<std::remove_cvref_t<R>>::Get(read(static_cast<const T&>(c)));
    });
  }

  template <class B>
  Fields& Operation(const std::string& name, void (B::*op)()) {
    info_.operations.push_back({name, "", [op](Component& c, const Value&) { (static_cast<T&>(c).*op)(); }});
    return *this;
  }
  template <class B, class A>
  Fields& Operation(const std::string& name, void (B::*op)(A)) {
    using Arg = std::remove_cvref_t<A>;
    std::string kind = std::is_same_v<Arg, bool>           ? "bool"
                       : std::is_integral_v<Arg>           ? "int"
                       : std::is_floating_point_v<Arg>     ? "float"
                       : std::is_same_v<Arg, std::string> ? "text"
                                                            : "?";
    info_.operations.push_back({name, kind, [op](Component& c, const Value& v) {
                                  Arg a{};
                                  FieldContext none;
                                  if (!v.isNull()) FieldCodec<Arg>::Set(a, v, none);
                                  (static_cast<T&>(c).*op)(a);
                                }});
    return *this;
  }

 private:
  template <class M, class B>
  static std::function<void(Component&, const Value&, FieldContext&)> Setter(M B::*member) {
    return [member](Component& c, const Value& v, FieldContext& ctx) { FieldCodec<M>::Set(static_cast<T&>(c).*member, v, ctx); };
  }
  template <class R, class B>
  static std::function<Value(const Component&)> Getter(R (B::*read)() const) {
    static_assert(ReadableField<R>, "no FieldCodec<R>::Get for this kind");
    return [read](const Component& c) -> Value {
      return FieldCodec<std::remove_cvref_t<R>>::Get((static_cast<const T&>(c).*read)());
    };
  }
  Fields& AddReadOnly(const std::string& name, std::function<Value(const Component&)> get) {
    info_.fields.push_back({name,
                            [name](Component&, const Value&, FieldContext&) {
                              throw FieldError("'" + name + "' is computed by the component and cannot be set");
                            },
                            std::move(get), true});
    return *this;
  }

  TypeInfo& info_;
};

template <class T>
void RegisterComponent(const std::string& name) {
  auto info = std::make_unique<TypeInfo>();
  info->callbacks = detail::CallbackBits<T>();
  info->name = name;
  info->type = typeid(T);
  if constexpr (!std::is_abstract_v<T>) info->create = [] { return std::unique_ptr<Component>(new T()); };
  if constexpr (requires(Fields<T>& f) { T::Describe(f); }) {
    Fields<T> f(*info);
    T::Describe(f);
  }
  ComponentRegistry::Add(std::move(info));
}

// An operation bound to a UI event in a scene file:
//   {"target": "GarageCanvas", "component": "GarageController", "operation": "UpgradeStages", "arg": "speed"}
struct BoundCall {
  Ref<Component> target;
  const OperationInfo* operation = nullptr;
  Value arg;
  std::string description;  // "GarageController.UpgradeStages(speed)" for logs
  bool valid() const { return target && operation; }
  void Call() const;  // no-op when the target is gone
  // For events that carry a value (a slider's value): used when the binding set no argument.
  void CallWith(const Value& eventValue) const;
};

// ---- codecs ------------------------------------------------------------------------------

namespace detail {
[[noreturn]] void WrongKind(const char* expected, const Value& v);
[[noreturn]] void OutOfRange(const Value& v);
std::vector<float> Floats(const Value& v, size_t minCount, size_t maxCount, const char* what);
Value List(std::initializer_list<float> numbers);
Value PathOf(const Object* o);  // the object's path, or null
}  // namespace detail

template <>
struct FieldCodec<bool> {
  static void Set(bool& f, const Value& v, FieldContext&) {
    if (!v.isBool()) detail::WrongKind("a flag (true or false)", v);
    f = v.boolean();
  }
  static Value Get(bool f) { return f; }
};
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static void Set(T& f, const Value& v, FieldContext&) {
    // A number past the field's range would wrap into some other value.
    if (!v.isInt() || !std::in_range<T>(v.integer()))
      detail::NotWholeInRange(v, std::to_string(std::numeric_limits<T>::min()), std::to_string(std::numeric_limits<T>::max()));
    f = static_cast<T>(v.integer());
  }
  static Value Get(T f) { return static_cast<int64_t>(f); }
};
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
  static void Set(T& f, const Value& v, FieldContext&) {
    if (!v.isInt()) detail::WrongKind("a whole number", v);
    f = static_cast<T>(v.integer());
  }
  static Value Get(T f) { return static_cast<int64_t>(f); }
};
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static void Set(T& f, const Value& v, FieldContext&) {
    const double d = detail::Number(v);
    // Narrowing past the type's range would turn the value into infinity.
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max())) detail::OutOfRange(v);
    f = static_cast<T>(d);
  }
  static Value Get(T f) { return static_cast<double>(f); }
};
template <>
struct FieldCodec<std::string> {
  static void Set(std::string& f, const Value& v, FieldContext&) {
    if (!v.isText()) detail::WrongKind("a text", v);
    f = v.text();
  }
  static Value Get(const std::string& f) { return f; }
};
template <>
struct FieldCodec<Vec2> {
  static void Set(Vec2& f, const Value& v, FieldContext&) {
    auto n = detail::Floats(v, 2, 2, "a list of 2 numbers");
    f = {n[0], n[1]};
  }
  static Value Get(const Vec2& f) { return detail::List({f.x, f.y}); }
};
template <>
struct FieldCodec<Vec3> {
  static void Set(Vec3& f, const Value& v, FieldContext&) {
    auto n = detail::Floats(v, 3, 3, "a list of 3 numbers");
    f = {n[0], n[1], n[2]};
  }
  static Value Get(const Vec3& f) { return detail::List({f.x, f.y, f.z}); }
};
template <>
struct FieldCodec<Vec4> {
  static void Set(Vec4& f, const Value& v, FieldContext&) {
    auto n = detail::Floats(v, 4, 4, "a list of 4 numbers");
    f = {n[0], n[1], n[2], n[3]};
  }
  static Value Get(const Vec4& f) { return detail::List({f.x, f.y, f.z, f.w}); }
};
// Rotation: three Euler angles in degrees, or a quaternion as four numbers x, y, z, w. Read back
// as the Euler angles, each in [0, 360).
template <>
struct FieldCodec<Quat> {
  static void Set(Quat& f, const Value& v, FieldContext&);
  static Value Get(const Quat& f);
};
// Colour: [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA". Read back as
// [r, g, b, a].
template <>
struct FieldCodec<Color> {
  static void Set(Color& f, const Value& v, FieldContext&);
  static Value Get(const Color& f) { return detail::List({f.r, f.g, f.b, f.a}); }
};
// Object reference: a path, or null for none.
template <>
struct FieldCodec<Ref<Object>> {
  static void Set(Ref<Object>& f, const Value& v, FieldContext& ctx) {
    if (v.isNull()) return f.Reset();
    if (!v.isText()) detail::WrongKind("an object path", v);
    f = ctx.Require(v.text());
  }
  static Value Get(const Ref<Object>& f) { return detail::PathOf(f.Get()); }
};
// Component reference: the path of the object that carries it.
template <class C>
struct FieldCodec<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static void Set(Ref<C>& f, const Value& v, FieldContext& ctx) {
    if (v.isNull()) return f.Reset();
    if (!v.isText()) detail::WrongKind("an object path", v);
    Object* o = ctx.Require(v.text());
    C* c = o->GetComponent<C>();
    if (!c) {
      const TypeInfo* t = ComponentRegistry::Find(std::type_index(typeid(C)));
      throw FieldError("object '" + v.text() + "' has no " + (t ? t->name : std::string(typeid(C).name())));
    }
    f = c;
  }
  static Value Get(const Ref<C>& f) {
    C* c = f.Get();
    return detail::PathOf(c ? &c->object() : nullptr);
  }
};
// Template reference: a resource path.
template <>
struct FieldCodec<TemplateRef> {
  static void Set(TemplateRef& f, const Value& v, FieldContext&) {
    if (v.isNull()) return f.reset();
    if (!v.isText()) detail::WrongKind("a template path", v);
    f = Resources::LoadTemplate(v.text());
    if (!f) throw FieldError("no template at '" + v.text() + "'");
  }
  static Value Get(const TemplateRef& f) { return f ? Value(f->path()) : Value(); }
};
// Asset reference (materials, sprites, clips, textures...): a resource path. One made by code
// and never registered reads as null, like none.
template <class A>
struct FieldCodec<std::shared_ptr<A>, std::enable_if_t<!std::is_same_v<A, const Template>>> {
  static void Set(std::shared_ptr<A>& f, const Value& v, FieldContext&) {
    if (v.isNull()) return f.reset();
    if (!v.isText()) detail::WrongKind("a resource path", v);
    f = Resources::Load<A>(v.text());
    if (!f) throw FieldError("no resource at '" + v.text() + "'");
  }
  static Value Get(const std::shared_ptr<A>& f) {
    if (!f) return Value();
    for (const std::string& path : Resources::AssetPaths<A>())
      if (Resources::Load<A>(path) == f) return path;
    return Value();
  }
};
template <class E>
struct FieldCodec<std::vector<E>> {
  static void Set(std::vector<E>& f, const Value& v, FieldContext& ctx) {
    if (!v.isList()) detail::WrongKind("a list", v);
    std::vector<E> out(v.list().size());
    for (size_t i = 0; i < out.size(); ++i) {
      try {
        FieldCodec<E>::Set(out[i], v.list()[i], ctx);
      } catch (const FieldError& e) {
        throw FieldError("item " + std::to_string(i) + ": " + e.what());
      }
    }
    f = std::move(out);
  }
  static Value Get(const std::vector<E>& f)
    requires ReadableField<E>
  {
    Value::List out;
    for (const E& e : f) out.push_back(FieldCodec<E>::Get(e));
    return out;
  }
};
// Read back as {"target": path, "component": name, "operation": name, "arg": ...}.
template <>
struct FieldCodec<BoundCall> {
  static void Set(BoundCall& f, const Value& v, FieldContext& ctx);
  static Value Get(const BoundCall& f);
};

}  // namespace engine
