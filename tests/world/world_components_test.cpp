// The free-roam world's components in small scenes of their own: the spawner's choice of car and
// place, the car's dressing from the profile, recovery, teleports, coins, the odometer, fuel,
// event destinations, the intro camera and the ambient sounds.
#include <cmath>
#include <set>

#include "engine/audio/AudioOutput.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/map/NavigatorPlayer.h"
#include "engine/ui/Canvas.h"
#include "game/shell/PopupManager.h"
#include "game/world/EventDestinations.h"
#include "game/world/FuelStation.h"
#include "game/world/MapCoin.h"
#include "game/world/RepositionCar.h"
#include "game/world/Teleporters.h"
#include "platform/vehicle/ChaseCamera.h"
#include "platform/vehicle/Odometer.h"
#include "platform/online/NetworkObject.h"
#include "tests/world/WorldFixture.h"

namespace worldtest {
namespace {

using engine::Object;
using engine::Vec3;

// Compares by straight-line distance, not axis by axis, so small errors on several axes add up
// against the one tolerance. It serves positions, directions and scales alike.
bool Near(Vec3 a, Vec3 b, float tol = 1e-3f) { return glm::length(a - b) <= tol; }

// Each test builds what it needs in the fixture's scene, then calls components directly or runs
// frames until they react. Trigger callbacks are called by hand, so no car has to drive anywhere.
class Components : public WorldTest {
 protected:
  // A spawner in the test scene with two spawn points and a tutorial point, the first turned
  // 90 degrees about the vertical.
  game::SpawnSinglePlayer* MakeSpawner() {
    Object* o = scene().CreateObject("DriveCanvas Online");
    auto* s = o->AddComponent<game::SpawnSinglePlayer>();
    s->selectableVehicles = game::content::GarageCarNames();
    for (int i = 0; i < 2; ++i) {
      Object* p = scene().CreateObject("Spawn " + std::to_string(i));
      // The points stand 50 units apart, so a car parked on the first leaves the second free; the
      // blocked-point test relies on this.
      p->transform().SetPosition({float(i) * 50, 0, 0});
      p->transform().SetRotation(engine::AngleAxis(90, engine::kUp));
      s->spawnPoints.emplace_back(p);
    }
    Object* t = scene().CreateObject("Tutorial Spawn");
    // This point keeps the default rotation and lies far from the others, so a car put at the
    // wrong kind of point fails both the position and the facing check.
    t->transform().SetPosition({0, 0, 300});
    s->tutorialSpawnPoints.emplace_back(t);
    Object* panel = scene().CreateObject("TestDrivePanel");
    // The panel starts hidden, so finding it active later can only mean that the spawner opened
    // it.
    panel->SetActive(false);
    s->testDrivePanel = panel;
    return s;
  }
  // The car's collider object, as a trigger sees it.
  static engine::Collider& PlayerCollider(Object& car) { return *car.FindChild("Collider")->GetComponent<engine::Collider>(); }
  // Puts a networked car template just above the origin and runs one frame, so that its components
  // have started before a test reads them. Profile values meant to shape the car must be written
  // before this call.
  Object* Car(const std::string& name = "Car01_Pico") {
    Object* car = engine::Instantiate(engine::Resources::LoadTemplate("NetVehicles/" + name), Vec3(0, 0.6f, 0), engine::Quat(1, 0, 0, 0));
    RunFrames(1);
    return car;
  }
};

// Each row writes a profile, lets a fresh spawner read it for one frame, and checks the choice
// before Spawn is called, then the car that Spawn makes.
TEST_F(Components, TheSpawnerPicksTheCarTheProfileSays) {
  struct Case {
    const char* what;
    bool tutorialEnded;
    int selected, testDrive;
    int wantCar;
    bool panel;
  };
  // The first row selects car 2 but expects 5, so an unfinished tutorial overrides the selection.
  // The last row selects car 1 so that an id of 0 wrongly taken as a test drive would show up as
  // car 0.
  const Case cases[] = {{"tutorial not finished: car 5", false, 2, 0, 5, false},
                        {"the selected car", true, 2, 0, 2, false},
                        {"a test drive of car 3", true, 2, 3, 3, true},
                        {"test drive id 0 is no test drive", true, 1, 0, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reloading clears out the previous row's spawner and car. The profile has to be set again for
    // each row, and before the spawner is made.
    engine::SceneManager::LoadScene("Test");
    RunFrames(1);
    if (c.tutorialEnded) ProfileStore::WriteInt("tutorial_ended", 1);
    ProfileStore::WriteInt("selected_car_id", c.selected);
    ProfileStore::WriteInt("testdriveid", c.testDrive);
    auto* s = MakeSpawner();
    RunFrames(1);
    EXPECT_EQ(s->selectedCarIndex, c.wantCar);
    // The test drive id is used up by the choice: it reads 0 afterwards even in the row that wrote
    // 3, so a test drive does not carry over to the next spawn.
    EXPECT_EQ(ProfileStore::ReadInt("testdriveid"), 0);
    EXPECT_EQ(s->testDrivePanel->activeSelf(), c.panel);
    s->Spawn();
    ASSERT_TRUE(s->spawnedCar);
    // Every car is renamed after its view number on awake, so names are unique in a room.
    auto* net = s->spawnedCar->GetComponent<platform::NetworkObject>();
    // Stops here when the component is missing, because the name check below reads the view number
    // through it.
    ASSERT_TRUE(net);
    EXPECT_EQ(s->spawnedCar->name(),
              game::content::GarageCarNames()[size_t(c.wantCar)] + "(Clone)" + std::to_string(net->viewID()));
    // The spawner chooses among the ordinary points itself, so the test asks which one it used.
    // The tutorial has a single point and needs no index.
    Object* point = c.tutorialEnded ? s->spawnPoints[size_t(s->lastSpawnIndex())].Get() : s->tutorialSpawnPoints[0].Get();
    // The car appears one up-vector above its point, not on it, and takes over the point's facing.
    EXPECT_TRUE(Near(s->spawnedCar->transform().position(), point->transform().position() + engine::kUp));
    EXPECT_TRUE(Near(s->spawnedCar->transform().forward(), point->transform().forward()));
    EXPECT_TRUE(s->spawnedCar->GetComponent<platform::VehicleController>()->canControl);
    // The flag is written only for rows that need it, so it is cleared here to keep one row's
    // finished tutorial out of the next.
    ProfileStore::WriteInt("tutorial_ended", 0);
  }
}

// Covers two fallbacks in one spawn: an index outside the car list becomes car 0 with an error in
// the log, and an occupied point is passed over for a free one.
TEST_F(Components, AnUnknownCarFallsBackToCarZeroAndABlockedPointToTheNext) {
  ProfileStore::WriteInt("tutorial_ended", 1);
  ProfileStore::WriteInt("selected_car_id", 42);
  auto* s = MakeSpawner();
  RunFrames(1);
  // Another car stands on both points' neighbourhood but the second.
  Object* other = Car("Car02_Metro");
  // The blocking car stands at the very height where the spawner would place its own, one
  // up-vector above the point.
  other->transform().SetPosition(s->spawnPoints[0]->transform().position() + engine::kUp);
  // A fixed seed makes the choice of point repeatable. With the first point occupied, index 1 is
  // the only acceptable answer.
  game::SeedWorldRandom(1);
  s->Spawn();
  ASSERT_TRUE(s->spawnedCar);
  EXPECT_EQ(s->spawnedCar->name(), "Car01_Pico(Clone)0");
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "there is no car 42"));
  EXPECT_EQ(s->lastSpawnIndex(), 1);
}

TEST_F(Components, StagesAddToTheTemplatesValuesAndWheelsAreFitted) {
  ProfileStore::WriteInt("selected_car_id", 0);
  // This car is made before any stage is written, so it supplies the template's own values. They
  // are copied into locals and compared with a second car built after the stages are set.
  const Object* plain = Car();
  auto* base = plain->GetComponent<platform::VehicleController>();
  const float speed = base->maxSpeed, torque = base->engineTorque, brake = base->brakeTorque,
              steer = base->steerHelperLinearVelStrength;
  const bool nitro = base->nitroEnabled;
  EXPECT_FALSE(nitro);  // stage 0 leaves the template's nitro alone
  ProfileStore::WriteInt("speed_stage_car_0", 3);
  ProfileStore::WriteInt("acceleration_stage_car_0", 2);
  ProfileStore::WriteInt("handling_stage_car_0", 5);
  ProfileStore::WriteInt("braking_stage_car_0", 1);
  ProfileStore::WriteInt("nitro_stage_car_0", 4);
  ProfileStore::WriteInt("selected_wheels_for_car_0", 2);
  // The stages and the wheel set are picked up while this car starts, which is why they are all
  // written first.
  Object* car = Car();
  car->SetName("Tuned");
  auto* c = car->GetComponent<platform::VehicleController>();
  // Speed stage 3 is worth 24 on top of the template, acceleration stage 2 is worth 100, handling
  // stage 5 is worth 1.0 and braking stage 1 is worth 50.
  EXPECT_FLOAT_EQ(c->maxSpeed, speed + 24);
  EXPECT_FLOAT_EQ(c->engineTorque, torque + 100);
  EXPECT_FLOAT_EQ(c->steerHelperLinearVelStrength, steer + 1.0f);
  EXPECT_FLOAT_EQ(c->brakeTorque, brake + 50);
  EXPECT_TRUE(c->nitroEnabled);
  // Capacity is checked as a plain 200 for stage 4, not as a gain over the template like the
  // values above.
  EXPECT_FLOAT_EQ(c->nitroCapacity, 200);
  auto* w = car->GetComponent<game::WheelMapController>();
  EXPECT_EQ(w->current_wheels_id, 2);
  ASSERT_TRUE(w->FL && w->FR && w->RL && w->RR);
  // A fitted wheel model hangs under its own mount, so it moves with the mount.
  EXPECT_EQ(w->FL->parent(), w->current_wheel_FL.Get());
  // The right-hand copies are turned half a turn about their vertical, the left ones are not.
  Vec3 leftFwd = w->FL->transform().localRotation() * Vec3(0, 0, 1), rightFwd = w->FR->transform().localRotation() * Vec3(0, 0, 1);
  // The two forward directions are unit vectors, so a dot product of -1 means they point exactly
  // opposite ways.
  EXPECT_NEAR(glm::dot(leftFwd, rightFwd), -1.0f, 1e-3f);
  EXPECT_TRUE(Near(w->RR->transform().localScale(), w->wheel_sizes));
  // Refitting replaces the models; an id the catalogue lacks fits set 0.
  Object* old = w->FL.Get();
  w->ChangeWheels(999);
  EXPECT_EQ(w->current_wheels_id, 0);
  EXPECT_FALSE(old->IsAlive());
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "no wheel set 999"));
}

