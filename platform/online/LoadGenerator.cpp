/*
 * Plays rooms full of driving cars against a server and measures the time from one bot's send to
 * another bot's read. RunLoad deals the rooms out to threads, each with a BotThread that owns its
 * hosts, bots and histogram. A thread opens its connections and calls Turn until its bots are in
 * their rooms, then waits for goUs, the common start. It streams through one warm-up second and
 * then the measured seconds. During the run the threads meet only in a few atomics, and RunLoad
 * merges their tallies after joining them.
 */
#include "platform/online/LoadGenerator.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <time.h>
#include <vector>

#include <enet/enet.h>

#include <mutex>
#include <string_view>
#include "platform/online/PeerTuning.h"
#include "platform/online/ServerThread.h"
#include "platform/online/StateCodec.h"
#include "platform/online/StatePath.h"
#include "platform/online/Wire.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBinUs = 20;       // latency histogram: 20 us bins
constexpr int kBins = 50000;     // up to a second
constexpr int64_t kLookUs = 500;  // a streaming bot thread's longest sleep

// Counts the calling thread alone, so both readings of a difference must be taken on the thread
// being measured.
double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

int64_t NowUs(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
}

}  // namespace

void AddDrivingCar(state::Frame& f, double t, int seat) {
  // Seat shifts the phase by one radian, so the cars of a room differ at the same moment, while
  // each value changes smoothly with t.
  double phase = t * 0.3 + seat;
  float steer = float(std::sin(phase) * 0.4), gas = float(0.6 + 0.3 * std::sin(phase * 0.7));
  for (float v : {gas, 0.0f, steer, 0.0f, 0.0f, 0.0f, 0.0f}) f.Add(v);
  f.Add(int32_t(3)), f.Add(int32_t(1)), f.Add(false), f.Add(false), f.Add(1.0f), f.Add(true), f.Add(false), f.Add(false), f.Add(int32_t(0));
  float heading = float(std::sin(phase) * 2);
  f.Add(engine::Vec3(float(200 * std::cos(phase * 0.1)), 0.4f, float(200 * std::sin(phase * 0.1))));
  // A turn about the y axis: a quaternion takes the cosine and sine of half the angle. The
  // velocity added next is 15 long and points along the same heading.
  f.Add(engine::Quat(std::cos(heading / 2), 0, std::sin(heading / 2), 0));
  f.Add(engine::Vec3(float(15 * std::sin(heading)), 0, float(15 * std::cos(heading))));
  f.Add(engine::Vec3(0.8f, 0.1f, 0.1f));
  f.Add(int32_t(2));
}

