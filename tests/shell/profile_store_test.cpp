// ProfileStore: the colour encoding, the first-time initialisation and the one-time migration,
// read and written through the engine's preferences; the store's life with the engine.
#include <algorithm>
#include <bit>
#include <map>
#include <memory>
#include <set>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/SqlitePreferences.h"
#include "engine/core/PreferenceText.h"
#include "game/shell/ProfileKeys.h"
#include "game/shell/ProfileStore.h"
#include "tests/support/TestSupport.h"

namespace {

using engine::Color;
using engine::Log;
using engine::LogLevel;
using game::ProfileStore;

// Keeps the keys in the order they were written.
class RecordingPreferences : public engine::SqlitePreferences {
 public:
  // Each instance opens a database of its own in memory, so a test starts with no keys and leaves
  // no file behind.
  RecordingPreferences() : SqlitePreferences(":memory:") {}
  // The key is noted first and then stored by the base class. A key written twice is listed twice,
  // and reads leave no trace, so an empty list means nothing was written through these three
  // setters.
  void SetInt(const std::string& k, int32_t v) override { writes.push_back(k), SqlitePreferences::SetInt(k, v); }
  void SetFloat(const std::string& k, float v) override { writes.push_back(k), SqlitePreferences::SetFloat(k, v); }
  void SetText(const std::string& k, const std::string& v) override {
    writes.push_back(k), SqlitePreferences::SetText(k, v);
  }
  std::vector<std::string> writes;
};

class Profile : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetConsole(std::getenv("DRIVE_TEST_LOG") != nullptr);
    Log::ClearCapture();
    auto owned = std::make_unique<RecordingPreferences>();
    // The raw pointer has to be taken before the move, which leaves owned null. It serves only
    // while the engine still holds this store.
    prefs = owned.get();
    engine.SetPreferences(std::move(owned));
  }

  // What the garage start does to the profile, in its order.
  static void GarageStart() {
    ProfileStore::InitialiseIfFresh();
    ProfileStore::WriteInt("noBanner", 1);
    ProfileStore::MigrateIfNeeded();
  }
  std::vector<std::string> ErrorLines() const {
    std::vector<std::string> out;
    for (auto& l : Log::Captured())
      if (l.level == LogLevel::Error) out.push_back(l.text);
    return out;
  }

  // ProfileStore's calls are static and take no engine, so this one must exist with its
  // preferences installed before a test calls them.
  engine::Engine engine;
  RecordingPreferences* prefs = nullptr;  // owned by the engine
};

