/*
 * Holds the run-time side of the field and operation tables: the catalog of component types, the
 * printer that writes a Value as scene text, and the larger codecs and error helpers that the
 * templates in the header call. RegisterComponent fills a TypeInfo and hands it to Add; after
 * that, loaders look types up by name or class. A codec either stores a value that fits or throws
 * FieldError. A BoundCall is resolved to pointers once, in its codec's Set, so firing it later
 * needs no lookup by name.
 */
#include "engine/core/Reflect.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
// The component types of the current engine: filled at boot, closed when play starts.
struct ComponentCatalog {
  // Owns the tables. Each TypeInfo sits in its own allocation, so the plain pointers in byType,
  // and those handed out by Find, stay good as the map grows.
  std::map<std::string, std::unique_ptr<TypeInfo>> byName;
  std::map<std::type_index, const TypeInfo*> byType;
};
// Null when there is no engine or it has no catalog yet. The lookups below then answer "not found"
// instead of throwing, while Add insists on an engine.
const ComponentCatalog* FindCatalog() {
  Engine* e = Engine::TryGet();
  return e ? e->FindService<ComponentCatalog>() : nullptr;
}
}  // namespace

const FieldInfo* TypeInfo::FindField(const std::string& n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}
// The result points into the operations vector, and BoundCall keeps it. Adding an operation to a
// type after it has been bound could move the vector and leave that pointer dangling.
const OperationInfo* TypeInfo::FindOperation(const std::string& n) const {
  for (auto& o : operations)
    if (o.name == n) return &o;
  return nullptr;
}

const TypeInfo* ComponentRegistry::Find(const std::string& name) {
  const ComponentCatalog* c = FindCatalog();
  if (!c) return nullptr;
  auto it = c->byName.find(name);
  return it == c->byName.end() ? nullptr : it->second.get();
}
const TypeInfo* ComponentRegistry::Find(std::type_index type) {
  const ComponentCatalog* c = FindCatalog();
  if (!c) return nullptr;
  auto it = c->byType.find(type);
  return it == c->byType.end() ? nullptr : it->second;
}
// Both duplicate checks come before the first write, so a refused type leaves the catalog as it
// was.
void ComponentRegistry::Add(std::unique_ptr<TypeInfo> info) {
  Engine& e = Engine::Get();
  e.RequireBootTime("component type '" + info->name + "'");
  ComponentCatalog& c = e.Service<ComponentCatalog>();
  if (c.byName.count(info->name)) throw RegistrationError("component type '" + info->name + "' is registered twice");
  if (auto it = c.byType.find(info->type); it != c.byType.end())
    throw RegistrationError("component type '" + info->name + "' is the class registered already as '" + it->second->name + "'");
  // Must come before the next line: once info is moved from, info.get() would be null.
  c.byType[info->type] = info.get();
  c.byName[info->name] = std::move(info);
}
// Sorted by name, because the map is ordered.
std::vector<std::string> ComponentRegistry::Names() {
  std::vector<std::string> out;
  if (const ComponentCatalog* c = FindCatalog())
    for (auto& [n, _] : c->byName) out.push_back(n);
  return out;
}

// An empty resolver counts as "not found". Operations convert their argument with such a blank
// context, so an object path given there ends in this FieldError.
Object* FieldContext::Require(const std::string& path) const {
  Object* o = resolve ? resolve(path) : nullptr;
  if (!o) throw FieldError("no object at path '" + path + "'");
  return o;
}

// The target is looked up through its Ref at each call, so a component destroyed since binding
// makes this a silent no-op. Guard gets the component and the description along with the call.
void BoundCall::Call() const {
  Component* c = target.Get();
  if (!c || !operation) return;
  Engine::Guard(("Bound call " + description).c_str(), c, [&] { operation->call(*c, arg); });
}

// An argument written in the scene file wins over the event's value: a slider bound with "arg": 5
// passes 5 wherever it is dragged.
void BoundCall::CallWith(const Value& eventValue) const {
  if (!arg.isNull()) return Call();
  Component* c = target.Get();
  if (!c || !operation) return;
  Engine::Guard(("Bound call " + description).c_str(), c, [&] { operation->call(*c, eventValue); });
}

namespace {

void AppendQuoted(std::string& out, const std::string& text) {
  out += '"';
  // Unsigned, so that bytes of 0x80 and up (UTF-8 text) don't turn negative, pass the control
  // character test below and come out as escapes.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += char(c);
        }
    }
  }
  out += '"';
}

