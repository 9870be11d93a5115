// Paint: a car shows its stored colour from its first frame, and the colour field paints the
// shown car while the pointer drags over it, storing the colour per car.
#include <string>

#include "game/garage/content/GarageContent.h"
#include "engine/core/Resources.h"
#include "engine/render/MeshRenderer.h"
#include "game/garage/Paint.h"
#include "tests/garage/GarageFixture.h"

namespace garagetest {
namespace {

using engine::Color;
using engine::Vec2;

class PaintTest : public GarageTest {
 protected:
  game::ObjectColor& BodyPaint() { return *ShownCar()->FindChild("Body")->GetComponent<game::ObjectColor>(); }
  game::ColorPicker& Picker() { return *AnyObj("m_Color")->GetComponent<game::ColorPicker>(); }
  // A point of the colour field (u, v from its top-left corner, 0..1) in screen pixels, origin
  // bottom-left, and the colour the field holds there.
  static Vec2 At(float u, float v) {
    Vec2 corner = game::ColorPicker::FieldCorner();
    const float side = float(game::ColorPicker::FieldSide());
    return {corner.x + u * side, float(engine::Screen::height()) - (corner.y + v * side)};
  }
  Color FieldColor(float u, float v) {
    auto tex = engine::Resources::Load<engine::Texture>("textures/ColorField");
    const float side = float(game::ColorPicker::FieldSide());
    const int column = int(u * side * float(tex->width()) / side);
    const int row = tex->height() - 1 - int(v * side * float(tex->height()) / side);
    return tex->GetPixel(column, row);
  }
  void Drag(Vec2 from, Vec2 to, int frames, int finger) {
    backend().PointerDown(from, finger);
    RunFrames(1);
    for (int i = 1; i <= frames; ++i) {
      backend().PointerMove(from + (to - from) * (float(i) / float(frames)), finger);
      RunFrames(1);
    }
    backend().PointerUp(to, finger);
    RunFrames(1);
  }
};

TEST_F(PaintTest, ACarStartsInItsStoredColourAndOneNeverPaintedIsTransparentBlack) {
  ProfileStore::WriteText("PlayerName", "Tester");
  SetInt("first_time_init", 1);
  ProfileStore::WriteColor("pait_car_0", {0.2f, 0.4f, 0.6f, 1});
  OpenGarage();
  EXPECT_EQ(BodyPaint().material->color(), Color(0.2f, 0.4f, 0.6f, 1));
  auto* custom = ShownCar()->GetComponent<game::CarCustomization>();
  EXPECT_EQ(custom->car_id, 0);
  ASSERT_EQ(custom->color_materials.size(), 1u);

  // A car id nobody ever painted (beyond the seeded 50).
  Garage().current_car_id = 60;
  engine::Object* other = engine::Instantiate(Garage().cars[1], Obj("CarHolder"));
  RunFrames(1);
  auto* body = other->FindChild("Body")->GetComponent<game::ObjectColor>();
  EXPECT_EQ(body->material->color(), Color::Clear());
  EXPECT_NE(body->material.get(), BodyPaint().material.get()) << "each car paints its own copy";
}

TEST_F(PaintTest, ACarTemplateWithoutAPaintMeshSaysSo) {
  engine::Resources::RegisterTemplate("Tests/Unpainted", [](engine::Scene& s, engine::Object* parent) {
    engine::Object* o = s.CreateObject("Unpainted", parent);
    o->AddComponent<game::CarCustomization>();
    return o;
  });
  engine::Instantiate(engine::Resources::LoadTemplate("Tests/Unpainted"));
  RunFrames(1);
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "Tag with ColorBody the paint mesh of the car!"));
}

TEST_F(PaintTest, DraggingOverTheFieldPaintsTheShownCarAndStoresItPerCar) {
  OpenGarageAsReturningPlayer();
  const Color before = ProfileStore::ReadColor("pait_car_0");
  ASSERT_TRUE(Press("ShowPaint"));
  RunFrames(12);  // the picker opens over a quarter of a second
  EXPECT_EQ(Picker().mState, game::ColorPicker::ESTATE::Showed);

  // A press and release in place: the first apply only finds the car's paint mesh.
  backend().PointerDown(At(0.3f, 0.2f));
  RunFrames(1);
  EXPECT_EQ(Picker().TempColor, FieldColor(0.3f, 0.2f)) << "the pending colour follows the pointer";
  EXPECT_EQ(ProfileStore::ReadColor("car_color"), FieldColor(0.3f, 0.2f));
  backend().PointerUp(At(0.3f, 0.2f));
  RunFrames(1);
  EXPECT_EQ(ProfileStore::ReadColor("pait_car_0"), before);
  EXPECT_TRUE(Picker().receiver);

  // A drag paints all the way and the release applies the colour under it once more.
  Drag(At(0.1f, 0.1f), At(0.7f, 0.45f), 8, -1);
  const Color picked = FieldColor(0.7f, 0.45f);
  EXPECT_EQ(BodyPaint().material->color(), picked);
  EXPECT_EQ(ProfileStore::ReadColor("pait_car_0"), picked);
  EXPECT_EQ(Picker().SelectedColor, picked);

  // Out of the field and released outside: the last colour picked inside is the one kept.
  Drag(At(0.4f, 0.5f), At(1.45f, 0.5f), 3, -1);  // moves to 0.75, then out at 1.1
  EXPECT_EQ(ProfileStore::ReadColor("pait_car_0"), FieldColor(0.75f, 0.5f));

  // A press outside the field falls back to the applied colour and stores nothing.
  const Color applied = ProfileStore::ReadColor("pait_car_0");
  backend().PointerDown(At(-0.5f, 0.5f));
  RunFrames(1);
  EXPECT_EQ(Picker().TempColor, applied);
  backend().PointerUp(At(-0.5f, 0.5f));
  RunFrames(1);
  EXPECT_EQ(ProfileStore::ReadColor("pait_car_0"), applied);
}

