/*
 * Resolves components and their members at run time through the component registry, so a caller
 * needs only names. Call, Read and Write take the type from the component's dynamic class and then
 * look up the operation or field in it. An unknown type or name gives false or an empty value and
 * logs nothing.
 */
#include "game/net/NamedComponents.h"

#include <typeindex>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace game::named {

engine::Component* Find(const engine::Object& o, const char* type) {
  const engine::TypeInfo* info = engine::ComponentRegistry::Find(type);
  if (!info) return nullptr;
  // The types must match exactly: a component of a class derived from the registered one is not
  // found.
  for (auto& c : o.components())
    if (c->IsAlive() && std::type_index(typeid(*c)) == info->type) return c.get();
  return nullptr;
}

namespace {
const engine::TypeInfo* TypeOf(const engine::Component& c) {
  return engine::ComponentRegistry::Find(std::type_index(typeid(c)));
}
}  // namespace

bool Call(engine::Component& c, const char* operation, const engine::Value& arg) {
  const engine::TypeInfo* info = TypeOf(c);
  const engine::OperationInfo* op = info ? info->FindOperation(operation) : nullptr;
  if (!op) return false;
  op->call(c, arg);
  return true;
}

engine::Value Read(const engine::Component& c, const char* field) {
  const engine::TypeInfo* info = TypeOf(c);
  const engine::FieldInfo* f = info ? info->FindField(field) : nullptr;
  return f && f->get ? f->get(c) : engine::Value();
}

bool Write(engine::Component& c, const char* field, const engine::Value& v) {
  const engine::TypeInfo* info = TypeOf(c);
  const engine::FieldInfo* f = info ? info->FindField(field) : nullptr;
  if (!f || f->readOnly) return false;
  engine::FieldContext none;
  f->set(c, v, none);
  return true;
}

}  // namespace game::named
