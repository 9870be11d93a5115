// Another player's car as a window shows it: a roomsd on 127.0.0.1, a bot that owns a car
// painted blue on wheel set 6 and streams its pose, and this player's window, where the copy
// must stand painted on its wheels with the owner's name over it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SqlitePreferences.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/RichText.h"
#include "game/Boot.h"
#include "game/net/TuningOverNetwork.h"
#include "game/shell/ProfileStore.h"
#include "game/world/CarSpawn.h"
#include "platform/online/BotClient.h"
#include "platform/online/RoomsClient.h"
#include "tests/online/RoomsdProcess.h"
#include "tests/support/GameWindow.h"
#include "tests/support/TestSupport.h"

using namespace engine;
namespace wire = platform::wire;

namespace {

// Checks how a car owned by another player looks in this player's window, using a local room
// server and a bot as the other player. The bot creates the room, its car and the paint and wheel
// calls before this client joins, so the client has to receive them as a latecomer. After that the
// bot streams a pose while the engine runs, and the test checks the name label, the car's stance
// and the colours in a screenshot. Engine and bot share one thread, so waiting for the client goes
// through Frames, which advances both.
class OnlineWindow : public ::testing::Test, protected testsupport::GameWindow {
 protected:
  void SetUp() override {
    // A server that did not start fails the test, while a missing window merely skips it.
    ASSERT_TRUE(server.running());
    if (!OpenWindow(1280, 720)) GTEST_SKIP() << "no window could be opened";
  }
  void TearDown() override { CloseWindow(); }
  // Runs engine and bot until pred holds, or returns false after ms milliseconds of real time.
  // pred is asked before the first frame, so a condition already met costs none. This hides the
  // base class's Frames that takes a count.
  bool Frames(const std::function<bool()>& pred, int ms = 8000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > until) return false;
      engine_->Frame(1.0 / 60.0);
      bot.Poll(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  testsupport::RoomsdProcess server;
  platform::BotClient bot;
};

TEST_F(OnlineWindow, AnotherPlayersCarStandsPaintedOnItsWheelsUnderItsOwnersName) {
  game::ProfileStore::WriteText("game_mode", "multi");
  // This player's own car is red, so it cannot add to the blue pixels counted at the end.
  game::ProfileStore::WriteColor("pait_car_0", {0.85f, 0.1f, 0.1f, 1});
  SceneManager::Register("Online Window", testsupport::UnusedBuildIndex(), [](Scene& s) {
    Object* cam = s.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>()->backgroundColor = {0.55f, 0.7f, 0.9f, 1};
    cam->transform().SetPosition({3.5f, 2.2f, -1.5f});
    cam->transform().LookAt({0, 1.0f, 8});
    Object* sun = s.CreateObject("Sun");
    sun->AddComponent<Light>();
    sun->transform().LookAt({0.4f, -1, 0.6f});
    Object* ground = s.CreateObject("Ground");
    // One unit thick and centred at -0.5, so the top of the ground lies at y = 0.
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->transform().SetLocalScale({60, 1, 60});
    ground->AddComponent<MeshRenderer>()->sharedMaterials = {std::make_shared<Material>("Asphalt", Color(0.3f, 0.3f, 0.32f, 1))};
    ground->AddComponent<BoxCollider>();
  });
  SceneManager::LoadScene("Online Window");
  engine_->Frame(1.0 / 60.0);

  ASSERT_TRUE(bot.Connect("127.0.0.1", server.port(), "DRIVE V3.1", "Bea"));
  wire::RoomOptions o;
  o.maxPlayers = 6, o.custom = {{"levelIndex", Value(4)}}, o.lobbyKeys = {"levelIndex"};
  bot.Send(wire::CreateRoom{"1234", o});
  // The view number below is built from the bot's own number, which is 0 until the server has
  // given it one.
  ASSERT_TRUE(bot.WaitFor([&] { return bot.self() != 0; }));
  // Player 1 would get view 1001.
  const int32_t view = bot.self() * 1000 + 1;
  const Vec3 at{0, 0.05f, 8};
  const Quat facing = AngleAxis(235, kUp);
  bot.Send(wire::Instantiate{{view, 0, "NetVehicles/Car05_Corsa", at, facing}});
  // Buffered, so that the server also passes the call to players who join later, as this window's
  // client does. The single argument is a list: the view, then red, green and blue.
  bot.Send(wire::Rpc{view, 0, wire::Target::AllBuffered, game::TuningOverNetwork::kColorCall,
                     wire::PackArgs({Value(Value::List{Value(view), Value(0.1), Value(0.4), Value(1.0)})})});
  bot.Send(wire::Rpc{view, 0, wire::Target::AllBuffered, game::TuningOverNetwork::kWheelsCall,
                     wire::PackArgs({Value(Value::List{Value(view), Value(6)})})});

  auto& client = platform::RoomsClient::Get();
  client.settings.port = server.port();
  ASSERT_TRUE(client.ConnectUsingSettings("DRIVE V3.1"));
  ASSERT_TRUE(Frames([&] { return client.state() == platform::ClientState::ConnectedToMaster; }));
  // Asks for the same levelIndex that the bot's room lists in the lobby.
  ASSERT_TRUE(client.JoinRandomRoom({{"levelIndex", Value(4)}}, 0));
  // Being in the room is not enough: the test also needs the bot's car to have arrived.
  ASSERT_TRUE(Frames([&] { return client.inRoom() && client.FindView(view); }));
  // This player's own car beside it, painted from the profile.
  ASSERT_TRUE(client.Instantiate("NetVehicles/Car01_Pico", {-4.5f, 0.05f, 5}, AngleAxis(20, kUp)));
  // The values carry no names, so their order and types matter, hence the explicit int32_t and
  // float values. The last two repeat the paint and wheel set sent by the calls above, so stream
  // and calls agree.
  platform::state::Frame pose;
  for (int i = 0; i < 7; ++i) pose.Add(0.0f);
  pose.Add(int32_t(1)), pose.Add(int32_t(1)), pose.Add(false), pose.Add(false), pose.Add(1.0f), pose.Add(true), pose.Add(true),
      pose.Add(false), pose.Add(int32_t(0));
  pose.Add(at), pose.Add(facing), pose.Add(Vec3(0.0f)), pose.Add(Vec3(0.1f, 0.4f, 1.0f)), pose.Add(int32_t(6));
  int frames = 0;
  // The condition serves as a loop body: it sends one pose per pass and ends on the 91st, after 90
  // frames or 1.5 seconds of game time.
  Frames([&] {
    bot.SendState(view, pose);
    return ++frames > 90;
  });

  Object& theirs = client.FindView(view)->object();
  auto* label = theirs.FindChild("NameTag/playerName")->GetComponent<WorldText>();
  EXPECT_EQ(label->text, "Bea");
  EXPECT_TRUE(label->object().activeInHierarchy());
  // Standing on its wheels where the stream put it, not sunk into the ground or tipped over.
  EXPECT_NEAR(theirs.transform().position().y, at.y, 0.35f);
  // The y of the turned up vector is the cosine of the tilt, so 0.95 allows about 18 degrees.
  EXPECT_GT((theirs.transform().rotation() * kUp).y, 0.95f);

  std::string path = testsupport::TempDir() + "/online.png";
  ASSERT_TRUE(backend_->Screenshot(path));
  if (const char* keep = std::getenv("DRIVE_TEST_SCREENSHOTS")) backend_->Screenshot(std::string(keep) + "/online_remote_car.png");
  auto frame = Texture::FromFile(path);
  ASSERT_TRUE(frame);
  // Blue paint and the name board's white letters are both on screen.
  int blue = 0, white = 0;
  for (int y = 0; y < frame->height(); ++y)
    for (int x = 0; x < frame->width(); ++x) {
      const Color p = frame->GetPixel(x, y);
      // Unshaded paint of 0.1, 0.4, 1.0 passes, since 1.0 exceeds both 0.2 and 0.52. The
      // background of 0.55, 0.7, 0.9 fails, since 0.9 is less than twice its red.
      blue += p.b > 0.45f && p.b > p.r * 2 && p.b > p.g * 1.3f;
      white += p.r > 0.9f && p.g > 0.9f && p.b > 0.9f;
    }
  EXPECT_GT(blue, 2000);
  EXPECT_GT(white, 30);
}

}  // namespace
