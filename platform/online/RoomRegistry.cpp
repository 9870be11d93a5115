#include "platform/online/RoomRegistry.h"

#include <hiredis/async.h>
#include <hiredis/hiredis.h>
#include <poll.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "engine/core/Log.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// ---- the registry in Redis (every key under the prefix P) ----
//   node:<address>      hash address, rooms, players; expires unless the node refreshes it
//   nodes               sorted set of node addresses by players: where a new room goes
//   noderooms:<address> set of the node's room ids
//   room:<id>           hash node, name, max, players, open, visible, sets (msgpack list of the
//                       open sets it belongs to), p:<key> (each lobby-listed property, canonical)
//   resv:<id>           sorted set of reservation tokens by expiry (ms); "c:"+token once claimed
//   pending             sorted set of room ids by their earliest reservation expiry
//   open:<version>[:<key>=<value>]  sorted sets of open, visible rooms with free seats, by free
//                       seats: every room of the version, and one a listed property and value
// A room id is <node address>/<length of version>:<version>/<room name>.
// Free seats = max - players (the node's count) - live reservations; a room leaves its open
// sets when that reaches 0, when it closes or hides, or when its node's key is gone.
const char* kPrelude = R"LUA(
local P = ARGV[1]
local function now_ms()
  local t = redis.call('TIME')
  return tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
end
local function alive(node)
  return node and redis.call('EXISTS', P .. 'node:' .. node) == 1
end
local function drop_room(id)
  local rk = P .. 'room:' .. id
  local h = redis.call('HMGET', rk, 'sets', 'node')
  if h[1] then
    for _, s in ipairs(cmsgpack.unpack(h[1])) do redis.call('ZREM', s, id) end
  end
  if h[2] then redis.call('SREM', P .. 'noderooms:' .. h[2], id) end
  redis.call('DEL', rk, P .. 'resv:' .. id)
  redis.call('ZREM', P .. 'pending', id)
end
local function drop_node(node)
  for _, id in ipairs(redis.call('SMEMBERS', P .. 'noderooms:' .. node)) do drop_room(id) end
  redis.call('DEL', P .. 'noderooms:' .. node)
  redis.call('ZREM', P .. 'nodes', node)
end
-- Free seats from the node's count and the live reservations; the room joins or leaves its
-- open sets by them. -1 when the room is gone.
local function refresh(id, now)
  local rk = P .. 'room:' .. id
  local h = redis.call('HMGET', rk, 'max', 'players', 'open', 'visible', 'sets', 'node')
  if not h[1] then
    redis.call('ZREM', P .. 'pending', id)
    return -1
  end
  local resv = P .. 'resv:' .. id
  redis.call('ZREMRANGEBYSCORE', resv, '-inf', now)
  local free = tonumber(h[1]) - tonumber(h[2]) - redis.call('ZCARD', resv)
  local listed = h[3] == '1' and h[4] == '1' and free > 0 and alive(h[6])
  for _, s in ipairs(cmsgpack.unpack(h[5])) do
    if listed then redis.call('ZADD', s, free, id) else redis.call('ZREM', s, id) end
  end
  local first = redis.call('ZRANGE', resv, 0, 0, 'WITHSCORES')
  if first[2] then redis.call('ZADD', P .. 'pending', first[2], id) else redis.call('ZREM', P .. 'pending', id) end
  return free
end
)LUA";

// ARGV: P, open set, token, reservation ms, expected max players (0: any), this node, then
// pairs of (p:<key>, value) the room must also hold. The fullest open room with a free seat
// gets a reservation: {1, node, room name}. None: {0, the live node with the fewest players}.
const char* kMatch = R"LUA(
local set, token, ttl, expected, self = ARGV[2], ARGV[3], tonumber(ARGV[4]), tonumber(ARGV[5]), ARGV[6]
local now = now_ms()
local offset, seen = 0, 0
while seen < 256 do
  local ids = redis.call('ZRANGEBYSCORE', set, 1, '+inf', 'LIMIT', offset, 32)
  if #ids == 0 then break end
  for _, id in ipairs(ids) do
    seen = seen + 1
    local rk = P .. 'room:' .. id
    local h = redis.call('HMGET', rk, 'node', 'max', 'name')
    if not h[1] then
      redis.call('ZREM', set, id)
    elseif not alive(h[1]) then
      drop_node(h[1])
    else
      local fits = expected == 0 or tonumber(h[2]) == expected
      for i = 7, #ARGV - 1, 2 do
        if fits and redis.call('HGET', rk, ARGV[i]) ~= ARGV[i + 1] then fits = false end
      end
      if fits and refresh(id, now) > 0 then
        redis.call('ZADD', P .. 'resv:' .. id, now + ttl, token)
        refresh(id, now)
        return {1, h[1], h[3]}
      end
      if redis.call('ZSCORE', set, id) then offset = offset + 1 end
    end
  end
