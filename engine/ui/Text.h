#pragma once
// A text label. Its size on screen is fontSize canvas units, measured by the UI's one metric
// (engine/ui/TextMetrics.h).
#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/UiFields.h"

namespace engine {

class Text : public Graphic {
 public:
  Text() { color = Color(50 / 255.0f, 50 / 255.0f, 50 / 255.0f, 1); }

  std::string text;
  int fontSize = 14;
  TextAlign alignment = TextAlign::UpperLeft;

  // The size the text needs, in canvas units.
  float preferredWidth() const;
  float preferredHeight() const;

  void Draw(DrawList& out, const UiVisit& at) const override;
  static void Describe(Fields<Text>& f);
};

}  // namespace engine
