/*
 * Folds chosen parts of a match into one 64-bit number, so that two runs can be compared by a
 * single value. match_digest walks the state in a fixed order and feeds the values to one Fnv
 * accumulator, and hash_order adds each object's current order. The hash depends on the sequence,
 * so moving, adding or dropping a fed value changes the digests, and both sides of a comparison
 * must use the same walk.
 */
#include "sim/digest.hpp"

#include <bit>
#include <type_traits>
#include <variant>

namespace sim {

namespace {

// FNV-1a over the values, fed one by one so that padding never enters the hash.
struct Fnv {
  std::uint64_t h = 14695981039346656037ull;

  void byte(std::uint8_t b) {
    h ^= b;
    h *= 1099511628211ull;
  }
  void u64(std::uint64_t v) {
    // Shifting out the low byte first makes the result independent of the machine's byte order.
    for (int i = 0; i < 8; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  // Hashes the bit pattern, so 0.0 and -0.0 give different digests although they compare equal.
  void f32(float v) { u64(std::bit_cast<std::uint32_t>(v)); }
  void vec(Vec2 v) {
    f32(v.x);
    f32(v.z);
  }
  void vec(Vec3 v) {
    f32(v.x);
    f32(v.y);
    f32(v.z);
  }
};

void hash_order(Fnv& f, const Order& order) {
  // The index goes in first so that a Move and an AttackMove with the same point and flag still
  // differ.
  f.u64(order.index());
  std::visit(
      [&](const auto& o) {
        using T = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<T, order::Move> || std::is_same_v<T, order::AttackMove>) {
          f.vec(o.point);
          f.u64(o.flag);
        } else if constexpr (std::is_same_v<T, order::Attack>) {
          f.u64(o.target);
        } else if constexpr (std::is_same_v<T, order::Mine>) {
          f.u64(o.field);
          f.f32(o.timer);
          f.u64(o.state);
        } else if constexpr (std::is_same_v<T, order::PendingBuild>) {
          // All ones stands for no field, a number that no list index reaches.
          f.u64(o.field.value_or(~0ull));
          f.vec(o.site);
          f.f32(o.paid);
          f.u64(o.kind);
        } else if constexpr (std::is_same_v<T, order::Construct>) {
          f.u64(o.resume);
          f.u64(o.field);
          f.u64(o.site);
        } else if constexpr (std::is_same_v<T, order::Patrol>) {
          f.vec(o.a);
          f.vec(o.b);
          f.u64(o.leg);
        }
      },
      order);
}

}  // namespace

std::uint64_t match_digest(const MatchState& game) {
  Fnv f;
  f.u64(game.result.value_or(~0ull));
  f.f32(game.time);
  f.u64(game.rng.state);
  for (const Player& p : game.players) {
    f.f32(p.money);
    f.f32(p.gas);
    f.u64(p.supply_used);
    f.u64(p.supply_cap);
    f.u64(p.research);
    f.u64(p.defeated);
  }
  // Dead objects stay in the list, so they are counted and hashed as well.
  f.u64(game.objects.size());
  for (const SimObject& o : game.objects) {
    f.u64(o.alive);
    f.u64(o.kind);
    f.u64(o.owner);
    f.vec(o.pos);
    f.vec(o.vel);
    f.f32(o.heading);
    f.f32(o.altitude);
    f.f32(o.hull);
    f.f32(o.shield);
    f.f32(o.load);
    f.f32(o.build_progress);
    f.f32(o.work_progress);
    f.u64(o.target.value_or(~0ull));
    f.u64(o.queue.size());
    f.u64(o.docked);
    hash_order(f, o.order);
  }
  for (const ResourceField& field : game.fields) {
    f.f32(field.amount);
    f.u64(field.active);
  }
  f.u64(game.shots.size());
  for (const Shot& s : game.shots) {
    f.u64(s.id);
    f.vec(s.pos);
  }
  for (const PlayerStats& s : game.stats) {
    f.u64(s.structures_placed);
    f.u64(s.units_lost);
    f.u64(s.kills);
    f.f32(s.money_delivered);
  }
  return f.h;
}

}  // namespace sim
