/*
 * Turns protocol messages into msgpack bytes and back. The encoders visit a message variant and
 * write an operation number followed by its fields, without checking any bounds. The decoders run
 * through Decode, which unpacks the bytes under limits, hands a Reader to a switch on the
 * operation, and turns whatever is thrown along the way into an error text and an empty result.
 * Field order is held only by the code, so each pack branch and its matching read case have to
 * change together. Remote call arguments are a second msgpack document, packed by PackArgs and
 * carried inside the message as plain bytes.
 */
#include "platform/online/Wire.h"

#include <msgpack.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace platform::wire {

namespace {

using Packer = msgpack::packer<msgpack::sbuffer>;

// The two directions use separate ranges, 1 to 10 from clients and 64 to 76 from the server, so a
// message given to the wrong decoder ends as an unknown operation. Most values follow from their
// position: a new operation goes at the end of its range, since one inserted earlier would
// renumber those after it and break peers built with the old numbers.
enum Op : uint8_t {
  kHello = 1,
  kSetName,
  kJoinLobby,
  kJoinRandom,
  kCreateRoom,
  kLeaveRoom,
  kInstantiate,
  kDestroy,
  kRpc,
  kJoinReserved,
  kWelcome = 64,
  kJoinedLobby,
  kRoomList,
  kFailed,
  kJoinedRoom,
  kPlayerEntered,
  kPlayerLeft,
  kNameChanged,
  kInstantiated,
  kDestroyed,
  kRpcCall,
  kLeftRoom,
  kRedirect,
};

// Thrown inside a decoder and turned into its error text.
struct Refused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A number always goes as a msgpack float32. (msgpack-c's own float packing writes a whole
// number as an integer, so 3.0 would arrive as the whole number 3, of another kind, and 1e19
// as an integer no reader takes.)
void PackFloat(Packer& p, float v) {
  // memcpy reads the float's bits without breaking the aliasing rules. Example: 3.0 has the bits
  // 0x40400000 and goes out as ca 40 40 00 00, where ca is msgpack's float32 mark.
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const char raw[5] = {char(0xca), char(bits >> 24), char(bits >> 16), char(bits >> 8), char(bits)};
  p.pack_bin_body(raw, sizeof raw);  // appends the bytes as they are
}

void PackValue(Packer& p, const engine::Value& v) {
  // Whole numbers are tested before isNumber, so they go out as msgpack integers and not through
  // PackFloat; the readers keep the two kinds apart.
  if (v.isBool())
    p.pack(v.boolean());
  else if (v.isInt())
    p.pack(v.integer());
  else if (v.isNumber())
    PackFloat(p, float(v.number()));
  else if (v.isText())
    p.pack(v.text());
  else if (v.isList()) {
    // The count goes first and msgpack has no end mark, so exactly that many elements must follow.
    p.pack_array(uint32_t(v.list().size()));
    for (auto& e : v.list()) PackValue(p, e);
  } else if (v.isMap()) {
    p.pack_map(uint32_t(v.map().size()));
    for (auto& [k, e] : v.map()) {
      p.pack(k);
      PackValue(p, e);
    }
  } else
    p.pack_nil();
}

void PackProperties(Packer& p, const Properties& props) {
  p.pack_map(uint32_t(props.size()));
  for (auto& [k, v] : props) {
    p.pack(k);
    PackValue(p, v);
  }
}

void PackVec3(Packer& p, const engine::Vec3& v) {
  p.pack_array(3);
  PackFloat(p, v.x), PackFloat(p, v.y), PackFloat(p, v.z);
}
// The wire order is x, y, z, w, although the Quat constructor takes w first; ReadQuat puts them
// back in place.
void PackQuat(Packer& p, const engine::Quat& q) {
  p.pack_array(4);
  PackFloat(p, q.x), PackFloat(p, q.y), PackFloat(p, q.z), PackFloat(p, q.w);
}
void PackPlayer(Packer& p, const PlayerInfo& pl) {
  p.pack_array(2);
  p.pack(pl.number), p.pack(pl.name);
}
// ReadObject expects exactly these five fields in this order.
void PackObject(Packer& p, const ObjectInfo& o) {
  p.pack_array(5);
  p.pack(o.view), p.pack(o.owner), p.pack(o.path);
  PackVec3(p, o.position);
  PackQuat(p, o.rotation);
}
// Both directions share this layout and differ only in the operation number, kRpc or kRpcCall. The
// six elements are that number and five fields.
void PackRpc(Packer& p, uint8_t op, const Rpc& r) {
  p.pack_array(6);
  p.pack(op), p.pack(r.view), p.pack(r.sender), p.pack(uint8_t(r.target)), p.pack(r.method);
  // The arguments are already msgpack, so they travel as an opaque byte string. Decode's limits on
  // nesting and counts therefore do not look inside them; UnpackArgs applies its own.
  p.pack_bin(uint32_t(r.args.size()));
  p.pack_bin_body(r.args.data(), uint32_t(r.args.size()));
}

// ---- reading, with every kind and bound checked ----

struct Reader {
  // Borrowed from the object handle in Decode, so a Reader must not outlive that call.
  const msgpack::object_array& a;
  size_t i = 1;  // after the operation
  // Hands out the fields in order, which means that the order of the Next calls is the wire
  // format. The name is used only in the error text.
  const msgpack::object& Next(const char* what) {
    if (i >= a.size) throw Refused(std::string("missing ") + what);
    return a.ptr[i++];
  }
  // Called after the last Next, so that a message with more fields than expected is refused and
  // not silently cut short.
  void End() {
    if (i != a.size) throw Refused("extra fields");
  }
};

// Both bounds are inclusive. Callers choose them to fit the type they cast the result to, so those
// casts lose nothing.
int64_t Int(const msgpack::object& o, const char* what, int64_t lo, int64_t hi) {
  int64_t v;
  if (o.type == msgpack::type::POSITIVE_INTEGER) {
    // msgpack keeps non-negative integers as unsigned 64-bit values. Without this test 2^64 - 1
    // would turn into -1 in the cast below and could pass a range that allows negative numbers.
    if (o.via.u64 > uint64_t(INT64_MAX)) throw Refused(std::string(what) + " out of range");
    v = int64_t(o.via.u64);
  } else if (o.type == msgpack::type::NEGATIVE_INTEGER)
    v = o.via.i64;
  else
    throw Refused(std::string(what) + " is not a whole number");
  if (v < lo || v > hi) throw Refused(std::string(what) + " out of range");
  return v;
}
bool Flag(const msgpack::object& o, const char* what) {
  if (o.type != msgpack::type::BOOLEAN) throw Refused(std::string(what) + " is not a flag");
  return o.via.boolean;
}
// Whole numbers are accepted too, since other msgpack writers may send 3.0 as 3. The parser widens
// a float32 to double, so via.f64 holds the value for both float kinds.
double Number(const msgpack::object& o, const char* what) {
  double v;
  if (o.type == msgpack::type::FLOAT32 || o.type == msgpack::type::FLOAT64)
    v = o.via.f64;
  else if (o.type == msgpack::type::POSITIVE_INTEGER)
    v = double(o.via.u64);
  else if (o.type == msgpack::type::NEGATIVE_INTEGER)
    v = double(o.via.i64);
  else
    throw Refused(std::string(what) + " is not a number");
  if (!std::isfinite(v)) throw Refused(std::string(what) + " is not finite");
  return v;
}
// Numbers go on the wire as 32-bit floats, so one read is a 32-bit float: a value beyond its
// range is refused rather than sent on as infinity, and what was read packs back to itself.
float Float32(const msgpack::object& o, const char* what) {
  // Infinity and NaN are already refused by Number; what remains is a finite double such as 1e39,
  // which is above the float maximum of about 3.4e38.
  double v = Number(o, what);
  if (std::fabs(v) > double(std::numeric_limits<float>::max())) throw Refused(std::string(what) + " is beyond a 32-bit number");
  return float(v);
}
// The limit counts bytes, not letters: 17 letters of two bytes each make 34 and do not fit
// kMaxName. The result is a copy, because the unpacked object is gone once decoding ends.
std::string Text(const msgpack::object& o, const char* what, size_t max) {
  if (o.type != msgpack::type::STR) throw Refused(std::string(what) + " is not a text");
  if (o.via.str.size > max) throw Refused(std::string(what) + " is longer than " + std::to_string(max) + " bytes");
  return std::string(o.via.str.ptr, o.via.str.size);
}
// Both lengths are inclusive. Callers that pass the same number twice can index the elements
// directly without further checks. The reference points into the unpacked message.
const msgpack::object_array& Array(const msgpack::object& o, const char* what, size_t min, size_t max) {
  if (o.type != msgpack::type::ARRAY) throw Refused(std::string(what) + " is not a list");
  if (o.via.array.size < min || o.via.array.size > max) throw Refused(std::string(what) + " has the wrong length");
  return o.via.array;
}
engine::Vec3 ReadVec3(const msgpack::object& o, const char* what) {
  auto& a = Array(o, what, 3, 3);
  return {Float32(a.ptr[0], what), Float32(a.ptr[1], what), Float32(a.ptr[2], what)};
}
engine::Quat ReadQuat(const msgpack::object& o, const char* what) {
  auto& a = Array(o, what, 4, 4);
  engine::Quat q(Float32(a.ptr[3], what), Float32(a.ptr[0], what), Float32(a.ptr[1], what), Float32(a.ptr[2], what));
  // Summed in double because float squares can overflow: 1e20 squared is 1e40, too large for a
  // float.
  double len = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
  // A zero or nearly zero quaternion has no direction and would make the division below
  // meaningless. Anything else is scaled: (0, 0, 0, 2) has length 2 and becomes (0, 0, 0, 1).
  if (!(len > 1e-3) || !std::isfinite(len)) throw Refused(std::string(what) + " is not a rotation");
  // A rotation that is already of unit length (to float precision) is kept as sent, so that
  // normalising twice cannot move its last bits.
  if (std::fabs(len - 1.0) > 1e-5) q = q / float(len);
  return q;
}
// Properties are flat, so lists, tables and nil are refused here, and whole numbers are held to 32
// bits, unlike call arguments, which may use 64.
engine::Value PropertyValue(const msgpack::object& o, const char* what) {
  switch (o.type) {
    case msgpack::type::BOOLEAN:
      return engine::Value(o.via.boolean);
    case msgpack::type::POSITIVE_INTEGER:
    case msgpack::type::NEGATIVE_INTEGER:
      return engine::Value(Int(o, what, INT32_MIN, INT32_MAX));
    case msgpack::type::FLOAT32:
    case msgpack::type::FLOAT64:
      return engine::Value(double(Float32(o, what)));
    case msgpack::type::STR:
      return engine::Value(Text(o, what, kMaxText));
    default:
      throw Refused(std::string(what) + " is not a flag, number or text");
  }
}
Properties ReadProperties(const msgpack::object& o, const char* what) {
  if (o.type != msgpack::type::MAP) throw Refused(std::string(what) + " is not a table");
  if (o.via.map.size > kMaxProperties) throw Refused(std::string(what) + " has more than " + std::to_string(kMaxProperties) + " entries");
  Properties out;
  for (uint32_t i = 0; i < o.via.map.size; ++i) {
    auto& kv = o.via.map.ptr[i];
    std::string key = Text(kv.key, "property key", kMaxKey);
    if (key.empty()) throw Refused("empty property key");
    // msgpack allows a key to appear twice in a map. emplace keeps the first and reports the
    // second, which refuses the whole table, so the outcome does not depend on which value would
    // win.
    if (!out.emplace(key, PropertyValue(kv.val, "property value")).second) throw Refused("property '" + key + "' given twice");
  }
  return out;
}
std::vector<std::string> ReadKeys(const msgpack::object& o) {
  auto& a = Array(o, "lobby keys", 0, kMaxProperties);
  std::vector<std::string> out;
  for (uint32_t i = 0; i < a.size; ++i) out.push_back(Text(a.ptr[i], "lobby key", kMaxKey));
  return out;
}
PlayerInfo ReadPlayer(const msgpack::object& o) {
  auto& a = Array(o, "player", 2, 2);
  // Elements of a braced list are evaluated from left to right, so a bad number is reported before
  // a bad name.
  return {int32_t(Int(a.ptr[0], "player number", 1, INT32_MAX)), Text(a.ptr[1], "player name", kMaxName)};
}
ObjectInfo ReadObject(const msgpack::object& o) {
  auto& a = Array(o, "object", 5, 5);
  ObjectInfo out;
  out.view = int32_t(Int(a.ptr[0], "view number", 1, INT32_MAX));
  // The owner may be 0, the default in ObjectInfo, while a view number starts at 1.
  out.owner = int32_t(Int(a.ptr[1], "owner", 0, INT32_MAX));
  out.path = Text(a.ptr[2], "template path", kMaxPath);
  if (out.path.empty()) throw Refused("empty template path");
  out.position = ReadVec3(a.ptr[3], "position");
  out.rotation = ReadQuat(a.ptr[4], "rotation");
  return out;
}
std::string Bin(const msgpack::object& o, const char* what, size_t max) {
  if (o.type != msgpack::type::BIN) throw Refused(std::string(what) + " are not bytes");
  if (o.via.bin.size > max) throw Refused(std::string(what) + " are longer than " + std::to_string(max) + " bytes");
  return std::string(o.via.bin.ptr, o.via.bin.size);
}
// Used for both directions. It calls End itself, so the decoders return its result directly.
Rpc ReadRpc(Reader& r) {
  Rpc out;
  out.view = int32_t(Int(r.Next("view number"), "view number", 1, INT32_MAX));
  out.sender = int32_t(Int(r.Next("sender"), "sender", 0, INT32_MAX));
  // The range covers the values of Target, which makes the cast valid; a new target has to raise
  // the upper bound.
  out.target = Target(Int(r.Next("target"), "target", 0, 3));
  out.method = Text(r.Next("method"), "method", kMaxMethod);
  if (out.method.empty()) throw Refused("empty method");
  out.args = Bin(r.Next("arguments"), "arguments", kMaxArgs);
  std::string error;
  // The unpacked list is thrown away: this only proves that the arguments are well formed, and
  // out.args keeps the original bytes. A later UnpackArgs on them passes the same checks.
  if (!UnpackArgs(out.args, &error)) throw Refused("arguments: " + error);
  r.End();
  return out;
}
// The eight positions mirror the CreateRoom branch of EncodeClient.
RoomOptions ReadOptions(const msgpack::object& o) {
  auto& a = Array(o, "room options", 8, 8);
  RoomOptions out;
  out.visible = Flag(a.ptr[0], "visible");
  out.open = Flag(a.ptr[1], "open");
  // 0 is let through because it stands for the server's own limit.
  out.maxPlayers = int(Int(a.ptr[2], "maximum players", 0, kMaxRoomPlayers));
  out.custom = ReadProperties(a.ptr[3], "custom properties");
  out.lobbyKeys = ReadKeys(a.ptr[4]);
  // Both times are in milliseconds and limited to 3,600,000, one hour.
  out.playerTtlMs = int(Int(a.ptr[5], "player time-to-live", 0, 3600 * 1000));
  out.emptyRoomTtlMs = int(Int(a.ptr[6], "empty-room time-to-live", 0, 3600 * 1000));
  out.cleanupOnLeave = Flag(a.ptr[7], "clean-up on leave");
  return out;
}

// The top array of a message, unpacked within the bounds.
template <class F>
auto Decode(std::string_view bytes, std::string* error, F&& body) -> decltype(body(std::declval<Reader&>(), uint8_t{})) {
  // Every failure leaves as nullopt, and error may be null. Refused derives from std::exception,
  // so its handler has to come first; the other way round its texts would be labelled as not
  // msgpack.
  try {
    if (bytes.empty()) throw Refused("empty message");
    if (bytes.size() > kMaxControl) throw Refused("message longer than " + std::to_string(kMaxControl) + " bytes");
    size_t off = 0;
    // The limits stop the parser before it builds oversized containers: 256 array elements for a
    // full room list, 16 map entries, no extension types. The deepest message, a room list, nests
    // four levels (message, rooms, room, properties), within the depth limit of 6.
    msgpack::object_handle h = msgpack::unpack(bytes.data(), bytes.size(), off, nullptr, nullptr,
                                               msgpack::unpack_limit(kMaxRooms, kMaxProperties, kMaxControl, kMaxControl, 0, 6));
    // unpack stops after the first complete object and leaves its end in off, so anything behind
    // it has to be caught here.
    if (off != bytes.size()) throw Refused("bytes after the message");
    const msgpack::object& top = h.get();
    auto& a = Array(top, "message", 1, 16);
    // r refers into h, which stays alive until body has returned.
    Reader r{a};
    // All byte values pass, so that an unknown operation reaches the switch in body and is named
    // in the error.
    uint8_t op = uint8_t(Int(a.ptr[0], "operation", 0, 255));
    return body(r, op);
  } catch (const Refused& e) {
    if (error) *error = e.what();
  } catch (const std::exception& e) {
    if (error) *error = std::string("not msgpack: ") + e.what();
  }
  return std::nullopt;
}

// depth counts the lists around this value; the argument list itself comes in at 0.
engine::Value ArgValue(const msgpack::object& o, size_t depth) {
  switch (o.type) {
    case msgpack::type::NIL:
      return engine::Value();
    case msgpack::type::BOOLEAN:
      return engine::Value(o.via.boolean);
    case msgpack::type::POSITIVE_INTEGER:
    case msgpack::type::NEGATIVE_INTEGER:
      // The full signed range is allowed, so only unsigned values above INT64_MAX are refused.
      return engine::Value(Int(o, "argument", INT64_MIN, INT64_MAX));
    case msgpack::type::FLOAT32:
    case msgpack::type::FLOAT64:
      return engine::Value(double(Float32(o, "argument")));
    case msgpack::type::STR:
      return engine::Value(Text(o, "argument", kMaxArgs));
    case msgpack::type::ARRAY: {
      // With a limit of 4, lists at depths 0 to 3 pass: [[[[1]]]] is accepted, and one more pair
      // of brackets puts a list at depth 4 and is refused.
      if (depth >= kMaxArgDepth) throw Refused("arguments nested too deep");
      engine::Value::List l;
      for (uint32_t i = 0; i < o.via.array.size; ++i) l.push_back(ArgValue(o.via.array.ptr[i], depth + 1));
      return engine::Value(std::move(l));
    }
    default:
      throw Refused("an argument is not a flag, number, text or list");
  }
}

}  // namespace

// The size given to pack_array is the operation plus the fields and must match what the branch
// writes. The chain has no final else: a type added to the variant without a branch here would
// compile and encode to an empty string, which Decode refuses.
std::string EncodeClient(const ClientMessage& m) {
  msgpack::sbuffer buf;
  Packer p(buf);
  std::visit(
      [&](auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, Hello>) {
          // Example: version "1" and name "Bo" give 93 01 a1 31 a2 42 6f, an array of three with
          // operation 1 and two short texts.
          p.pack_array(3), p.pack(uint8_t(kHello)), p.pack(x.version), p.pack(x.name);
        } else if constexpr (std::is_same_v<T, SetName>) {
          p.pack_array(2), p.pack(uint8_t(kSetName)), p.pack(x.name);
        } else if constexpr (std::is_same_v<T, JoinLobby>) {
          p.pack_array(1), p.pack(uint8_t(kJoinLobby));
        } else if constexpr (std::is_same_v<T, JoinRandom>) {
          p.pack_array(3), p.pack(uint8_t(kJoinRandom));
          PackProperties(p, x.filter);
          p.pack(x.expectedMaxPlayers);
        } else if constexpr (std::is_same_v<T, CreateRoom>) {
          p.pack_array(3), p.pack(uint8_t(kCreateRoom)), p.pack(x.name);
          auto& o = x.options;
          // The options are a nested array of their own, so they count as one field of the outer
          // three.
          p.pack_array(8), p.pack(o.visible), p.pack(o.open), p.pack(o.maxPlayers);
          PackProperties(p, o.custom);
          p.pack(o.lobbyKeys), p.pack(o.playerTtlMs), p.pack(o.emptyRoomTtlMs), p.pack(o.cleanupOnLeave);
        } else if constexpr (std::is_same_v<T, LeaveRoom>) {
          p.pack_array(1), p.pack(uint8_t(kLeaveRoom));
        } else if constexpr (std::is_same_v<T, Instantiate>) {
          p.pack_array(2), p.pack(uint8_t(kInstantiate));
          PackObject(p, x.object);
        } else if constexpr (std::is_same_v<T, DestroyObject>) {
          p.pack_array(2), p.pack(uint8_t(kDestroy)), p.pack(x.view);
        } else if constexpr (std::is_same_v<T, Rpc>) {
          PackRpc(p, kRpc, x);
        } else if constexpr (std::is_same_v<T, JoinReserved>) {
          p.pack_array(3), p.pack(uint8_t(kJoinReserved)), p.pack(x.room), p.pack(x.token);
        }
      },
      m);
  // The length is passed explicitly because packed bytes can contain zeros.
  return std::string(buf.data(), buf.size());
}