TEST_F(Components, RecoveryLiftsTheCarAndLocksForASecond) {
  ProfileStore::WriteText("game_mode", "single");
  Object* cam = scene().CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->AddComponent<engine::Camera>();
  Object* car = Car();
  auto* body = car->GetComponent<engine::Rigidbody>();
  body->isKinematic = true;  // hold it where it is put, so the test reads the move alone
  car->transform().SetPosition({10, 0, 10});
  auto* r = scene().CreateObject("Recovery")->AddComponent<game::RepositionCar>();
  r->RepositionPlayer();
  // One recovery moves the car from (10, 0, 10) to (10, 2, 9): up by 2 and back by 1 along z.
  EXPECT_TRUE(Near(car->transform().position(), {10, 2, 9})) << car->transform().position().x << " " << car->transform().position().y << " " << car->transform().position().z;
  EXPECT_TRUE(Near(body->velocity(), {0, 0, 0}));
  EXPECT_TRUE(r->isRepoPressed);
  // Half a second is still inside the lock, so the next press must leave the car where it is.
  RunSeconds(0.5);
  r->RepositionPlayer();
  EXPECT_TRUE(Near(car->transform().position(), {10, 2, 9}));
  // Together with the half second before, 1.1 seconds have passed since the first press, just over
  // the one-second lock.
  RunSeconds(0.6);
  EXPECT_FALSE(r->isRepoPressed);
  r->RepositionPlayer();
  // The move is relative to where the car is now: from (10, 2, 9) it goes to (10, 4, 8).
  EXPECT_TRUE(Near(car->transform().position(), {10, 4, 8}));
}