end
local mine = tonumber(redis.call('ZSCORE', P .. 'nodes', self) or '-1')
local ranked = redis.call('ZRANGE', P .. 'nodes', 0, 15, 'WITHSCORES')
for k = 1, #ranked, 2 do
  local n = ranked[k]
  if alive(n) then
    -- This node when it has no more players than the fewest: no move for a tie.
    if mine >= 0 and mine <= tonumber(ranked[k + 1]) then n = self end
    -- Counted at once, so that a burst of creators spreads before the nodes report.
    redis.call('ZINCRBY', P .. 'nodes', 1, n)
    return {0, n}
  end
  drop_node(n)
end
return {0, self}
)LUA";

// ARGV: P, room id, token, claim ms. 1 when the token held a live seat of the room, which is
// now held as claimed until the node tells the join; 0 for an unknown, used or expired token.
const char* kClaim = R"LUA(
local id, token = ARGV[2], ARGV[3]
if not string.match(token, '^%x+$') then return 0 end
local now = now_ms()
local resv = P .. 'resv:' .. id
local exp = redis.call('ZSCORE', resv, token)
if not exp or tonumber(exp) <= now then return 0 end
redis.call('ZREM', resv, token)
redis.call('ZADD', resv, now + tonumber(ARGV[4]), 'c:' .. token)
refresh(id, now)
return 1
)LUA";

// ARGV: P, room id, node, name, max, players, open, visible, n, n tokens whose players took
// their seats, m, m open sets, then pairs of (p:<key>, value). Returns the free seats.
const char* kPut = R"LUA(
local id, node = ARGV[2], ARGV[3]
local rk = P .. 'room:' .. id
local resv = P .. 'resv:' .. id
local now = now_ms()
local i = 9
local ntok = tonumber(ARGV[i]); i = i + 1
for _ = 1, ntok do
  redis.call('ZREM', resv, ARGV[i], 'c:' .. ARGV[i]); i = i + 1
end
local nsets = tonumber(ARGV[i]); i = i + 1
local sets, keep = {}, {}
for k = 1, nsets do
  sets[k] = ARGV[i]; keep[ARGV[i]] = true; i = i + 1
end
local old = redis.call('HGET', rk, 'sets')
if old then
  for _, s in ipairs(cmsgpack.unpack(old)) do
    if not keep[s] then redis.call('ZREM', s, id) end
  end
end
redis.call('DEL', rk)
local fields = {'node', node, 'name', ARGV[4], 'max', ARGV[5], 'players', ARGV[6], 'open', ARGV[7], 'visible', ARGV[8],
                'sets', cmsgpack.pack(sets)}
while i < #ARGV do
  fields[#fields + 1] = ARGV[i]; fields[#fields + 1] = ARGV[i + 1]; i = i + 2
end
redis.call('HSET', rk, unpack(fields))
redis.call('SADD', P .. 'noderooms:' .. node, id)
redis.call('ZADD', P .. 'nodes', 'NX', 0, node)
return refresh(id, now)
)LUA";

// ARGV: P, room id.
const char* kDrop = R"LUA(
drop_room(ARGV[2])
return 1
)LUA";

// ARGV: P, node, rooms, players, ttl ms. Refreshes the node, drops the rooms of nodes whose key
// expired, and gives back the seats of reservations that ran out. 1 when the node was not
// registered (it is new, or its key expired meanwhile): its rooms must be told again.
const char* kNode = R"LUA(
local node = ARGV[2]
local nk = P .. 'node:' .. node
local was = redis.call('EXISTS', nk)
redis.call('HSET', nk, 'address', node, 'rooms', ARGV[3], 'players', ARGV[4])
redis.call('PEXPIRE', nk, ARGV[5])
redis.call('ZADD', P .. 'nodes', ARGV[4], node)
for _, n in ipairs(redis.call('ZRANGE', P .. 'nodes', 0, -1)) do
  if redis.call('EXISTS', P .. 'node:' .. n) == 0 then drop_node(n) end
