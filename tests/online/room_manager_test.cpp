// The city's online start against a real roomsd: the alone path when the game may not go
// online or cannot, the way into a four-digit room when it can, and the fall-back to playing
// alone when the way fails, so that a car is always spawned exactly once.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"
#include "game/net/OnlineRoomManager.h"
#include "game/shell/ProfileStore.h"
#include "platform/online/BotClient.h"
#include "platform/online/RoomsClient.h"
#include "tests/online/RoomsdProcess.h"
#include "tests/support/TestSupport.h"

namespace {

using game::OnlineRoomManager;
using game::ProfileStore;
namespace wire = platform::wire;

// Watches the city's spawner: on a canvas with no spawn points, its Spawn logs one error line
// and places nothing, so each such line is one call. The room state is read as the call is seen.
struct SpawnProbe {
  // Taken when the probe is made, so spawner lines logged earlier, by a previous case for
  // instance, are not counted.
  uint64_t mark = engine::Log::Written();
  bool inRoomAtSpawn = false;
  int seen = 0;
  int Count() {
    // The count starts from the mark again on every call, so polling it many times for one spawn
    // still gives 1.
    int n = 0;
    for (const auto& line : engine::Log::CapturedSince(mark))
      if (line.text.find("SpawnSinglePlayer: no spawn points") != std::string::npos) ++n;
    // The room state is sampled once, on the first poll that finds a spawn. A second spawn raises
    // the count but leaves this answer as it was.
    if (n > seen && seen == 0) inRoomAtSpawn = platform::RoomsClient::Get().inRoom();
    seen = n;
    return n;
  }
};

class RoomManager : public testsupport::GameTest {
 protected:
  // The profile, the port and the probe are all in place before the manager is created, so its
  // first frame already sees them. A false tutorialEnded writes nothing rather than a zero, so it
  // only works while nothing has written the key yet.
  void Start(bool tutorialEnded, const std::string& mode, uint16_t port) {
    if (tutorialEnded) ProfileStore::WriteInt("tutorial_ended", 1);
    ProfileStore::WriteText("game_mode", mode);
    ProfileStore::WriteText("PlayerName", "Alice");
    auto& c = platform::RoomsClient::Get();
    c.settings.port = port;
    c.settings.connectTimeoutSeconds = 1;
    engine::Object* canvas = scene().CreateObject("DriveCanvas Online");
    spawner = canvas->AddComponentByName("SpawnSinglePlayer");
    probe = std::make_unique<SpawnProbe>();
    manager = scene().CreateObject("OnlineRoomManager")->AddComponent<OnlineRoomManager>();
    manager->onlineTimeout = 3;
  }
  // The predicate is tested before the deadline, so a condition that already holds returns true
  // without running a frame. The short sleep gives the separate server process wall-clock time to
  // answer. The default of 5000 ms outlasts the one-second connect timeout set in Start.
  bool Frames(const std::function<bool()>& pred, int ms = 5000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > until) return false;
      RunFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  testsupport::RoomsdProcess server;
  std::unique_ptr<SpawnProbe> probe;
  engine::Component* spawner = nullptr;
  OnlineRoomManager* manager = nullptr;
};

TEST_F(RoomManager, PlaysAloneUnlessTheTutorialIsDoneTheModeIsMultiAndTheServerAnswers) {
  // Each case breaks exactly one of the three conditions and meets the other two. The case without
  // the tutorial has to stay first, because Start never clears tutorial_ended once a later case
  // has set it.
  struct Case {
    bool tutorial;
    const char* mode;
    bool serverUp;
  } cases[] = {{false, "multi", true}, {true, "single", true}, {true, "multi", false}};
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.tutorial ? " tutorial" : "") + (c.serverUp ? " server" : ""));
    testsupport::RoomsdProcess local;
    uint16_t port = local.port();
    // The port was read while the process ran, so the stopped case dials a port where nobody
    // answers any more.
    if (!c.serverUp) local.Stop();
    Start(c.tutorial, c.mode, port);
    ASSERT_TRUE(Frames([&] { return probe->Count() > 0; }));
    // Thirty more frames give a wrongly repeated spawn time to show up before the count is
    // compared with 1.
    RunFrames(30);
    EXPECT_EQ(probe->Count(), 1);
    EXPECT_FALSE(probe->inRoomAtSpawn);
    // Two of the cases start with "multi" in the profile, so this also shows that the manager
    // writes the mode back when it plays alone.
    EXPECT_EQ(ProfileStore::ReadText("game_mode"), "single");
    EXPECT_EQ(platform::RoomsClient::Get().state(), platform::ClientState::Disconnected);
    EXPECT_FALSE(platform::RoomsClient::Get().offlineMode()) << "disconnect turns offline mode off again";
    // The canvas and the manager go before the next case, and the single frame lets the
    // destruction happen. Otherwise an old manager could still act on the settings of the next
    // Start, which sets both pointers anew.
    engine::Destroy(&spawner->object());
    engine::Destroy(&manager->object());
    RunFrames(1);
  }
}

