/*
 * Keeps the player's profile as typed values under string keys, passing each access to the running
 * engine's preferences and holding no state here. Colours take a detour: they are packed into
 * bytes, stored as Base64 text and unpacked the same way on reading. The two start helpers each
 * run a step while its marker reads 0. Random paints draw from the run's shared generator, so
 * SeedRandom must come before initialisation for them to repeat.
 */
#include "game/shell/ProfileStore.h"

#include <array>
#include <bit>
#include <random>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/RunRandom.h"

namespace game {

namespace {

// Car ids run from 0 to 49. The count matters only while a fresh profile is filled, so raising it
// adds no keys to one already initialised.
constexpr int kCarCount = 50;

// The engine's store, or nothing: without one a value has nowhere to live, and a store of our
// own would carry values from one engine (one test) into the next.
engine::Preferences* Prefs(const char* what, const std::string& key) {
  if (auto* e = engine::Engine::TryGet(); e && e->preferences()) return e->preferences();
  engine::Log::Error(std::string("No profile store is installed: ") + what + " \"" + key + "\" does nothing");
  return nullptr;
}

std::mt19937& Rng() { return engine::RunRandom::Current().generator(); }

// Uniform on [0, 1] with both ends reachable: a grid of 2^24 + 1 exact floats.
float Random01Inclusive() {
  // Whole numbers up to 2^24 fit a float exactly, and dividing by a power of two loses nothing.
  // The distribution includes both bounds, so a draw of kSteps gives 1.0.
  constexpr uint32_t kSteps = 1u << 24;
  std::uniform_int_distribution<uint32_t> d(0, kSteps);
  return static_cast<float>(d(Rng())) / static_cast<float>(kSteps);
}

engine::Color RandomColor() {
  float r = Random01Inclusive();
  float g = Random01Inclusive();
  float b = Random01Inclusive();
  return {r, g, b, 1.0f};
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64Encode(const uint8_t* data, size_t n) {
  std::string out;
  // Each started group of three bytes takes four characters: the 17 bytes of a colour make 6
  // groups and 24 characters, the last group ending in one '='.
  out.reserve((n + 2) / 3 * 4);
  for (size_t i = 0; i < n; i += 3) {
    uint32_t chunk = uint32_t(data[i]) << 16;
    if (i + 1 < n) chunk |= uint32_t(data[i + 1]) << 8;
    if (i + 2 < n) chunk |= data[i + 2];
    out += kAlphabet[(chunk >> 18) & 63];
    out += kAlphabet[(chunk >> 12) & 63];
    out += i + 1 < n ? kAlphabet[(chunk >> 6) & 63] : '=';
    out += i + 2 < n ? kAlphabet[chunk & 63] : '=';
  }
  return out;
}

// Strict standard Base64: whole quads, padding only at the end. False on anything else.
bool Base64Decode(const std::string& text, std::vector<uint8_t>& out) {
  out.clear();
  // Empty text passes and yields no bytes, so the caller has to test for that.
  if (text.size() % 4 != 0) return false;
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  for (size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    int pad = 0;
    // Padding counts only in the last quad; an '=' anywhere else reaches value(), gives -1 and
    // fails the decode.
    if (last && text[i + 3] == '=') pad = text[i + 2] == '=' ? 2 : 1;
    uint32_t chunk = 0;
    for (int j = 0; j < 4; ++j) {
      int v = j >= 4 - pad ? 0 : value(text[i + j]);
      if (v < 0) return false;
      chunk = chunk << 6 | uint32_t(v);
    }
    out.push_back(uint8_t(chunk >> 16));
    if (pad < 2) out.push_back(uint8_t(chunk >> 8));
    if (pad < 1) out.push_back(uint8_t(chunk));
  }
  return true;
}

void PutFloatLE(uint8_t* p, float f) {
  // Shifting the bits fixes the byte order whatever the host uses: 1.0f is 0x3F800000 and is
  // stored as 00 00 80 3F.
  uint32_t bits = std::bit_cast<uint32_t>(f);
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(bits >> (8 * i));
}

float GetFloatLE(const uint8_t* p) {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= uint32_t(p[i]) << (8 * i);
  return std::bit_cast<float>(bits);
}

}  // namespace

int32_t ProfileStore::ReadInt(const std::string& key) {
  auto* p = Prefs("reading", key);
  return p ? p->GetInt(key) : 0;
}
void ProfileStore::WriteInt(const std::string& key, int32_t value) {
  if (auto* p = Prefs("writing", key)) p->SetInt(key, value);
}
float ProfileStore::ReadFloat(const std::string& key) {
  auto* p = Prefs("reading", key);
  return p ? p->GetFloat(key) : 0.0f;
}
void ProfileStore::WriteFloat(const std::string& key, float value) {
  if (auto* p = Prefs("writing", key)) p->SetFloat(key, value);
}
std::string ProfileStore::ReadText(const std::string& key) {
  auto* p = Prefs("reading", key);
  return p ? p->GetText(key) : std::string();
}
void ProfileStore::WriteText(const std::string& key, const std::string& value) {
  if (auto* p = Prefs("writing", key)) p->SetText(key, value);
}
bool ProfileStore::Contains(const std::string& key) {
  auto* p = Prefs("looking up", key);
  return p && p->Contains(key);
}

engine::Color ProfileStore::ReadColor(const std::string& key) {
  // An absent key is answered here, so that a colour never saved is not reported as corrupt by
  // DecodeColor.
  if (!Contains(key)) return engine::Color::Clear();
  return DecodeColor(key, ReadText(key));
}

void ProfileStore::WriteColor(const std::string& key, const engine::Color& value) { WriteText(key, EncodeColor(value)); }

std::string ProfileStore::EncodeColor(const engine::Color& c) {
  std::array<uint8_t, 17> bytes{};
  bytes[0] = 0;  // tag: an array of floats
  PutFloatLE(&bytes[1], c.r);
  PutFloatLE(&bytes[5], c.g);
  PutFloatLE(&bytes[9], c.b);
  PutFloatLE(&bytes[13], c.a);
  return Base64Encode(bytes.data(), bytes.size());
}

engine::Color ProfileStore::DecodeColor(const std::string& key, const std::string& text) {
  std::vector<uint8_t> bytes;
  // A well-formed array is one tag byte plus whole floats, so its length less one divides by 4; a
  // colour has 17 bytes, and 16 / 4 gives its four floats.
  if (!Base64Decode(text, bytes) || bytes.empty() || (bytes.size() - 1) % 4 != 0) {
    engine::Log::Error("Corrupt preference file for " + key);
    return engine::Color::Clear();
  }
  if (bytes[0] != 0) {
    engine::Log::Error(key + " is not a " + "Float" + " array");
    return engine::Color::Clear();
  }
  if ((bytes.size() - 1) / 4 < 4) return engine::Color::Clear();
  return {GetFloatLE(&bytes[1]), GetFloatLE(&bytes[5]), GetFloatLE(&bytes[9]), GetFloatLE(&bytes[13])};
}

void ProfileStore::FirstTimeInit() {
  WriteInt("money", 10000);
  WriteInt("first_time_init", 1);
  WriteInt("selected_car_id", 0);
  // Car 0 gets a paint but no lock or stage entries; the loop below starts at 1 and writes those
  // for the other cars.
  WriteColor("pait_car_0", RandomColor());
  for (int id = 1; id < kCarCount; ++id) {
    std::string n = std::to_string(id);
    WriteInt("bought_car_" + n, 1);  // 1 = locked
    WriteColor("pait_car_" + n, RandomColor());
    WriteInt("speed_stage_car_" + n, 0);
    WriteInt("acceleration_stage_car_" + n, 0);
    WriteInt("handling_stage_car_" + n, 0);
    WriteInt("braking_stage_car_" + n, 0);
    WriteInt("nitro_stage_car_" + n, 0);
  }
  WriteInt("wheel_set_0", 1);
}

void ProfileStore::RunMigration() {
  WriteFloat("km", 0.0f);
  WriteInt("special_update_0", 1);
}

bool ProfileStore::InitialiseIfFresh() {
  // With no store installed this reads 0, so the step runs with its writes dropped and the result
  // is still true.
  if (ReadInt("first_time_init") != 0) return false;
  FirstTimeInit();
  return true;
}

bool ProfileStore::MigrateIfNeeded() {
  // FirstTimeInit does not write this marker, so a fresh profile goes through the migration once
  // as well.
  if (ReadInt("special_update_0") != 0) return false;
  RunMigration();
  return true;
}

void ProfileStore::SeedRandom(uint32_t seed) { Rng().seed(seed); }

}  // namespace game