end
local now = now_ms()
for _, id in ipairs(redis.call('ZRANGEBYSCORE', P .. 'pending', '-inf', now, 'LIMIT', 0, 256)) do refresh(id, now) end
return 1 - was
)LUA";

// ARGV: P, node. A node that stops takes itself and its rooms out.
const char* kLeave = R"LUA(
drop_node(ARGV[2])
redis.call('DEL', P .. 'node:' .. ARGV[2])
return 1
)LUA";

enum Script { kMatchScript, kClaimScript, kPutScript, kDropScript, kNodeScript, kLeaveScript, kScripts };
const char* const kSources[kScripts] = {kMatch, kClaim, kPut, kDrop, kNode, kLeave};

struct ReplyFree {
  void operator()(redisReply* r) const { freeReplyObject(r); }
};
using Reply = std::unique_ptr<redisReply, ReplyFree>;

// One connection to Redis with its time-outs; reconnects on the next call after a failure, and
// loads the scripts again when Redis forgot them (a restart).
class Connection {
 public:
  Connection(std::string host, int port, int timeoutMs, std::string* shas) : host_(std::move(host)), port_(port), timeoutMs_(timeoutMs), shas_(shas) {}
  ~Connection() { Close(); }
  const std::string& error() const { return error_; }

  bool Connect() {
    if (c_) return true;
    timeval tv{timeoutMs_ / 1000, (timeoutMs_ % 1000) * 1000};
    c_ = redisConnectWithTimeout(host_.c_str(), port_, tv);
    if (!c_ || c_->err) {
      error_ = c_ ? c_->errstr : "cannot connect";
      Close();
      return false;
    }
    redisSetTimeout(c_, tv);
    return true;
  }
  bool LoadScripts() {
    for (int i = 0; i < kScripts; ++i) {
      std::string body = std::string(kPrelude) + kSources[i];
      Reply r = Call({"SCRIPT", "LOAD", body});
      if (!r || r->type != REDIS_REPLY_STRING) {
        if (r) error_ = r->type == REDIS_REPLY_ERROR ? std::string(r->str, r->len) : "SCRIPT LOAD gave no digest";
        return false;
      }
      // A digest of fixed text: the same on every load, so only the first is kept (the join
      // path on the server's thread reads them).
      if (shas_[i].empty()) shas_[i] = std::string(r->str, r->len);
    }
    return true;
  }
  Reply Call(const std::vector<std::string>& args) {
    if (!Connect()) return nullptr;
    std::vector<const char*> argv;
    std::vector<size_t> lens;
    for (auto& a : args) argv.push_back(a.data()), lens.push_back(a.size());
    auto* r = static_cast<redisReply*>(redisCommandArgv(c_, int(argv.size()), argv.data(), lens.data()));
    if (!r) return Broken();
    return Reply(r);
  }
  // EVALSHA of one of the scripts with ARGV = args; an error reply reads as nothing.
  Reply Eval(Script s, const std::vector<std::string>& args) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      Reply r = Call(EvalArgs(s, args));
      if (!r) return nullptr;
      if (r->type != REDIS_REPLY_ERROR) return r;
      error_ = std::string(r->str, r->len);
      if (error_.rfind("NOSCRIPT", 0) != 0 || !LoadScripts()) return nullptr;
    }
    return nullptr;
  }
  // Many calls of scripts in one round trip; false when any failed (the connection or a script).
  bool Pipeline(const std::vector<std::pair<Script, std::vector<std::string>>>& calls) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (!Connect()) return false;
      for (auto& [s, args] : calls) {
        auto a = EvalArgs(s, args);
        std::vector<const char*> argv;
        std::vector<size_t> lens;
        for (auto& x : a) argv.push_back(x.data()), lens.push_back(x.size());
        if (redisAppendCommandArgv(c_, int(argv.size()), argv.data(), lens.data()) != REDIS_OK) return bool(Broken());
      }
      bool ok = true, noscript = false;
      for (size_t i = 0; i < calls.size(); ++i) {
        void* raw = nullptr;
        if (redisGetReply(c_, &raw) != REDIS_OK || !raw) return bool(Broken());
        Reply r(static_cast<redisReply*>(raw));
        if (r->type == REDIS_REPLY_ERROR) {
          ok = false;
          error_ = std::string(r->str, r->len);
          noscript = noscript || error_.rfind("NOSCRIPT", 0) == 0;
        }
      }
      if (ok) return true;
      if (!noscript || !LoadScripts()) return false;
    }
    return false;
  }

 private:
  std::vector<std::string> EvalArgs(Script s, const std::vector<std::string>& args) {
    std::vector<std::string> a = {"EVALSHA", shas_[s], "0"};
    a.insert(a.end(), args.begin(), args.end());
    return a;
  }
  Reply Broken() {
    error_ = c_ && c_->err ? c_->errstr : "no reply";
    Close();
    return nullptr;
  }
  void Close() {
    if (c_) redisFree(c_);
    c_ = nullptr;
  }
  std::string host_;
  int port_;
  int timeoutMs_;
  std::string* shas_;
  redisContext* c_ = nullptr;
  std::string error_;
};


