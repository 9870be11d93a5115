// The window backend under a real display (Xvfb with software GL in the test run): a lit cube
// and UI quads are drawn, then the pixels are read back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "engine/audio/Register.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Register.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "engine/ui/DrawList.h"
#include "tests/support/TestSupport.h"


using namespace engine;

namespace {

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetConsole(std::getenv("DRIVE_TEST_LOG") != nullptr);
    if (!SdlBackend::DisplayAvailable()) GTEST_SKIP() << "no display";
    engine_ = std::make_unique<Engine>();
    RegisterRenderComponents();
    RegisterAudioComponents();
    SdlOptions opts;
    opts.width = 1280;
    opts.height = 720;
    opts.audio = false;
    opts.hidden = true;  // unmapped: other tests' windows and the X pointer cannot disturb it
    opts.msaaSamples = samples_;
    auto b = SdlBackend::Create(opts);
    if (!b) GTEST_SKIP() << "no window could be opened";
    backend_ = b.get();
    engine_->SetBackend(std::move(b));
    Application::SetTargetFrameRate(-1);
  }
  void TearDown() override { engine_.reset(); }

  void Load(const std::string& name, SceneAssembler assemble) {
    SceneManager::Register(name, testsupport::UnusedBuildIndex(), std::move(assemble));
    SceneManager::LoadScene(name);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine_->Frame(1.0 / 60.0);
  }
  // A pixel of the last frame, measured from the top left like the UI.
  Color PixelTopLeft(const Texture& frame, float x, float y) const {
    return frame.GetPixel(int(x), frame.height() - 1 - int(y));
  }

  std::unique_ptr<Engine> engine_;
  SdlBackend* backend_ = nullptr;
  int samples_ = -1;  // the window's multisampling: -1, as the render quality has it
};

// A window that asks for 4x multisampling outright (the quality setting's samples are not taken
// on a software rasteriser).
class MultisampledWindow : public Window {
 protected:
  MultisampledWindow() { samples_ = 4; }
};

void ExpectColor(Color got, Color want, float tol, const char* what) {
  EXPECT_NEAR(got.r, want.r, tol) << what;
  EXPECT_NEAR(got.g, want.g, tol) << what;
  EXPECT_NEAR(got.b, want.b, tol) << what;
}

float Brightness(Color c) { return c.r + c.g + c.b; }

