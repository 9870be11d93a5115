#pragma once
// Designer-set fields and bindable operations. A component declares them once:
//
//   static void Describe(engine::Fields<EntrySceneController>& f) {
//     f.Field("playButton", &EntrySceneController::playButton)
//      .Operation("NextScene", &EntrySceneController::NextScene);
//   }
//
// and is registered by name with engine::RegisterComponent<EntrySceneController>("EntrySceneController").
// Scene and template files then set the fields through this table and bind UI events to the
// operations by name.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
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

template <class T, class Enable = void>
struct FieldCodec;  // static void Set(T& field, const Value& v, FieldContext& ctx)

struct FieldInfo {
  std::string name;
  std::function<void(Component&, const Value&, FieldContext&)> set;
};

struct OperationInfo {
  std::string name;
  std::string argKind;  // "", "int", "float", "text", "bool"
  std::function<void(Component&, const Value& arg)> call;
};

struct TypeInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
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

template <class T>
class Fields {
 public:
  explicit Fields(TypeInfo& info) : info_(info) {}

  template <class M, class B>
  Fields& Field(const std::string& name, M B::*member) {
    static_assert(std::is_base_of_v<B, T>);
    info_.fields.push_back({name, [member](Component& c, const Value& v, FieldContext& ctx) {
                              FieldCodec<M>::Set(static_cast<T&>(c).*member, v, ctx);
                            }});
    return *this;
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
  TypeInfo& info_;
};

template <class T>
void RegisterComponent(const std::string& name) {
  NoteComponentCallbacks<T>();
  auto info = std::make_unique<TypeInfo>();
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
double Number(const Value& v);
std::vector<float> Floats(const Value& v, size_t minCount, size_t maxCount, const char* what);
}  // namespace detail

template <>
struct FieldCodec<bool> {
  static void Set(bool& f, const Value& v, FieldContext&) {
    if (!v.isBool()) detail::WrongKind("a flag (true or false)", v);
    f = v.boolean();
  }
};
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static void Set(T& f, const Value& v, FieldContext&) {
    if (!v.isInt()) detail::WrongKind("a whole number", v);
    f = static_cast<T>(v.integer());
  }
};
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
  static void Set(T& f, const Value& v, FieldContext&) {
    if (!v.isInt()) detail::WrongKind("a whole number", v);
    f = static_cast<T>(v.integer());
  }
};
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static void Set(T& f, const Value& v, FieldContext&) { f = static_cast<T>(detail::Number(v)); }
};
template <>
struct FieldCodec<std::string> {
  static void Set(std::string& f, const Value& v, FieldContext&) {
    if (!v.isText()) detail::WrongKind("a text", v);
    f = v.text();
  }
};
template <>
struct FieldCodec<Vec2> {
  static void Set(Vec2& f, const Value& v, FieldContext&) {
    auto n = detail::Floats(v, 2, 2, "a list of 2 numbers");
    f = {n[0], n[1]};
  }
};
template <>
struct FieldCodec<Vec3> {
  static void Set(Vec3& f, const Value& v, FieldContext&) {
    auto n = detail::Floats(v, 3, 3, "a list of 3 numbers");
    f = {n[0], n[1], n[2]};
  }
};
template <>
struct FieldCodec<Vec4> {
  static void Set(Vec4& f, const Value& v, FieldContext&) {
    auto n = detail::Floats(v, 4, 4, "a list of 4 numbers");
    f = {n[0], n[1], n[2], n[3]};
  }
};
// Rotation: three Euler angles in degrees, or a quaternion as four numbers x, y, z, w.
template <>
struct FieldCodec<Quat> {
  static void Set(Quat& f, const Value& v, FieldContext&);
};
// Colour: [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldCodec<Color> {
  static void Set(Color& f, const Value& v, FieldContext&);
};
// Object reference: a path, or null for none.
template <>
struct FieldCodec<Ref<Object>> {
  static void Set(Ref<Object>& f, const Value& v, FieldContext& ctx) {
    if (v.isNull()) return f.Reset();
    if (!v.isText()) detail::WrongKind("an object path", v);
    f = ctx.Require(v.text());
  }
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
};
// Asset reference (materials, sprites, clips, textures...): a resource path.
template <class A>
struct FieldCodec<std::shared_ptr<A>, std::enable_if_t<!std::is_same_v<A, const Template>>> {
  static void Set(std::shared_ptr<A>& f, const Value& v, FieldContext&) {
    if (v.isNull()) return f.reset();
    if (!v.isText()) detail::WrongKind("a resource path", v);
    f = Resources::Load<A>(v.text());
    if (!f) throw FieldError("no resource at '" + v.text() + "'");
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
};
template <>
struct FieldCodec<BoundCall> {
  static void Set(BoundCall& f, const Value& v, FieldContext& ctx);
};

}  // namespace engine