// Works like EncodeClient, including the need for a branch per variant type, with the operations
// from 64 up.
std::string EncodeServer(const ServerMessage& m) {
  msgpack::sbuffer buf;
  Packer p(buf);
  std::visit(
      [&](auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, Welcome>) {
          p.pack_array(2), p.pack(uint8_t(kWelcome)), p.pack(x.statePort);
        } else if constexpr (std::is_same_v<T, JoinedLobby>) {
          p.pack_array(1), p.pack(uint8_t(kJoinedLobby));
        } else if constexpr (std::is_same_v<T, RoomList>) {
          // The room count opens a nested array, and each room is again an array of five, read
          // back in the same order.
          p.pack_array(2), p.pack(uint8_t(kRoomList)), p.pack_array(uint32_t(x.rooms.size()));
          for (auto& r : x.rooms) {
            p.pack_array(5), p.pack(r.name), p.pack(r.players), p.pack(r.maxPlayers), p.pack(r.open);
            PackProperties(p, r.lobbyProperties);
          }
        } else if constexpr (std::is_same_v<T, Failed>) {
          p.pack_array(3), p.pack(uint8_t(kFailed)), p.pack(uint8_t(x.what)), p.pack(x.reason);
        } else if constexpr (std::is_same_v<T, JoinedRoom>) {
          p.pack_array(6), p.pack(uint8_t(kJoinedRoom)), p.pack(x.room), p.pack(x.self), p.pack(x.maxPlayers);
          PackProperties(p, x.properties);
          p.pack_array(uint32_t(x.players.size()));
          for (auto& pl : x.players) PackPlayer(p, pl);
        } else if constexpr (std::is_same_v<T, PlayerEntered>) {
          p.pack_array(2), p.pack(uint8_t(kPlayerEntered));
          PackPlayer(p, x.player);
        } else if constexpr (std::is_same_v<T, PlayerLeft>) {
          p.pack_array(2), p.pack(uint8_t(kPlayerLeft)), p.pack(x.number);
        } else if constexpr (std::is_same_v<T, NameChanged>) {
          p.pack_array(2), p.pack(uint8_t(kNameChanged));
          PackPlayer(p, x.player);
        } else if constexpr (std::is_same_v<T, Instantiated>) {
          p.pack_array(2), p.pack(uint8_t(kInstantiated));
          PackObject(p, x.object);
        } else if constexpr (std::is_same_v<T, Destroyed>) {
          p.pack_array(2), p.pack(uint8_t(kDestroyed)), p.pack(x.view);
        } else if constexpr (std::is_same_v<T, Rpc>) {
          PackRpc(p, kRpcCall, x);
        } else if constexpr (std::is_same_v<T, LeftRoom>) {
          p.pack_array(1), p.pack(uint8_t(kLeftRoom));
        } else if constexpr (std::is_same_v<T, Redirect>) {
          p.pack_array(4), p.pack(uint8_t(kRedirect)), p.pack(x.address), p.pack(x.room), p.pack(x.token);
        }
      },
      m);
  return std::string(buf.data(), buf.size());
}

