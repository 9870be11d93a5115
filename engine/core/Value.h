/*
 * Holds one loosely typed value in a variant, where lists and maps nest further values. The
 * getters use std::get, which throws on the wrong kind, so call the matching is-test first.
 */
#pragma once
// A boxed designer value as read from a scene or template file, before it meets a field.
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace engine {

struct Value {
  using List = std::vector<Value>;
  using Map = std::map<std::string, Value>;
  // isNull and KindName go by index, so the order of these alternatives matters.
  std::variant<std::monostate, bool, int64_t, double, std::string, List, Map> v;

  Value() = default;
  Value(bool b) : v(b) {}
  // Widened so that one integer type is enough for isInt.
  Value(int i) : v(int64_t(i)) {}
  Value(int64_t i) : v(i) {}
  Value(double d) : v(d) {}
  // Without this overload a string literal would become a bool, as that conversion beats the one
  // to std::string.
  Value(const char* s) : v(std::string(s)) {}
  Value(std::string s) : v(std::move(s)) {}
  Value(List l) : v(std::move(l)) {}
  Value(Map m) : v(std::move(m)) {}

  bool isNull() const { return v.index() == 0; }
  bool isBool() const { return std::holds_alternative<bool>(v); }
  bool isInt() const { return std::holds_alternative<int64_t>(v); }
  bool isNumber() const { return isInt() || std::holds_alternative<double>(v); }
  bool isText() const { return std::holds_alternative<std::string>(v); }
  bool isList() const { return std::holds_alternative<List>(v); }
  bool isMap() const { return std::holds_alternative<Map>(v); }
  // Whole numbers beyond 2^53 may lose digits here.
  double number() const { return isInt() ? double(std::get<int64_t>(v)) : std::get<double>(v); }
  int64_t integer() const { return std::get<int64_t>(v); }
  bool boolean() const { return std::get<bool>(v); }
  const std::string& text() const { return std::get<std::string>(v); }
  const List& list() const { return std::get<List>(v); }
  const Map& map() const { return std::get<Map>(v); }
  const Value* Find(const std::string& key) const;  // map member or null
  std::string KindName() const;  // "null", "flag", "integer", "number", "text", "list", "object"
};

}  // namespace engine