// The join path's connection: non-blocking, driven by the server's own pass (its socket is
// waited on with the server's), so a join costs no thread hand-off and the loop never waits
// for Redis. A call that takes longer than the time-out drops the connection: its joins are
// answered as failed, and the next join after a short pause connects again.
class AsyncConnection {
 public:
  using Done = std::function<void(const redisReply*)>;  // null: no answer (failed or timed out)
  AsyncConnection(std::string host, int port, int timeoutMs) : host_(std::move(host)), port_(port), timeoutMs_(timeoutMs) {}
  ~AsyncConnection() { Drop(); }
  const std::string& error() const { return error_; }

  bool Send(const std::vector<std::string>& args, Done done) {
    if (!Connect()) return false;
    std::vector<const char*> argv;
    std::vector<size_t> lens;
    for (auto& a : args) argv.push_back(a.data()), lens.push_back(a.size());
    if (redisAsyncCommandArgv(ac_, &AsyncConnection::OnReply, this, int(argv.size()), argv.data(), lens.data()) != REDIS_OK) {
      error_ = "cannot queue a call";
      return false;
    }
    pending_.push_back({std::move(done), Clock::now()});
    if (connected_) redisAsyncHandleWrite(ac_);  // out now, not at the next pass
    return true;
  }
  int Fd(short* events) const {
    if (!ac_) return -1;
    *events = short((wantRead_ ? POLLIN : 0) | (wantWrite_ ? POLLOUT : 0));
    return ac_->c.fd;
  }
  void Polled(short revents) {
    if (ac_ && (revents & (POLLIN | POLLERR | POLLHUP))) redisAsyncHandleRead(ac_);
    if (ac_ && (revents & POLLOUT)) redisAsyncHandleWrite(ac_);
    if (ac_ && !pending_.empty() && Clock::now() - pending_.front().since > std::chrono::milliseconds(timeoutMs_)) {
      error_ = "no answer in " + std::to_string(timeoutMs_) + " ms";
      Drop();
    }
  }