// Base64 turns each three bytes into four characters. A tag byte and four 4-byte floats make 17
// bytes, which give 24 characters with a single '=' at index 23, whatever the colour.
TEST_F(Profile, ColorEncodingMatchesTheStoredForm) {
  EXPECT_EQ(ProfileStore::EncodeColor(Color::Red()), "AAAAgD8AAAAAAAAAAAAAgD8=");
  for (Color c : {Color::Clear(), Color(0.1f, 0.2f, 0.3f, 0.4f), Color(-1.5f, 2.0f, 1e-30f, 1.0f)}) {
    std::string text = ProfileStore::EncodeColor(c);
    EXPECT_EQ(text.size(), 24u);
    EXPECT_EQ(text.back(), '=');
    EXPECT_EQ(text.find('=') , 23u);
    ProfileStore::WriteColor("car_color", c);
    EXPECT_EQ(ProfileStore::ReadText("car_color"), text) << "a colour is one text value";
    EXPECT_EQ(ProfileStore::ReadColor("car_color"), c);
  }
  EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(Profile, ColorReadsOfOddPayloads) {
  // One stored text with the colour it must read as. Unusable text still gives Clear; the error
  // field tells whether that happens silently or with a log line.
  struct Case {
    const char* name;
    const char* stored;  // nullptr: never written
    Color expected;
    const char* error;  // the one error line, or nullptr
  };
  const Color kClear = Color::Clear();
  // A payload is whole when it is a tag and any number of full floats. One byte (tag alone) and
  // five bytes (one float) are therefore merely too short for a colour and stay silent, while
  // sixteen bytes leave fifteen after the tag, not a multiple of four, and count as corrupt.
  const Case cases[] = {
      {"never written", nullptr, kClear, nullptr},
      {"opaque red", "AAAAgD8AAAAAAAAAAAAAgD8=", Color::Red(), nullptr},
      {"five floats: the first four count", "AAAAgD4AAAA/AABAPwAAgD8AABBB", Color(0.25f, 0.5f, 0.75f, 1.0f), nullptr},
      {"one float only", "AAAAgD8=", kClear, nullptr},
      {"tag alone", "AA==", kClear, nullptr},
      {"sixteen bytes", "AAAAAAAAAAAAAAAAAAAAAA==", kClear, "Corrupt preference file for pait_car_3"},
      {"empty text", "", kClear, "Corrupt preference file for pait_car_3"},
      {"tag 1", "AQAAgD8AAAAAAAAAAAAAgD8=", kClear, "pait_car_3 is not a Float array"},
      {"not Base64", "not base64!!", kClear, "Corrupt preference file for pait_car_3"},
      {"padding missing", "AAAAgD8AAAAAAAAAAAAAgD8", kClear, "Corrupt preference file for pait_car_3"},
      {"padding inside", "AA==AAAAgD8AAAAAAAAAAAAA", kClear, "Corrupt preference file for pait_car_3"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Log::ClearCapture();
    std::string key = "pait_car_3";
    // A new store for each case keeps the previous payload out. It replaces the fixture's
    // recording store, so prefs must not be used in this test from here on.
    engine.SetPreferences(std::make_unique<engine::SqlitePreferences>(":memory:"));
    // Written as plain text, past EncodeColor, because the encoder could not produce the malformed
    // cases.
    if (c.stored) ProfileStore::WriteText(key, c.stored);
    EXPECT_EQ(ProfileStore::ReadColor(key), c.expected);
    auto errors = ErrorLines();
    // The whole list is compared, so a second error line fails the case just as a missing one
    // does.
    EXPECT_EQ(errors, c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{});
  }
}

TEST_F(Profile, FirstGarageStartSeedsExactlyTheInitialProfile) {
  GarageStart();

  std::set<std::string> expected = {"money",       "first_time_init", "selected_car_id", "special_update_0",
                                    "km",          "noBanner",        "wheel_set_0"};
  // Car 0 gets a paint but none of the six keys below. The total is 7 single keys + 50 paints + 49
  // cars * 6 = 351, the number ProfileLaunches also expects.
  for (int id = 0; id < 50; ++id) expected.insert("pait_car_" + std::to_string(id));
  for (int id = 1; id < 50; ++id)
    for (const char* p : {"bought_car_", "speed_stage_car_", "acceleration_stage_car_", "handling_stage_car_",
                          "braking_stage_car_", "nitro_stage_car_"})
      expected.insert(p + std::to_string(id));
  auto keys = prefs->Keys();
  // Comparing sets in full catches a key too many as well as one that was not written.
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()), expected);

  EXPECT_EQ(ProfileStore::ReadInt("money"), 10000);
  EXPECT_EQ(ProfileStore::ReadInt("selected_car_id"), 0);
  EXPECT_EQ(ProfileStore::ReadInt("first_time_init"), 1);
  EXPECT_EQ(ProfileStore::ReadInt("special_update_0"), 1);
  // An absent float also reads 0, so the value alone could not show that km was written; its kind
  // does. The stage keys below are checked by kind for the same reason.
  EXPECT_EQ(prefs->KindOf("km"), engine::Preferences::Kind::Float);
  EXPECT_EQ(ProfileStore::ReadFloat("km"), 0.0f);
  EXPECT_EQ(ProfileStore::ReadInt("noBanner"), 1);
  EXPECT_EQ(ProfileStore::ReadInt("wheel_set_0"), 1);
  std::set<std::string> paints;
  for (int id = 0; id < 50; ++id) {
    std::string n = std::to_string(id);
    if (id > 0) {
      // In bought_car_ keys 1 means locked and 0 means owned, the reverse of what the name
      // suggests.
      EXPECT_EQ(ProfileStore::ReadInt("bought_car_" + n), 1) << "car " << id << " starts locked";
      for (const char* p : {"speed_", "acceleration_", "handling_", "braking_", "nitro_"})
        EXPECT_EQ(prefs->KindOf(p + std::string("stage_car_") + n), engine::Preferences::Kind::Int);
    }
    Color c = ProfileStore::ReadColor("pait_car_" + n);
    EXPECT_EQ(c.a, 1.0f);
    for (float ch : {c.r, c.g, c.b}) {
      EXPECT_GE(ch, 0.0f);
      EXPECT_LE(ch, 1.0f);
    }
    paints.insert(ProfileStore::ReadText("pait_car_" + n));
  }
  // With 50 paints drawn, at least 46 must differ, which leaves room for a few chance repeats but
  // fails if one colour is used for all.
  EXPECT_GT(paints.size(), 45u) << "paints are drawn at random";

  // Car 0 and cars beyond the catalogue have no lock and read as owned; stages read 0.
  for (const char* key : {"bought_car_0", "bought_car_50", "speed_stage_car_0", "nitro_stage_car_0"}) {
    EXPECT_FALSE(ProfileStore::Contains(key)) << key;
    EXPECT_EQ(ProfileStore::ReadInt(key), 0) << key;
  }
  EXPECT_EQ(ProfileStore::ReadColor("pait_car_50"), Color::Clear());
  // Here 0 stands for locked, the opposite of bought_car_, where an absent key reads as owned.
  EXPECT_EQ(ProfileStore::ReadInt("desert_map_locked"), 0) << "absent reads as locked";
  EXPECT_TRUE(ErrorLines().empty());
}

