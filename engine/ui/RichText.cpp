/*
 * Turns tagged text into runs of uniform style and shows them on a textured quad in the world.
 * ParseRichText keeps no state between calls: it scans once from left to right, with the current
 * style on small stacks. WorldText remembers the values it last drew, compares them in the late
 * frame and calls Redraw on a difference. Redraw parses, rasterizes, creates the child quad the
 * first time and then just swaps its texture and scale.
 */
#include "engine/ui/RichText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

constexpr size_t kMaxDepth = 32;

// Reads two digits per channel, and alpha stays 255 when just six are given: "FF8000" becomes 255,
// 128, 0, 255, or about (1, 0.5, 0, 1).
bool ParseHexColor(std::string_view hex, Color& out) {
  if (hex.size() != 6 && hex.size() != 8) return false;
  uint8_t parts[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < hex.size() / 2; ++i) {
    auto r = std::from_chars(hex.data() + i * 2, hex.data() + i * 2 + 2, parts[i], 16);
    // from_chars stops at the first bad digit without an error, so the end pointer must be checked
    // too, or "1g" would pass as 1.
    if (r.ec != std::errc() || r.ptr != hex.data() + i * 2 + 2) return false;
  }
  out = {parts[0] / 255.0f, parts[1] / 255.0f, parts[2] / 255.0f, parts[3] / 255.0f};
  return true;
}

bool ParseColor(std::string_view v, Color& out) {
  if (!v.empty() && v[0] == '#') return ParseHexColor(v.substr(1), out);
  struct Named {
    std::string_view name;
    Color color;
  };
  static constexpr Named kNames[] = {{"white", {1, 1, 1, 1}},    {"black", {0, 0, 0, 1}},
                                     {"red", {1, 0, 0, 1}},      {"green", {0, 1, 0, 1}},
                                     {"blue", {0, 0, 1, 1}},     {"yellow", {1, 0.92f, 0.016f, 1}},
                                     {"orange", {1, 0.5f, 0, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}}};
  for (const auto& n : kNames)
    if (n.name == v) return out = n.color, true;
  return false;
}

// A percentage applies to the size in force, so nested ones multiply: 50% inside 50% of 96 gives
// 24. On failure out is untouched and the caller shows the tag as text.
bool ParseSize(std::string_view v, float current, float& out) {
  bool percent = !v.empty() && v.back() == '%';
  if (percent) v.remove_suffix(1);
  float n = 0;
  auto r = std::from_chars(v.data(), v.data() + v.size(), n);
  // from_chars accepts "inf" and "nan" as floats, hence the finite test.
  if (r.ec != std::errc() || r.ptr != v.data() + v.size() || !std::isfinite(n) || n <= 0) return false;
  out = std::min(percent ? current * n / 100.0f : n, 1024.0f);
  return true;
}

}  // namespace

