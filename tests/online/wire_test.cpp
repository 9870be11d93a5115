// The rooms protocol's encodings: control messages keep every field and refuse what breaks a
// bound, and the state stream keeps what a player can see while sending little.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/online/StateCodec.h"
#include "platform/online/Wire.h"

namespace {

namespace wire = platform::wire;
namespace st = platform::state;

TEST(RoomsWire, ARoomCreationKeepsEveryOption) {
  wire::CreateRoom c;
  c.name = "1234";
  c.options.visible = false, c.options.open = true, c.options.maxPlayers = 6;
  c.options.custom = {{"levelIndex", engine::Value(4)}, {"mode", engine::Value("free")}, {"f", engine::Value(0.5)}};
  c.options.lobbyKeys = {"levelIndex"};
  c.options.playerTtlMs = 1500, c.options.emptyRoomTtlMs = 3000, c.options.cleanupOnLeave = false;
  std::string error;
  auto back = wire::DecodeClient(wire::EncodeClient(c), &error);
  ASSERT_TRUE(back) << error;
  // std::get throws if the decoder produced another kind of message, so this line also checks the
  // type.
  auto& o = std::get<wire::CreateRoom>(*back);
  EXPECT_EQ(o.name, "1234");
  EXPECT_FALSE(o.options.visible);
  EXPECT_EQ(o.options.maxPlayers, 6);
  EXPECT_EQ(o.options.custom.at("levelIndex").integer(), 4);
  EXPECT_EQ(o.options.custom.at("mode").text(), "free");
  // 0.5 has an exact binary form, so it survives the trip as a 32-bit float and can be compared
  // without a tolerance.
  EXPECT_EQ(o.options.custom.at("f").number(), 0.5);
  EXPECT_EQ(o.options.lobbyKeys, std::vector<std::string>{"levelIndex"});
  EXPECT_EQ(o.options.playerTtlMs, 1500);
  EXPECT_EQ(o.options.emptyRoomTtlMs, 3000);
  EXPECT_FALSE(o.options.cleanupOnLeave);
}

TEST(RoomsWire, MessagesPastTheirBoundsAreRefusedWithAReason) {
  wire::Properties many;
  // Seventeen small entries break only the limit on the size of the table, as each key and value
  // is harmless by itself.
  for (int i = 0; i < 17; ++i) many["k" + std::to_string(i)] = engine::Value(i);
  wire::RoomOptions bigRoom;
  bigRoom.maxPlayers = 65;
  // Nearly all the bytes come from the ordinary encoder, which packs values past their bounds
  // without complaint, so the refusal has to happen in decoding. The lengths sit just past the
  // edge where they can: 33 against 32, and 65 against 64.
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"long name", wire::EncodeClient(wire::SetName{std::string(33, 'x')}), "longer than 32"},
      {"long version", wire::EncodeClient(wire::Hello{std::string(40, 'v'), "a"}), "longer than 32"},
      {"long room name", wire::EncodeClient(wire::CreateRoom{std::string(65, 'r'), {}}), "longer than 64"},
      {"big table", wire::EncodeClient(wire::JoinRandom{many, 0}), "map size overflow"},
      {"big room", wire::EncodeClient(wire::CreateRoom{"r", bigRoom}), "maximum players out of range"},
      {"view 0", wire::EncodeClient(wire::DestroyObject{0}), "view number out of range"},
      {"no path", wire::EncodeClient(wire::Instantiate{{1001, 0, "", {0, 0, 0}, {1, 0, 0, 0}}}), "empty template path"},
      {"nan", wire::EncodeClient(wire::Instantiate{{1001, 0, "a", {NAN, 0, 0}, {1, 0, 0, 0}}}), "not finite"},
      {"no rotation", wire::EncodeClient(wire::Instantiate{{1001, 0, "a", {0, 0, 0}, {0, 0, 0, 0}}}), "not a rotation"},
      {"bad args", wire::EncodeClient(wire::Rpc{1001, 0, wire::Target::All, "M", "\xc1"}), "arguments"},
      {"empty", "", "empty"},
      {"trailing", wire::EncodeClient(wire::JoinLobby{}) + "x", "bytes after"},
      {"reserved join, no token", wire::EncodeClient(wire::JoinReserved{"1500", ""}), "without its room or token"},
      {"long token", wire::EncodeClient(wire::JoinReserved{"1500", std::string(65, 'a')}), "longer than 64"},
  };
  for (auto& c : cases) {
    // A fresh string for each case, so a reason left by an earlier refusal cannot satisfy the
    // search below.
    std::string error;
    EXPECT_FALSE(wire::DecodeClient(c.bytes, &error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

TEST(RoomsWire, ARedirectNamesItsNodeAndARoomOnlyWithItsToken) {
  std::string error;
  auto back = wire::DecodeServer(wire::EncodeServer(wire::Redirect{"10.0.0.7:5056", "1500", std::string(32, 'f')}), &error);
  ASSERT_TRUE(back) << error;
  auto& r = std::get<wire::Redirect>(*back);
  EXPECT_EQ(r.address, "10.0.0.7:5056");
  EXPECT_EQ(r.room, "1500");
  EXPECT_EQ(r.token, std::string(32, 'f'));
  // An address without room or token is valid, while a room without its token is refused, and so
  // is a redirect with no address.
  EXPECT_TRUE(wire::DecodeServer(wire::EncodeServer(wire::Redirect{"10.0.0.7:5056", "", ""}), &error)) << "make the room there";
  EXPECT_FALSE(wire::DecodeServer(wire::EncodeServer(wire::Redirect{"10.0.0.7:5056", "1500", ""}), &error));
  EXPECT_FALSE(wire::DecodeServer(wire::EncodeServer(wire::Redirect{"", "", ""}), &error));
}

TEST(RoomsWire, CallArgumentsKeepTheirKindsAndFloatsTravelAs32Bits) {
  engine::Value::List data{engine::Value(1001), engine::Value(0.1), engine::Value(true), engine::Value("x"),
                           engine::Value(engine::Value::List{engine::Value(-3)})};
  std::string error;
  auto back = wire::UnpackArgs(wire::PackArgs(data), &error);
  ASSERT_TRUE(back) << error;
  // Fatal, because the elements are indexed right after it.
  ASSERT_EQ(back->size(), 5u);
  EXPECT_EQ((*back)[0].integer(), 1001);
  // 0.1 has no exact binary form, and the nearest 32-bit float differs from the nearest 64-bit
  // one. The expected value is therefore narrowed first and then widened again.
  EXPECT_EQ((*back)[1].number(), double(0.1f));
  EXPECT_TRUE((*back)[2].boolean());
  EXPECT_EQ((*back)[3].text(), "x");
  EXPECT_EQ((*back)[4].list()[0].integer(), -3);
  // Nested deeper than four lists is refused.
  engine::Value deep = engine::Value(engine::Value::List{});
  // Five wraps around an empty list make six levels, well past the limit of four.
  for (int i = 0; i < 5; ++i) deep = engine::Value(engine::Value::List{deep});
  EXPECT_FALSE(wire::UnpackArgs(wire::PackArgs({deep}), &error));
}

// What a decoder gives packs back to bytes that decode to the same: numbers are 32-bit floats
// (a whole one stays a number, one beyond the range is refused), a rotation read once is kept.
TEST(RoomsWire, DecodedMessagesPackBackToTheSameBytes) {
  std::string error;
  // 3.0 could be mistaken for an integer, and 1.25e19 is larger than a signed 64-bit integer can
  // hold, about 9.2e18. Both must come back as floating-point numbers.
  auto args = wire::UnpackArgs(wire::PackArgs({engine::Value(3.0), engine::Value(1.25e19)}), &error);
  ASSERT_TRUE(args) << error;
  EXPECT_FALSE((*args)[0].isInt());
  EXPECT_EQ((*args)[0].number(), 3.0);
  EXPECT_EQ((*args)[1].number(), double(1.25e19f));
  const std::string beyond("\x91\xcb\x7f\xe0\x00\x00\x00\x00\x00\x00", 10);  // [8.9e307] as a 64-bit float
  EXPECT_FALSE(wire::UnpackArgs(beyond, &error));
  EXPECT_NE(error.find("beyond a 32-bit number"), std::string::npos) << error;

  wire::ObjectInfo o{1001, 1, "NetVehicles/Car", {1, 2, 3}, {1, 0, 44, 4}};  // a rotation not of unit length
  auto once = wire::DecodeServer(wire::EncodeServer(wire::Instantiated{o}), &error);
  ASSERT_TRUE(once) << error;
  auto& q = std::get<wire::Instantiated>(*once).object.rotation;
  // The values sent have a squared length of 1 + 44 * 44 + 4 * 4 = 1953. Decoding has to scale
  // them to unit length, because the encoder accepts them as they are.
  EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
  std::string bytes = wire::EncodeServer(*once);
  auto twice = wire::DecodeServer(bytes, &error);
  ASSERT_TRUE(twice) << error;
  // The comparison starts from the bytes of the decoded message and not from the first ones, since
  // the first decoding changes the rotation. Scaling it a second time could shift its last bits
  // and make the bytes differ.
  EXPECT_EQ(wire::EncodeServer(*twice), bytes);
  // A 32-bit float ends near 3.4e38, so room properties refuse 1e300 just as call arguments do.
  EXPECT_FALSE(wire::ValidProperties({{"far", engine::Value(1e300)}}, &error));

  // A welcome names the server's state port; one without it (an older server's) means none.
  auto welcome = wire::DecodeServer(wire::EncodeServer(wire::Welcome{5056}), &error);
  ASSERT_TRUE(welcome) << error;
  EXPECT_EQ(std::get<wire::Welcome>(*welcome).statePort, 5056);
  auto older = wire::DecodeServer(std::string("\x91\x40", 2), &error);
  ASSERT_TRUE(older) << error;
  EXPECT_EQ(std::get<wire::Welcome>(*older).statePort, 0);
}

// A car's 21 values, as the state stream writes them.
st::Frame CarFrame(float t) {
  // Only the steering, the position and the rotation depend on t. The other 18 values stay the
  // same from frame to frame, which is what lets a delta be small.
  st::Frame f;
  float gas = 0.8f, steer = std::sin(t) * 0.3f;
  for (float v : {gas, 0.0f, steer, 0.0f, 0.0f, 0.0f, 0.0f}) f.Add(v);
  f.Add(int32_t(3)), f.Add(int32_t(1)), f.Add(false), f.Add(false), f.Add(1.0f), f.Add(true), f.Add(false), f.Add(false);
  f.Add(int32_t(0));
  float heading = t * 0.2f;
  f.Add(engine::Vec3(20 * t, 0.5f, 3 * t));
  // A turn about the vertical axis, built from half the angle: at t = 1 the heading is 0.2
  // radians, which gives cos 0.1 and sin 0.1.
  f.Add(engine::Quat(std::cos(heading / 2), 0, std::sin(heading / 2), 0));
  f.Add(engine::Vec3(20, 0, 3));
  f.Add(engine::Vec3(0.8f, 0.1f, 0.1f));
  f.Add(int32_t(4));
  return f;
}

TEST(RoomsStateStream, ValuesComeBackWithinWhatAPlayerCanSee) {
  st::Frame f;
  engine::Quat turn = glm::normalize(engine::Quat(0.9f, 0.1f, -0.4f, 0.2f));
  // The rotation goes in negated, so the check below cannot pass by comparing the four components
  // one by one.
  f.Add(-0.73f), f.Add(int32_t(-5)), f.Add(true), f.Add(engine::Vec3(1234.567f, -0.004f, 88.888f)), f.Add(-turn);
  st::FrameReader r(f);
  float x;
  int32_t i;
  bool b;
  engine::Vec3 v;
  engine::Quat q;
  ASSERT_TRUE(r.Read(x) && r.Read(i) && r.Read(b) && r.Read(v) && r.Read(q));
  // Half a step of 1/255 is the most that rounding may lose: -0.73 is -186.15 steps, and -186/255
  // is about -0.7294.
  EXPECT_NEAR(x, -0.73f, 0.5f / 255);
  EXPECT_EQ(i, -5);
  EXPECT_TRUE(b);
  EXPECT_NEAR(v.x, 1234.567f, 0.005f);
  // An offset of -0.004 is under half a hundredth, so the test accepts zero in its place.
  EXPECT_NEAR(v.y, 0.0f, 0.005f);
  // The absolute value makes a rotation and its negative count as equal. The cap at 1 keeps acos
  // from giving NaN when rounding pushes the product slightly over.
  float angle = glm::degrees(2 * std::acos(std::min(1.0f, std::abs(glm::dot(q, turn)))));
  EXPECT_LT(angle, 0.1f) << "a rotation and its negative are one rotation";
  EXPECT_TRUE(r.atEnd());
  // Reads of the wrong kind give false and leave the value alone.
  st::FrameReader wrong(f);
  int32_t keep = 42;
  // The first slot holds a float, so an integer read has to be turned down there.
  EXPECT_FALSE(wrong.Read(keep));
  EXPECT_EQ(keep, 42);
}

TEST(RoomsStateStream, DeltasRebuildTheFrameAndAreSmallOnADrive) {
  st::Frame prev = CarFrame(0);
  uint8_t buf[256];
  st::Writer whole{buf, sizeof buf};
  // With no earlier frame to compare against, the body carries every value. Only its size is used
  // later, as the loop writes over the same buffer.
  st::EncodeBody(whole, prev, nullptr);
  size_t total = 0;
  int n = 0;
  for (float t = 0.05f; t < 10; t += 0.05f, ++n) {
    st::Frame cur = CarFrame(t);
    st::Writer w{buf, sizeof buf};
    st::EncodeBody(w, cur, &prev);
    st::Reader r{buf, w.n};
    st::Frame back;
    // Decoding needs the very frame the delta was made against. The loop passes the same prev to
    // both sides and moves it on only after the check.
    ASSERT_TRUE(st::DecodeBody(r, false, &prev, back));
    ASSERT_TRUE(back.SameValues(cur)) << t;
    total += w.n;
    prev = cur;
  }
  // The average is taken over the whole drive of about 200 frames, so a single larger delta does
  // not fail the test.
  EXPECT_LT(double(total) / n, whole.n / 2.0) << "a delta carries what changed, not the whole car";
  // A body cut short, or with mask bits past the last slot, is refused.
  st::Writer w{buf, sizeof buf};
  st::EncodeBody(w, CarFrame(3), &prev);
  st::Frame out;
  // One byte short is the hardest cut to notice, because the mask and nearly all of the values are
  // still there.
  st::Reader cut{buf, w.n - 1};
  EXPECT_FALSE(st::DecodeBody(cut, false, &prev, out));
  // The 21 values use bits 0 to 20 of a three-byte mask. In the third byte 0x20 is bit 16 + 5 =
  // 21, the first one past the last slot.
  uint8_t stray[] = {0, 0, 0x20};
  st::Reader strayBits{stray, sizeof stray};
  EXPECT_FALSE(st::DecodeBody(strayBits, false, &prev, out));
}

}  // namespace