 private:
  struct Pending {
    Done done;
    Clock::time_point since;
  };
  bool Connect() {
    if (ac_) return true;
    if (Clock::now() < retryAt_) return false;
    retryAt_ = Clock::now() + std::chrono::milliseconds(500);
    ac_ = redisAsyncConnect(host_.c_str(), port_);
    if (!ac_ || ac_->err) {
      error_ = ac_ ? ac_->errstr : "cannot connect";
      if (ac_) redisAsyncFree(ac_);
      ac_ = nullptr;
      return false;
    }
    connected_ = false, wantRead_ = wantWrite_ = false;
    ac_->data = this;
    ac_->ev.data = this;
    ac_->ev.addRead = [](void* p) { static_cast<AsyncConnection*>(p)->wantRead_ = true; };
    ac_->ev.delRead = [](void* p) { static_cast<AsyncConnection*>(p)->wantRead_ = false; };
    ac_->ev.addWrite = [](void* p) { static_cast<AsyncConnection*>(p)->wantWrite_ = true; };
    ac_->ev.delWrite = [](void* p) { static_cast<AsyncConnection*>(p)->wantWrite_ = false; };
    ac_->ev.cleanup = nullptr;
    redisAsyncSetConnectCallback(ac_, [](const redisAsyncContext* c, int status) {
      auto* self = static_cast<AsyncConnection*>(c->data);
      self->connected_ = status == REDIS_OK;
      // A failed connect: hiredis frees the context right after this, without the disconnect call.
      if (status != REDIS_OK) self->error_ = c->errstr ? c->errstr : "cannot connect", self->ac_ = nullptr;
    });
    redisAsyncSetDisconnectCallback(ac_, [](const redisAsyncContext* c, int) {
      // hiredis frees the context after this; every pending call has had its null answer.
      auto* self = static_cast<AsyncConnection*>(c->data);
      if (c->errstr) self->error_ = c->errstr;
      self->ac_ = nullptr, self->connected_ = false;
    });
    // A connect still under way waits for writability.
    wantWrite_ = true;
    return true;
  }
  static void OnReply(redisAsyncContext*, void* reply, void* self) {
    auto* me = static_cast<AsyncConnection*>(self);
    if (me->pending_.empty()) return;
    Pending p = std::move(me->pending_.front());
    me->pending_.pop_front();
    p.done(static_cast<const redisReply*>(reply));
  }
  void Drop() {
    if (!ac_) return;
    redisAsyncContext* c = ac_;
    redisAsyncFree(c);  // answers every pending call with null, then the disconnect callback
    ac_ = nullptr, connected_ = false;
    pending_.clear();
  }
  std::string host_;
  int port_, timeoutMs_;
  redisAsyncContext* ac_ = nullptr;
  bool connected_ = false, wantRead_ = false, wantWrite_ = false;
  std::deque<Pending> pending_;
  Clock::time_point retryAt_{};
  std::string error_;
};

std::string Sized(const std::string& s) { return std::to_string(s.size()) + ":" + s; }

// A property value as the registry compares it: numbers by value (4 and 4.0 are one), flags,
// texts; the same rule as the server's own random join.
std::string Canonical(const engine::Value& v) {
  if (v.isBool()) return v.boolean() ? "b:1" : "b:0";
  if (v.isNumber()) {
    double x = v.number();
    char buf[40];
    if (std::isfinite(x) && x == std::floor(x) && std::fabs(x) < 9e15)
      std::snprintf(buf, sizeof buf, "n:%lld", static_cast<long long>(x));
    else
      std::snprintf(buf, sizeof buf, "n:%.17g", x);
    return buf;
  }
  if (v.isText()) return "t:" + v.text();
  return "?";
}

bool IsToken(const std::string& t) {
  if (t.size() != 32) return false;
  for (char c : t)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// A room as this node last told it, and what it still has to tell.
struct Mirror {
  std::string version, name;
  int maxPlayers = 0, players = 0;
  bool open = true, visible = true;
  std::vector<std::pair<std::string, std::string>> listed;  // (key, canonical value)
  std::vector<std::string> consumed;                         // reservations whose players joined
};

}  // namespace

struct RoomRegistry::Impl {
  RoomRegistryConfig cfg;
  RoomsServer& server;
  RoomRegistryStats stats;
  std::string host;
  int port = 0;
  std::string shas[kScripts];
  std::unique_ptr<AsyncConnection> fast;  // the joins', on the server's thread
  std::unique_ptr<Connection> slow;       // the node's and its rooms', on the registry's thread

  // Rooms to tell (slow thread).
  std::mutex roomsMutex;
  std::condition_variable roomsCv;
  std::map<std::string, Mirror> rooms;  // by room id
  std::set<std::string> dirty, closed;
  bool resyncAll = false;

  std::atomic<bool> stop{false};
  std::thread slowThread;
  std::atomic<bool> failing{false};
  bool started = false;

  Impl(RoomRegistryConfig c, RoomsServer& s) : cfg(std::move(c)), server(s) {}

  std::string RoomId(const std::string& version, const std::string& name) const {
    return cfg.publicAddress + "/" + Sized(version) + "/" + name;
  }
  std::string OpenSet(const std::string& version) const { return cfg.prefix + "open:" + Sized(version); }
  std::string OpenSet(const std::string& version, const std::string& key, const std::string& value) const {
    return OpenSet(version) + ":" + Sized(key) + "=" + value;
  }