// The one list of keys says what a fresh profile holds: every key written is listed, with its
// kind and its first value.
TEST_F(Profile, EveryKeyOfAFreshProfileIsInTheListOfKeys) {
  GarageStart();
  using game::keys::Kind;
  for (const std::string& key : prefs->Keys()) {
    SCOPED_TRACE(key);
    const game::keys::Key* k = game::keys::Find(key);
    ASSERT_NE(k, nullptr) << "a key the list does not name";
    // The list knows a Color kind that the preferences do not have, so its kinds are mapped to
    // stored kinds before they are compared.
    const auto stored = k->kind == Kind::Int     ? engine::Preferences::Kind::Int
                        : k->kind == Kind::Float ? engine::Preferences::Kind::Float
                                                 : engine::Preferences::Kind::Text;  // colours are texts
    EXPECT_EQ(prefs->KindOf(key), stored);
    if (k->kind == Kind::Color) {
      EXPECT_EQ(ProfileStore::ReadColor(key).a, 1.0f) << "a paint that reads";
    }
    // For a per-item key the listed name is the prefix, so name plus "0" is the first item. Its
    // value is not held to the listed initial value, and neither is a key whose initial text is
    // empty.
    bool firstItem = k->perItem && key == std::string(k->name) + "0";
    if (*k->initial && !firstItem) {
      // Both sides are compared as text. Whatever is not an Int is read as a float here, so a
      // non-empty initial value on a text or colour key would need a branch of its own.
      std::string value = k->kind == Kind::Int ? std::to_string(ProfileStore::ReadInt(key))
                                               : engine::PreferenceFloatText(ProfileStore::ReadFloat(key));
      EXPECT_EQ(value, k->initial);
    }
  }
  // Find must accept a per-item prefix only with a number after it, and a single key only when the
  // whole name matches.
  EXPECT_EQ(game::keys::Find("bought_car_x"), nullptr);
  EXPECT_EQ(game::keys::Find("money2"), nullptr);
}

TEST_F(Profile, LaterGarageStartsLeaveTheProfileAlone) {
  GarageStart();
  // Each value differs from what a fresh start writes, for example 420 against 10000 and 0 against
  // 1, so a repeated initialisation would show.
  ProfileStore::WriteInt("money", 420);
  ProfileStore::WriteInt("bought_car_7", 0);
  ProfileStore::WriteInt("speed_stage_car_7", 3);
  ProfileStore::WriteColor("pait_car_7", Color::Green());
  ProfileStore::WriteFloat("km", 88.5f);
  ProfileStore::WriteText("PlayerName", "");
  prefs->writes.clear();

  // The two steps are called directly because GarageStart writes noBanner on every run, and the
  // list of writes could then not be empty.
  EXPECT_FALSE(ProfileStore::InitialiseIfFresh());
  EXPECT_FALSE(ProfileStore::MigrateIfNeeded());
  EXPECT_TRUE(prefs->writes.empty());
  EXPECT_EQ(ProfileStore::ReadInt("money"), 420);
  EXPECT_EQ(ProfileStore::ReadInt("bought_car_7"), 0);
  EXPECT_EQ(ProfileStore::ReadInt("speed_stage_car_7"), 3);
  EXPECT_EQ(ProfileStore::ReadColor("pait_car_7"), Color::Green());
  EXPECT_EQ(ProfileStore::ReadFloat("km"), 88.5f);
  EXPECT_TRUE(ProfileStore::Contains("PlayerName")) << "an empty name still counts as present";
}

TEST_F(Profile, EarlierReleaseProfileOnlyGetsTheMigration) {
  // first_time_init without special_update_0 is the state under test: initialisation has been
  // done, the migration has not.
  ProfileStore::WriteInt("first_time_init", 1);
  ProfileStore::WriteInt("money", 777);
  ProfileStore::WriteFloat("km", 1234.0f);
  ProfileStore::WriteInt("bought_car_2", 0);
  prefs->writes.clear();

  GarageStart();
  // noBanner comes from GarageStart itself. The migration then resets km and writes its marker
  // special_update_0 after that; the order is part of the check.
  EXPECT_EQ(prefs->writes, (std::vector<std::string>{"noBanner", "km", "special_update_0"}));
  EXPECT_EQ(ProfileStore::ReadFloat("km"), 0.0f);
  EXPECT_EQ(ProfileStore::ReadInt("money"), 777);
  EXPECT_FALSE(ProfileStore::Contains("bought_car_3"));
}

