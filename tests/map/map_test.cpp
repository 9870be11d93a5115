// The city map: world-to-map conversion, zoom and pan, dragging, the mode switches, icons for
// other players and named markers, and the road navigator drawing its route on the map.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "game/map/Map.h"
#include "game/map/MapPictures.h"
#include "game/map/MapSettings.h"
#include "game/map/NavigationGlue.h"
#include "game/map/Register.h"
#include "game/shell/ProfileStore.h"
#include "platform/navigator/CityLayout.h"
#include "platform/navigator/Register.h"
#include "tests/support/TestSupport.h"

namespace {

using engine::Vec2;
using engine::Vec3;

// Stand-ins for the car marker and the network identity, which other subsystems own: the map
// knows both only by their registered names and their fields "isMine" and "ownerActorNr".
struct CarMarker : engine::Component {
  bool isMine = false;
  // The string is what the map finds the field by, so the C++ member may be renamed freely while
  // changing the text breaks the lookup.
  static void Describe(engine::Fields<CarMarker>& f) { f.Field("isMine", &CarMarker::isMine); }
};
struct CarIdentity : engine::Component {
  int ownerActorNr = 0;
  static void Describe(engine::Fields<CarIdentity>& f) { f.Field("ownerActorNr", &CarIdentity::ownerActorNr); }
};

// Gives the tests a map panel built from the real template with a road navigator on the same root,
// a known world square and no cars. Tests that need cars add them with Car().
class MapTest : public testsupport::EngineTest {
 protected:
  void Register() override {
    EngineTest::Register();
    platform::RegisterNavigatorComponents();
    game::RegisterMap();
    engine::RegisterComponent<CarMarker>("NavigatorPlayer");
    engine::RegisterComponent<CarIdentity>("NetworkObject");
    engine::Resources::RegisterTemplateFolder(engine::Resources::AssetDir() + "/resources");
  }

  void SetUp() override {
    EngineTest::SetUp();
    // The world square (-500, -500) .. (500, 500) on a 2048-pixel picture.
    settings_ = std::make_shared<game::LevelMapSettings>();
    // World x and z have baseOffset taken off, are divided by realMapScale and multiplied by the
    // picture size, so one world unit is 2048 / 1000 = 2.048 map pixels.
    settings_->baseOffset = {-500, -500};
    settings_->realMapScale = {1000, 1000};
    settings_->mapSprite = std::make_shared<engine::Sprite>();
    settings_->mapSprite->texture = std::make_shared<engine::Texture>(2048, 2048);
    engine::Object* root = engine::Instantiate(engine::Resources::LoadTemplate("Map/MapPanel"));
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use map_ and nav_
    // without checking them again.
    ASSERT_TRUE(root);
    map_ = root->GetComponent<game::Map>();
    nav_ = root->GetComponent<platform::RoadNavigator>();
    ASSERT_TRUE(map_ && nav_);
    map_->levelMapSettings = settings_;
    // Searches on the main thread keep these tests step by step; the worker has its own tests.
    auto storage = std::make_shared<game::Storage>(*map_->storage);
    // The flag is changed on a copy, which then replaces the map's pointer; the storage the panel
    // came with stays as it was loaded.
    storage->useThreadingForOptimization = false;
    map_->storage = storage;
    // The navigator holds settings of its own with the same flag, so switching off the map's alone
    // would not be enough. They are read into a local copy and take effect through SetSettings.
    platform::NavigatorSettings s = nav_->settings();
    s.useThreadingForOptimization = false;
    nav_->SetSettings(s);
  }

  // A car with its marker, at a world point turned by yaw degrees.
  engine::Object* Car(const std::string& name, Vec3 at, float yaw, bool mine, int owner) {
    engine::Object* car = scene().CreateObject(name);
    car->transform().SetPosition(at);
    car->transform().SetEulerAngles({0, yaw, 0});
    // The component is made by its registered name, the way the map knows it. The casts here hold
    // because Register() ties these two names to these two types.
    auto* marker = static_cast<CarMarker*>(car->AddComponentByName("NavigatorPlayer"));
    marker->isMine = mine;
    // The owner number ends up in the icon's name: owner 12 gives "other_player_12".
    static_cast<CarIdentity*>(car->AddComponentByName("NetworkObject"))->ownerActorNr = owner;
    return car;
  }