TEST_F(PaintTest, AfterSwitchingCarsTheFirstApplyRetargetsAndTheNextPaintsTheNewCar) {
  OpenGarageAsReturningPlayer();
  SetInt("bought_car_1", 0);
  ASSERT_TRUE(Press("ShowPaint"));
  RunFrames(12);
  Drag(At(0.2f, 0.3f), At(0.25f, 0.3f), 3, -1);
  const Color car0 = ProfileStore::ReadColor("pait_car_0");
  ASSERT_TRUE(Press("m_ColorH"));
  ASSERT_TRUE(Press("right_arrow"));
  ASSERT_TRUE(Press("ShowPaint"));
  const Color car1Before = ProfileStore::ReadColor("pait_car_1");
  EXPECT_FALSE(Picker().receiver) << "the old car's paint mesh went with it";

  // By finger this time: a touch screen's drag paints too.
  Drag(At(0.6f, 0.7f), At(0.9f, 0.8f), 6, 0);
  EXPECT_EQ(Picker().car_id, 1);
  EXPECT_EQ(ProfileStore::ReadColor("pait_car_1"), FieldColor(0.9f, 0.8f));
  EXPECT_NE(ProfileStore::ReadColor("pait_car_1"), car1Before);
  EXPECT_EQ(ProfileStore::ReadColor("pait_car_0"), car0) << "the first car keeps its paint";
  EXPECT_EQ(BodyPaint().material->color(), FieldColor(0.9f, 0.8f));
}

TEST(ColorField, CoversTheHuesAndTheShades) {
  bool red = false, green = false, blue = false, white = false, black = false, grey = false;
  for (int y = 0; y <= 40; ++y)
    for (int x = 0; x <= 120; ++x) {
      Color c = game::content::ColorFieldAt(float(x) / 120, float(y) / 40);
      red |= c.r > 0.95f && c.g < 0.1f && c.b < 0.1f;
      green |= c.g > 0.95f && c.r < 0.1f && c.b < 0.1f;
      blue |= c.b > 0.95f && c.r < 0.1f && c.g < 0.1f;
      white |= c.r > 0.97f && c.g > 0.97f && c.b > 0.97f;
      black |= c.r < 0.03f && c.g < 0.03f && c.b < 0.03f;
      grey |= std::abs(c.r - 0.5f) < 0.05f && c.r == c.g && c.g == c.b;
    }
  EXPECT_TRUE(red && green && blue && white && black && grey);
}

TEST_F(PaintTest, ADialogOverThePaintPanelHidesTheFieldAndTakesItsDrags) {
  OpenGarageAsReturningPlayer();
  ASSERT_TRUE(Press("ShowPaint"));
  RunFrames(12);
  auto field = engine::Resources::Load<engine::Texture>("textures/ColorField");
  auto fieldDrawn = [&] {
    for (const auto& c : engine::FrameDrawList().commands)
      if (c.texture == field) return true;
    return false;
  };
  ASSERT_TRUE(fieldDrawn()) << "the open paint panel draws its field";
  const Color before = ProfileStore::ReadColor("pait_car_0");

  ASSERT_TRUE(Press("ShowDaily"));
  RunFrames(2);
  EXPECT_FALSE(fieldDrawn()) << "the daily bonus lies over the field";
  Drag(At(0.2f, 0.2f), At(0.7f, 0.6f), 4, -1);
  EXPECT_EQ(ProfileStore::ReadColor("pait_car_0"), before) << "a drag on the dialog paints nothing";
  ASSERT_TRUE(Press("DialogCanvas/dailyBonus/ShowDaily")) << "its close button is reachable";

  RunFrames(2);
  EXPECT_TRUE(fieldDrawn()) << "closed, the field is back";
  Drag(At(0.2f, 0.2f), At(0.7f, 0.6f), 4, -1);  // the first apply finds the paint, the next paints
  Drag(At(0.2f, 0.2f), At(0.7f, 0.6f), 4, -1);
  EXPECT_EQ(ProfileStore::ReadColor("pait_car_0"), FieldColor(0.7f, 0.6f));
}

}  // namespace
}  // namespace garagetest
