// Online play in the game against a real roomsd: a car's paint and wheels reach a player who
// joins later, each car is dressed once, remote copies are scenery with their owner's name over
// them, a leaving player's car and map icon go, and the drag race starts against another
// player's car. The other player is a BotClient speaking the protocol, so each test knows
// exactly what the room was told.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RichText.h"
#include "game/events/DragRace.h"
#include "game/map/Map.h"
#include "game/net/NetworkedCarSync.h"
#include "game/net/OwnershipFilters.h"
#include "game/net/TuningOverNetwork.h"
#include "game/shell/PopupManager.h"
#include "game/shell/ProfileStore.h"
#include "game/world/CarSpawn.h"
#include "game/world/Teleporters.h"
#include "platform/countdown/CountdownTimer.h"
#include "platform/online/BotClient.h"
#include "platform/online/RoomsClient.h"
#include "platform/vehicle/EngineSound.h"
#include "platform/vehicle/VehicleController.h"
#include "tests/online/RoomsdProcess.h"
#include "tests/support/TestSupport.h"

namespace {

using game::ProfileStore;
using game::TuningOverNetwork;
using platform::BotClient;
using platform::RoomsClient;
namespace wire = platform::wire;

// Used both as the local template path and as the prefab name a bot sends, so a bot's car and the
// player's own are built from one template. The profile entries ending in "car_0" are the ones
// this car reads.
constexpr const char* kCar = "NetVehicles/Car01_Pico";

// Packs a looks call's arguments into one list, which then travels as the call's single argument.
// The owner test reads it back that way: one value, itself a list, with the view id first.
engine::Value::List Args(std::initializer_list<engine::Value> v) { return engine::Value::List(v); }

// The fixture runs the game client on the test's own thread, with a separate server for each test.
// Tests keep the bots alive through their own pointers, while the fixture only borrows them for
// polling.
class OnlinePlay : public testsupport::GameTest {
 protected:
  // The port has to be set before ConnectUsingSettings is called. The solo test overwrites the
  // "multi" mode written here.
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_TRUE(server.running());
    client().settings.port = server.port();
    ProfileStore::WriteText("game_mode", "multi");
    ProfileStore::WriteText("PlayerName", "Me");
  }
  RoomsClient& client() { return RoomsClient::Get(); }
  // Frames until pred holds, the network on the wall clock and the bots polled meanwhile.
  bool Frames(const std::function<bool()>& pred, int ms = 5000) {
    // The condition is tested before the clock, so one that already holds costs no frame, and one
    // that comes true during the last frame still counts.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > until) return false;
      RunFrames(1);
      // While the game runs frames nothing else polls the bots, so without this a condition on
      // what a bot has received would wait out its whole time.
      for (auto* b : bots) b->Poll(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  // The condition never holds, so this runs to the deadline and the false result is dropped. The
  // length is wall time; the number of frames varies.
  void RunFor(int ms) {
    Frames([] { return false; }, ms);
  }
  // A bot in a city room of its own making (or the one there is).
  std::unique_ptr<BotClient> Bot(const std::string& name) {
    // The first bot of a test finds no room, gets a Failed answer and creates one; a second bot
    // joins that one. Either answer ends the first wait, so an empty server costs no timeout.
    auto b = std::make_unique<BotClient>();
    EXPECT_TRUE(b->Connect("127.0.0.1", server.port(), "DRIVE V3.1", name));
    b->Send(wire::JoinRandom{{{"levelIndex", engine::Value(4)}}, 0});
    EXPECT_TRUE(b->WaitFor([&] { return b->Count<wire::JoinedRoom>() + b->Count<wire::Failed>() > 0; }));
    if (!b->Last<wire::JoinedRoom>()) {
      wire::RoomOptions o;
      // The key and value match the filter used by the random joins here and in JoinTheRoom. With
      // another value the later players would not meet in this room.
      o.maxPlayers = 6, o.custom = {{"levelIndex", engine::Value(4)}}, o.lobbyKeys = {"levelIndex"};
      b->Send(wire::CreateRoom{"1500", o});
      EXPECT_TRUE(b->WaitFor([&] { return b->Count<wire::JoinedRoom>() > 0; }));
    }
    // A borrowed pointer: the caller must hold on to the returned bot for as long as it calls
    // Frames or RunFor.
    bots.push_back(b.get());
    return b;
  }
  // Needs a room that a bot has already made, since nothing here creates one. The client must
  // reach the master state before it may ask for a room. A failed ASSERT leaves only this
  // function, not the calling test.
  void JoinTheRoom() {
    ASSERT_TRUE(client().ConnectUsingSettings("DRIVE V3.1"));
    ASSERT_TRUE(Frames([&] { return client().state() == platform::ClientState::ConnectedToMaster; }));
    ASSERT_TRUE(client().JoinRandomRoom({{"levelIndex", engine::Value(4)}}, 0));
    ASSERT_TRUE(Frames([&] { return client().inRoom(); }));
    client().SetNickName("Me");
  }
  // A bot's car and the two buffered looks calls its owner's copy sends on start.
  int32_t BotCar(BotClient& b, engine::Vec3 at, engine::Color paint, int wheels) {
    // Ids are the player's number times 1000 plus one, so player 2 gets 2001 and two bots never
    // clash. A second call for the same bot would reuse the id.
    int32_t view = b.self() * 1000 + 1;
    // The object goes first because both calls below are addressed to its view. They are buffered,
    // so the room replays them to a player who joins after they were sent.
    b.Send(wire::Instantiate{{view, 0, kCar, at, engine::Quat(1, 0, 0, 0)}});
    b.Send(wire::Rpc{view, 0, wire::Target::AllBuffered, TuningOverNetwork::kColorCall,
                     wire::PackArgs({engine::Value(Args({view, double(paint.r), double(paint.g), double(paint.b)}))})});
    b.Send(wire::Rpc{view, 0, wire::Target::AllBuffered, TuningOverNetwork::kWheelsCall,
                     wire::PackArgs({engine::Value(Args({view, wheels}))})});
    return view;
  }
  // A frame is a plain sequence of typed values without names, so order and types must match what
  // the receiver reads. Sixteen fixed values come first, then five more, of which the tests vary
  // position, paint and wheel. The int32_t casts keep the whole numbers at the intended type.
  static platform::state::Frame State(engine::Vec3 pos, engine::Color paint, int32_t wheel) {
    platform::state::Frame f;
    for (int i = 0; i < 7; ++i) f.Add(0.0f);
    f.Add(int32_t(1)), f.Add(int32_t(1)), f.Add(false), f.Add(false), f.Add(1.0f), f.Add(true), f.Add(false), f.Add(false),
        f.Add(int32_t(0));
    // Paint goes as a three-part vector, so the stream carries no alpha either.
    f.Add(pos), f.Add(engine::Quat(1, 0, 0, 0)), f.Add(engine::Vec3(0.0f)), f.Add(engine::Vec3(paint.r, paint.g, paint.b)), f.Add(wheel);
    return f;
  }
  // Works only on the full car, which has an Exterior/Body child; the bare car in the solo test
  // has its renderer read directly.
  static engine::Color BodyColor(engine::Object& car) {
    auto* r = car.FindChild("Exterior/Body")->GetComponent<engine::MeshRenderer>();
    return r->material()->color();
  }
  // The models under each wheel anchor; one each when a set is fitted once.
  static std::vector<int> ModelsPerAnchor(engine::Object& car) {
    // The counts come in the order FL, FR, RL, RR. A set fitted twice without removing the first
    // would give 2 in place of 1.
    std::vector<int> out;
    for (const char* n : {"FL", "FR", "RL", "RR"}) {
      int live = 0;
      // Destroyed models may still be listed as children, so only living ones add to the count.
      for (auto* c : car.FindChild(std::string("Wheel Models/") + n)->children()) live += c->IsAlive();
      out.push_back(live);
    }
    return out;
  }
  testsupport::RoomsdProcess server;
  std::vector<BotClient*> bots;
};

// The bot's car and calls are sent before this client joins, so whatever the copy wears must have
// come from the room's buffer.
TEST_F(OnlinePlay, APlayerWhoJoinsLaterSeesTheCarsPaintWheelsAndOwnersName) {
  auto bot = Bot("Bea");
  int32_t view = BotCar(*bot, {0, 0.6f, 0}, {0.2f, 0.4f, 0.6f, 0.5f}, 3);
  // This player's own profile paints and fits otherwise: a remote copy must not take them.
  ProfileStore::WriteColor("pait_car_0", {1, 1, 0, 1});
  ProfileStore::WriteInt("selected_wheels_for_car_0", 1);
  JoinTheRoom();
  ASSERT_TRUE(Frames([&] { return client().FindView(view) != nullptr; }));
  // FindView only shows that the copy exists; this leaves time for the buffered looks calls to
  // arrive and be applied.
  RunFor(300);
  engine::Object& car = client().FindView(view)->object();
  auto* looks = car.GetComponent<TuningOverNetwork>();
  ASSERT_TRUE(looks);
  EXPECT_FALSE(looks->isMine());
  const engine::Color c = BodyColor(car);
  EXPECT_NEAR(c.r, 0.2f, 1e-4f);
  EXPECT_NEAR(c.g, 0.4f, 1e-4f);
  EXPECT_NEAR(c.b, 0.6f, 1e-4f);
  EXPECT_EQ(c.a, 1.0f) << "the paint's alpha is not sent; a receiver paints opaque";
  EXPECT_EQ(car.GetComponent<game::WheelMapController>()->current_wheels_id, 3);
  EXPECT_EQ(ModelsPerAnchor(car), std::vector<int>({1, 1, 1, 1}));

  // Scenery with a name: the owner's name over it, its driving and sound off, its stream on.
  engine::Object* tag = car.FindChild("NameTag");
  ASSERT_TRUE(tag);
  EXPECT_TRUE(tag->activeSelf());
  EXPECT_EQ(tag->FindChild("playerName")->GetComponent<engine::WorldText>()->text, "Bea");
  EXPECT_FALSE(car.GetComponent<platform::VehicleController>()->enabled());
  EXPECT_FALSE(car.GetComponent<platform::EngineSoundSwitcher>()->enabled());
  EXPECT_FALSE(car.GetComponent<platform::EngineSound>()->enabled()) << "the vehicle package asks the online layer";
  EXPECT_TRUE(car.GetComponent<game::NetworkedCarSync>()->enabled());
  EXPECT_TRUE(car.GetComponent<platform::NetworkObject>()->enabled());
  // The part is added to a car already in play, so the filter has to find the owner through its
  // parents when it starts, which the frames below allow for.
  engine::Object* part = scene().CreateObject("Spoiler", car.FindChild("Exterior"));
  part->AddComponent<game::RemoveObjectIfNotMine>();
  RunFrames(2);
  EXPECT_FALSE(part->activeSelf()) << "a part only the owner sees is hidden on another player's copy";

  // Once the stream runs it carries the same looks; a wheel id beyond the catalogue or a call
  // of the wrong shape changes nothing and says so.
  for (int i = 0; i < 5; ++i) bot->SendState(view, State({0, 0.6f, 0}, {0.2f, 0.4f, 0.6f, 1}, 3)), RunFor(60);
  EXPECT_EQ(car.GetComponent<game::WheelMapController>()->current_wheels_id, 3);
  EXPECT_NEAR(BodyColor(car).b, 0.6f, 1e-2f);
  bot->Send(wire::Rpc{view, 0, wire::Target::AllBuffered, TuningOverNetwork::kWheelsCall,
                      wire::PackArgs({engine::Value(Args({view, 4000}))})});
  bot->Send(wire::Rpc{view, 0, wire::Target::AllBuffered, TuningOverNetwork::kColorCall,
                      wire::PackArgs({engine::Value(Args({view, "red"}))})});
  // The wheel call was sent before the colour call and calls arrive in order, so once the colour
  // error is logged the wheel error can be checked without another wait.
  ASSERT_TRUE(Frames([&] { return engine::Log::Contains(engine::LogLevel::Error, "not three finite colour numbers"); }));
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "wheel id 4000 is outside the catalogue"));
  EXPECT_EQ(car.GetComponent<game::WheelMapController>()->current_wheels_id, 3);
}