// A float 0.1 held as a double is 0.10000000149011612. It survives the trip to float and back, so
// it prints as 0.1; a double that does not survive prints its own shortest text. 64 bytes hold
// either form, which is why the result's error code is not looked at.
void AppendNumber(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += "null";  // what JSON can say of it
    return;
  }
  char buf[64];
  // Most numbers were floats: print the float's shortest text when it is exactly one.
  float f = static_cast<float>(d);
  auto r = static_cast<double>(f) == d ? std::to_chars(buf, buf + sizeof buf, f) : std::to_chars(buf, buf + sizeof buf, d);
  // to_chars writes no terminating zero, so the end has to come from r.ptr.
  out.append(buf, r.ptr);
}

// Whole numbers are tested before numbers in general, so they print with all their digits and
// never pass through a double. Lists and maps recurse, and whatever matches no earlier test is
// taken to be a map.
void Append(std::string& out, const Value& v) {
  if (v.isNull()) out += "null";
  else if (v.isBool()) out += v.boolean() ? "true" : "false";
  else if (v.isInt()) out += std::to_string(v.integer());
  else if (v.isNumber()) AppendNumber(out, v.number());
  else if (v.isText()) AppendQuoted(out, v.text());
  else if (v.isList()) {
    out += '[';
    for (size_t i = 0; i < v.list().size(); ++i) {
      if (i) out += ", ";
      Append(out, v.list()[i]);
    }
    out += ']';
  } else {
    out += '{';
    bool first = true;
    for (const auto& [k, e] : v.map()) {
      if (!first) out += ", ";
      first = false;
      AppendQuoted(out, k);
      out += ": ";
      Append(out, e);
    }
    out += '}';
  }
}

}  // namespace

std::string SceneText(const Value& v) {
  std::string out;
  Append(out, v);
  return out;
}

namespace detail {
// Widening a float to double is exact, which lets AppendNumber find the float again and print its
// short text.
Value List(std::initializer_list<float> numbers) {
  Value::List out;
  for (float n : numbers) out.emplace_back(static_cast<double>(n));
  return out;
}
Value PathOf(const Object* o) { return o ? Value(o->Path()) : Value(); }
// Declared noreturn, as are the three helpers below: callers read the value straight after the
// check, relying on this to throw.
void WrongKind(const char* expected, const Value& v) {
  throw FieldError(std::string("expected ") + expected + ", got " + v.KindName());
}
void NotWholeInRange(const Value& v, const std::string& lo, const std::string& hi) {
  if (v.isInt())
    throw FieldError("the number " + std::to_string(v.integer()) + " is out of range for this field (a whole number from " +
                     lo + " to " + hi + ")");
  std::string got = v.KindName();
  // Seventeen digits tell any two doubles apart, so 2.9999999999999996 is not reported as a
  // puzzling 3.
  if (v.isNumber()) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", v.number());
    got = buf;
  }
  throw FieldError("expected a whole number from " + lo + " to " + hi + ", got " + got);
}
// NaN ends up here too, since FieldInRange refuses whatever does not pass both of its comparisons.
void NotNumberInRange(const Value& v, double lo, double hi) {
  auto text = [](double d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", d);
    return std::string(buf);
  };
  throw FieldError("expected a number from " + text(lo) + " to " + text(hi) + ", got " + text(v.number()));
}
void OutOfRange(const Value& v) {
  std::string text = v.isInt() ? std::to_string(v.integer()) : v.isNumber() ? std::to_string(v.number()) : v.KindName();
  throw FieldError("the number " + text + " is out of range for this field");
}
double Number(const Value& v) {
  if (!v.isNumber()) WrongKind("a number", v);
  return v.number();
}
// Returns between minCount and maxCount finite floats, so callers may index up to minCount
// unchecked and must look at the size beyond that.
std::vector<float> Floats(const Value& v, size_t minCount, size_t maxCount, const char* what) {
  if (!v.isList() || v.list().size() < minCount || v.list().size() > maxCount) WrongKind(what, v);
  std::vector<float> out;
  for (auto& e : v.list()) {
    if (!e.isNumber()) WrongKind(what, v);
    const double d = e.number();
    // Tested as a double, before narrowing: 1e39 is finite here but too large for a float.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) OutOfRange(e);
    out.push_back(float(d));
  }
  return out;
}
}  // namespace detail

void FieldCodec<Quat>::Set(Quat& f, const Value& v, FieldContext&) {
  auto n = detail::Floats(v, 3, 4, "3 Euler angles or a quaternion x, y, z, w");
  if (n.size() == 3)
    f = QuatFromEuler({n[0], n[1], n[2]});
  else
    f = glm::normalize(Quat(n[3], n[0], n[1], n[2]));
}