namespace {

// One bot player: its peer on its thread's host, where it is in joining, and its stream.
struct Bot {
  ENetPeer* peer = nullptr;
  int room = 0, seat = 0;
  // Moved on by events: the connection gives Hello, the server's Welcome gives Joining, JoinedRoom
  // gives InRoom. Only a bot in InRoom streams.
  enum { Connecting, Hello, Joining, InRoom } phase = Connecting;
  int32_t number = 0, view = 0;
  uint16_t statePort = 0;
  // Microseconds since the run's start. nextUs is when the next state is due; retryUs is when a
  // guest may next try to join, 0 while no attempt is wanted.
  int64_t nextUs = 0, retryUs = 0;
  state::SendStream out;
  struct In {
    int32_t view = 0;
    state::Ring ring;
    uint16_t last = 0;
    bool has = false;
  };
  std::vector<In> in;  // the room's other cars
  std::vector<std::pair<int32_t, uint16_t>> acks;
};

void Send(ENetPeer* p, uint8_t channel, const void* data, size_t n, bool reliable) {
  ENetPacket* pk = enet_packet_create(data, n, reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  // A packet ENet refuses still belongs to the caller and must be freed.
  if (enet_peer_send(p, channel, pk) != 0) enet_packet_destroy(pk);
}
void SendControl(Bot& b, const wire::ClientMessage& m) {
  std::string bytes = wire::EncodeClient(m);
  Send(b.peer, wire::kControlChannel, bytes.data(), bytes.size(), true);
}

// Bots of one thread share one ENet host (one socket), so a thread serves hundreds of them.
struct BotThread {
  const LoadConfig& c;
  Clock::time_point start;
  // The extra last slot collects latencies of a second or more, which OnStates clamps into it.
  std::vector<uint32_t> hist = std::vector<uint32_t>(kBins + 1, 0);
  std::vector<std::unique_ptr<Bot>> bots;
  std::vector<ENetHost*> hosts;  // one per server listener
  uint64_t sent = 0, bytes = 0;
  double cpuStart = 0, cpu = 0;  // the thread's processor seconds while streaming
  uint8_t buf[state::kDatagram];
  state::Frame scratch;

  BotThread(const LoadConfig& cfg, Clock::time_point s) : c(cfg), start(s) {}
  ~BotThread() {
    for (auto* h : hosts) enet_host_destroy(h);
  }

  // Numbers the players room by room and deals them round the listeners: with 4 players and 3
  // listeners, room 1 seat 2 is number 6 and goes to listener 0. Open uses it both to size the
  // hosts and to connect, so the two always agree.
  static int ListenerOf(const LoadConfig& c, int room, int seat) {
    return int((size_t(room) * size_t(c.players) + size_t(seat)) % size_t(std::max(1, c.listeners)));
  }

  // Takes every step-th room from firstRoom: thread 1 of 3 gets rooms 1, 4, 7. Rooms are never
  // split between threads, which is why Creator can look among this thread's bots alone.
  bool Open(int firstRoom, int step) {
    int listeners = std::max(1, c.listeners);
    std::vector<size_t> mine(size_t(listeners), 0);
    for (int room = firstRoom; room < c.rooms; room += step)
      for (int seat = 0; seat < c.players; ++seat) ++mine[size_t(ListenerOf(c, room, seat))];
    for (int l = 0; l < listeners; ++l) {
      // Exactly as many peer slots as bots: ENet walks every slot on each service call.
      ENetHost* h = enet_host_create(nullptr, std::max<size_t>(1, mine[size_t(l)]), wire::kChannels, 0, 0);
      if (!h) return false;
      h->maximumPacketSize = 64 * 1024;
      statepath::InterceptStates(h);
      enet_socket_set_option(h->socket, ENET_SOCKOPT_RCVBUF, 4 * 1024 * 1024);
      hosts.push_back(h);
    }
    for (int room = firstRoom; room < c.rooms; room += step)
      for (int seat = 0; seat < c.players; ++seat) {
        auto b = std::make_unique<Bot>();
        b->room = room, b->seat = seat;
        int l = ListenerOf(c, room, seat);
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        // Listener l is expected on the l-th port after c.port, and its bots use the host at the
        // same index.
        a.port = uint16_t(c.port + l);
        b->peer = enet_host_connect(hosts[size_t(l)], &a, wire::kChannels, 0);
        if (!b->peer) return false;
        // Lets Turn get from an ENet event to its bot. The bot is allocated on its own, so the
        // pointer stays good while the vector grows.
        b->peer->data = b.get();
        bots.push_back(std::move(b));
      }
    return true;
  }
  Bot* Creator(const Bot& b) {  // the first bot of b's room, on this thread
    size_t i = size_t(&b - bots.front().get());
    (void)i;
    for (auto& o : bots)
      if (o->room == b.room && o->seat == 0) return o.get();
    return nullptr;
  }
  int Ready() const {
    int n = 0;
    for (auto& b : bots) n += b->phase == Bot::InRoom;
    return n;
  }

  void OnControl(Bot& b, std::string_view bytes, int64_t now) {
    auto m = wire::DecodeServer(bytes, nullptr);
    if (!m) return;
    if (auto* w = std::get_if<wire::Welcome>(&*m)) {
      b.phase = Bot::Joining;
      b.statePort = w->statePort;
      // The room carries its number under this key, and guests send the same pair in JoinRandom,
      // which ties them to their own room.
      wire::Properties key{{"load", engine::Value(b.room)}};
      if (b.seat == 0) {
        wire::RoomOptions o;
        o.maxPlayers = c.players, o.custom = key, o.lobbyKeys = {"load"};
        SendControl(b, wire::CreateRoom{"load-" + std::to_string(b.room), o});
      } else
        b.retryUs = now;  // joins once its room's creator is in
    } else if (auto* j = std::get_if<wire::JoinedRoom>(&*m)) {
      b.phase = Bot::InRoom;
      b.number = j->self;
      // Derived from the player number, so views differ between the players of a room: player 3
      // owns view 3001.
      b.view = j->self * 1000 + 1;
      SendControl(b, wire::Instantiate{{b.view, 0, "NetVehicles/Load", {0, 0, 0}, {1, 0, 0, 0}}});
    } else if (std::holds_alternative<wire::Failed>(*m)) {
      // Turn cleared retryUs when it sent the join, so this arms another attempt 20 ms later.
      b.retryUs = now + 20000;
    }
  }

  void OnStates(Bot& b, const uint8_t* data, size_t len, int64_t now, bool measuring) {
    auto inOf = [&](uint64_t view) -> Bot::In* {
      for (auto& x : b.in)
        if (uint64_t(x.view) == view) return &x;
      return nullptr;
    };
    state::ReadDatagram(
        data, len, state::kFromServer, scratch,
        [&](uint64_t view, uint16_t seq) {
          if (view == uint64_t(b.view)) b.out.Ack(seq);
        },
        [&](const state::EntryHead& h) -> const state::Frame* {
          Bot::In* r = inOf(h.view);
          // The subtraction wraps in 16 bits as the sequence does, so a base from before the wrap
          // is still found.
          return r ? r->ring.Find(uint16_t(h.seq - h.back)) : nullptr;
        },
        [&](const state::EntryHead& h, const state::Frame& f) {
          Bot::In* r = inOf(h.view);
          if (!r) {
            // Growing the vector can move its elements, so a pointer from inOf must not be kept
            // beyond this callback.
            r = &b.in.emplace_back();  // once per other car of the room
            r->view = int32_t(h.view);
          }
          // A state no newer than the last is neither stored, acked nor timed, so lossShare counts
          // it as not received.
          if (r->has && !state::Newer(h.seq, r->last)) return;
          r->ring.Put(h.seq, f);
          r->last = h.seq, r->has = true;
          bool had = false;
          for (auto& a : b.acks)
            if (a.first == r->view) a.second = h.seq, had = true;
          if (!had) b.acks.emplace_back(r->view, h.seq);
          // Slot 0 is the sender's stamp, on the same start clock as now: sent at 1000000 and read
          // at 1000450 is 450 us, bin 22. The stamp must therefore stay the first value SendState
          // adds.
          if (measuring && f.slots && f.kinds[0] == state::Kind::Int)
            hist[size_t(std::clamp<int64_t>((now - f.q[0]) / kBinUs, 0, kBins))]++;
        });
  }

  void SendState(Bot& b, int64_t now, bool measuring) {
    state::Frame f;
    // Stamped as it leaves, and timed as it is read (below): a turn of a thread's bots takes a
    // while, and latency is from one bot's send to another's reading.
    f.Add(int32_t(NowUs(start)));
    AddDrivingCar(f, double(now) / 1e6, b.seat);
    state::Writer w{buf, sizeof buf};
    w.Byte(state::kFromClient);
    w.Byte(uint8_t(std::min<size_t>(b.acks.size(), 64)));
    for (size_t i = 0; i < b.acks.size() && i < 64; ++i) w.Varint(uint64_t(b.acks[i].first)), w.U16(b.acks[i].second);
    b.acks.clear();
    w.Byte(1);
    size_t n = state::WriteEntry(w, uint64_t(b.view), b.out, f);
    // Counts what WriteEntry reports, not w.n, so bytesPerState leaves out the acks and the
    // datagram's leading bytes.
    if (measuring) ++sent, bytes += n;
    statepath::Send(b.peer, b.statePort, buf, w.n);
  }

  // Serves every host once: what arrived, joins that are due, states that are due.
  void Turn(int64_t now, bool streaming, bool measuring) {
    ENetEvent ev;
    // Events ENet has already queued are taken first; the socket is serviced again only when none
    // is left, and the loop ends when that yields nothing or fails.
    for (ENetHost* h : hosts)
      for (int got = enet_host_service(h, &ev, 0); got > 0; got = enet_host_check_events(h, &ev) > 0 ? 1 : enet_host_service(h, &ev, 0)) {
        Bot* b = ev.peer ? static_cast<Bot*>(ev.peer->data) : nullptr;
        if (ev.type == ENET_EVENT_TYPE_CONNECT && b) {
          b->phase = Bot::Hello;
          TuneStatePeer(ev.peer);
          SendControl(*b, wire::Hello{"load", "bot"});
        } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
          if (b) {
            if (ev.channelID == wire::kControlChannel)
              OnControl(*b, std::string_view(reinterpret_cast<const char*>(ev.packet->data), ev.packet->dataLength), now);
            else
              OnStates(*b, ev.packet->data, ev.packet->dataLength, NowUs(start), measuring);
          }
          // A received packet belongs to the receiver, so it is freed even when no bot is attached
          // to the peer.
          enet_packet_destroy(ev.packet);
        }
      }
    for (auto& bp : bots) {
      Bot& b = *bp;
      // A guest waits until its creator is in the room. Until then retryUs stays set and the test
      // repeats each turn; once the join is sent it is 0, so the request is not repeated unless it
      // fails.
      if (b.phase == Bot::Joining && b.seat != 0 && b.retryUs && now >= b.retryUs) {
        Bot* first = Creator(b);
        if (first && first->phase == Bot::InRoom) {
          b.retryUs = 0;
          SendControl(b, wire::JoinRandom{{{"load", engine::Value(b.room)}}, 0});
        }
      }
      if (streaming && b.phase == Bot::InRoom && now >= b.nextUs) {
        SendState(b, now, measuring);
        // Steps from the due time, not from now, so small delays do not lower the rate. At 20 a
        // second, a state due at 100000 and sent at 100300 is followed by one due at 150000.
        b.nextUs += 1000000 / std::max(1, c.rate);
        // A bot more than a period behind starts again from now instead of sending a burst to
        // catch up.
        if (b.nextUs < now) b.nextUs = now;
      }
    }
    for (ENetHost* h : hosts) enet_host_flush(h);
  }
};

}  // namespace

