/*
 * Builds inputs for protocol tests in two ways: Gen draws random messages from one seeded engine,
 * and played_match() runs a real match between computer players and returns its final state. In
 * Gen, message() picks one of eight message kinds and hands the larger ones to snapshot() and
 * command(). snapshot() fixes the player, object and field counts before it builds anything and
 * passes them to object(), which passes the last two on to order(), so the indices drawn there
 * stay inside the lists of that snapshot. Every draw advances the same engine, so a seed
 * reproduces a message only if the calls before it are the same.
 */
#pragma once
// Valid protocol messages for round trips and fuzzing: random ones in the form the wire keeps
// (fields that are not sent stay at what the decoder fills in), and snapshots of real matches.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ai/ai.hpp"
#include "maps/builtin.hpp"
#include "net_proto/messages.hpp"
#include "sim/setup.hpp"
#include "sim/step.hpp"

namespace net_proto::samples {

class Gen {
 public:
  explicit Gen(std::uint32_t seed) : rng_(seed) {}

  // Both bounds are inclusive, so a list of n entries needs u(0, n - 1), and lo must not be
  // greater than hi.
  std::uint32_t u(std::uint32_t lo, std::uint32_t hi) {
    return std::uniform_int_distribution<std::uint32_t>(lo, hi)(rng_);
  }
  std::uint8_t byte(std::uint32_t hi = 255) { return static_cast<std::uint8_t>(u(0, hi)); }
  bool coin() { return u(0, 1) == 1; }
  // Values are finite and never NaN, which would not compare equal to itself after a round trip.
  float f() { return std::uniform_real_distribution<float>(-500.0f, 500.0f)(rng_); }
  util::Vec2 v2() { return {f(), f()}; }
  util::Vec3 v3() { return {f(), f(), f()}; }
  // max_len counts pieces, not bytes: an emoji takes four bytes, so text(12) can be 48 bytes long.
  // Pieces are added whole, so no multi-byte character is ever cut.
  std::string text(std::size_t max_len = 12) {
    static const char* kPieces[] = {"a", "Z", " ", "ä", "ß", "·", "€", "😀", "|", "\n"};
    std::string s;
    const std::size_t n = u(0, static_cast<std::uint32_t>(max_len));
    for (std::size_t i = 0; i < n; ++i) s += kPieces[u(0, 9)];
    return s;
  }

  // objects must be at least 1, because objects - 1 would wrap around at 0. fields may be 0: each
  // use of fld() is guarded, and a Mine order then turns into Idle.
  sim::Order order(std::size_t objects, std::size_t fields) {
    using namespace sim::order;
    const auto obj = [&] { return std::uint64_t{u(0, static_cast<std::uint32_t>(objects - 1))}; };
    const auto fld = [&] { return std::uint64_t{u(0, static_cast<std::uint32_t>(fields - 1))}; };
    switch (u(0, 8)) {
      case 1:
        return Move{v2(), 0};
      case 2:
        return AttackMove{v2(), static_cast<std::uint8_t>(coin())};
      case 3:
        return Attack{obj()};
      case 4:
        return Hold{};
      case 5:
        if (fields == 0) return Idle{};
        return Mine{.field = fld(), .timer = f(), .state = byte(2)};
      case 6: {
        PendingBuild p{.field = std::nullopt, .site = v2(), .paid = f(), .kind = byte(19)};
        if (fields > 0 && coin()) p.field = fld();
        return p;
      }
      case 7: {
        Construct c{.site = obj()};
        // The comma puts both assignments under the condition, so resume is 1 exactly when a field
        // is given.
        if (fields > 0 && coin()) c.resume = 1, c.field = fld();
        return c;
      }
      case 8:
        return Patrol{v2(), v2(), static_cast<std::uint8_t>(coin())};
      default:
        return Idle{};
    }
  }

  sim::SimEffect effect() {
    using namespace sim::effect;
    switch (u(0, 4)) {
      case 0:
        return Explosion{v3(), f(), v3()};
      case 1:
        return Tag1{v3(), f(), v3()};
      case 2:
        return Beam{v3(), v3(), f(), v3()};
      case 3:
        return Marker{v3(), v3()};
      default:
        return Hit{byte(2), v3(), f()};
    }
  }