// Stands in for a race: it records each object it is told about and ignores the two scene changes.
class FakeRace : public game::AbstractRaceManager {
 public:
  std::vector<Object*> arrived;
  void Notify(Object& car) override { arrived.push_back(&car); }
  void NextLevel() override {}
  void BackToFreeDrive() override {}
};

TEST_F(Components, TeleportsGoToTheLowestFreeSpotAndTheSpotTellsItsEvent) {
  Object* cam = scene().CreateObject("ChaseCamera");
  auto* chase = cam->AddComponent<platform::ChaseCamera>();
  Object* car = Car();
  // The chase camera must know the car, because the teleport is also expected to turn the camera
  // to the new facing.
  chase->SetPlayerCar(car);
  Object* gate = scene().CreateObject("Gate");
  auto* dest = gate->AddComponent<game::TeleportDestination>();
  auto* race = scene().CreateObject("Race")->AddComponent<FakeRace>();
  for (int i = 0; i < 2; ++i) {
    Object* spot = scene().CreateObject("Spot " + std::to_string(i));
    spot->transform().SetPosition({100.0f + 10 * float(i), 0, 50});
    // A quarter turn about the vertical makes the spot face along x, so the facing checks below
    // cannot pass on the default rotation.
    spot->transform().SetRotation(engine::AngleAxis(90, engine::kUp));
    auto* sp = spot->AddComponent<game::TeleportDestinationSpawnpoint>();
    sp->raceManager = race;
    dest->teleportDestinations.emplace_back(sp);
  }
  // With spot 0 taken, the lowest free one is spot 1, at x = 100 + 10 = 110. Despite the method's
  // name the result is fixed, so the test needs no seed.
  dest->teleportDestinations[0]->isEmpty = false;
  // Throttle is held on beforehand to show that the teleport lets go of it.
  car->GetComponent<platform::VehicleController>()->gasInput = 1;
  dest->RandomTeleport();
  EXPECT_TRUE(Near(car->transform().position(), {110, 0, 50}));
  EXPECT_TRUE(Near(car->transform().forward(), {1, 0, 0}));
  EXPECT_TRUE(Near(cam->transform().forward(), {1, 0, 0}));
  EXPECT_EQ(car->GetComponent<platform::VehicleController>()->gasInput, 0);
  auto* spot1 = dest->teleportDestinations[1].Get();
  // Entering the spot's trigger marks it taken and reports to its race manager.
  spot1->OnTriggerEnter(PlayerCollider(*car));
  EXPECT_FALSE(spot1->isEmpty);
  ASSERT_EQ(race->arrived.size(), 1u);
  // The manager receives the object that carries the collider, not the car's root, so a real
  // manager has to find the car from there.
  EXPECT_EQ(race->arrived[0], car->FindChild("Collider"));
  // Both taken: nothing moves.
  car->transform().SetPosition({0, 0, 0});
  dest->RandomTeleport();
  EXPECT_TRUE(Near(car->transform().position(), {0, 0, 0}));
  // Leaving the trigger frees the spot again for later teleports.
  spot1->OnTriggerExit(PlayerCollider(*car));
  EXPECT_TRUE(spot1->isEmpty);
}