TEST_F(OnlinePlay, TheOwnersCarIsDressedOnceAndTellsTheRoom) {
  ProfileStore::WriteColor("pait_car_0", {0.2f, 0.4f, 0.6f, 0.5f});
  ProfileStore::WriteInt("selected_wheels_for_car_0", 2);
  // Measured before the speed stage is written below, so it is the template's own top speed. Taken
  // afterwards, it could already include the stages and the later sum would be wrong.
  const float templateSpeed = [&] {
    engine::Object* plain = engine::Instantiate(engine::Resources::LoadTemplate(kCar), {0, -50, 0}, engine::Quat(1, 0, 0, 0));
    float v = plain->GetComponent<platform::VehicleController>()->maxSpeed;
    engine::Destroy(plain);
    return v;
  }();
  ProfileStore::WriteInt("speed_stage_car_0", 3);
  // The bot is in the room before the car exists, so it hears the car's looks calls as they are
  // sent.
  auto bot = Bot("Bea");
  JoinTheRoom();
  engine::Object* mine = client().Instantiate(kCar, {20, 0.6f, 0}, engine::Quat(1, 0, 0, 0));
  ASSERT_TRUE(mine);
  int32_t view = mine->GetComponent<platform::NetworkObject>()->viewID();
  ASSERT_TRUE(Frames([&] { return bot->Count<wire::Rpc>() >= 2; }));
  // Two calls have arrived by now; the extra time lets a repeated one show up, which would push a
  // count below to 2.
  RunFor(200);
  // The room hears the paint without its alpha and the wheel set, once each.
  int colours = 0, wheels = 0;
  for (auto& m : bot->messages)
    if (auto* r = std::get_if<wire::Rpc>(&m)) {
      auto args = wire::UnpackArgs(r->args, nullptr);
      ASSERT_TRUE(args && args->size() == 1 && (*args)[0].isList());
      // Refers into args, which lives until the end of this pass of the loop.
      const auto& d = (*args)[0].list();
      EXPECT_EQ(d[0].integer(), view);
      if (r->method == TuningOverNetwork::kColorCall) {
        ++colours;
        ASSERT_EQ(d.size(), 4u);
        // Paint is stored as floats and sent as doubles: 0.2f widens to about 0.200000003, so an
        // exact comparison with 0.2 would fail.
        EXPECT_NEAR(d[1].number(), 0.2, 1e-6);
        EXPECT_NEAR(d[3].number(), 0.6, 1e-6);
      } else if (r->method == TuningOverNetwork::kWheelsCall) {
        ++wheels;
        EXPECT_EQ(d[1].integer(), 2);
      }
    }
  EXPECT_EQ(colours, 1);
  EXPECT_EQ(wheels, 1);
  // Its own echo changes nothing: one model an anchor, the stages added once, no name tag.
  EXPECT_EQ(ModelsPerAnchor(*mine), std::vector<int>({1, 1, 1, 1}));
  // Stage 3 adds 24, which is 8 a stage. Stages applied a second time, for instance on the echo of
  // the car's own calls, would give 48.
  EXPECT_FLOAT_EQ(mine->GetComponent<platform::VehicleController>()->maxSpeed, templateSpeed + 24);
  EXPECT_FALSE(mine->FindChild("NameTag")->activeSelf());
  EXPECT_TRUE(mine->GetComponent<platform::VehicleController>()->enabled());
  engine::Object* part = scene().CreateObject("Spoiler", mine->FindChild("Exterior"));
  part->AddComponent<game::RemoveObjectIfNotMine>();
  RunFrames(2);
  EXPECT_TRUE(part->activeSelf());
  EXPECT_NEAR(BodyColor(*mine).b, 0.6f, 1e-4f);

  // Another player cannot repaint, refit or move a car it does not own.
  const engine::Vec3 before = mine->transform().position();
  // The forged paint has no blue, so the blue of 0.6 checked below would drop to 0 if this call or
  // the stream were obeyed.
  bot->Send(wire::Rpc{view, 0, wire::Target::AllBuffered, TuningOverNetwork::kColorCall,
                      wire::PackArgs({engine::Value(Args({view, 1.0, 1.0, 0.0}))})});
  bot->Send(wire::Rpc{view, 0, wire::Target::AllBuffered, TuningOverNetwork::kWheelsCall,
                      wire::PackArgs({engine::Value(Args({view, 7}))})});
  // Five states 60 ms apart also give the two calls above some 300 ms to arrive. Each asks for a
  // shift of 40 along x, far beyond the tolerance of 1 used below.
  for (int i = 0; i < 5; ++i) bot->SendState(view, State(before + engine::Vec3(40, 0, 0), {1, 1, 0, 1}, 7)), RunFor(60);
  EXPECT_NEAR(BodyColor(*mine).b, 0.6f, 1e-4f);
  EXPECT_EQ(mine->GetComponent<game::WheelMapController>()->current_wheels_id, 2);
  EXPECT_NEAR(mine->transform().position().x, before.x, 1.0f) << "no ground here: it falls, but it is not moved";
}

