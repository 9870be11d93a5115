// Materials and their per-renderer copies, the main camera, and camera maths.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "tests/support/TestSupport.h"

using namespace engine;

namespace {

class CameraAndMaterials : public testsupport::EngineTest {};

// Compares each component by itself. The default tolerance suits world units, while callers
// comparing pixels pass a wider one. Failures are reported at these lines, so table-driven callers
// name their case with SCOPED_TRACE.
void ExpectNear(Vec3 a, Vec3 b, float tol = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// The order of steps matters: drawing is checked before materials() is called, because that call
// makes the copies and from then on the renderer draws them instead of the shared sources.
TEST_F(CameraAndMaterials, RendererOwnsNamedCopiesOfItsMaterialsMadeOnFirstUse) {
  auto body = std::make_shared<Material>("CarBody", Color::Red());
  auto glass = std::make_shared<Material>("Glass", Color(0, 0, 1, 0.5f));
  auto* r = scene().CreateObject("Car")->AddComponent<MeshRenderer>();
  auto* other = scene().CreateObject("Other")->AddComponent<MeshRenderer>();
  r->sharedMaterials = {body, glass};
  other->sharedMaterials = {body};

  // Before any access the shared sources are drawn.
  EXPECT_EQ(r->DrawMaterial(0), body);

  const auto& mats = r->materials();
  ASSERT_EQ(mats.size(), 2u);
  EXPECT_EQ(mats[0]->name, "CarBody (Instance)");
  EXPECT_EQ(mats[1]->name, "Glass (Instance)");
  EXPECT_EQ(mats[1]->color(), Color(0, 0, 1, 0.5f));
  EXPECT_EQ(r->material(), mats[0]);
  EXPECT_EQ(r->materials()[0], mats[0]) << "a second access keeps the same copies";

  // Changing the copy must show in what this renderer draws, but neither in the source nor in the
  // other renderer that shares it.
  mats[0]->SetColor("_Color", Color::Green());
  EXPECT_EQ(r->DrawMaterial(0)->GetColor("_Color"), Color::Green());
  EXPECT_EQ(body->color(), Color::Red()) << "the source is untouched";
  EXPECT_EQ(other->DrawMaterial(0), body) << "other renderers keep drawing the source";
  EXPECT_EQ(r->sharedMaterial(), body);

  // Swapping a source gives that slot a fresh copy of the new source.
  auto chrome = std::make_shared<Material>("Chrome");
  r->sharedMaterials[0] = chrome;
  // Until materials() is asked for again, the swapped slot draws its new source directly. The next
  // call copies only that slot, and the glass copy stays the same object.
  EXPECT_EQ(r->DrawMaterial(0), chrome);
  EXPECT_EQ(r->materials()[0]->name, "Chrome (Instance)");
  EXPECT_EQ(r->materials()[1], mats[1]);
}

// The unnamed colour and "_Color" are the same entry. A property that was never set reads as
// clear, and HasColor tells that apart from a colour stored as clear.
TEST_F(CameraAndMaterials, MaterialColoursByPropertyName) {
  Material m("Paint");
  EXPECT_EQ(m.color(), Color::White());
  m.SetColor(Color(0.1f, 0.2f, 0.3f, 1));
  EXPECT_EQ(m.GetColor("_Color"), Color(0.1f, 0.2f, 0.3f, 1));
  m.SetColor("_EmissionColor", Color::Blue());
  EXPECT_EQ(m.GetColor("_EmissionColor"), Color::Blue());
  EXPECT_FALSE(m.HasColor("_SpecColor"));
  EXPECT_EQ(m.GetColor("_SpecColor"), Color::Clear());
}

TEST_F(CameraAndMaterials, MaterialFilesLoadByResourcePathAndBadPathsAreRefused) {
  const std::string root = testsupport::TempDir(), assets = root + "/assets";
  std::filesystem::create_directories(assets + "/materials");
  // Each stream is a temporary that closes at the end of its statement, so the files are complete
  // before anything loads them.
  std::ofstream(assets + "/materials/Body.json") << R"({"color": [1, 0.5, 0, 1], "colors": {"_EmissionColor": "#00FF0080"}})";
  std::ofstream(assets + "/materials/Broken.json") << R"({"color": "red"})";
  // This file really exists one level above the assets folder, so a load that followed the path
  // out would find something.
  std::ofstream(root + "/Secret.json") << R"({"color": [1, 1, 1]})";
  setenv("DRIVE_ASSETS", assets.c_str(), 1);

  auto m = Resources::Load<Material>("materials/Body");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->name, "Body");
  EXPECT_EQ(m->color(), Color(1, 0.5f, 0, 1));
  // The last two hex digits are the alpha: 0x80 is 128, and 128 / 255 is about 0.502.
  EXPECT_NEAR(m->GetColor("_EmissionColor").a, 128 / 255.0f, 1e-4);
  EXPECT_EQ(Resources::Load<Material>("materials/Body"), m) << "loaded once, then shared";

  // Three ways out are tried: a leading "..", one that first enters a real folder, and an absolute
  // path.
  EXPECT_FALSE(Resources::Load<Material>("../Secret")) << "no way out of the assets folder";
  EXPECT_FALSE(Resources::Load<Material>("materials/../../Secret"));
  EXPECT_FALSE(Resources::Load<Material>(root + "/Secret"));
  EXPECT_FALSE(Resources::Load<Material>("materials/Missing"));
  // A file that exists but holds a colour of the wrong form also gives null, and the log names the
  // file.
  EXPECT_FALSE(Resources::Load<Material>("materials/Broken"));
  EXPECT_TRUE(Log::Contains(LogLevel::Error, "Broken.json"));
  unsetenv("DRIVE_ASSETS");
}

TEST_F(CameraAndMaterials, MainCameraIsTheEnabledCameraOnAnActiveObjectTaggedMainCamera) {
  EXPECT_EQ(Camera::main(), nullptr);
  auto* untagged = scene().CreateObject("Side")->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), nullptr) << "an untagged camera is not the main one";

  Object* a = scene().CreateObject("Main A");
  a->SetTag("MainCamera");
  auto* camA = a->AddComponent<Camera>();
  Object* b = scene().CreateObject("Main B");
  b->SetTag("MainCamera");
  auto* camB = b->AddComponent<Camera>();
  // Both cameras qualify here, and the one created first is chosen.
  EXPECT_EQ(Camera::main(), camA);

  camA->SetEnabled(false);
  EXPECT_EQ(Camera::main(), camB);
  // The camera is enabled again first, so that the inactive object alone is what rules it out.
  camA->SetEnabled(true);
  a->SetActive(false);
  EXPECT_EQ(Camera::main(), camB);
  b->SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
  // The list leaves out cameras on inactive objects even though the components are still enabled.
  EXPECT_EQ(Camera::allCameras(), std::vector<Camera*>{untagged});
}