  void Trouble(const std::string& what, const std::string& error) {
    ++stats.errors;
    if (!failing.exchange(true)) engine::Log::Error("roomsd: the registry at " + cfg.url + " failed (" + what + "): " + error);
  }
  void Fine() {
    if (failing.exchange(false)) engine::Log::Info("roomsd: the registry at " + cfg.url + " answers again");
  }

  std::string NewToken() {
    std::random_device rd;  // the kernel's random source: a seat's token cannot be guessed
    char buf[33];
    std::snprintf(buf, sizeof buf, "%08x%08x%08x%08x", rd(), rd(), rd(), rd());
    return buf;
  }

  // ---- the joins, on the server's thread ----
  static std::string Text(const redisReply* r) { return std::string(r->str, r->len); }

  RoomsServer::Verdict Matched(const redisReply* r, const std::string& token) {
    using V = RoomsServer::Verdict;
    if (!r || r->type != REDIS_REPLY_ARRAY || r->elements < 2 || r->element[0]->type != REDIS_REPLY_INTEGER ||
        r->element[1]->type != REDIS_REPLY_STRING) {
      Trouble("matching", !r ? fast->error() : r->type == REDIS_REPLY_ERROR ? Text(r) : "an answer of the wrong shape");
      ++stats.fallbacks;
      return {};  // MatchHere: this node alone
    }
    Fine();
    std::string node = Text(r->element[1]);
    if (r->element[0]->integer == 1 && r->elements >= 3 && r->element[2]->type == REDIS_REPLY_STRING) {
      std::string room = Text(r->element[2]);
      ++stats.matched;
      if (node == cfg.publicAddress) return {V::JoinHere, room, "", token, ""};
      ++stats.redirected;
      return {V::Redirect, room, node, token, ""};
    }
    ++stats.created;
    if (node == cfg.publicAddress) return {V::CreateHere, "", "", "", ""};
    ++stats.redirected;
    return {V::Redirect, "", node, "", ""};
  }

  RoomsServer::Verdict Claimed(const redisReply* r, const std::string& room, const std::string& token) {
    using V = RoomsServer::Verdict;
    if (!r || r->type == REDIS_REPLY_ERROR) {
      Trouble("checking a reservation", r ? Text(r) : fast->error());
      return {V::Refuse, "", "", "", "the registry cannot check the reservation"};
    }
    Fine();
    if (r->type == REDIS_REPLY_INTEGER && r->integer == 1) return {V::JoinHere, room, "", token, ""};
    ++stats.refused;
    return {V::Refuse, "", "", "", "the reservation is unknown or expired"};
  }

  std::vector<std::string> Eval(Script s, std::vector<std::string> args) {
    args.insert(args.begin(), {"EVALSHA", shas[s], "0"});
    return args;
  }

  // ---- the slow thread: the node's refresh and its rooms ----
  bool Heartbeat() {
    int nRooms = 0, players = 0;
    {
      std::lock_guard lock(roomsMutex);
      nRooms = int(rooms.size());
      for (auto& [id, m] : rooms) players += m.players;
    }
    Reply r = slow->Eval(kNodeScript, {cfg.prefix, cfg.publicAddress, std::to_string(nRooms), std::to_string(players),
                                       std::to_string(cfg.ttlMs)});
    if (!r || r->type != REDIS_REPLY_INTEGER) {
      Trouble("refreshing the node", r ? "an answer of the wrong shape" : slow->error());
      return false;
    }
    Fine();
    if (r->integer == 1) {
      std::lock_guard lock(roomsMutex);
      resyncAll = true;
    }
    return true;
  }

  std::vector<std::string> PutArgs(const std::string& id, const Mirror& m, const std::vector<std::string>& consumed) {
    std::vector<std::string> a = {cfg.prefix, id, cfg.publicAddress, m.name, std::to_string(m.maxPlayers), std::to_string(m.players),
                                  m.open ? "1" : "0", m.visible ? "1" : "0", std::to_string(consumed.size())};
    a.insert(a.end(), consumed.begin(), consumed.end());
    a.push_back(std::to_string(1 + m.listed.size()));
    a.push_back(OpenSet(m.version));
    for (auto& [k, v] : m.listed) a.push_back(OpenSet(m.version, k, v));
    for (auto& [k, v] : m.listed) a.push_back("p:" + k), a.push_back(v);
    return a;
  }