// Each case reads its fields in wire order and finishes with End, directly or through ReadRpc. A
// new case needs the same, or surplus fields would go unnoticed.
std::optional<ClientMessage> DecodeClient(std::string_view bytes, std::string* error) {
  return Decode(bytes, error, [](Reader& r, uint8_t op) -> std::optional<ClientMessage> {
    switch (op) {
      case kHello: {
        // The braces matter: they fix the evaluation from left to right, so version is taken
        // before name. Function arguments would give no such order.
        Hello h{Text(r.Next("version"), "version", kMaxVersion), Text(r.Next("name"), "name", kMaxName)};
        r.End();
        return h;
      }
      case kSetName: {
        SetName s{Text(r.Next("name"), "name", kMaxName)};
        r.End();
        return s;
      }
      case kJoinLobby:
        r.End();
        return JoinLobby{};
      case kJoinRandom: {
        JoinRandom j;
        j.filter = ReadProperties(r.Next("filter"), "filter");
        j.expectedMaxPlayers = int(Int(r.Next("expected maximum players"), "expected maximum players", 0, kMaxRoomPlayers));
        r.End();
        return j;
      }
      case kCreateRoom: {
        CreateRoom c;
        // An empty name is accepted and asks the server to choose one.
        c.name = Text(r.Next("room name"), "room name", kMaxRoomName);
        c.options = ReadOptions(r.Next("room options"));
        r.End();
        return c;
      }
      case kLeaveRoom:
        r.End();
        return LeaveRoom{};
      case kInstantiate: {
        Instantiate in{ReadObject(r.Next("object"))};
        r.End();
        return in;
      }
      case kDestroy: {
        DestroyObject d{int32_t(Int(r.Next("view number"), "view number", 1, INT32_MAX))};
        r.End();
        return d;
      }
      case kRpc:
        return ReadRpc(r);
      case kJoinReserved: {
        JoinReserved j{Text(r.Next("room name"), "room name", kMaxRoomName), Text(r.Next("token"), "token", kMaxToken)};
        // Both are required here, unlike in Redirect, where both may be empty together.
        if (j.room.empty() || j.token.empty()) throw Refused("a reserved join without its room or token");
        r.End();
        return j;
      }
      default:
        throw Refused("unknown operation " + std::to_string(op));
    }
  });
}