TEST_F(Window, DrawsALitCubeAndTheUiDrawListOverIt) {
  const Color sky{0.1f, 0.2f, 0.3f, 1};
  Load("Window Cube", [sky](Scene& s) {
    Object* cam = s.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>()->backgroundColor = sky;
    cam->transform().SetPosition({0, 0, -4});
    Object* sun = s.CreateObject("Sun");
    sun->AddComponent<Light>();
    sun->transform().LookAt({1, 0, 1});  // shines along +x+z, onto the cube's left front face
    Object* cube = s.CreateObject("Cube");
    cube->AddComponent<MeshRenderer>()->sharedMaterials = {std::make_shared<Material>("Red", Color(1, 0, 0, 1))};
    cube->transform().SetEulerAngles({0, 45, 0});
  });

  auto checker = std::make_shared<Texture>(2, 2, Color::White());
  checker->SetPixel(0, 0, Color::Red());   // bottom left
  checker->SetPixel(0, 1, Color::Blue());  // top left
  engine_->OnBeforeDraw([checker] {
    auto& dl = FrameDrawList();
    DrawCommand button;
    button.corners[0] = {100, 180};  // bottom-left, top-left, top-right, bottom-right (y down)
    button.corners[1] = {100, 100};
    button.corners[2] = {300, 100};
    button.corners[3] = {300, 180};
    button.color = Color(0, 0.8f, 0.2f, 1);
    button.source = "Canvas/Button";
    dl.commands.push_back(button);
    DrawCommand image = button;
    image.corners[0] = {1000, 300};
    image.corners[1] = {1000, 100};
    image.corners[2] = {1200, 100};
    image.corners[3] = {1200, 300};
    image.color = Color::White();
    image.texture = checker;
    dl.commands.push_back(image);
    DrawCommand label = button;
    label.kind = DrawCommand::Kind::Text;
    label.text = "PLAY";
    label.fontSize = 40;
    label.align = TextAlign::MiddleCenter;
    label.color = Color::White();
    dl.commands.push_back(label);
  });
  Frames(3);
  ASSERT_EQ(backend_->drawableWidth(), 1280);
  ASSERT_EQ(Screen::width(), 1280);
  ASSERT_EQ(Screen::height(), 720);
  auto frame = backend_->ReadFrame();
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->width(), 1280);

  ExpectColor(PixelTopLeft(*frame, 5, 700), sky, 0.02f, "clear colour where nothing is drawn");
  ExpectColor(PixelTopLeft(*frame, 110, 170), Color(0, 0.8f, 0.2f), 0.02f, "button quad");
  ExpectColor(PixelTopLeft(*frame, 1010, 110), Color::Blue(), 0.02f, "texture top row at the quad's top");
  ExpectColor(PixelTopLeft(*frame, 1010, 290), Color::Red(), 0.02f, "texture bottom row at the quad's bottom");
  ExpectColor(PixelTopLeft(*frame, 1190, 290), Color::White(), 0.02f, "texture bottom right");

  // The label: some pixels of its box are white text, the rest the button colour.
  int white = 0;
  for (int y = 100; y < 180; ++y)
    for (int x = 100; x < 300; ++x) white += Brightness(PixelTopLeft(*frame, float(x), float(y))) > 2.8f;
  EXPECT_GT(white, 100) << "text was drawn";
  EXPECT_LT(white, 200 * 80 / 2);

  // The cube's two faces towards the camera: the one facing the light is lit, the other ambient.
  Camera* cam = Camera::main();
  ASSERT_TRUE(cam);
  Object* cube = SceneManager::active().Find("Cube");
  Vec3 litFace = cube->transform().TransformPoint({0, 0, -0.5f});   // faces (-1, 0, -1)
  Vec3 shadedFace = cube->transform().TransformPoint({0.5f, 0, 0});  // faces (1, 0, -1), edge-on to the light
  Vec3 a = cam->WorldToScreenPoint(litFace), b = cam->WorldToScreenPoint(shadedFace);
  Color lit = frame->GetPixel(int(a.x), int(a.y)), shaded = frame->GetPixel(int(b.x), int(b.y));
  ExpectColor(lit, Color(1, 0, 0), 0.03f, "the face turned to the light");
  EXPECT_GT(shaded.r, 0.1f) << "ambient light reaches the other face";
  EXPECT_LT(shaded.r, 0.5f);
  EXPECT_LT(shaded.g, 0.05f);
  EXPECT_GT(lit.r, shaded.r + 0.3f);

  std::set<uint32_t> colours;
  const auto& px = frame->rgba();
  for (size_t i = 0; i < px.size(); i += 4 * 97) colours.insert(px[i] | px[i + 1] << 8 | px[i + 2] << 16);
  EXPECT_GT(colours.size(), 4u) << "not blank";

  // DRIVE_TEST_SCREENSHOTS=<folder> keeps a copy to look at.
  if (const char* keep = std::getenv("DRIVE_TEST_SCREENSHOTS")) backend_->Screenshot(std::string(keep) + "/window_cube.png");
  std::string path = testsupport::TempDir() + "/frame.png";
  ASSERT_TRUE(backend_->Screenshot(path));
  auto back = Texture::FromFile(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width(), 1280);
  EXPECT_EQ(back->GetPixel(int(a.x), int(a.y)), lit);
  EXPECT_FALSE(backend_->Screenshot(testsupport::TempDir() + "/frame.txt"));
  EXPECT_FALSE(backend_->Screenshot("/no/such/folder/frame.png"));
}

