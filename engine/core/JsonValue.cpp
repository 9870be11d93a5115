/*
 * Parses JSON text into a tree and converts trees into engine values. ParseJson runs the library's
 * event parser with a Builder, which hangs each value on the innermost open container. A callback
 * that returns false stops the parse, and the Builder's message becomes a JsonError. Convert then
 * walks the tree recursively with a depth check of its own, because ToValue also takes trees that
 * ParseJson did not make.
 */
#include "engine/core/JsonValue.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <vector>

namespace engine {
namespace {

using Json = nlohmann::json;

const std::string kTooDeep = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";

// Builds the document from the parser's events, keeping where it stands ("objects[2].position")
// so that an error can say where it happened, and refusing nesting past the limit.
class Builder : public nlohmann::json_sax<Json> {
 public:
  explicit Builder(Json& root) : root_(root) {}

  bool null() override { return Put(nullptr); }
  bool boolean(bool v) override { return Put(v); }
  bool number_integer(number_integer_t v) override { return Put(v); }
  bool number_unsigned(number_unsigned_t v) override { return Put(v); }
  bool number_float(number_float_t v, const string_t&) override { return Put(v); }
  bool string(string_t& v) override { return Put(std::move(v)); }
  bool binary(binary_t& v) override { return Put(Json::binary(std::move(v))); }
  bool start_object(std::size_t) override { return Open(Json::object()); }
  bool key(string_t& k) override {
    // A key given twice would silently keep the last value: always a mistake in designer data.
    if (open_.back().node->contains(k)) {
      error_ = "the key \"" + k + "\" is given twice";
      return false;
    }
    open_.back().key = k;
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(Json::array()); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    std::string what = e.what();
    // "[json.exception.parse_error.101] parse error at line 1, ..." reads better without the tag.
    if (auto tag = what.find("] "); what.rfind("[json.exception.", 0) == 0 && tag != std::string::npos)
      what = what.substr(tag + 2);
    error_ = what;
    return false;
  }

  // A failure inside the third object's position reads "not valid JSON at objects[2].position:
  // ...".
  std::string Error() const {
    std::string where = Where();
    return "not valid JSON" + (where.empty() ? "" : " at " + where) + ": " + error_;
  }

 private:
  struct Level {
    // Points into the tree being built. It stays valid because a parent gains no members while a
    // child is open, and so cannot move that child.
    Json* node;
    std::string key;  // objects: the member being read
  };

  template <class V>
  bool Put(V&& v) {
    // Nothing is open when the whole document is a single plain value, which then becomes the
    // root.
    if (open_.empty()) {
      root_ = Json(std::forward<V>(v));
      return true;
    }
    Level& top = open_.back();
    if (top.node->is_array()) {
      top.node->push_back(Json(std::forward<V>(v)));
    } else {
      (*top.node)[top.key] = Json(std::forward<V>(v));
      // Otherwise an error after this value would be blamed on the finished member.
      top.key.clear();  // the member is complete
    }
    return true;
  }
  bool Open(Json empty) {
    // Tested before opening: 256 containers may be open at once, and the 257th is refused.
    if (open_.size() >= size_t(kMaxJsonDepth)) {
      error_ = kTooDeep;
      return false;
    }
    Json* node = nullptr;
    if (open_.empty()) {
      root_ = std::move(empty);
      node = &root_;
    } else if (Level& top = open_.back(); top.node->is_array()) {
      top.node->push_back(std::move(empty));
      node = &top.node->back();
    } else {
      // The key stays set while the child is open so that Where can name the path through it;
      // Close clears it.
      node = &((*top.node)[top.key] = std::move(empty));
    }
    open_.push_back({node, {}});
    return true;
  }
  bool Close() {
    open_.pop_back();
    if (!open_.empty()) open_.back().key.clear();
    return true;
  }
  std::string Where() const {
    std::vector<std::string> steps;
    for (const Level& l : open_) {
      if (l.node->is_array()) {
        // The item being read is the next one, unless a nested container was already appended.
        size_t n = l.node->size();
        bool inChild = &l != &open_.back();
        // With two items stored, an error in the third gives [2]. If the third is a container
        // still open, it is already counted, and 3 - 1 gives [2] again.
        steps.push_back("[" + std::to_string(inChild && n > 0 ? n - 1 : n) + "]");
      } else if (!l.key.empty()) {
        steps.push_back("." + l.key);
      }
    }
    // Deep places keep their first and last steps.
    constexpr size_t kHead = 6, kTail = 4;
    // Eleven steps are shown whole, since cutting one would only swap it for the notice. Twelve
    // keep the first 6 and last 4, with "(2 more levels)" between.
    if (steps.size() > kHead + kTail + 1) {
      size_t cut = steps.size() - kHead - kTail;
      steps.erase(steps.begin() + kHead, steps.end() - kTail);
      steps.insert(steps.begin() + kHead, "(" + std::to_string(cut) + " more levels)");
    }
    std::string out;
    for (const std::string& s : steps) out += s;
    // Steps for members start with a dot, which the first one must lose.
    if (!out.empty() && out[0] == '.') out.erase(0, 1);
    return out;
  }

  Json& root_;
  std::vector<Level> open_;
  std::string error_;
};

Value Convert(const Json& j, int depth) {
  switch (j.type()) {
    case Json::value_t::boolean: return Value(j.get<bool>());
    case Json::value_t::number_integer: return Value(j.get<int64_t>());
    case Json::value_t::number_unsigned: {
      uint64_t u = j.get<uint64_t>();
      // Non-negative whole numbers arrive as unsigned, so 5 passes this test and ends as a signed
      // integer. From 2^63 up the value becomes a double and may lose its low digits.
      if (u > uint64_t(std::numeric_limits<int64_t>::max())) return Value(double(u));
      return Value(int64_t(u));
    }
    case Json::value_t::number_float: return Value(j.get<double>());
    case Json::value_t::string: return Value(j.get<std::string>());
    case Json::value_t::array: {
      // The root has depth 0, so the 256th nested container has depth 255 and passes, which
      // matches the Builder's limit.
      if (depth >= kMaxJsonDepth) throw JsonError(kTooDeep);
      Value::List l;
      l.reserve(j.size());
      for (const auto& e : j) l.push_back(Convert(e, depth + 1));
      return Value(std::move(l));
    }
    case Json::value_t::object: {
      if (depth >= kMaxJsonDepth) throw JsonError(kTooDeep);
      Value::Map m;
      for (auto it = j.begin(); it != j.end(); ++it) m[it.key()] = Convert(it.value(), depth + 1);
      return Value(std::move(m));
    }
    // Null lands here and gives a default Value, as do the library's binary values.
    default: return {};
  }
}

}  // namespace

Json ParseJson(std::string_view text) {
  Json root;
  Builder builder(root);
  if (!Json::sax_parse(text, &builder)) throw JsonError(builder.Error());
  return root;
}

Value ToValue(const Json& j) { return Convert(j, 0); }

Value ParseJsonValue(std::string_view text) { return ToValue(ParseJson(text)); }

}  // namespace engine