TEST_F(OnlinePlay, ALeavingPlayersCarAndMapIconGo) {
  // The map over the world square (-500, -500) .. (500, 500).
  engine::Object* panel = engine::Instantiate(engine::Resources::LoadTemplate("Map/MapPanel"));
  ASSERT_TRUE(panel);
  auto* map = panel->GetComponent<game::Map>();
  auto settings = std::make_shared<game::LevelMapSettings>();
  settings->baseOffset = {-500, -500};
  settings->realMapScale = {1000, 1000};
  settings->mapSprite = std::make_shared<engine::Sprite>();
  settings->mapSprite->texture = std::make_shared<engine::Texture>(1024, 1024);
  map->levelMapSettings = settings;
  // Counts entries whose name starts with the prefix, passing over references that have gone
  // empty. The local player's own icon is not counted: with three cars in the room the answer is
  // 2.
  auto icons = [&] {
    int n = 0;
    for (auto& r : map->iconsAddedToMap) n += r && r->name().rfind("other_player_", 0) == 0;
    return n;
  };
  auto bea = Bot("Bea");
  auto cid = Bot("Cid");
  int32_t beaView = BotCar(*bea, {30, 0.6f, 0}, {1, 0, 0, 1}, 0);
  int32_t cidView = BotCar(*cid, {-30, 0.6f, 0}, {0, 0, 1, 1}, 0);
  JoinTheRoom();
  ASSERT_TRUE(client().Instantiate(kCar, {0, 0.6f, 0}, engine::Quat(1, 0, 0, 0)));
  ASSERT_TRUE(Frames([&] { return icons() == 2; }));
  // This reference turns empty when the car is destroyed, so it can still be tested afterwards,
  // where a plain reference would dangle.
  engine::Ref<engine::Object> beaCar(&client().FindView(beaView)->object());
  // The icon is named after the owner's player number, taken here while the bot is still in the
  // room.
  const std::string beaIcon = "other_player_" + std::to_string(bea->self());
  bea->Disconnect();
  ASSERT_TRUE(Frames([&] { return !beaCar && icons() == 1; }));
  // A count of one does not say whose icon went; this does.
  for (auto& r : map->iconsAddedToMap) EXPECT_NE(r ? r->name() : "", beaIcon);
  EXPECT_TRUE(client().FindView(cidView)) << "the other player's car stays";
  // Cid and the local player, who is in the list as well.
  EXPECT_EQ(client().players().size(), 2u);
}