  // Runs two frames after the press, so the mode switch has happened on return and a second call
  // with the same key counts as a new press.
  void PressKey(engine::Key k) {
    backend().PressKey(k);
    RunFrames(2);
  }
  // Queues the wheel anew before each frame, so Scroll(50, 20) is twenty frames with wheel 50 and
  // not one turn followed by nineteen idle frames.
  void Scroll(float wheel, int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      backend().QueueInput([wheel](engine::InputState& s) { s.scroll = {0, wheel}; });
      RunFrames(1);
    }
  }
  // From the navigator view it starts in to the map view: one press hides, the next shows.
  void OpenMapMode() {
    PressKey(engine::Key::M);
    PressKey(engine::Key::M);
    ASSERT_TRUE(map_->visible());
    ASSERT_FALSE(map_->workAsNavigator);
  }
  // Counts the icons in the map's list whose name starts with the prefix, passing over references
  // that have gone empty. Being a prefix match, "other_player_1" would count "other_player_12"
  // too.
  int IconsNamed(const std::string& prefix) {
    int n = 0;
    for (auto& r : map_->iconsAddedToMap)
      if (r && r->name().rfind(prefix, 0) == 0) ++n;
    return n;
  }
  // The rectangle that carries the picture: panning shows in its anchoredPosition and zooming in
  // its local scale.
  engine::RectTransform& Container() { return *map_->mapContainerTransform.Get(); }

  std::shared_ptr<game::LevelMapSettings> settings_;
  game::Map* map_ = nullptr;
  platform::RoadNavigator* nav_ = nullptr;
};

TEST_F(MapTest, WorldPointsLandOnThePictureFromTheBaseOffset) {
  // World z becomes map y. For x = 250 the sum is (250 + 500) / 1000 * 2048 = 1536, and for x =
  // -1000 it is -500 / 1000 * 2048 = -1024.
  const struct {
    Vec3 world;
    Vec2 map;
  } cases[] = {
      {{-500, 0, -500}, {0, 0}},
      {{500, 3, 500}, {2048, 2048}},
      {{0, 0, 0}, {1024, 1024}},
      {{0, 250, 0}, {1024, 1024}},        // height never reaches the map
      {{250, 0, -500}, {1536, 0}},
      {{-1000, 0, 1500}, {-1024, 4096}},  // outside: outside the picture, not clamped
  };
  for (const auto& c : cases) {
    const Vec2 got = map_->WorldToMinimapPosition(c.world);
    EXPECT_NEAR(got.x, c.map.x, 1e-3) << c.world.x << "," << c.world.z;
    EXPECT_NEAR(got.y, c.map.y, 1e-3) << c.world.x << "," << c.world.z;
  }
  EXPECT_EQ(map_->mapImageSize, Vec2(2048, 2048));  // the first conversion set the picture up
  EXPECT_EQ(Container().sizeDelta, Vec2(2048, 2048));
}

// Follows the whole cycle: navigator view, M hides and leaves navigator mode, M shows the map
// view, N hides, N shows the navigator view again.
TEST_F(MapTest, StartsAsTheNavigatorViewAndEachKeyFlipsVisibility) {
  RunFrames(1);
  EXPECT_TRUE(map_->visible());
  EXPECT_TRUE(map_->workAsNavigator);
  EXPECT_FLOAT_EQ(map_->zoomValue, 1.5f);
  engine::RectTransform& frame = *map_->maskTransform.Get();
  // Taken before the first key, since the map view overwrites the frame's size and the last check
  // needs the original.
  const Vec2 cornerSize = frame.sizeDelta;
  PressKey(engine::Key::M);  // hides, in map mode
  EXPECT_FALSE(map_->visible());
  EXPECT_FALSE(map_->workAsNavigator);
  PressKey(engine::Key::M);
  EXPECT_TRUE(map_->visible());
  EXPECT_EQ(frame.anchorMin, Vec2(0, 0));  // the frame fills the screen
  EXPECT_EQ(frame.anchorMax, Vec2(1, 1));
  // With the anchors at the parent's two corners, a sizeDelta of zero makes the frame exactly as
  // large as its parent.
  EXPECT_EQ(frame.sizeDelta, Vec2(0, 0));
  PressKey(engine::Key::N);
  EXPECT_FALSE(map_->visible());
  PressKey(engine::Key::N);
  EXPECT_TRUE(map_->visible());
  EXPECT_TRUE(map_->workAsNavigator);
  EXPECT_EQ(frame.sizeDelta, cornerSize);  // back in its corner
}