// A street of boxes, spheres and a mirrored box, all static or all moving, with a camera that
// culls by distance and props that cull sooner.
void AssembleStreet(Scene& s, bool isStatic) {
  Object* cam = s.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  auto* c = cam->AddComponent<Camera>();
  c->backgroundColor = Color(0.5f, 0.7f, 0.9f, 1);
  c->cullDistance = 90;
  cam->transform().SetPosition({0, 2, -6});
  cam->transform().LookAt({0, 1, 20});
  Object* sun = s.CreateObject("Sun");
  sun->AddComponent<Light>();
  sun->transform().SetEulerAngles({50, -30, 0});
  std::vector<std::shared_ptr<Material>> paints;
  for (int i = 0; i < 4; ++i) paints.push_back(std::make_shared<Material>("Paint", Color(0.3f + 0.2f * float(i), 0.5f, 0.8f - 0.2f * float(i), 1)));
  auto add = [&](const char* mesh, Vec3 at, Vec3 scale, int paint, float cull = 0) {
    Object* o = s.CreateObject("Piece");
    o->SetStatic(isStatic);
    auto* r = o->AddComponent<MeshRenderer>();
    r->mesh = mesh;
    r->sharedMaterials = {paints[size_t(paint % 4)]};
    r->cullDistance = cull;
    o->transform().SetPosition(at);
    o->transform().SetLocalScale(scale);
  };
  add("box", {0, -0.1f, 100}, {12, 0.2f, 220}, 0);  // the road
  for (int i = 0; i < 30; ++i) {
    const float z = float(i) * 7;
    add("box", {-9, 4 + float(i % 3) * 2, z}, {6, 8 + float(i % 3) * 4, 6}, i);  // buildings
    add("box", {9, 5, z + 3}, {-6, 10, 6}, i + 1);                               // mirrored ones
    add("sphere", {-5, 3, z}, {0.8f, 0.8f, 0.8f}, 2, 40);                       // lamps, culled at 40 m
  }
}

TEST_F(Window, StaticBatchesDrawTheSamePictureAsRenderersOneByOne) {
  std::shared_ptr<Texture> frames[2];
  const int moving = testsupport::UnusedBuildIndex();
  SceneManager::Register("Street Moving", moving, [](Scene& s) { AssembleStreet(s, false); });
  SceneManager::Register("Street Static", moving + 1, [](Scene& s) { AssembleStreet(s, true); });
  for (int isStatic = 0; isStatic < 2; ++isStatic) {
    SceneManager::LoadScene(isStatic ? "Street Static" : "Street Moving");
    Frames(2);
    frames[isStatic] = backend_->ReadFrame();
    ASSERT_TRUE(frames[isStatic]);
    if (const char* keep = std::getenv("DRIVE_TEST_SCREENSHOTS"))
      backend_->Screenshot(std::string(keep) + (isStatic ? "/street_static.png" : "/street_moving.png"));
  }
  // The same pixels but along a few triangle edges, where merged vertices round differently.
  const auto& a = frames[0]->rgba();
  const auto& b = frames[1]->rgba();
  ASSERT_EQ(a.size(), b.size());
  size_t differ = 0;
  for (size_t i = 0; i < a.size(); i += 4)
    differ += std::abs(int(a[i]) - int(b[i])) + std::abs(int(a[i + 1]) - int(b[i + 1])) + std::abs(int(a[i + 2]) - int(b[i + 2])) > 12;
  EXPECT_LT(differ, a.size() / 4 / 200) << "pixels that differ";
  // Something of the street was drawn (not only the sky), and the far lamps were culled.
  std::set<uint32_t> colours;
  for (size_t i = 0; i < b.size(); i += 4 * 31) colours.insert(b[i] | b[i + 1] << 8 | b[i + 2] << 16);
  EXPECT_GT(colours.size(), 8u);
}