TEST_F(OnlinePlay, TheDragRaceStartsWhenAnotherPlayersCarReachesTheStrip) {
  scene().CreateObject("Canvas")->AddComponent<engine::Canvas>();
  auto* managerObject = scene().CreateObject("DragRaceManager");
  auto* countdown = managerObject->AddComponent<platform::CountdownTimer>();
  countdown->duration = 3;
  auto* manager = managerObject->AddComponent<game::DragRaceManager>();
  // Two start spots side by side on flat ground, as the strip has them.
  auto* ground = scene().CreateObject("Ground");
  // One unit high and centred at -0.5, the box has its top at y = 0.
  ground->AddComponent<engine::BoxCollider>()->size = {400, 1, 400};
  ground->transform().SetPosition({0, -0.5f, 0});
  for (int i = 0; i < 2; ++i) {
    auto* spot = scene().CreateObject("Drag Start " + std::to_string(i));
    // The spots stand at x = -3 and x = 3. Boxes 4 wide cover -5 to -1 and 1 to 5, so a car placed
    // at one centre has its origin in that spot alone.
    spot->transform().SetPosition({i * 6.0f - 3, 1, 0});
    auto* box = spot->AddComponent<engine::BoxCollider>();
    // A trigger reports a car's arrival without blocking it.
    box->isTrigger = true;
    box->size = {4, 3, 6};
    spot->AddComponent<game::TeleportDestinationSpawnpoint>()->raceManager = engine::Ref<game::DragRaceManager>(manager);
  }
  auto bot = Bot("Bea");
  // Starts far from both spots, so the local car is the first to arrive.
  int32_t view = BotCar(*bot, {40, 0.6f, 40}, {1, 0, 0, 1}, 0);
  JoinTheRoom();
  engine::Object* mine = client().Instantiate(kCar, {-3, 0.3f, 0}, engine::Quat(1, 0, 0, 0));
  ASSERT_TRUE(mine);
  // A popup never opened has no cached instance and a closed one may stay cached but inactive, so
  // both are checked.
  auto info = [] {
    auto* p = game::PopupManager::Instance().Cached<game::DragRaceInfoPopup>();
    return p && p->object().activeSelf();
  };
  ASSERT_TRUE(Frames([&] { return info(); })) << "online, the first local arrival is told it may race solo or wait";
  EXPECT_FALSE(countdown->isCounting);
  // The other player's car drives onto the second spot: its copy here follows the stream.
  ASSERT_TRUE(Frames([&] {
    // Sent anew on every pass of the wait, so the stream keeps flowing until the copy has reached
    // the spot and been counted.
    bot->SendState(view, State({3, 0.3f, 0}, {1, 0, 0, 1}, 0));
    return manager->players.size() == 2;
  }));
  EXPECT_FALSE(info()) << "the second car closes the popup";
  EXPECT_TRUE(countdown->isCounting);
  // Arrivals are kept in order, so the second entry is the bot's car.
  EXPECT_FALSE(game::IsLocalCar(*manager->players[1]));
}