TEST_F(MapTest, ScrollZoomStaysBetweenOneAndThreeAndIsKeptForTheMapView) {
  RunFrames(1);
  OpenMapMode();
  EXPECT_FLOAT_EQ(map_->zoomValue, 1);
  // The map view opens at the lower end of the range, so scrolling further out must leave the zoom
  // at exactly 1.
  Scroll(-50, 3);
  EXPECT_FLOAT_EQ(map_->zoomValue, 1);
  // Far more wheel than the way from 1 to 3 needs, so the value rests on the upper end and the
  // single notch below starts from a known 3.
  Scroll(50, 20);
  EXPECT_FLOAT_EQ(map_->zoomValue, 3);
  EXPECT_FLOAT_EQ(Container().transform().localScale().x, 3);
  // One notch: wheel 1 reads as 0.1, times the frame's 60ths.
  Scroll(-1);
  EXPECT_NEAR(map_->zoomValue, 3 - 0.1f * engine::Time::deltaTime() * 60, 1e-4);
  const float chosen = map_->zoomValue;
  // The navigator view always uses its own zoom; the map view comes back at the one chosen.
  PressKey(engine::Key::N);
  PressKey(engine::Key::N);
  EXPECT_FLOAT_EQ(map_->zoomValue, 1.5f);
  Scroll(30, 5);  // no scroll zoom in the navigator view
  EXPECT_FLOAT_EQ(map_->zoomValue, 1.5f);
  // Two presses again, for the same reason as in OpenMapMode: from the navigator view the first
  // one hides.
  PressKey(engine::Key::M);
  PressKey(engine::Key::M);
  EXPECT_FLOAT_EQ(map_->zoomValue, chosen);
}

TEST_F(MapTest, ZoomingOutPullsThePanBackInsideTheLimit) {
  RunFrames(1);
  OpenMapMode();
  Scroll(50, 20);
  // Solves the zoom step for the wheel: a frame adds wheel * 0.1 * 60 * deltaTime, so dividing
  // -0.5 by that factor moves the zoom by about -0.5. With a frame of 1/60 s the wheel would be
  // -5.
  Scroll(-0.5f * 1 / (0.1f * 60 * engine::Time::deltaTime()) * 1, 1);  // down to about 2.5
  // A move far beyond the picture in both directions, so that what remains is the limit itself,
  // once with each sign.
  map_->MapPositionChange({1e6f, -1e6f});
  // Half the 2048-pixel picture times the zoom: about 1024 * 2.5 = 2560. It uses the zoom actually
  // reached, so a small error in the step above does no harm.
  const float limit = 1024 * map_->zoomValue;
  EXPECT_NEAR(Container().anchoredPosition.x, limit, 1e-2);
  EXPECT_NEAR(Container().anchoredPosition.y, -limit, 1e-2);
  // No pan is asked for after this, so the zoom change itself has to bring the position from about
  // 2560 back to 1024.
  Scroll(-50, 5);  // back to 1: pulled to half the picture at once
  EXPECT_FLOAT_EQ(map_->zoomValue, 1);
  EXPECT_NEAR(Container().anchoredPosition.x, 1024, 1e-2);
  EXPECT_NEAR(Container().anchoredPosition.y, -1024, 1e-2);
}

TEST_F(MapTest, DraggingPansOnlyInTheMapViewAndWhenAllowed) {
  RunFrames(1);
  engine::PointerEventData drag;
  drag.delta = {40, -25};
  // OnDrag is called directly here, which tests the map's own rules without the pointer events;
  // the next test goes through those.
  map_->OnDrag(drag);  // navigator view
  EXPECT_EQ(Container().anchoredPosition, Vec2(0, 0));
  OpenMapMode();
  map_->OnDrag(drag);
  map_->OnDrag(drag);
  // Two drags of (40, -25) add up to (80, -50): at zoom 1 the delta is taken as it is.
  EXPECT_EQ(Container().anchoredPosition, Vec2(80, -50));
  // The storage is the copy made in SetUp, and the change counts from the very next drag without a
  // frame in between.
  map_->storage->allowDragMapByMouse = false;
  map_->OnDrag(drag);
  EXPECT_EQ(Container().anchoredPosition, Vec2(80, -50));
}