  // Tells Redis what changed since the last batch, in one round trip.
  bool Flush() {
    std::vector<std::pair<Script, std::vector<std::string>>> calls;
    {
      std::lock_guard lock(roomsMutex);
      if (resyncAll) {
        for (auto& [id, m] : rooms) dirty.insert(id);
        resyncAll = false;
      }
      for (auto& id : closed) calls.push_back({kDropScript, {cfg.prefix, id}});
      closed.clear();
      for (auto& id : dirty) {
        auto it = rooms.find(id);
        if (it == rooms.end()) continue;
        calls.push_back({kPutScript, PutArgs(id, it->second, it->second.consumed)});
        it->second.consumed.clear();
      }
      dirty.clear();
    }
    if (calls.empty()) return true;
    ++stats.batches;
    if (slow->Pipeline(calls)) return Fine(), true;
    Trouble("telling its rooms", slow->error());
    // Everything again once it answers; seats held for reservations that were not told taken
    // come back when those run out.
    std::lock_guard lock(roomsMutex);
    resyncAll = true;
    return false;
  }

  void SlowLoop() {
    auto every = std::chrono::milliseconds(std::max(100, cfg.ttlMs / 3));
    auto next = Clock::now();
    while (!stop) {
      bool ok = true;
      if (Clock::now() >= next) {
        ok = Heartbeat();
        next = Clock::now() + (ok ? every : std::chrono::milliseconds(std::min(500, cfg.ttlMs / 3)));
      }
      if (ok) ok = Flush();
      std::unique_lock lock(roomsMutex);
      roomsCv.wait_until(lock, ok ? next : std::min(next, Clock::now() + std::chrono::milliseconds(200)),
                         [&] { return stop.load() || (ok && (!dirty.empty() || !closed.empty())); });
    }
  }

  // ---- the server's thread: note what changed ----
  void Note(const RoomsServer::RoomView& r, const std::string& reservation) {
    std::string id = RoomId(r.version, r.name);
    {
      std::lock_guard lock(roomsMutex);
      Mirror& m = rooms[id];
      m.version = r.version, m.name = r.name;
      m.maxPlayers = r.maxPlayers, m.players = r.players, m.open = r.open, m.visible = r.visible;
      m.listed.clear();
      for (auto& k : r.lobbyKeys)
        if (auto it = r.custom.find(k); it != r.custom.end()) m.listed.emplace_back(k, Canonical(it->second));
      if (!reservation.empty()) m.consumed.push_back(reservation);
      dirty.insert(id);
    }
    roomsCv.notify_one();
  }
};

RoomRegistry::RoomRegistry(RoomRegistryConfig config, RoomsServer& server) : impl_(std::make_unique<Impl>(std::move(config), server)) {}

RoomRegistry::~RoomRegistry() {
  auto& m = *impl_;
  {
    // Under the lock, so that the thread cannot miss the wake-up between its test and its wait.
    std::lock_guard lock(m.roomsMutex);
    m.stop = true;
  }
  m.roomsCv.notify_all();
  if (m.slowThread.joinable()) m.slowThread.join();
  m.fast.reset();
  if (m.started) {
    if (m.slow->Eval(kLeaveScript, {m.cfg.prefix, m.cfg.publicAddress}))
      engine::Log::Info("roomsd: left the registry");
    else
      engine::Log::Error("roomsd: could not leave the registry (" + m.slow->error() + "); its key expires");
  }
}

const RoomRegistryStats& RoomRegistry::stats() const { return impl_->stats; }

bool RoomRegistry::ParseUrl(const std::string& url, std::string* host, int* port, std::string* error) {
  const std::string scheme = "redis://";
  std::string rest = url.rfind(scheme, 0) == 0 ? url.substr(scheme.size()) : "";
  auto colon = rest.rfind(':');
  std::string h = colon == std::string::npos ? "" : rest.substr(0, colon);
  std::string p = colon == std::string::npos ? "" : rest.substr(colon + 1);
  char* end = nullptr;
  long n = p.empty() ? -1 : std::strtol(p.c_str(), &end, 10);
  if (h.empty() || h.find_first_of("/@") != std::string::npos || p.empty() || *end != '\0' || n < 1 || n > 65535) {
    if (error) *error = "a registry is redis://HOST:PORT, got '" + url + "'";
    return false;
  }
  if (host) *host = h;
  if (port) *port = int(n);
  return true;
}