// One static chunk's balls: each takes the version its own distance allows (the near one whole,
// the far one coarser, though the chunk reaches the eye), and one behind a building is not
// drawn at all, nor a box in a square of the building's chunk that the building hides.
TEST_F(Window, StaticPosesTakeTheirOwnLevelAndThoseBehindBuildingsAreLeftOut) {
  Load("Balls", [](Scene& s) {
    Object* cam = s.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>();
    cam->transform().SetPosition({0, 2, -2});
    cam->transform().LookAt({0, 2, 30});
    auto place = [&](const char* mesh, Vec3 at, Vec3 size) {
      Object* o = s.CreateObject(mesh);
      o->SetStatic(true);
      o->AddComponent<MeshRenderer>()->mesh = mesh;
      o->transform().SetPosition(at);
      o->transform().SetLocalScale(size);
    };
    place("sphere", {2, 2, 4}, Vec3(3));     // near
    place("sphere", {6, 2, 60}, Vec3(3));    // far, in the same chunk
    place("box", {-11, 10, 25}, {18, 20, 10});  // a building...
    place("sphere", {-10, 2, 50}, Vec3(3));  // ... and a ball wholly behind it
    place("box", {-10, 1, 52}, Vec3(2));     // and a box
  });
  Frames(2);
  auto triangles = [](const std::shared_ptr<const Mesh>& m) { return m->indices.size() / 3; };
  const auto sphere = Mesh::Primitive("sphere");
  std::set<size_t> coarser;
  for (auto m = sphere->coarse; m; m = m->coarse) coarser.insert(triangles(m));
  const size_t drawn = backend_->lastDrawStats().triangles;
  ASSERT_GT(drawn, triangles(sphere) + 12);
  EXPECT_EQ(coarser.count(drawn - triangles(sphere) - 12), 1u)
      << drawn << " triangles: the building, the near ball whole and the far one in one coarser version, no more";
}

TEST_F(Window, RoundedBoxesAndLargeTextAreSharpAndEachRunOfAKindIsOneDrawCall) {
  Load("Window Shapes", [](Scene&) {});
  auto blue = std::make_shared<Texture>(4, 4, Color::Blue());
  auto quad = [](float x0, float y0, float x1, float y1, Color c) {
    DrawCommand q;
    q.corners[0] = {x0, y1};
    q.corners[1] = {x0, y0};
    q.corners[2] = {x1, y0};
    q.corners[3] = {x1, y1};
    q.color = c;
    return q;
  };
  engine_->OnBeforeDraw([&] {
    auto& dl = FrameDrawList().commands;
    DrawCommand fill = quad(100, 100, 500, 300, Color(1, 0.5f, 0, 1));
    fill.cornerRadius = 60;
    fill.texture = blue;  // a rounded box draws its shape, not its picture
    dl.push_back(fill);
    DrawCommand ring = quad(600, 100, 1000, 300, Color::White());
    ring.cornerRadius = 1000;  // round ends
    ring.outline = 8;
    dl.push_back(ring);
    DrawCommand picture = quad(100, 400, 200, 500, Color::White());
    picture.texture = blue;
    dl.push_back(picture);
    DrawCommand title = quad(600, 330, 1000, 710, Color::White());
    title.kind = DrawCommand::Kind::Text;
    title.text = "H";
    title.fontSize = 300;
    title.align = TextAlign::MiddleCenter;
    dl.push_back(title);
  });
  Frames(2);
  auto frame = backend_->ReadFrame();
  ASSERT_TRUE(frame);
  auto at = [&](float x, float y) { return PixelTopLeft(*frame, x, y); };
  ExpectColor(at(300, 200), Color(1, 0.5f, 0), 0.02f, "the box's middle");
  ExpectColor(at(104, 104), Color::Black(), 0.02f, "its corner lies outside the radius");
  ExpectColor(at(300, 101), Color(1, 0.5f, 0), 0.02f, "its straight top edge");
  ExpectColor(at(100 + 60 - 60 * 0.7071f + 3, 100 + 60 - 60 * 0.7071f + 3), Color(1, 0.5f, 0), 0.05f, "inside the arc");
  // Across the arc from outside to inside the coverage rises within about a pixel.
  int between = 0;
  for (int k = 0; k < 40; ++k) {
    const float r = Brightness(at(100 + float(k) * 0.5f, 100 + float(k) * 0.5f));
    between += r > 0.1f && r < 1.4f;
  }
  EXPECT_LE(between, 4) << "a smooth edge one pixel wide, not a blurred picture";
  EXPECT_GE(between, 1) << "smoothed, not jagged";
  ExpectColor(at(800, 200), Color::Black(), 0.02f, "an outline is hollow");
  ExpectColor(at(800, 104), Color::White(), 0.02f, "and drawn along its edge");
  ExpectColor(at(604, 200), Color::White(), 0.02f, "with round ends");
  ExpectColor(at(150, 450), Color::Blue(), 0.02f, "a picture from the atlas");
  // The H's stems, drawn ten times the size of a small atlas's glyphs: their edges stay sharp.
  int stems = 0, soft = 0;
  for (int x = 600; x < 1000; ++x) {
    const float b = Brightness(at(float(x), 430));
    stems += b > 2.8f;
    soft += b > 0.3f && b < 2.7f;
  }
  EXPECT_GT(stems, 40) << "the glyph was drawn";
  EXPECT_LE(soft, 8) << "four edges, each within two pixels";
  EXPECT_EQ(backend_->uiDrawCalls(), 2u) << "the shapes in one, the picture and the text from one atlas in another";
  if (const char* keep = std::getenv("DRIVE_TEST_SCREENSHOTS")) backend_->Screenshot(std::string(keep) + "/window_shapes.png");
}