  // A live object with only the fields the wire carries.
  sim::SimObject object(std::size_t players, std::size_t objects, std::size_t fields) {
    sim::SimObject o;
    // Not drawn at random: it keeps this fixed value in live and dead objects alike, so a decoded
    // copy can compare equal.
    o.last_hit_time = 0.0f;
    o.rally_kind = sim::kRallyNone;
    o.alive = true;
    o.owner = u(0, static_cast<std::uint32_t>(players - 1));
    o.faction = byte(2);
    o.kind = byte(19);
    o.pos = v2();
    o.vel = v2();
    // The range of f() applies to all of these, so hull or max_hull may be negative; the samples
    // exercise the encoding, not the rules of the game.
    for (float* v :
         {&o.heading, &o.bank, &o.altitude, &o.bob_phase, &o.hull, &o.max_hull, &o.shield,
          &o.max_shield, &o.speed, &o.damage, &o.range, &o.interval, &o.sight, &o.radius, &o.load,
          &o.shield_flash, &o.turret_angle, &o.build_progress, &o.work_progress}) {
      *v = f();
    }
    o.order = order(objects, fields);
    // Any index below objects will do, including the object itself, a dead one or one that
    // snapshot() has not built yet.
    if (coin()) o.target = u(0, static_cast<std::uint32_t>(objects - 1));
    for (std::uint32_t n = u(0, 3); n > 0; --n) o.drones.push_back(u(0, objects - 1));
    if (coin()) o.carrier = u(0, static_cast<std::uint32_t>(objects - 1));
    o.docked = coin();
    o.moving = coin();
    o.finished = coin();
    for (std::uint32_t n = u(0, 5); n > 0; --n) o.queue.push_back({byte(19), f()});
    o.producing = coin();
    // The type is drawn only together with the flag; otherwise it keeps its default.
    if (coin()) o.researching = true, o.research_type = byte(12);
    // Kind and position change together. With no fields, case 1 leaves before touching either, so
    // the object keeps kRallyNone, just as in the default case.
    switch (u(0, 2)) {
      case 0:
        o.rally_kind = sim::kRallyPoint;
        o.rally_point = v2();
        break;
      case 1:
        if (fields == 0) break;
        o.rally_kind = sim::kRallyField;
        o.rally_point = v2();
        o.rally_field = u(0, static_cast<std::uint32_t>(fields - 1));
        break;
      default:
        break;
    }
    return o;
  }

  SnapshotBody snapshot() {
    SnapshotBody b;
    b.time = std::abs(f());
    if (coin()) b.result = u(0, 255);
    // At least one player, so that object() can draw an owner from 0 to players - 1.
    const std::size_t players = u(1, 8);
    for (std::size_t i = 0; i < players; ++i) {
      sim::Player p;
      p.last_alert_time = 0.0f;
      p.faction = byte(2);
      p.money = f();
      p.gas = f();
      p.income_factor = f();
      p.supply_used = u(0, 200);
      p.supply_cap = u(0, 200);
      p.research = u(0, 0x1FFF);
      p.team = byte(7);
      p.computer = coin();
      p.defeated = coin();
      b.players.push_back(p);
    }
    // Both counts are settled before the loop because orders and targets refer to entries that are
    // added later. There is always at least one object, but there may be no fields.
    const std::size_t objects = u(1, 40);
    const std::size_t fields = u(0, 6);
    for (std::size_t i = 0; i < objects; ++i) {
      if (coin()) {
        b.objects.push_back(object(players, objects, fields));
      } else {
        // A dead object still takes up a slot. The list therefore ends with exactly `objects`
        // entries, and every index drawn against that count names one of them.
        sim::SimObject dead;
        dead.last_hit_time = 0.0f;
        dead.rally_kind = sim::kRallyNone;
        b.objects.push_back(dead);
      }
    }
    for (std::size_t i = 0; i < fields; ++i) {
      b.fields.push_back({v2(), byte(5), f(), f(), f(), f(), f(), coin(), coin()});
    }
    for (std::uint32_t n = u(0, 6); n > 0; --n) {
      sim::Shot s;
      // Two 32-bit draws form one 64-bit id. The first is widened before the shift, since shifting
      // a 32-bit value by 32 is undefined.
      s.id = (std::uint64_t{u(0, 0xFFFFFFFF)} << 32) | u(0, 0xFFFFFFFF);
      s.target = u(0, static_cast<std::uint32_t>(objects - 1));
      s.pos = v3();
      s.dir = v3();
      s.speed = f();
      s.size = f();
      s.faction = byte(2);
      b.shots.push_back(s);
    }
    for (std::uint32_t n = u(0, 6); n > 0; --n) b.effects.push_back(effect());
    for (std::uint32_t n = u(0, 3); n > 0; --n) b.notices.push_back(text(30));
    b.stats = {u(0, 99), u(0, 99), u(0, 99), std::abs(f())};
    return b;
  }

