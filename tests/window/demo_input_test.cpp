// Real input through SDL's event queue, and the engine demo scene driven by it in the window.
#include <gtest/gtest.h>

#include "content/EngineDemo.h"
#include "engine/audio/AudioOutput.h"
#include "engine/audio/Register.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/Application.h"
#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Register.h"
#include "engine/render/Texture.h"
#include "engine/ui/Register.h"
#include "engine/ui/Ui.h"

using namespace engine;

namespace {

// Feeds synthetic mouse, key, finger, focus and quit events through a hidden SDL window and checks
// what the engine makes of them. The first test reads the input state, the game clock and the
// pause notices; the second clicks a button and a slider in a demo scene, then checks the
// material, sound, text and pixels. A simulated event shows its effect after the next engine
// frame, so the tests alternate Simulate calls with Frames. The fixture hands the backend to the
// engine and keeps a plain pointer to it for sending events.
class PauseProbe : public Component {
 public:
  // Kept in order of arrival, so a repeated focus event that wrongly got through would show as an
  // extra entry.
  std::vector<bool> notices;
  void OnApplicationPause(bool paused) override { notices.push_back(paused); }
};

class WindowInput : public ::testing::Test {
 protected:
  // A skip here keeps the test body from running, so the tests can use backend_ without a null
  // check. TearDown still runs and copes with an engine that was never made.
  void SetUp() override {
    Log::SetConsole(std::getenv("DRIVE_TEST_LOG") != nullptr);
    if (!SdlBackend::DisplayAvailable()) GTEST_SKIP() << "no display";
    engine_ = std::make_unique<Engine>();
    RegisterRenderComponents();
    RegisterAudioComponents();
    RegisterUiComponents();
    SdlOptions opts;
    opts.hidden = true;  // unmapped: only our own synthetic events reach it, even beside other windows
    auto b = SdlBackend::Create(opts);
    if (!b) GTEST_SKIP() << "no window could be opened";
    // Taken before the move below, which leaves b empty.
    backend_ = b.get();
    engine_->SetBackend(std::move(b));
    Application::SetTargetFrameRate(-1);
    SceneManager::Register("Input Probe", 940, [](Scene&) {});
  }
  void TearDown() override { engine_.reset(); }
  // A fixed step of a sixtieth of a second, whatever the real time spent.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine_->Frame(1.0 / 60.0);
  }
  // A pixel position from the bottom left (engine screen space) to a window point.
  Vec2 WindowPoint(Vec2 screen) const { return {screen.x, float(backend_->drawableHeight()) - screen.y}; }

  // Owns the backend too, so backend_ must not be used once TearDown has reset this.
  std::unique_ptr<Engine> engine_;
  SdlBackend* backend_ = nullptr;
};