TEST_F(Components, ACoinPaysOnceAndOnlyForTheLocalCar) {
  ProfileStore::WriteInt("money", 1000);
  ProfileStore::WriteText("game_mode", "multi");
  Object* mine = Car();
  Object* theirs = Car("Car02_Metro");
  // Ownership is set by hand on both cars, since there is no real room here to decide it.
  mine->GetComponent<game::NavigatorPlayer>()->isMine = true;
  theirs->GetComponent<game::NavigatorPlayer>()->isMine = false;
  Object* coin = engine::Instantiate(engine::Resources::LoadTemplate("City/Coin"), Vec3(0, 2, 30), engine::Quat(1, 0, 0, 0));
  auto* c = coin->GetComponent<game::MapCoin>();
  RunFrames(1);
  // The count so far is kept as a baseline, so the check at the end measures only this coin's
  // sound.
  const size_t sounded = engine::AudioOutput::Get().CountPlayed("Coin");
  c->OnTriggerEnter(PlayerCollider(*theirs));
  EXPECT_EQ(ProfileStore::ReadInt("money"), 1000);
  EXPECT_TRUE(coin->activeSelf());
  c->OnTriggerEnter(PlayerCollider(*mine));
  EXPECT_EQ(ProfileStore::ReadInt("money"), 1050);
  EXPECT_FALSE(coin->activeSelf());
  // Calling the trigger directly bypasses the physics, so hiding the coin is not enough: the coin
  // itself must refuse to pay a second time.
  c->OnTriggerEnter(PlayerCollider(*mine));
  EXPECT_EQ(ProfileStore::ReadInt("money"), 1050);
  EXPECT_EQ(engine::AudioOutput::Get().CountPlayed("Coin"), sounded + 1);
}