std::vector<TextRun> ParseRichText(std::string_view text, Color baseColor, float baseSize) {
  struct Style {
    Color color;
    float size;
    bool bold;
  };
  // One stack per kind of tag, so "<b><color=red></b>" closes only the weight.
  std::vector<Color> colors{baseColor};
  std::vector<float> sizes{baseSize};
  int bold = 0;
  std::vector<TextRun> runs;
  // Joins a piece to the last run when the style is equal, so "a<b></b>c" yields one run and not
  // two.
  auto emit = [&](std::string_view piece) {
    if (piece.empty()) return;
    Style s{colors.back(), sizes.back(), bold > 0};
    if (!runs.empty() && runs.back().color == s.color && runs.back().size == s.size && runs.back().bold == s.bold)
      runs.back().text += piece;
    else
      runs.push_back({std::string(piece), s.color, s.size, s.bold});
  };
  size_t i = 0;
  while (i < text.size()) {
    size_t open = text.find('<', i);
    if (open == std::string_view::npos) {
      emit(text.substr(i));
      break;
    }
    emit(text.substr(i, open - i));
    size_t close = text.find('>', open);
    // A '<' with no '>' after it cannot be a tag, so the rest of the text is plain.
    if (close == std::string_view::npos) {
      emit(text.substr(open));
      break;
    }
    std::string_view tag = text.substr(open + 1, close - open - 1);
    bool known = true;
    if (tag == "b") {
      bold = std::min<int>(bold + 1, int(kMaxDepth));
    } else if (tag == "/b") {
      bold = std::max(bold - 1, 0);
    } else if (tag == "/color") {
      // The base entry stays on the stack, which keeps back() valid and makes a surplus closer
      // harmless.
      if (colors.size() > 1) colors.pop_back();
    } else if (tag == "/size") {
      if (sizes.size() > 1) sizes.pop_back();
    } else if (tag.starts_with("color=")) {
      Color c;
      known = ParseColor(tag.substr(6), c);
      // Past the depth limit the current colour is pushed again rather than nothing, so the
      // matching closer pops its own entry and not an outer one.
      if (known) colors.push_back(colors.size() < kMaxDepth ? c : colors.back());
    } else if (tag.starts_with("size=")) {
      float s = 0;
      known = ParseSize(tag.substr(5), sizes.back(), s);
      if (known) sizes.push_back(sizes.size() < kMaxDepth ? s : sizes.back());
    } else {
      known = false;
    }
    if (!known) emit(text.substr(open, close - open + 1));
    i = close + 1;
  }
  return runs;
}

void WorldText::Describe(Fields<WorldText>& f) {
  f.Field("text", &WorldText::text)
      .Field("color", &WorldText::color)
      .Field("background", &WorldText::background)
      .Field("fontSize", &WorldText::fontSize)
      .Field("width", &WorldText::width)
      .Field("height", &WorldText::height)
      .Field("pixelsPerMetre", &WorldText::pixelsPerMetre);
}

void WorldText::OnStart() { Redraw(); }

void WorldText::OnLateFrame() {
  if (text != drawnText_ || !(color == drawnColor_) || !(background == drawnBackground_) || fontSize != drawnSize_ ||
      width != drawnWidth_ || height != drawnHeight_)
    Redraw();
}

void WorldText::Redraw() {
  // The copies are what OnLateFrame compares against; they are taken from the raw fields, before
  // clamping, so a value out of bounds does not cause a redraw every frame.
  drawnText_ = text;
  drawnColor_ = color;
  drawnBackground_ = background;
  drawnSize_ = fontSize;
  drawnWidth_ = width;
  drawnHeight_ = height;
  // Bounded so a designer's typo cannot ask for a texture of gigabytes.
  auto pixels = [&](float metres) {
    float p = std::isfinite(metres) ? metres * float(std::clamp(pixelsPerMetre, 1, 1024)) : 0;
    // At 128 pixels per metre, 2 m gives 256 pixels, while 20 m would give 2560 and is held at
    // 2048. A size that is not finite ends up as 1 pixel.
    return int(std::clamp(p, 1.0f, 2048.0f));
  };
  float size = std::isfinite(fontSize) ? std::clamp(fontSize, 1.0f, 1024.0f) : 96.0f;
  texture_ = RasterizeText(ParseRichText(text, color, size), pixels(width), pixels(height), background);
  if (!quad_) {
    Object* child = object().scene().CreateObject("WorldText Quad", &object());
    auto* r = child->AddComponent<MeshRenderer>();
    r->mesh = "quad";
    // The label gets a material of its own, since mainTexture is replaced below and a shared one
    // would change other labels too.
    r->SetMaterials({std::make_shared<Material>("WorldText", Color::White())});
    quad_ = Ref<MeshRenderer>(r);
  }
  // The scale uses the unclamped metres, so a label whose texture hit the limit keeps its size and
  // just looks coarser.
  quad_->object().transform().SetLocalScale({width, height, 1});
  quad_->materials().front()->mainTexture = texture_;
}

}  // namespace engine