TEST_F(WindowInput, EventsReachTheInputStateWithTheOriginAtTheBottomLeft) {
  SceneManager::LoadScene("Input Probe");
  auto* probe = SceneManager::active().CreateObject("Probe")->AddComponent<PauseProbe>();
  // A reference to the engine's own state, so it shows new values after later frames.
  const InputState& in = engine_->input();
  const float h = float(backend_->drawableHeight());
  Frames(3);  // whatever the window system sends a new window comes and goes first

  backend_->SimulateMouseButton({200, 100}, 0, true);
  backend_->SimulateKey(Key::W, true);
  backend_->SimulateKey(Key::Space, true);
  Frames(1);
  // Window points count y down from the top and the engine counts up from the bottom: in a window
  // 720 high, 100 becomes 620.
  EXPECT_EQ(in.mousePosition, Vec2(200, h - 100));
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetKeyDown(Key::W));
  EXPECT_TRUE(Input::GetKeyDown(Key::Space));
  EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 1);

  // Space gets no release here, so the check below proves that a key stays held without new
  // events.
  backend_->SimulateMouseButton({210, 100}, 0, false);
  backend_->SimulateKey(Key::W, false);
  // Finger positions are fractions of the window from its top left, so 0.25 down is 0.75 of the
  // height from the bottom.
  backend_->SimulateFinger(77, {0.25f, 0.25f}, TouchPhase::Began);
  Frames(1);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_TRUE(Input::GetKeyUp(Key::W));
  EXPECT_FALSE(Input::GetKey(Key::W));
  EXPECT_TRUE(Input::GetKey(Key::Space));
  ASSERT_EQ(Input::touchCount(), 1);
  Touch t = Input::GetTouch(0);
  EXPECT_EQ(t.fingerId, 0) << "fingers are numbered from 0";
  EXPECT_EQ(t.phase, TouchPhase::Began);
  EXPECT_NEAR(t.position.x, 0.25f * float(backend_->drawableWidth()), 0.5);
  EXPECT_NEAR(t.position.y, 0.75f * h, 0.5);

  backend_->SimulateFinger(77, {0.5f, 0.25f}, TouchPhase::Moved);
  Frames(1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  backend_->SimulateFinger(77, {0.5f, 0.25f}, TouchPhase::Ended);
  Frames(1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  // An ended touch is still listed in the frame that reports it and is gone one frame later.
  Frames(1);
  EXPECT_EQ(Input::touchCount(), 0);

  backend_->SimulateFocus(false);
  Frames(1);
  // Read after the frame that handles the focus loss, so the three frames that follow must add
  // nothing.
  const double pausedAt = Time::time();
  Frames(3);
  EXPECT_TRUE(Application::isPaused());
  EXPECT_EQ(Time::time(), pausedAt) << "the game clock stands while the window lacks focus";
  backend_->SimulateFocus(false);  // a repeat changes nothing
  backend_->SimulateFocus(true);
  Frames(1);
  EXPECT_EQ(probe->notices, (std::vector<bool>{true, false}));
  EXPECT_GT(Time::time(), pausedAt);

  EXPECT_FALSE(Application::quitRequested());
  backend_->SimulateQuit();
  Frames(1);
  EXPECT_TRUE(Application::quitRequested()) << "closing the window quits";
}

TEST_F(WindowInput, TheDemoButtonRecoloursTheCubeAndTheSliderSetsTheSpin) {
  content::RegisterEngineDemo();
  SceneManager::LoadScene("EngineDemo");
  // Empties the record so that the count of clicks below starts from here.
  AudioOutput::Get().ClearRecord();
  Frames(3);
  Scene& s = SceneManager::active();
  auto* cube = s.Find("Demo Cube")->GetComponent<MeshRenderer>();
  Object* button = s.FindByPath("Demo Canvas/Panel/ChangeColor");
  Object* slider = s.FindByPath("Demo Canvas/Panel/Spin Speed");
  ASSERT_TRUE(cube && button && slider);
  const Color before = cube->DrawMaterial(0)->color();
  // A point a little above the cube's centre. It is already measured from the bottom left, as
  // GetPixel expects, so it needs no WindowPoint.
  Vec3 cubeOnScreen = Camera::main()->WorldToScreenPoint(cube->transform().position() + Vec3(0, 0.79f, 0));
  Color topBefore = backend_->ReadFrame()->GetPixel(int(cubeOnScreen.x), int(cubeOnScreen.y));

  auto centre = [](Object* o) {
    auto c = o->GetComponent<RectTransform>()->GetWorldCorners();
    // Corners 0 and 2 lie diagonally opposite, so their mean is the centre.
    return (c[0] + c[2]) * 0.5f;
  };
  Vec2 at = WindowPoint(centre(button));
  backend_->SimulateMouseMove(at);
  backend_->SimulateMouseButton(at, 0, true);
  Frames(1);
  // Press and release fall in separate frames, so the button sees one and then the other.
  backend_->SimulateMouseButton(at, 0, false);
  Frames(2);
  const Color after = cube->DrawMaterial(0)->color();
  EXPECT_NE(after, before) << "the click changed the cube's own material";
  EXPECT_EQ(cube->DrawMaterial(0)->name, "Demo Cube Material (Instance)");
  EXPECT_EQ(AudioOutput::Get().CountPlayed("click"), 1u);
  Color topAfter = backend_->ReadFrame()->GetPixel(int(cubeOnScreen.x), int(cubeOnScreen.y));
  EXPECT_NE(topAfter, topBefore) << "and the window shows it";

  // Press at the slider's right end: full speed.
  auto corners = slider->GetComponent<RectTransform>()->GetWorldCorners();
  // One pixel inside the right edge, so that the press still lands on the slider, and halfway
  // between its bottom and top.
  Vec2 end = WindowPoint({corners[2].x - 1, (corners[0].y + corners[1].y) * 0.5f});
  backend_->SimulateMouseMove(end);
  backend_->SimulateMouseButton(end, 0, true);
  Frames(1);
  backend_->SimulateMouseButton(end, 0, false);
  Frames(1);
  EXPECT_NEAR(slider->GetComponent<Slider>()->value(), 360, 2);
  auto* status = s.FindByPath("Demo Canvas/Panel/Status/Text")->GetComponent<Text>();
  // The one pixel inset leaves the value just short of 360: the text may read 358 or 359, but 360
  // would not match.
  EXPECT_NE(status->text.find("Spin: 35"), std::string::npos) << status->text;

  if (const char* keep = std::getenv("DRIVE_TEST_SCREENSHOTS")) backend_->Screenshot(std::string(keep) + "/engine_demo.png");
}

}  // namespace