TEST_F(MapTest, DragOnTheScreenReachesTheMap) {
  RunFrames(1);
  OpenMapMode();
  // Through the pointer events: press on the picture and move.
  backend().PointerDown({900, 500});
  RunFrames(1);
  for (int i = 1; i <= 5; ++i) {
    // Five steps of 20 pixels, a frame apart, take the pointer from x = 900 to 1000 while y stays
    // at 500.
    backend().PointerMove({900 + 20.0f * float(i), 500});
    RunFrames(1);
  }
  backend().PointerUp({1000, 500});
  RunFrames(1);
  // The pointer moved 100 pixels but more than 40 is enough here: the test fixes the direction and
  // that the drag arrives, not the exact distance.
  EXPECT_GT(Container().anchoredPosition.x, 40);
  EXPECT_NEAR(Container().anchoredPosition.y, 0, 1e-3);
}

TEST_F(MapTest, OneIconPerOtherPlayerWhateverTheNumberOfFrames) {
  // The local player's own car is tracked by the map and gets no "other_player_" icon, so three
  // cars give two icons.
  Car("Mine", {0, 0, 0}, 0, true, 1);
  Car("Theirs A", {100, 0, 50}, 90, false, 3);
  Car("Theirs B", {-200, 0, 10}, 45, false, 12);
  // Many frames on purpose: a map that added icons anew on each update would have piled them up by
  // now.
  RunFrames(60);
  EXPECT_EQ(map_->navigatorPlayerTransform->name(), "Mine");
  EXPECT_EQ(IconsNamed("other_player_"), 2);
  // The children of the map layer are counted as well as the list, because an icon dropped from
  // the list but left in the scene would not show in IconsNamed.
  int live = 0;
  for (engine::Object* o : map_->mapTransform->object().children())
    if (o->IsAlive() && o->name().rfind("other_player_", 0) == 0) ++live;
  EXPECT_EQ(live, 2);
  engine::Object* b = nullptr;
  for (auto& r : map_->iconsAddedToMap)
    if (r && r->name() == "other_player_12") b = r.Get();
  ASSERT_TRUE(b);
  // Its heading is the car's, not turned back upright like the other markers.
  EXPECT_NEAR(b->transform().localEulerAngles().z, 360 - 45, 1e-2);
  const Vec2 at = b->GetComponent<engine::RectTransform>()->anchoredPosition;
  // Owner 12 stands at x = -200, so its icon belongs at 300 / 1000 * 2048 = 614.4.
  EXPECT_NEAR(at.x, (-200 + 500) / 1000.0f * 2048, 1e-2);
}

TEST_F(MapTest, TheTrackedCarIsTheLocalOneOrInSingleModeTheLastMarker) {
  Car("First", {0, 0, 0}, 0, false, 2);
  Car("Second", {10, 0, 0}, 0, false, 3);
  RunFrames(3);
  EXPECT_FALSE(map_->navigatorPlayerTransform);  // nobody's car is the local one
  EXPECT_EQ(IconsNamed("other_player_"), 0);     // the frame ends before the icons
  // The mode is changed while the map is running, and the next frames must pick it up. "Second"
  // then wins because it was created last, though its isMine is still false.
  game::ProfileStore::WriteText("game_mode", "single");
  RunFrames(2);
  ASSERT_TRUE(map_->navigatorPlayerTransform);
  EXPECT_EQ(map_->navigatorPlayerTransform->name(), "Second");
}

TEST_F(MapTest, IconsAreRemovedByExactNameOrByPartOfTheName) {
  RunFrames(1);
  // These icons are added by hand with a null first argument and no cars in the scene, so the
  // counts below depend on the add and remove calls alone.
  map_->AddObjectToMap(nullptr, {0, 0, 0}, {0, 0, 0}, "other_player_12");
  map_->AddObjectToMap(nullptr, {0, 0, 0}, {0, 0, 0}, "other_player_3");
  map_->AddObjectToMap(nullptr, {10, 0, 0}, {0, 0, 0}, "coin");
  map_->RemoveObjectFromMap("other_player_");  // no icon has exactly that name
  EXPECT_EQ(IconsNamed("other_player_"), 2);
  // Takes away one name and must leave "other_player_3", which shares the prefix.
  map_->RemoveObjectFromMap("other_player_12");
  EXPECT_EQ(IconsNamed("other_player_"), 1);
  EXPECT_EQ(IconsNamed("other_player_12"), 0);
  map_->AddObjectToMap(nullptr, {0, 0, 0}, {0, 0, 0}, "other_player_12");
  // The plural form matches anywhere in the name: "player_" stands in the middle of
  // "other_player_12", and "coin" does not contain it.
  map_->RemoveObjectsFromMap("player_");
  EXPECT_EQ(IconsNamed("other_player_"), 0);
  EXPECT_EQ(IconsNamed("coin"), 1);
  map_->RemoveObjectFromMap("nothing");  // no match: nothing happens
  EXPECT_EQ(IconsNamed("coin"), 1);
}