  // Stands alone, without a snapshot: the selection uses the full 32-bit range and targets go up
  // to 999, so the ids need not name anything that exists.
  sim::CommandRecord command() {
    using namespace sim::cmd;
    sim::CommandRecord c;
    for (std::uint32_t n = u(0, 6); n > 0; --n) c.selection.push_back(u(0, 0xFFFFFFFF));
    switch (u(0, 14)) {
      case 0:
        c.payload = Move{v2(), static_cast<std::uint8_t>(coin())};
        break;
      case 1:
        c.payload = Attack{u(0, 999)};
        break;
      case 2:
        c.payload = Mine{u(0, 99)};
        break;
      case 3:
        c.payload = MineNearest{};
        break;
      case 4:
        c.payload = MineNear{v2()};
        break;
      case 5:
        c.payload = Stop{};
        break;
      case 6:
        c.payload = Hold{};
        break;
      case 7:
        c.payload = Build{v2(), byte(19)};
        break;
      case 8:
        c.payload = Produce{byte(19)};
        break;
      case 9:
        c.payload = CancelLast{};
        break;
      case 10:
        c.payload = CancelSite{};
        break;
      case 11: {
        Rally r{std::nullopt, v2()};
        if (coin()) r.field = u(0, 99);
        c.payload = r;
        break;
      }
      case 12:
        c.payload = Construct{u(0, 999)};
        break;
      case 13:
        c.payload = Research{byte()};
        break;
      default:
        c.payload = Patrol{v2()};
        break;
    }
    return c;
  }

  NetMessage message() {
    switch (u(0, 7)) {
      case 0:
        return msg::Hello{PROTOCOL_VERSION, byte(2), text()};
      case 1: {
        msg::Start s{byte(7), {}, text(200)};
        for (std::uint32_t n = u(0, 8); n > 0; --n) {
          s.players.push_back({byte(2), byte(), coin(), text()});
        }
        return s;
      }
      case 2: {
        // text() can itself produce a "|", so the string may hold several bars; the ending "|300"
        // is fixed.
        msg::LobbyState l{byte(7), {}, text() + "|300"};
        for (std::uint32_t n = u(0, 8); n > 0; --n) {
          l.slots.push_back({byte(3), byte(2), byte(), text(), coin()});
        }
        return l;
      }
      case 3:
        return msg::SlotChoice{byte(), byte(2)};
      case 4:
        return msg::Snapshot{snapshot()};
      case 5:
        return msg::Command{command()};
      case 6:
        return msg::Bye{};
      default:
        return msg::Chat{text(), text(40)};
    }
  }

 private:
  // Adding, removing or reordering a draw anywhere changes everything that follows for the same
  // seed.
  std::mt19937 rng_;
};

// An unknown name is no error: the first built-in map is used, so a misspelt name quietly plays on
// another map.
inline maps::MapDef map_named(const char* name) {
  if (std::optional<maps::MapDef> named = maps::builtin_map_named(name)) return std::move(*named);
  return maps::builtin_maps().front();
}

// Computer players on a built-in map for `seconds` of match time.
inline sim::GameRes played_match(std::size_t players, const char* map, float seconds,
                                 std::uint64_t seed = 12345) {
  ai::install_ai();
  std::vector<sim::PlayerSpec> list;
  for (std::size_t p = 0; p < players; ++p) {
    // Factions repeat in threes, so player 3 gets the same one as player 0, while the last value
    // differs for each player.
    list.push_back({"", 1, static_cast<sim::Faction>(p % 3), static_cast<std::uint8_t>(p)});
  }
  sim::GameRes game = sim::new_game(list, sim::AiSettings{}, seed, map_named(map));
  // The cast drops a fraction of a step, and a time shorter than kMaxStep gives 0 steps and
  // returns the game as newly created.
  const int steps = static_cast<int>(seconds / sim::kMaxStep);
  for (int s = 0; s < steps; ++s) {
    sim::sim_step(game, sim::kMaxStep);
    // Effects are cleared after each step but the last. With 3 steps that is after s = 0 and s =
    // 1, so the caller gets what is there after s = 2.
    if (s + 1 < steps) game.effects.clear();
  }
  return game;
}

}  // namespace net_proto::samples