TEST_F(RoomManager, GoesOnlineIntoAFourDigitRoomThatTheNextPlayerJoins) {
  Start(true, "multi", server.port());
  ASSERT_TRUE(Frames([&] { return probe->Count() > 0; }));
  // Fatal on purpose: the room name is parsed next, and std::stoi throws on text that holds no
  // number.
  ASSERT_TRUE(probe->inRoomAtSpawn);
  auto& c = platform::RoomsClient::Get();
  int n = std::stoi(c.roomName());
  EXPECT_GE(n, 1000);
  EXPECT_LE(n, 1999);
  EXPECT_EQ(c.nickName(), "Alice");
  EXPECT_EQ(ProfileStore::ReadText("game_mode"), "multi");
  // The server has no rooms yet, so the random join has to fail first, and this line shows the
  // room came from that path.
  EXPECT_TRUE(engine::Log::Contains("Joining to random room has failed!, Creating new room..."));

  platform::BotClient bob;
  ASSERT_TRUE(bob.Connect("127.0.0.1", server.port(), OnlineRoomManager::kGameVersion, "Bob"));
  // Bob searches with the manager's own version and properties, so he finds the room only if the
  // manager created it with matching ones. The 0 asks for no particular room size.
  bob.Send(wire::JoinRandom{OnlineRoomManager::CreateRoomProperties(), 0});
  ASSERT_TRUE(bob.WaitFor([&] { return bob.self() != 0; }));
  EXPECT_EQ(bob.Last<wire::JoinedRoom>()->room, c.roomName());
  bool aliceNamed = false;
  for (auto& p : bob.Last<wire::JoinedRoom>()->players) aliceNamed |= p.name == "Alice";
  EXPECT_TRUE(aliceNamed);
  ASSERT_TRUE(Frames([&] { return c.players().size() == 2; }));
  // Bob's arrival reaches Alice's client while frames run, and it must not set off a second spawn.
  RunFrames(30);
  EXPECT_EQ(probe->Count(), 1);
}

TEST_F(RoomManager, FallsBackToPlayingAloneWhenNoRoomCanBeMade) {
  // This server may hold one room only. The holder takes that place with a closed room, so a
  // random join cannot enter it and creating another fails too.
  testsupport::RoomsdProcess full({"--rooms", "1"});
  platform::BotClient holder;
  ASSERT_TRUE(holder.Connect("127.0.0.1", full.port(), OnlineRoomManager::kGameVersion, "Holder"));
  wire::RoomOptions closed;
  closed.open = false;
  holder.Send(wire::CreateRoom{"1111", closed});
  // The room must exist before the manager starts, or the manager could take the only place
  // itself.
  ASSERT_TRUE(holder.WaitFor([&] { return holder.self() != 0; }));
  Start(true, "multi", full.port());
  ASSERT_TRUE(Frames([&] { return probe->Count() > 0; }));
  EXPECT_FALSE(probe->inRoomAtSpawn);
  EXPECT_EQ(ProfileStore::ReadText("game_mode"), "single");
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "Online play failed (creating a room failed"));
  RunFrames(30);
  EXPECT_EQ(probe->Count(), 1);
}

}  // namespace