// Adds what a route needs to the map panel: the graph of the small city, the local player's car as
// the start and a navigation point as the target. A test moves point_ and runs frames to get a
// route.
class MapRouteTest : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    std::string error;
    auto layout = platform::LoadCityLayout(std::string(DRIVE_TEST_FIXTURES) + "/city/small_layout.json", &error);
    ASSERT_TRUE(layout) << error;
    nav_->SetGraph(std::make_shared<const platform::RoadGraph>(platform::RoadGraph::FromLayout(*layout)));
    // Four units off the road along z = 0, so the start has to be snapped as well, to (10, 0).
    Car("Mine", {10, 0, -4}, 0, true, 1);
    point_ = scene().CreateObject("Destination");
    point_->AddComponent<game::NavigationPoint>();
  }
  // Counts the route pieces in use. Inactive children of the route root are left out, and a
  // navigator that has no root yet counts as zero.
  int ActiveNamed(const std::string& name) {
    int n = 0;
    if (engine::Object* root = nav_->routeRoot())
      for (engine::Object* o : root->children())
        if (o->activeInHierarchy() && o->name() == name) ++n;
    return n;
  }
  engine::Object* point_ = nullptr;
};

TEST_F(MapRouteTest, DrawsTheRouteToTheNavigationPointAndClearsItAtMapZero) {
  point_->transform().SetPosition({300, 0, 205});
  // A second is twice the default rebuild interval of 0.5, so the route has been searched and
  // drawn by then.
  RunSeconds(1);
  ASSERT_TRUE(nav_->route().found);
  // The sum is 500, give or take 20. Walking the grid from (10, 0) to about (300, 200) is 290 +
  // 200 = 490, which fits.
  EXPECT_NEAR(nav_->route().length, 490 + 200 - 190, 20);  // along the grid, snapped ends
  EXPECT_GE(nav_->linesShown(), 3);
  EXPECT_EQ(ActiveNamed("Route Line"), nav_->linesShown());
  EXPECT_EQ(ActiveNamed("Route Circle"), nav_->circlesShown());
  // A circle covers each joint between two neighbouring lines, so there is one fewer than there
  // are lines.
  EXPECT_EQ(nav_->circlesShown(), nav_->linesShown() - 1);
  // Pieces in the settings' colour and width, on the map layer.
  for (engine::Object* o : nav_->routeRoot()->children()) {
    if (!o->activeInHierarchy()) continue;
    EXPECT_EQ(o->GetComponent<engine::Image>()->color, (engine::Color{1, 0.75f, 0, 1}));
    // A piece lies along its own x axis, so its height is the line width, 16 by default.
    EXPECT_FLOAT_EQ(o->GetComponent<engine::RectTransform>()->sizeDelta.y, 16);
  }
  EXPECT_EQ(nav_->routeRoot()->parent(), &map_->mapTransform->object());
  // The target icon sits on the target's map point.
  EXPECT_EQ(map_->targetIconOnMap->anchoredPosition, map_->WorldToMinimapPosition({300, 0, 205}));
  // The world point shown at map (0, 0) is no target.
  point_->transform().SetPosition({-500, 0, -500});
  // Two frames instead of a second: losing the target must clear the drawing without waiting for
  // the next rebuild.
  RunFrames(2);
  EXPECT_FALSE(nav_->hasTarget());
  EXPECT_FALSE(nav_->route().found);
  EXPECT_EQ(ActiveNamed("Route Line"), 0);
  EXPECT_EQ(ActiveNamed("Route Circle"), 0);
}