TEST_F(Profile, SeededPaintsRepeat) {
  ProfileStore::SeedRandom(7);
  // FirstTimeInit is called directly since InitialiseIfFresh would do nothing the second time.
  // Seeding again with 7 restarts the draws, so car 9 gets the same paint.
  ProfileStore::FirstTimeInit();
  std::string first = ProfileStore::ReadText("pait_car_9");
  ProfileStore::SeedRandom(7);
  ProfileStore::FirstTimeInit();
  EXPECT_EQ(ProfileStore::ReadText("pait_car_9"), first);
}

// What a caller of the next launch sees: the first run's whole profile, from the file, after
// the engine that wrote it is gone; and a write in a component's OnDestroy during the engine's
// own teardown is part of it.
class WritesOnDestroy : public engine::Component {
 public:
  void OnDestroy() override { ProfileStore::WriteInt("last_session_closed", 1); }
};

struct Snapshot {
  engine::Preferences::Kind kind;
  int32_t i;
  // Kept as bits so that the defaulted comparison is exact: as floats, 0.0 and -0.0 would be equal
  // and a NaN would differ from itself.
  uint32_t floatBits;
  std::string text;
  bool operator==(const Snapshot&) const = default;
};

// Each key is read as all three kinds without looking at its own. A read of the wrong kind gives
// that kind's absent value, so the unused fields come out the same for equal profiles.
std::map<std::string, Snapshot> Contents(const engine::Preferences& p) {
  std::map<std::string, Snapshot> out;
  for (auto& k : p.Keys())
    out[k] = {p.KindOf(k), p.GetInt(k), std::bit_cast<uint32_t>(p.GetFloat(k)), p.GetText(k)};
  return out;
}

TEST(ProfileLaunches, FirstRunProfileIsWhatTheNextLaunchReads) {
  Log::SetConsole(std::getenv("DRIVE_TEST_LOG") != nullptr);
  Log::ClearCapture();
  // This test needs a real file, since a database in memory would be gone with the first engine.
  std::string path = testsupport::TempDir() + "/profile.db";
  std::map<std::string, Snapshot> firstRun;
  {
    auto e = std::make_unique<engine::Engine>();
    e->SetPreferences(std::make_unique<engine::SqlitePreferences>(path));
    ProfileStore::InitialiseIfFresh();
    ProfileStore::WriteInt("noBanner", 1);
    ProfileStore::MigrateIfNeeded();
    e->Frame(1.0 / 60);
    // Taken before the WritesOnDestroy component exists, so last_session_closed is not in it and
    // has to be erased from the second reading before the two are compared.
    firstRun = Contents(*e->preferences());
    e->activeScene().CreateObject("garage")->AddComponent<WritesOnDestroy>();
    // The component is still alive here, so its OnDestroy runs inside the engine's teardown and
    // the store must still accept writes then.
    e.reset();  // no Commit by hand: the engine saves what its teardown wrote
  }
  ASSERT_EQ(firstRun.size(), 351u);
  engine::SqlitePreferences next(path);
  auto again = Contents(next);
  EXPECT_EQ(again.erase("last_session_closed"), 1u) << "written by OnDestroy as the engine went";
  EXPECT_EQ(again, firstRun);
  engine::Engine e;
  e.SetPreferences(std::make_unique<engine::SqlitePreferences>(path));
  EXPECT_FALSE(ProfileStore::InitialiseIfFresh()) << "the next launch sees an initialised profile";
  EXPECT_FALSE(ProfileStore::MigrateIfNeeded());
  EXPECT_EQ(Log::Count(LogLevel::Error, ""), 0u);
}

TEST(ProfileWithoutEngine, EveryCallIsAnErrorAndNothingIsKept) {
  // An engine left over from another test would answer the calls below, so its absence is checked
  // first.
  ASSERT_EQ(engine::Engine::TryGet(), nullptr);
  Log::SetConsole(std::getenv("DRIVE_TEST_LOG") != nullptr);
  Log::ClearCapture();
  ProfileStore::WriteInt("money", 12);
  ProfileStore::WriteColor("car_color", Color::Blue());
  EXPECT_EQ(ProfileStore::ReadInt("money"), 0);
  EXPECT_FALSE(ProfileStore::Contains("car_color"));
  EXPECT_EQ(ProfileStore::ReadColor("car_color"), Color::Clear());
  // Two writes, two reads and one Contains make five calls, with exactly one error line each; the
  // colour calls must not report twice.
  EXPECT_EQ(Log::Count(LogLevel::Error, "No profile store is installed"), 5u);
  EXPECT_TRUE(Log::Contains(LogLevel::Error, "No profile store is installed: writing \"money\" does nothing"));
  {
    // Nothing written without a store turns up in the next engine's.
    engine::Engine e;
    e.SetPreferences(std::make_unique<engine::SqlitePreferences>(":memory:"));
    EXPECT_FALSE(ProfileStore::Contains("money"));
  }
}

}  // namespace