// A known picture: a box of one flat colour (white ambient light, no sun), turned so its edges
// slant, before the sky; over it a UI line one pixel wide.
const Color kSky{0.1f, 0.2f, 0.3f, 1}, kPaint{0.2f, 0.6f, 0.9f, 1};
void AssembleFlatBox(Scene& s) {
  s.GetOrAddSystem<SceneLighting>()->ambientLight = Color::White();
  Object* cam = s.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->AddComponent<Camera>()->backgroundColor = kSky;
  cam->transform().SetPosition({0, 0, -5});
  Object* box = s.CreateObject("Box");
  box->AddComponent<MeshRenderer>()->sharedMaterials = {std::make_shared<Material>("Paint", kPaint)};
  box->transform().SetLocalScale({2, 2, 2});
  box->transform().SetEulerAngles({0, 0, 30});
}
void AddUiLine() {
  DrawCommand line;
  line.corners[0] = {641, 300};
  line.corners[1] = {641, 200};
  line.corners[2] = {642, 200};
  line.corners[3] = {642, 300};
  line.color = Color::White();
  FrameDrawList().commands.push_back(line);
}
// Pixels along the middle row that are neither sky nor paint: smoothed edges.
int EdgeBlends(const Texture& frame) {
  int blends = 0;
  for (int x = 0; x < frame.width(); ++x) {
    const Color c = frame.GetPixel(x, frame.height() / 2);
    auto near = [&](const Color& k) { return std::abs(c.r - k.r) + std::abs(c.g - k.g) + std::abs(c.b - k.b) < 0.04f; };
    blends += !near(kSky) && !near(kPaint);
  }
  return blends;
}

// The screenshot path (the last frame drawn again and read before the swap) with a lower
// resolution scale: the picture is there, the 3D view stretched over the window, the UI sharp.
void ExpectTheKnownPicture(SdlBackend& backend, const char* what) {
  const std::string path = testsupport::TempDir() + "/quality.png";
  ASSERT_TRUE(backend.Screenshot(path)) << what;
  auto frame = Texture::FromFile(path);
  ASSERT_TRUE(frame) << what;
  ASSERT_EQ(frame->width(), 1280) << what;
  auto topLeft = [&](int x, int y) { return frame->GetPixel(x, frame->height() - 1 - y); };
  ExpectColor(topLeft(640, 360), kPaint, 0.02f, what);
  ExpectColor(topLeft(20, 20), kSky, 0.02f, what);
  ExpectColor(topLeft(641, 250), Color::White(), 0.02f, what);
  EXPECT_GT(std::abs(topLeft(643, 250).r - 1.0f), 0.5f) << what << ": the UI line stays one pixel wide";
  EXPECT_GT(std::abs(topLeft(639, 250).r - 1.0f), 0.5f) << what;
}

TEST_F(Window, AScaledDownViewIsStretchedOverTheWindowAndTheUiStaysSharp) {
  Load("Flat Box", AssembleFlatBox);
  engine_->OnBeforeDraw(AddUiLine);
  for (float scale : {1.0f, 0.5f, 0.75f}) {
    RenderQuality q;
    q.resolutionScale = scale;
    RenderSystem::SetCurrentQuality(q);
    Frames(2);
    ExpectTheKnownPicture(*backend_, scale == 1 ? "full resolution" : "scaled");
    auto frame = backend_->ReadFrame();
    ASSERT_TRUE(frame);
    if (scale == 1) EXPECT_EQ(EdgeBlends(*frame), 0) << "no multisampling: hard edges";
    else EXPECT_GT(EdgeBlends(*frame), 0) << "stretched: softened edges";
  }
}