TEST_F(Components, ACoinSpinsAndBobsAboutItsRestPosition) {
  Object* coin = engine::Instantiate(engine::Resources::LoadTemplate("City/Coin"), Vec3(0, 2, 30), engine::Quat(1, 0, 0, 0));
  // Both start outside the coin's range, so the first frame replaces them.
  float lo = 10, hi = -10;
  for (int i = 0; i < 240; ++i) {
    RunFrames(1);
    lo = std::min(lo, coin->transform().position().y), hi = std::max(hi, coin->transform().position().y);
  }
  // The coin rests at height 2 and swings half a unit either way, giving 1.5 and 2.5.
  EXPECT_NEAR(lo, 1.5f, 0.02f);
  EXPECT_NEAR(hi, 2.5f, 0.02f);
  // 45 degrees a second: four seconds are half a turn.
  EXPECT_NEAR(glm::dot(coin->transform().forward(), Vec3(0, 0, -1)), 1.0f, 0.02f);
}

TEST_F(Components, TheOdometerGrowsAboveFiveKmhAndShowsTwoDecimalsCut) {
  struct Label {
    double km;
    const char* want;
  };
  // 3.1f widened to double is about 3.0999999, which a bare cut to two decimals would show as
  // 3.09. The label must absorb that float error and yet still cut 3.139 to 3.13 instead of
  // rounding it up.
  for (const Label& l : {Label{3.1f, "3.1 km"}, Label{3.13f, "3.13 km"}, Label{3.139, "3.13 km"}, Label{3.0, "3 km"},
                         Label{0.004, "0 km"}, Label{12.999, "12.99 km"}})
    EXPECT_EQ(platform::Odometer::Label(l.km), l.want) << l.km;
  Object* label = scene().CreateObject("Km");
  label->SetTag("km_text");
  auto* text = label->AddComponent<engine::Text>();
  // Start takes the saved reading as its starting distance and finds its label by tag, so both
  // must exist before it runs.
  ProfileStore::WriteFloat("km", 3.0f);
  platform::Odometer o;
  o.Start();
  EXPECT_EQ(o.displayLabel.Get(), text);
  // Step takes a velocity in metres per second; 4 km/h is below the threshold, so even 500 steps
  // add nothing.
  for (int i = 0; i < 500; ++i) o.Step({0, 0, 4.0f / 3.6f});
  EXPECT_DOUBLE_EQ(o.distance, 3.0);
  for (int i = 0; i < 500; ++i) o.Step({0, 0, 100.0f / 3.6f});
  // The sum corresponds to steps of a hundredth of a second: 500 of them at 100 km/h last 5
  // seconds and add about 0.1389 km.
  EXPECT_NEAR(o.distance, 3.0 + 500.0 * 100 / 360000, 1e-4);
  // The distance is now about 3.1389, so rounding would show 3.14 where the cut shows 3.13.
  EXPECT_EQ(text->text, "3.13 km");
  EXPECT_NEAR(ProfileStore::ReadFloat("km"), 3.1389f, 1e-3f);
}