TEST_F(CameraAndMaterials, WorldToScreenPointMapsTheViewOntoPixelsBottomLeft) {
  Screen::SetSize(1920, 1080);
  auto* cam = scene().CreateObject("Cam")->AddComponent<Camera>();
  cam->fieldOfView = 60;
  // The field of view is the full vertical angle, so the view's half height at depth d is d x
  // tan(30 degrees), about 5.77 at depth 10. The half width is that times 16 / 9. At depth 5, x =
  // 2.5 x t x aspect is half of the half width, which gives pixel 960 + 480 = 1440.
  const float t = std::tan(glm::radians(30.0f)), aspect = 1920.0f / 1080.0f;

  struct Case {
    const char* what;
    Vec3 world, screen;
  } cases[] = {
      {"centre", {0, 0, 10}, {960, 540, 10}},
      {"top edge", {0, 10 * t, 10}, {960, 1080, 10}},
      {"bottom-left corner", {-10 * t * aspect, -10 * t, 10}, {0, 0, 10}},
      {"half way right, nearer", {2.5f * t * aspect, 0, 5}, {1440, 540, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectNear(cam->WorldToScreenPoint(c.world), c.screen, 0.05f);
    // The screen point's z is the depth in front of the camera, which is what lets the mapping be
    // undone.
    ExpectNear(cam->ScreenToWorldPoint(c.screen), c.world);
  }

  // Turned to look along +x from (1, 2, 3): the view follows the transform.
  cam->transform().SetPosition({1, 2, 3});
  cam->transform().SetEulerAngles({0, 90, 0});
  ExpectNear(cam->forward(), {1, 0, 0});
  ExpectNear(cam->WorldToScreenPoint({11, 2, 3}), {960, 540, 10}, 0.05f);
  Vec3 left = cam->WorldToScreenPoint({11, 2, 4});  // +z is to the camera's left now
  EXPECT_LT(left.x, 960);
  EXPECT_LT(cam->WorldToScreenPoint({-9, 2, 3}).z, 0) << "behind the camera";

  Ray ray = cam->ScreenPointToRay({960, 540});
  ExpectNear(ray.direction, {1, 0, 0});
  // A pixel fixes a direction but no depth, so the test takes a point 50 units along the ray and
  // checks that it lands on the same pixel again.
  Ray corner = cam->ScreenPointToRay({1920, 1080});
  Vec3 onRay = cam->WorldToScreenPoint(corner.GetPoint(50));
  EXPECT_NEAR(onRay.x, 1920, 0.1);
  EXPECT_NEAR(onRay.y, 1080, 0.1);
}

// Size 5 is half the view's height, so 500 pixels cover 10 units at 50 pixels each, and the 2:1
// screen makes the half width 10. Depth does not move a point on the screen: y = 5 is the top edge
// even at z = 42.
TEST_F(CameraAndMaterials, OrthographicCameraMapsItsSizeToHalfTheScreenHeight) {
  Screen::SetSize(1000, 500);
  auto* cam = scene().CreateObject("Ortho")->AddComponent<Camera>();
  cam->orthographic = true;
  cam->orthographicSize = 5;
  ExpectNear(cam->WorldToScreenPoint({0, 5, 42}), {500, 500, 42}, 0.05f);
  ExpectNear(cam->WorldToScreenPoint({-10, -5, 1}), {0, 0, 1}, 0.05f);
  // Orthographic rays are parallel, so the pixel moves the origin instead of the direction: the
  // left edge starts at x = -10.
  Ray r = cam->ScreenPointToRay({0, 250});
  ExpectNear(r.direction, {0, 0, 1});
  EXPECT_NEAR(r.origin.x, -10, 1e-3);
}

}  // namespace