TEST_F(MultisampledWindow, MultisamplingSmoothsEdgesAndScreenshotsStillWork) {
  if (backend_->msaaSamples() == 0) GTEST_SKIP() << "the driver offers no multisampling";
  EXPECT_GE(backend_->msaaSamples(), 2);
  Load("Flat Box", AssembleFlatBox);
  engine_->OnBeforeDraw(AddUiLine);
  Frames(2);
  ExpectTheKnownPicture(*backend_, "multisampled");
  if (const char* keep = std::getenv("DRIVE_TEST_SCREENSHOTS")) backend_->Screenshot(std::string(keep) + "/multisampled.png");
  auto frame = backend_->ReadFrame();
  ASSERT_TRUE(frame);
  EXPECT_GT(EdgeBlends(*frame), 0) << "slanted edges blend into the sky";
  RenderQuality q;
  q.resolutionScale = 0.5f;
  RenderSystem::SetCurrentQuality(q);
  Frames(2);
  ExpectTheKnownPicture(*backend_, "multisampled and scaled");
}

// A blob shadow darkens the ground under its object while shadows are on, and only then.
TEST_F(Window, BlobShadowsDarkenTheGroundUnderACarWhenShadowsAreOn) {
  Load("Shadow", [](Scene& s) {
    s.GetOrAddSystem<SceneLighting>()->ambientLight = Color::White();
    Object* cam = s.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>();
    cam->transform().SetPosition({0, 10, -0.01f});
    cam->transform().LookAt({0, 0, 0});
    Object* ground = s.CreateObject("Ground");
    ground->SetStatic(true);
    ground->AddComponent<MeshRenderer>()->sharedMaterials = {std::make_shared<Material>("Road", Color(0.8f, 0.8f, 0.8f, 1))};
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->transform().SetLocalScale({30, 1, 30});
    s.CreateObject("Car")->AddComponent<BlobShadow>();
  });
  for (bool shadows : {true, false}) {
    RenderQuality q;
    q.shadows = shadows;
    RenderSystem::SetCurrentQuality(q);
    Frames(2);
    auto frame = backend_->ReadFrame();
    ASSERT_TRUE(frame);
    const Color centre = PixelTopLeft(*frame, 640, 360), aside = PixelTopLeft(*frame, 100, 360);
    ExpectColor(aside, Color(0.8f, 0.8f, 0.8f), 0.02f, "the ground away from the car");
    if (shadows) EXPECT_LT(centre.r, 0.5f) << "shade under the car";
    else ExpectColor(centre, Color(0.8f, 0.8f, 0.8f), 0.02f, "no shade with shadows off");
  }
}

TEST_F(Window, WithoutACameraOnlyTheUiIsDrawnAndTheWindowFollowsItsSize) {
  Load("Window Empty", [](Scene&) {});
  engine_->OnBeforeDraw([] {
    DrawCommand q;
    q.corners[0] = {0, 100};
    q.corners[1] = {0, 0};
    q.corners[2] = {100, 0};
    q.corners[3] = {100, 100};
    q.color = Color(1, 1, 0, 0.5f);  // half transparent over black
    q.clip = true;                   // only its left half shows
    q.clipMin = {0, 0};
    q.clipMax = {50, 100};
    FrameDrawList().commands.push_back(q);
  });
  backend_->SetWindowSize(800, 600);
  Frames(2);
  EXPECT_EQ(Screen::width(), backend_->drawableWidth());
  auto frame = backend_->ReadFrame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width(), backend_->drawableWidth());
  ExpectColor(PixelTopLeft(*frame, 20, 50), Color(0.5f, 0.5f, 0), 0.02f, "blended over the black clear");
  ExpectColor(PixelTopLeft(*frame, 80, 50), Color(0, 0, 0), 0.01f, "clipped away");
}

}  // namespace