bool RoomRegistry::Start(std::string* error) {
  auto& m = *impl_;
  if (!ParseUrl(m.cfg.url, &m.host, &m.port, error)) return false;
  m.fast = std::make_unique<AsyncConnection>(m.host, m.port, m.cfg.timeoutMs);
  m.slow = std::make_unique<Connection>(m.host, m.port, m.cfg.timeoutMs, m.shas);
  // The scripts are loaded once here (and again only after Redis restarts); calls use EVALSHA.
  if (!m.slow->LoadScripts() || !m.Heartbeat()) {
    if (error) *error = "cannot reach the registry at " + m.cfg.url + ": " + m.slow->error();
    return false;
  }
  m.started = true;
  m.slowThread = std::thread([&m] { m.SlowLoop(); });
  engine::Log::Info("roomsd: registered as " + m.cfg.publicAddress + " in " + m.cfg.url);
  return true;
}

void RoomRegistry::RoomCreated(const RoomsServer::RoomView& room) { impl_->Note(room, ""); }
void RoomRegistry::PlayerJoined(const RoomsServer::RoomView& room, const std::string& reservation) { impl_->Note(room, reservation); }
void RoomRegistry::PlayerLeft(const RoomsServer::RoomView& room) { impl_->Note(room, ""); }
void RoomRegistry::RoomChanged(const RoomsServer::RoomView& room) { impl_->Note(room, ""); }

void RoomRegistry::RoomClosed(const std::string& version, const std::string& name) {
  auto& m = *impl_;
  std::string id = m.RoomId(version, name);
  {
    std::lock_guard lock(m.roomsMutex);
    m.rooms.erase(id);
    m.dirty.erase(id);
    m.closed.insert(id);
  }
  m.roomsCv.notify_one();
}

bool RoomRegistry::Match(uint64_t ticket, const std::string& version, const wire::JoinRandom& request) {
  auto& m = *impl_;
  std::string token = m.NewToken();
  std::vector<std::string> args = {m.cfg.prefix, "", token, std::to_string(m.cfg.reservationMs),
                                   std::to_string(request.expectedMaxPlayers), m.cfg.publicAddress};
  if (request.filter.empty())
    args[1] = m.OpenSet(version);
  else {
    // The set of the first entry; the room must hold the others too.
    auto first = request.filter.begin();
    args[1] = m.OpenSet(version, first->first, Canonical(first->second));
    for (auto it = std::next(first); it != request.filter.end(); ++it) {
      args.push_back("p:" + it->first);
      args.push_back(Canonical(it->second));
    }
  }
  bool sent = m.fast->Send(m.Eval(kMatchScript, std::move(args)),
                           [&m, ticket, token](const redisReply* r) { m.server.Answer(ticket, m.Matched(r, token)); });
  if (!sent) {
    m.Trouble("matching", m.fast->error());
    ++m.stats.fallbacks;
  }
  return sent;
}

bool RoomRegistry::CheckReservation(uint64_t ticket, const std::string& version, const std::string& room, const std::string& token) {
  auto& m = *impl_;
  using V = RoomsServer::Verdict;
  if (!IsToken(token)) {
    // Not one this registry could have made: refused without asking Redis.
    ++m.stats.refused;
    m.server.Answer(ticket, {V::Refuse, "", "", "", "the reservation is unknown or expired"});
    return true;
  }
  bool sent = m.fast->Send(m.Eval(kClaimScript, {m.cfg.prefix, m.RoomId(version, room), token, std::to_string(m.cfg.claimMs)}),
                           [&m, ticket, room, token](const redisReply* r) { m.server.Answer(ticket, m.Claimed(r, room, token)); });
  if (!sent) {
    m.Trouble("checking a reservation", m.fast->error());
    m.server.Answer(ticket, {V::Refuse, "", "", "", "the registry cannot check the reservation"});
  }
  return true;
}

int RoomRegistry::PollFd(short* events) { return impl_->fast ? impl_->fast->Fd(events) : -1; }
void RoomRegistry::Polled(short revents) {
  if (impl_->fast) impl_->fast->Polled(revents);
}

}  // namespace platform