TEST_F(MapRouteTest, ATargetOffTheRoadsSnapsToTheNearestRoad) {
  // The road at z = 200 is 40 away and the one at z = 100 is 60, so the route ends straight above
  // the point at (150, 200). Route points carry world z as y.
  point_->transform().SetPosition({150, 0, 160});  // inside a block
  RunSeconds(1);
  ASSERT_TRUE(nav_->route().found);
  EXPECT_EQ(nav_->route().points.back(), Vec2(150, 200));
}

TEST_F(MapRouteTest, NoRouteShowsNoLineAndSaysSoOnce) {
  // Remembers where the log stands, so that lines written before the target moved are not counted.
  const uint64_t mark = engine::Log::Written();
  // The point has a road close by and snaps to it; it is the search between the two separate parts
  // of the graph that finds nothing.
  point_->transform().SetPosition({950, 0, 905});  // the island no road reaches
  // About six rebuilds at the default half second, each failing the same way, and the message may
  // still appear just once.
  RunSeconds(3);  // several rebuilds
  EXPECT_FALSE(nav_->route().found);
  EXPECT_EQ(ActiveNamed("Route Line"), 0);
  int said = 0;
  for (const auto& line : engine::Log::CapturedSince(mark))
    if (line.text.find("no route to the target") != std::string::npos) ++said;
  EXPECT_EQ(said, 1);
}

TEST_F(MapRouteTest, AStraightConnectionThroughAnObstacleIsBlocked) {
  RunFrames(2);
  // An obstacle rect on the map layer over the map points (100..300, 100..300).
  engine::Object* wall = scene().CreateObject("Wall", &map_->mapTransform->object());
  auto* rt = wall->AddComponent<engine::RectTransform>();
  // With both anchors in the lower left corner the position counts from there, in map points.
  // Centre 200 and size 200 then cover 100 to 300.
  rt->anchorMin = rt->anchorMax = {0, 0};
  rt->anchoredPosition = {200, 200};
  rt->sizeDelta = {200, 200};
  wall->AddComponent<game::Obstacle>();
  RunFrames(1);
  EXPECT_TRUE(nav_->IsConnectionBlocked({0, 200}, {400, 200}));   // straight through
  EXPECT_TRUE(nav_->IsConnectionBlocked({150, 150}, {0, 0}));     // starting inside
  EXPECT_FALSE(nav_->IsConnectionBlocked({0, 350}, {400, 350}));  // above it
  // No frame runs before the next question, so the check must look at the obstacle's present state
  // and not at a list from an earlier frame.
  wall->SetActive(false);
  EXPECT_FALSE(nav_->IsConnectionBlocked({0, 200}, {400, 200}));
}

TEST_F(MapRouteTest, IconsTakeTheScaleOfTheMode) {
  auto storage = std::make_shared<game::Storage>(*map_->storage);
  platform::NavigatorSettings s = nav_->settings();
  // Both values differ from the default 1 and from each other, so mixing up the two modes or
  // ignoring the settings would show.
  s.mapIconsScaling = 0.5f;
  s.navigatorIconsScaling = 2;
  nav_->SetSettings(s);
  RunFrames(2);
  EXPECT_FLOAT_EQ(map_->playerIconOnMap->transform().localScale().x, 2);
  OpenMapMode();
  RunFrames(1);
  EXPECT_FLOAT_EQ(map_->playerIconOnMap->transform().localScale().x, 0.5f);
}

TEST(MapSettings, ANewStorageHoldsTheDefaults) {
  // A default-made storage and one read from an empty record must agree field by field, which
  // keeps the defaults of the struct and the reader from drifting apart. The null error pointer is
  // allowed.
  for (const game::Storage& s : {game::Storage{}, game::ParseStorage("{}", nullptr)}) {
    EXPECT_EQ(s.mapIconsScaling, 1);
    EXPECT_EQ(s.navigatorIconsScaling, 1);
    EXPECT_EQ(s.linesColor, (engine::Color{1, 0.75f, 0, 1}));
    EXPECT_EQ(s.lineWidthInPx, 16);
    EXPECT_EQ(s.busIconAngleOffset, 0);
    EXPECT_TRUE(s.allowDragMapByMouse);
    EXPECT_EQ(s.mapZoomSpeed, 1);
    EXPECT_FALSE(s.playerIcon);
    EXPECT_FALSE(s.targetIcon);
    EXPECT_EQ(s.navigatorZoom, 1.5f);
    EXPECT_EQ(s.rebuildLineEverySeconds, 0.5f);
    // Threading is on by default, which is why MapTest has to switch it off for its searches.
    EXPECT_TRUE(s.useThreadingForOptimization);
    EXPECT_EQ(s.showMapKey, engine::Key::M);
    EXPECT_EQ(s.showNavigatorKey, engine::Key::N);
    EXPECT_FALSE(s.iconTemplate);
    EXPECT_FALSE(s.lineTemplate);
    EXPECT_FALSE(s.connectorCircleTemplate);
  }
}