TEST_F(OnlinePlay, AloneACarIsDressedOnceAndItsCallsReachNobody) {
  // Replaces the mode from SetUp. The test neither starts a bot nor joins a room, and the car is
  // made with the engine's own Instantiate.
  ProfileStore::WriteText("game_mode", "single");
  ProfileStore::WriteInt("nitro_stage_car_0", 4);
  ProfileStore::WriteColor("pait_car_0", {0.1f, 0.9f, 0.3f, 1});
  ProfileStore::WriteInt("selected_wheels_for_car_0", 5);
  engine::Object* car = engine::Instantiate(engine::Resources::LoadTemplate(kCar), {0, 0.6f, 0}, engine::Quat(1, 0, 0, 0));
  RunFrames(2);
  EXPECT_EQ(ModelsPerAnchor(*car), std::vector<int>({1, 1, 1, 1}));
  EXPECT_EQ(car->GetComponent<game::WheelMapController>()->current_wheels_id, 5);
  EXPECT_FLOAT_EQ(car->GetComponent<platform::VehicleController>()->nitroCapacity, 200);
  EXPECT_FLOAT_EQ(BodyColor(*car).g, 0.9f);
  EXPECT_FALSE(car->FindChild("NameTag")->activeSelf()) << "alone, no car shows a name tag";
  // JoinTheRoom, which sets the nickname itself, is not called here, so the name has to come from
  // the PlayerName entry written in SetUp.
  EXPECT_EQ(client().nickName(), "Me") << "the local player's name comes from the profile";
  EXPECT_FALSE(engine::Log::Contains("RPC SetCarColorRPC")) << "no room, so nothing is sent";

  // A car without the city's dressers is dressed by the appearance sync alone, once.
  engine::Object* bare = scene().CreateObject("Bare");
  auto* controller = bare->AddComponent<platform::VehicleController>();
  // Read before any frame runs, so it is the controller's value without stages.
  const float torque = controller->engineTorque;
  ProfileStore::WriteInt("acceleration_stage_car_0", 2);
  engine::Object* anchors = scene().CreateObject("Wheel Models", bare);
  // The fields below are filled before the next RunFrames, because the component dresses the car
  // from them when it starts.
  auto* looks = bare->AddComponent<TuningOverNetwork>();
  auto* body = scene().CreateObject("Body", bare)->AddComponent<engine::MeshRenderer>();
  body->sharedMaterials = {std::make_shared<engine::Material>("Bare Paint")};
  looks->bodyColor = {engine::Ref<engine::MeshRenderer>(body)};
  // Deliberately not 1, so the scale check below tells a fitted model from one left at its default
  // size.
  looks->wheelSize = 0.7f;
  for (float x : {-0.8f, 0.8f}) {
    auto* a = scene().CreateObject("Anchor", anchors);
    a->transform().SetLocalPosition({x, 0.3f, 1});
    looks->wheelModels.emplace_back(a);
  }
  RunFrames(2);
  // Two stages at 100 each make 200; dressing the car twice would add 400.
  EXPECT_FLOAT_EQ(controller->engineTorque, torque + 200) << "stages added once, acceleration at 100 a stage";
  EXPECT_FLOAT_EQ(body->material()->color().g, 0.9f);
  looks->SetCarWheels(5);  // fitted again: the set replaces the one before
  // The same id was fitted at start, so this also covers refitting an unchanged set: each anchor
  // must end with one living model, not two and not none.
  for (auto* a : anchors->children()) {
    int live = 0;
    for (auto* m : a->children())
      if (m->IsAlive()) {
        ++live;
        EXPECT_EQ(m->transform().localScale(), engine::Vec3(0.7f));
      }
    EXPECT_EQ(live, 1);
  }
}

// The number in the path is the id plus one, padded to two digits. Ids 8 and 9 straddle the step
// from "09" to "10", where padding stops.
TEST(WheelTemplates, NamedFromOneWithTwoDigitsAtLeast) {
  struct Case {
    int32_t id;
    const char* path;
  } cases[] = {{0, "wheels/Wheel_01"}, {8, "wheels/Wheel_09"}, {9, "wheels/Wheel_10"}, {11, "wheels/Wheel_12"}};
  for (auto& c : cases) EXPECT_EQ(TuningOverNetwork::WheelTemplatePath(c.id), c.path);
}

}  // namespace