// Writes three angles even when the field was set from four numbers.
Value FieldCodec<Quat>::Get(const Quat& f) {
  Vec3 e = EulerFromQuat(f);
  return detail::List({e.x, e.y, e.z});
}

static int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void FieldCodec<Color>::Set(Color& f, const Value& v, FieldContext&) {
  if (v.isText()) {
    const std::string& t = v.text();
    if ((t.size() == 7 || t.size() == 9) && t[0] == '#') {
      // Alpha starts at 1 and keeps that value when the text has only six digits.
      float c[4] = {0, 0, 0, 1};
      // i steps over digit pairs, with the # shifting each by one. For "#FF8000", i = 0, 2, 4
      // reads FF, 80, 00 into c[0] to c[2], giving 1, 0.502, 0; at i = 6 the test 7 < 7 ends the
      // loop. With nine characters that step runs and fills alpha.
      for (size_t i = 0; i + 1 < t.size(); i += 2) {
        int hi = HexDigit(t[i + 1]), lo = HexDigit(t[i + 2]);
        if (hi < 0 || lo < 0) detail::WrongKind("a colour", v);
        c[i / 2] = float(hi * 16 + lo) / 255.0f;
      }
      f = {c[0], c[1], c[2], c[3]};
      return;
    }
    detail::WrongKind("a colour [r, g, b, a] or \"#RRGGBB\"", v);
  }
  auto n = detail::Floats(v, 3, 4, "a colour [r, g, b, a] or \"#RRGGBB\"");
  f = {n[0], n[1], n[2], n.size() == 4 ? n[3] : 1.0f};
}

// A destroyed target reads as null for both target and component, while the operation's name
// remains. A null argument is left out, which Set reads back as the same thing.
Value FieldCodec<BoundCall>::Get(const BoundCall& f) {
  Component* c = f.target.Get();
  Value::Map m;
  m["target"] = detail::PathOf(c ? &c->object() : nullptr);
  m["component"] = c && c->typeInfo() ? Value(c->typeInfo()->name) : Value();
  m["operation"] = f.operation ? Value(f.operation->name) : Value();
  if (!f.arg.isNull()) m["arg"] = f.arg;
  return m;
}

void FieldCodec<BoundCall>::Set(BoundCall& f, const Value& v, FieldContext& ctx) {
  if (!v.isMap()) detail::WrongKind("a call {target, component, operation, arg}", v);
  const Value* target = v.Find("target");
  const Value* comp = v.Find("component");
  const Value* op = v.Find("operation");
  if (!target || !target->isText() || !comp || !comp->isText() || !op || !op->isText())
    throw FieldError("a call needs texts \"target\", \"component\" and \"operation\"");
  Object* o = ctx.Require(target->text());
  const TypeInfo* t = ComponentRegistry::Find(comp->text());
  if (!t) throw FieldError("unknown component '" + comp->text() + "'");
  Component* c = nullptr;
  // Takes the first living component whose type entry is the very one found by name, so a second
  // component of that type on the same object can't be reached by a binding. Destroyed ones may
  // still be in the list and are skipped.
  for (auto& each : o->components())
    if (each->IsAlive() && each->typeInfo() == t) {
      c = each.get();
      break;
    }
  if (!c) throw FieldError("object '" + target->text() + "' has no " + comp->text());
  const OperationInfo* info = t->FindOperation(op->text());
  if (!info) throw FieldError(comp->text() + " has no operation '" + op->text() + "'");
  f.target = c;
  f.operation = info;
  // A missing "arg" and an explicit null both end up null, which is what tells CallWith to pass
  // the event's value.
  f.arg = v.Find("arg") ? *v.Find("arg") : Value();
  f.description = comp->text() + "." + op->text();
  // An empty argKind means the operation takes no argument, so a given one is not checked. A null
  // has no kind to check yet; called with null, an operation gets a default-made argument such as
  // 0 or "".
  if (!info->argKind.empty() && !f.arg.isNull()) {
    // Check the argument's kind now so a wrong one is a load error, not a silent click failure.
    try {
      if (info->argKind == "int" && !f.arg.isInt()) detail::WrongKind("a whole-number argument", f.arg);
      if (info->argKind == "float" && !f.arg.isNumber()) detail::WrongKind("a number argument", f.arg);
      if (info->argKind == "text" && !f.arg.isText()) detail::WrongKind("a text argument", f.arg);
      if (info->argKind == "bool" && !f.arg.isBool()) detail::WrongKind("a flag argument", f.arg);
    } catch (const FieldError& e) {
      // Thrown again with the operation's name in front, since WrongKind knows only the value.
      throw FieldError(f.description + ": " + e.what());
    }
  }
}

}  // namespace engine