std::optional<ServerMessage> DecodeServer(std::string_view bytes, std::string* error) {
  return Decode(bytes, error, [](Reader& r, uint8_t op) -> std::optional<ServerMessage> {
    switch (op) {
      case kWelcome: {
        Welcome w;
        // The operation alone, [64], leaves statePort at its default of 0, the value that makes
        // statepath::Send use the connection's state channel.
        if (r.i < r.a.size) w.statePort = uint16_t(Int(r.Next("state port"), "state port", 0, 65535));  // absent from older servers
        r.End();
        return w;
      }
      case kJoinedLobby:
        r.End();
        return JoinedLobby{};
      case kRoomList: {
        // The whole list must also fit into kMaxControl. At 256 rooms that leaves less than 16
        // bytes for each, so long names or properties lower the number that gets through.
        auto& a = Array(r.Next("rooms"), "rooms", 0, kMaxRooms);
        RoomList l;
        for (uint32_t i = 0; i < a.size; ++i) {
          auto& e = Array(a.ptr[i], "room", 5, 5);
          RoomInfo info;
          info.name = Text(e.ptr[0], "room name", kMaxRoomName);
          info.players = int(Int(e.ptr[1], "players", 0, kMaxRoomPlayers));
          info.maxPlayers = int(Int(e.ptr[2], "maximum players", 0, kMaxRoomPlayers));
          info.open = Flag(e.ptr[3], "open");
          info.lobbyProperties = ReadProperties(e.ptr[4], "lobby properties");
          l.rooms.push_back(std::move(info));
        }
        r.End();
        return l;
      }
      case kFailed: {
        Failed f;
        // Covers the values of Request; a new request has to raise the upper bound.
        f.what = Request(Int(r.Next("request"), "request", 1, 4));
        f.reason = Text(r.Next("reason"), "reason", kMaxText);
        r.End();
        return f;
      }
      case kJoinedRoom: {
        JoinedRoom j;
        j.room = Text(r.Next("room name"), "room name", kMaxRoomName);
        j.self = int32_t(Int(r.Next("player number"), "player number", 1, INT32_MAX));
        j.maxPlayers = int(Int(r.Next("maximum players"), "maximum players", 0, kMaxRoomPlayers));
        j.properties = ReadProperties(r.Next("properties"), "properties");
        // At least one player is required, since the list includes the receiver.
        auto& a = Array(r.Next("players"), "players", 1, kMaxRoomPlayers);
        for (uint32_t i = 0; i < a.size; ++i) j.players.push_back(ReadPlayer(a.ptr[i]));
        r.End();
        return j;
      }
      case kPlayerEntered: {
        PlayerEntered e{ReadPlayer(r.Next("player"))};
        r.End();
        return e;
      }
      case kPlayerLeft: {
        PlayerLeft l{int32_t(Int(r.Next("player number"), "player number", 1, INT32_MAX))};
        r.End();
        return l;
      }
      case kNameChanged: {
        NameChanged n{ReadPlayer(r.Next("player"))};
        r.End();
        return n;
      }
      case kInstantiated: {
        Instantiated in{ReadObject(r.Next("object"))};
        r.End();
        return in;
      }
      case kDestroyed: {
        Destroyed d{int32_t(Int(r.Next("view number"), "view number", 1, INT32_MAX))};
        r.End();
        return d;
      }
      case kRpcCall:
        return ReadRpc(r);
      case kLeftRoom:
        r.End();
        return LeftRoom{};
      case kRedirect: {
        Redirect d;
        d.address = Text(r.Next("address"), "address", kMaxAddress);
        d.room = Text(r.Next("room name"), "room name", kMaxRoomName);
        d.token = Text(r.Next("token"), "token", kMaxToken);
        // The second test is true when exactly one of room and token is empty. A room with its
        // token passes, and so does an address with neither.
        if (d.address.empty() || d.room.empty() != d.token.empty()) throw Refused("a redirect without its address, or a room without its token");
        r.End();
        return d;
      }
      default:
        throw Refused("unknown operation " + std::to_string(op));
    }
  });
}

