/*
 * Keeps colours and numbers by property name, with fallbacks for names never set, and builds
 * materials from JSON files. Loading is all or nothing: a malformed entry logs a line naming the
 * file and the half-built material is dropped.
 */
#include "engine/render/Material.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/render/Texture.h"

namespace engine {

Material::Material(std::string n, Color c) : name(std::move(n)) { colors_[kMainColor] = c; }

Color Material::GetColor(const std::string& property) const {
  auto it = colors_.find(property);
  return it == colors_.end() ? Color::Clear() : it->second;
}

float Material::GetFloat(const std::string& property) const {
  auto it = floats_.find(property);
  return it == floats_.end() ? 0.0f : it->second;
}

std::shared_ptr<Material> Material::Clone(const std::string& newName) const {
  // The property maps are copied, but the texture pointer is shared, so both materials use the
  // same texture object.
  auto m = std::make_shared<Material>(*this);
  m->name = newName;
  return m;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Writes `out` only on success. Alpha defaults to 1 when left out, and array values are taken as
// they are, without clamping.
bool ParseColor(const nlohmann::json& j, Color& out) {
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    float c[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) return false;
      c[i] = j[i].get<float>();
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
  }
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if (s.size() != 7 && s.size() != 9) return false;
    if (s[0] != '#') return false;
    float c[4] = {0, 0, 0, 1};
    // Runs three times for "#RRGGBB" and four times with alpha, reading one pair of digits each.
    // "#FF8000" gives 1, 128 / 255 = 0.502, 0 and alpha 1.
    for (size_t i = 0; i < (s.size() - 1) / 2; ++i) {
      int hi = HexDigit(s[1 + 2 * i]), lo = HexDigit(s[2 + 2 * i]);
      if (hi < 0 || lo < 0) return false;
      c[i] = float(hi * 16 + lo) / 255.0f;
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
  }
  return false;
}

}  // namespace

std::shared_ptr<Material> Material::FromFile(const std::string& filePath, const std::string& defaultName) {
  std::ifstream in(filePath);
  if (!in) return nullptr;
  nlohmann::json j;
  try {
    in >> j;
  } catch (const std::exception& e) {
    Log::Error("Material file " + filePath + " is not valid JSON: " + e.what());
    return nullptr;
  }
  // Valid JSON may still be an array or a bare number, and value() below throws on anything but an
  // object.
  if (!j.is_object()) {
    Log::Error("Material file " + filePath + " must hold an object");
    return nullptr;
  }
  auto m = std::make_shared<Material>(j.value("name", defaultName));
  auto bad = [&](const std::string& what) {
    Log::Error("Material file " + filePath + ": " + what);
    return nullptr;
  };
  if (j.contains("color")) {
    Color c;
    if (!ParseColor(j["color"], c)) return bad("\"color\" must be [r, g, b(, a)] or \"#RRGGBB(AA)\"");
    m->SetColor(c);
  }
  if (j.contains("colors")) {
    if (!j["colors"].is_object()) return bad("\"colors\" must be an object");
    // Applied after "color", so a "_Color" entry here replaces the colour set above.
    for (auto& [k, v] : j["colors"].items()) {
      Color c;
      if (!ParseColor(v, c)) return bad("colour \"" + k + "\" is not a colour");
      m->SetColor(k, c);
    }
  }
  if (j.contains("floats")) {
    if (!j["floats"].is_object()) return bad("\"floats\" must be an object");
    for (auto& [k, v] : j["floats"].items()) {
      if (!v.is_number()) return bad("number \"" + k + "\" is not a number");
      m->SetFloat(k, v.get<float>());
    }
  }
  if (j.contains("texture")) {
    if (!j["texture"].is_string()) return bad("\"texture\" must be a resource path");
    m->mainTexture = Resources::Load<Texture>(j["texture"].get<std::string>());
    // A texture that cannot be loaded rejects the whole material; it does not fall back to a flat
    // colour.
    if (!m->mainTexture) return bad("no texture at " + j["texture"].get<std::string>());
  }
  return m;
}

}  // namespace engine