TEST_F(Components, TheFuelPriceIsCutAndTheRefillRecordsTheReading) {
  ProfileStore::WriteText("game_mode", "single");
  ProfileStore::WriteFloat("km", 12.7f);
  ProfileStore::WriteFloat("last_refill_km", 2.0f);
  scene().CreateObject("Canvas")->AddComponent<engine::Canvas>();
  Object* car = Car();
  auto* station = scene().CreateObject("Station")->AddComponent<game::PecoHandler>();
  station->OnTriggerEnter(PlayerCollider(*car));
  auto* popup = game::PopupManager::Instance().Cached<game::PecoPopup>();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->object().activeInHierarchy());
  // The car has gone 12.7 - 2.0 = 10.7 km since the last refill. Only the 10 whole kilometres are
  // charged, at 16 each; uncut, the price would be about 171.
  EXPECT_EQ(popup->price->text, "160");
  EXPECT_EQ(popup->Title->text, "Fuel station");
  popup->ActionButton->onClick.Invoke();
  // The refill stores the full reading, not the cut one, so the fraction is not carried into the
  // next price.
  EXPECT_FLOAT_EQ(ProfileStore::ReadFloat("last_refill_km"), 12.7f);
  EXPECT_FALSE(popup->object().activeSelf());
  EXPECT_EQ(ProfileStore::ReadInt("money"), 0);
  station->OnTriggerEnter(PlayerCollider(*car));
  // Reading and last refill are now equal, so re-entering the station shows the same popup with a
  // price of 0.
  EXPECT_EQ(popup->price->text, "0");
  station->OnTriggerExit(PlayerCollider(*car));
  EXPECT_FALSE(popup->object().activeSelf());
}

TEST_F(Components, ADestinationsDialogKeepsOneCancelListenerAVisit) {
  Object* panel = scene().CreateObject("RacePanel");
  auto* title = scene().CreateObject("Title", panel)->AddComponent<engine::Text>();
  auto* cancel = scene().CreateObject("Cancel", panel)->AddComponent<engine::Button>();
  auto* race = scene().CreateObject("Race", panel)->AddComponent<engine::Button>();
  panel->SetActive(false);
  Object* d = scene().CreateObject("Destination");
  auto* m = d->AddComponent<game::DestinationPointManager>();
  m->destinationPointObj = engine::Resources::Load<game::DestinationPointObj>("destinations/LapRace");
  ASSERT_TRUE(m->destinationPointObj);
  m->racePanel = panel, m->raceTitle = title, m->cancel = cancel, m->race = race;
  Object* car = Car();
  // A listener left behind by one visit would make the count 2 on the next, which is why a single
  // visit would not be enough.
  for (int visit = 0; visit < 3; ++visit) {
    m->OnTriggerEnter(PlayerCollider(*car));
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(title->text, "Lap Race");
    EXPECT_EQ(cancel->onClick.listenerCount(), 1u);
    m->OnTriggerExit(PlayerCollider(*car));
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(cancel->onClick.listenerCount(), 0u);
  }
  m->OnTriggerEnter(PlayerCollider(*car));
  cancel->onClick.Invoke();
  EXPECT_FALSE(panel->activeSelf());
  // The race control loads the record's scene behind the loading screen.
  m->OnTriggerEnter(PlayerCollider(*car));
  // The trigger was entered again after a cancel, with no exit in between, and the race button
  // must still hold just one listener.
  EXPECT_EQ(race->onClick.listenerCount(), 1u);
  // Called directly in place of pressing race and closing an advert; the two seconds that follow
  // give the loading screen time to finish.
  m->InterstitialClosed();
  RunSeconds(2);
  EXPECT_EQ(engine::SceneManager::activeName(), "Lap Race");
}

