#pragma once
// The in-memory copy of a profile that every read is answered from: a standard hash map of key to
// value, each entry marked while it has changes the writer has not been handed. Keys are never
// removed, and a map node keeps its address, so a batch handed to the writer points at the
// mirror's own keys. Main thread only.
#include <bit>
#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

namespace engine {

class PreferencesMirror {
 public:
  using Value = std::variant<int32_t, float, std::string>;
  struct Entry {
    Value value;
    bool dirty = false;  // changed since last handed to the writer
  };
  using Map = std::unordered_map<std::string, Entry>;
  using Item = Map::value_type;  // the key and its entry

  PreferencesMirror() { map_.reserve(1024); }  // a game's profile holds a few hundred keys

  const Entry* Find(const std::string& key) const {
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : &it->second;
  }
  // A value read from the file: it replaces any earlier row of the same key and is not dirty.
  void Load(const std::string& key, Value v) { map_[key] = Entry{std::move(v), false}; }
  // The entry when the value changed (a float compares by its bits, so -0 and NaN count), else null.
  template <class T>
  Item* Set(const std::string& key, T&& v);

  // Entries changed since the last TakeDirty, in the order they first changed; clears the marks.
  template <class Fn>
  void TakeDirty(Fn&& each) {
    for (Item* item : dirty_) {
      item->second.dirty = false;
      each(*item);
    }
    dirty_.clear();
  }
  // Every entry, marked or not; clears every mark.
  template <class Fn>
  void TakeAll(Fn&& each) {
    for (Item& item : map_) {
      item.second.dirty = false;
      each(item);
    }
    dirty_.clear();
  }
  void Mark(Item& item) {
    if (item.second.dirty) return;
    item.second.dirty = true;
    dirty_.push_back(&item);
  }

  bool anyDirty() const { return !dirty_.empty(); }
  size_t dirtyCount() const { return dirty_.size(); }
  size_t size() const { return map_.size(); }
  const Map& map() const { return map_; }
  void Clear() {
    map_.clear();
    dirty_.clear();
  }

 private:
  Map map_;
  std::vector<Item*> dirty_;
};

template <class T>
PreferencesMirror::Item* PreferencesMirror::Set(const std::string& key, T&& v) {
  using V = std::remove_cvref_t<T>;
  auto [it, added] = map_.try_emplace(key);
  if (!added) {
    // Compared in place, without making a Value: most writes repeat or replace one of a kind.
    if (const V* old = std::get_if<V>(&it->second.value)) {
      bool same;
      if constexpr (std::is_same_v<V, float>)
        same = std::bit_cast<uint32_t>(*old) == std::bit_cast<uint32_t>(v);
      else
        same = *old == v;
      if (same) return nullptr;  // e.g. a flag written at every start
    }
  }
  it->second.value = std::forward<T>(v);
  return &*it;
}

}  // namespace engine