// The size is not checked here; a result above kMaxArgs is refused when it is read.
std::string PackArgs(const engine::Value::List& args) {
  msgpack::sbuffer buf;
  Packer p(buf);
  // No arguments still give one byte, 90, the empty array. A string of no bytes at all is not a
  // valid argument list.
  p.pack_array(uint32_t(args.size()));
  for (auto& a : args) PackValue(p, a);
  return std::string(buf.data(), buf.size());
}

std::optional<engine::Value::List> UnpackArgs(std::string_view bytes, std::string* error) {
  try {
    if (bytes.size() > kMaxArgs) throw Refused("arguments longer than " + std::to_string(kMaxArgs) + " bytes");
    size_t off = 0;
    // Maps and byte strings have a limit of 0, so the parser stops at any with content, and
    // ArgValue refuses the empty ones. The depth given is one above kMaxArgDepth; the exact bound
    // is applied by ArgValue.
    msgpack::object_handle h = msgpack::unpack(bytes.data(), bytes.size(), off, nullptr, nullptr,
                                               msgpack::unpack_limit(kMaxArgs, 0, kMaxArgs, 0, 0, kMaxArgDepth + 1));
    if (off != bytes.size()) throw Refused("bytes after the arguments");
    // Tested before converting, because ArgValue would also accept a lone number or text, and
    // list() below needs a list.
    if (h.get().type != msgpack::type::ARRAY) throw Refused("arguments are not a list");
    engine::Value v = ArgValue(h.get(), 0);
    return v.list();
  } catch (const Refused& e) {
    if (error) *error = e.what();
  } catch (const std::exception& e) {
    if (error) *error = std::string("not msgpack: ") + e.what();
  }
  return std::nullopt;
}

// Lets a sender test a table before encoding it, as the encoders do not. Only a failure writes to
// error, which may be null.
bool ValidProperties(const Properties& p, std::string* error) {
  if (p.size() > kMaxProperties) {
    if (error) *error = "more than " + std::to_string(kMaxProperties) + " properties";
    return false;
  }
  for (auto& [k, v] : p) {
    // A NaN fails the comparison and an infinity exceeds the bound, so both are turned down here
    // as Float32 would do on arrival. Lists, tables and nil match none of the kinds.
    bool ok = !k.empty() && k.size() <= kMaxKey &&
              (v.isBool() || v.isInt() || (v.isNumber() && std::fabs(v.number()) <= double(std::numeric_limits<float>::max())) || (v.isText() && v.text().size() <= kMaxText));
    if (!ok) {
      if (error) *error = "property '" + k + "' is not a short key with a flag, number or short text";
      return false;
    }
  }
  return true;
}

}  // namespace platform::wire