LoadResult RunLoad(const LoadConfig& c) {
  static std::once_flag once;
  std::call_once(once, [] { enet_initialize(); });
  LoadResult result;
  const auto start = Clock::now();
  // No more threads than rooms, since a thread without a room would have no bots.
  int threads = std::max(1, std::min(c.threads, c.rooms));
  std::atomic<int> ready{0}, failed{0};
  std::atomic<bool> notRealtime{false};
  std::atomic<int64_t> goUs{-1};
  std::vector<std::unique_ptr<BotThread>> work;
  // Built in full before a thread starts, so the vector does not change while they index it, and
  // it outlives them for the merge.
  for (int th = 0; th < threads; ++th) work.push_back(std::make_unique<BotThread>(c, start));
  std::vector<std::thread> pool;
  for (int th = 0; th < threads; ++th)
    pool.emplace_back([&, th] {
      pthread_setname_np(pthread_self(), "rooms-bots");
      if (c.realtime && !RealTimeThread()) notRealtime = true;
      BotThread& w = *work[size_t(th)];
      if (!w.Open(th, threads)) {
        ++failed;
        return;
      }
      int64_t deadline = NowUs(start) + int64_t(c.connectTimeoutMs) * 1000;
      while (w.Ready() < int(w.bots.size())) {
        if (NowUs(start) > deadline) {
          ++failed;
          return;
        }
        w.Turn(NowUs(start), false, false);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      ++ready;
      while (goUs.load() < 0 && !failed.load()) {
        // ENet answers and keeps connections alive only while serviced, so threads that are ready
        // early must keep turning.
        w.Turn(NowUs(start), false, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (failed.load()) return;
      w.cpuStart = ThreadCpuSeconds();
      const int64_t go = goUs.load(), warm = go + 1000000, end = warm + int64_t(c.seconds * 1e6);
      const int64_t period = 1000000 / std::max(1, c.rate);
      // A room's players send on one tick, rooms spread over the period: each receiver then
      // gets a tick's states of its room in one datagram.
      for (auto& b : w.bots) b->nextUs = go + int64_t((uint32_t(b->room) * 2654435761u) % uint32_t(period));
      for (int64_t now = NowUs(start); now < end; now = NowUs(start)) {
        w.Turn(now, true, now >= warm);

        int64_t soonest = end;
        for (auto& b : w.bots) soonest = std::min(soonest, b->nextUs);
        // Sleep until the next send is due, looking at the sockets at least every kLookUs: a
        // spinning bot would take the core the server or another bot thread needs, and a bot
        // asleep on its sockets would have every datagram to it wake its core from the
        // server's, a cost (a wake-up of another processor per datagram) that a server pays
        // only on loopback; its clients are elsewhere. Latency counts the wait.
        int64_t waitUs = std::min<int64_t>(soonest - NowUs(start), kLookUs);
        // The wait is zero or negative when a send is already due; then, as for waits of 20 us or
        // less, the next turn follows at once.
        if (waitUs > 20) {
          timespec ts{0, long(waitUs) * 1000};
          clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, nullptr);
        }
      }
      w.cpu = ThreadCpuSeconds() - w.cpuStart;
      // The requests are only queued here; the turns of the next 300 ms send them and take the
      // replies, with streaming off.
      for (auto& b : w.bots) enet_peer_disconnect(b->peer, 0);
      auto until = NowUs(start) + 300000;
      while (NowUs(start) < until) {
        w.Turn(NowUs(start), false, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  while (ready.load() < threads && !failed.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Releases the waiting threads, also after a failure; they test failed before they stream.
  goUs = NowUs(start);
  if (c.onMeasured && !failed.load()) {
    // The caller reads its server's processor time over the measured window alone.
    std::this_thread::sleep_until(start + std::chrono::microseconds(goUs.load() + 1000000));
    double cpu0 = c.onMeasured();
    std::this_thread::sleep_for(std::chrono::microseconds(int64_t(c.seconds * 1e6)));
    // Processor seconds divided by elapsed seconds gives cores: 1.5 s used over 10 s is 0.15.
    result.serverCore = (c.onMeasured() - cpu0) / c.seconds;
  }
  // The tallies in work are plain values, so they may be read only once their threads have ended.
  for (auto& t : pool) t.join();
  if (failed.load()) {
    result.error = std::to_string(failed.load()) + " bot threads could not fill their rooms";
    return result;
  }
  std::vector<uint64_t> all(kBins + 1, 0);
  uint64_t total = 0, sent = 0, bytes = 0;
  double cpu = 0;
  for (auto& w : work) {
    cpu += w->cpu;
    for (int i = 0; i <= kBins; ++i) all[size_t(i)] += w->hist[size_t(i)], total += w->hist[size_t(i)];
    sent += w->sent, bytes += w->bytes;
  }
  // Gives the upper edge of the bin holding the wanted rank: of 1000 states, p 0.5 looks for the
  // 500th smallest, and if that lies in bin 22 the result is 23 * 20 us, or 0.46 ms. A result just
  // above 1000 ms stands for the overflow slot.
  auto pct = [&](double p) {
    uint64_t want = std::max<uint64_t>(1, uint64_t(std::ceil(p * double(total)))), acc = 0;
    for (int i = 0; i <= kBins; ++i)
      if ((acc += all[size_t(i)]) >= want) return double(i + 1) * kBinUs / 1000.0;
    return double(kBins) * kBinUs / 1000.0;
  };
  result.ok = total > 0;
  result.rooms = c.rooms;
  result.sent = sent;
  result.received = total;
  result.p50Ms = pct(0.5), result.p95Ms = pct(0.95), result.p99Ms = pct(0.99), result.maxMs = pct(1.0);
  result.bytesPerState = sent ? double(bytes) / double(sent) : 0;
  result.botCore = cpu / (c.seconds + 1.0) / threads;  // warm-up second included
  result.realtime = c.realtime && !notRealtime.load();
  // Each state should reach the other players of its room: 1000 sent with 4 players expects 3000,
  // so 2940 received is a loss of 0.02.
  double expected = double(sent) * (c.players - 1);
  // Held at 0 because states sent in the warm-up but read after it count as received, not as sent,
  // which can lift the total above the expected number.
  result.lossShare = expected > 0 ? std::max(0.0, 1.0 - double(total) / expected) : 0;
  if (!result.ok) result.error = "no state arrived";
  return result;
}

}  // namespace platform
