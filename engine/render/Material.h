#pragma once
// Materials: a name, colours and numbers by shader property name, and an optional main texture.
// "_Color" is the main colour that the lit shader draws with.
#include <map>
#include <memory>
#include <string>

#include "engine/core/Math.h"

namespace engine {

class Texture;

class Material {
 public:
  explicit Material(std::string name = "Material", Color color = Color::White());

  std::string name;
  std::shared_ptr<Texture> mainTexture;  // null: flat colour

  // The main colour, "_Color".
  Color color() const { return GetColor(kMainColor); }
  void SetColor(const Color& c) { SetColor(kMainColor, c); }

  void SetColor(const std::string& property, const Color& c) { colors_[property] = c; }
  // Transparent black when the property was never set.
  Color GetColor(const std::string& property) const;
  bool HasColor(const std::string& property) const { return colors_.count(property) != 0; }
  const std::map<std::string, Color>& colors() const { return colors_; }

  void SetFloat(const std::string& property, float v) { floats_[property] = v; }
  float GetFloat(const std::string& property) const;  // 0 when never set

  // A copy with its own values under another name.
  std::shared_ptr<Material> Clone(const std::string& newName) const;

  // Reads a material file: {"name": ..., "color": [r,g,b,a] or "#RRGGBB",
  // "colors": {"_EmissionColor": [...]}, "floats": {"_Glossiness": 0.5}, "texture": "textures/x"}.
  // Null (with an error line) when the file is missing or malformed.
  static std::shared_ptr<Material> FromFile(const std::string& filePath, const std::string& defaultName);

  static inline const std::string kMainColor = "_Color";

 private:
  std::map<std::string, Color> colors_;
  std::map<std::string, float> floats_;
};

}  // namespace engine