TEST_F(Components, TheIntroCameraStepsOnTheApplicationsWholeSeconds) {
  // Starts the intro partway through second 10, so its first step arrives after about 0.6 seconds,
  // not after a full one. This shows that it follows the application's clock and not its own age.
  RunSeconds(10.4);
  Object* cam = scene().CreateObject("Intro");
  // The reference turns empty once the object is destroyed, so the end of the test can ask about
  // the camera without touching a stale pointer.
  engine::Ref<Object> alive(cam);
  auto* intro = cam->AddComponent<game::CinematicCameraByOrvo>();
  // The index climbs in twos, 2, 4, 6, so eight poses keep it inside the list.
  for (int i = 0; i < 8; ++i) {
    Object* pose = scene().CreateObject("Pose " + std::to_string(i));
    pose->transform().SetPosition({float(i), 0, 0});
    intro->cameraPositions.emplace_back(pose);
  }
  auto* label = scene().CreateObject("CountDown")->AddComponent<engine::Text>();
  intro->countDown = label;
  RunFrames(1);
  EXPECT_EQ(intro->posA, 2);
  RunFrames(1);
  EXPECT_EQ(label->text, "3");
  struct Step {
    double at;
    int posA;
    const char* text;
  };
  // Each check falls 0.02 seconds after a whole second, just past the step. At GO! the index stays
  // at 6.
  for (const Step& s : {Step{11.02, 4, "2"}, Step{12.02, 6, "1"}, Step{13.02, 6, "GO!"}}) {
    // Runs up to an absolute time rather than for a fixed span, so frame rounding does not pile up
    // from one step to the next.
    RunSeconds(s.at - engine::Time::realtimeSinceStartup());
    EXPECT_EQ(intro->posA, s.posA) << s.at;
    EXPECT_EQ(label->text, s.text) << s.at;
  }
  EXPECT_FALSE(intro->startIntro);
  // Just over a second after GO! the intro removes its own camera and hides the label.
  RunSeconds(1.2);
  EXPECT_FALSE(alive);
  EXPECT_FALSE(label->object().activeSelf());
}

TEST_F(Components, TheSoundRandomizerPlaysEveryClipAtDelaysInRange) {
  Object* o = scene().CreateObject("Ambient");
  o->AddComponent<engine::AudioSource>();
  auto* r = o->AddComponent<game::OneshotSoundRandomizer>();
  // The clips last a tenth of a second, far less than the shortest delay, so one is over before
  // the next begins.
  r->Clips = {engine::AudioClip::Tone("A", 300, 0.1f), engine::AudioClip::Tone("B", 400, 0.1f), engine::AudioClip::Tone("C", 500, 0.1f)};
  RunFrames(1);
  float lo = 100, hi = 0;
  for (int i = 0; i < 30; ++i) {
    float d = r->lastDelay();
    lo = std::min(lo, d), hi = std::max(hi, d);
    // Running slightly past the delay lets the next clip play and a new delay be drawn, so each
    // pass reads a fresh value.
    RunSeconds(d + 0.05);
  }
  EXPECT_GE(lo, 4.0f);
  EXPECT_LE(hi, 10.0f);
  // Thirty plays leave little room for chance: if each pick were an independent, even draw, a
  // given clip would be missed about once in 190,000 runs.
  for (const char* clip : {"A", "B", "C"}) EXPECT_GT(engine::AudioOutput::Get().CountPlayed(clip), 0u) << clip;
  // An empty entry ends the schedule with its error line.
  r->Clips = {nullptr};
  r->PlaySound();
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, game::OneshotSoundRandomizer::kNoClip));
  Object* silent = scene().CreateObject("Silent");
  // This object has no audio source, so a single frame is enough for the component to log that
  // error.
  silent->AddComponent<game::OneshotSoundRandomizer>();
  RunFrames(1);
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, game::OneshotSoundRandomizer::kNoSource));
}

}  // namespace
}  // namespace worldtest