TEST(MapSettings, ReadsRecordsAndNamesWhatDoesNotFit) {
  std::string errors;
  const game::Storage s = game::ParseStorage(
      R"({"lineWidthInPx": 9, "showMapKey": "tab", "linesColor": "#FF000080", "mapZoomSpeed": "fast",
          "showNavigatorKey": "hyper", "colour": 1})",
      &errors);
  // The good fields are taken although others in the same record are wrong: one bad entry does not
  // throw away the rest.
  EXPECT_EQ(s.lineWidthInPx, 9);
  EXPECT_EQ(s.showMapKey, engine::Key::Tab);
  // The last two digits are the alpha: 0x80 is 128, and 128 / 255 is about 0.502.
  EXPECT_NEAR(s.linesColor.a, 0.5f, 0.01f);
  EXPECT_EQ(s.mapZoomSpeed, 1);                     // kept
  EXPECT_EQ(s.showNavigatorKey, engine::Key::N);    // kept
  // The three problems are gathered in one string, so reading goes on past the first of them.
  EXPECT_NE(errors.find("mapZoomSpeed"), std::string::npos) << errors;
  EXPECT_NE(errors.find("no key 'hyper'"), std::string::npos) << errors;
  EXPECT_NE(errors.find("colour: no such setting"), std::string::npos) << errors;
  // Emptied first, so that the next check speaks for the level settings alone.
  errors.clear();
  const game::LevelMapSettings l = game::ParseLevelMapSettings(R"({"baseOffset": [-500, -250], "realMapScale": [1000, 500]})", &errors);
  EXPECT_TRUE(errors.empty()) << errors;
  EXPECT_EQ(l.baseOffset, Vec2(-500, -250));
  EXPECT_EQ(l.realMapScale, Vec2(1000, 500));
  game::ParseLevelMapSettings("[", &errors);
  EXPECT_FALSE(errors.empty());
}

TEST(MapPicture, TheCityPictureCoversTheLayoutAndShowsItsRoads) {
  std::string error;
  auto layout = platform::LoadCityLayout(std::string(DRIVE_TEST_FIXTURES) + "/city/small_layout.json", &error);
  ASSERT_TRUE(layout) << error;
  // Asks for 512 pixels on the longer side and a margin of 40 world units. The layout spans 1000
  // by 900 from (0, 0), so the width gets the 512 and the picture starts at 0 - 40 = -40.
  const game::CityMapArea area = game::AreaOf(*layout, 512, 40);
  EXPECT_EQ(area.width, 512);  // the longer side
  EXPECT_EQ(area.baseOffset, Vec2(-40, -40));
  EXPECT_NEAR(area.realMapScale.x / float(area.width), area.realMapScale.y / float(area.height), 1e-4);  // square pixels
  auto tex = game::DrawCityMap(*layout, area);
  ASSERT_EQ(tex->width(), area.width);
  ASSERT_EQ(tex->height(), area.height);
  // Converts a world point to a pixel by the same rule the map uses for its icons, so a picture
  // drawn shifted or stretched would miss the colours below.
  auto pixel = [&](Vec2 world) {
    const Vec2 p = (world - area.baseOffset) / area.realMapScale * Vec2(float(area.width), float(area.height));
    return tex->GetPixel(int(p.x), int(p.y));
  };
  // One point on the road along z = 0, one in open ground inside a block and one inside a
  // building.
  const engine::Color road = pixel({150, 0}), block = pixel({160, 150}), building = pixel({50, 50});
  EXPECT_GT(road.r + road.g + road.b, 2.5f);  // a near-white avenue
  EXPECT_NE(block, road);
  // 0.8 * 0.85 = 0.68; the tolerance leaves room for the colour being rounded when stored in the
  // texture.
  EXPECT_NEAR(building.r, 0.8f * 0.85f, 0.02f);  // the building's colour, shaded
}

}  // namespace
