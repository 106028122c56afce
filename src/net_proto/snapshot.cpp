// The snapshot body: the host's whole visible match state, sent many times a second to every
// guest. Dead objects travel as one byte and come back as placeholders, so that every index
// keeps naming the same object on host and guest.
#include <algorithm>

#include "net_proto/messages.hpp"

namespace net_proto {

namespace {

// Research numbers run from 0 to 12. read_live_object takes 13 and above as no research, which
// covers the kNoResearch byte 255 that put_object writes for an object researching nothing.
constexpr std::uint8_t kResearchTypes = 13;
constexpr std::uint64_t kMaxResult = 255;
constexpr std::uint8_t kLastFieldVariant = 5;

// Bytes of the fixed-size records, for sizing buffers by what has arrived.
constexpr std::size_t kPlayerBytes = 28;
// Position 8, four floats 16, active 1, variant 1, spin 4 and gas 1 make 31. The reader refuses a
// snapshot whose remaining bytes cannot hold the declared records at this size, so it has to
// change together with put_field and read_field.
constexpr std::size_t kFieldBytes = 31;
constexpr std::size_t kShotBytes = 45;
constexpr std::size_t kMinEffectBytes = 25;
// Alive byte, owner, faction and kind take 7, two vectors 16, fourteen floats 56 and the rest 37.
// It serves only the buffer estimate; the reader reserves by 1 byte an object, since a dead one
// has no more.
constexpr std::size_t kAliveObjectBytes = 116;  // idle, no lists, no rally point

// Room for `declared` records, but never more than the bytes that are there can fill.
std::size_t room_for(std::uint32_t declared, const WireReader& r, std::size_t min_bytes) {
  // With 1000 records declared, 280 bytes left and 28 bytes a record this gives 10, so memory
  // follows what has arrived and not the number claimed. Callers that resize must compare the
  // result with the declared count.
  return std::min<std::size_t>(declared, r.remaining() / min_bytes);
}

// A record with every field off the wire at zero: what a guest keeps for a dead object and
// what it fills for a live one.
sim::SimObject blank_object() {
  sim::SimObject o;
  o.last_hit_time = 0.0f;
  o.rally_kind = sim::kRallyNone;
  return o;
}

// Values go out in the order read_player takes them, with no tags between them; a field added on
// one side alone shifts everything after it.
void put_player(Bytes& out, const sim::Player& p) {
  put_u8(out, p.faction);
  put_f32(out, p.money);
  put_f32(out, p.gas);
  put_f32(out, p.income_factor);
  put_u32(out, p.supply_used);
  put_u32(out, p.supply_cap);
  put_u32(out, p.research);
  put_u8(out, p.team);
  put_bool(out, p.computer);
  put_bool(out, p.defeated);
}

void put_object(Bytes& out, const sim::SimObject& o) {
  if (!o.alive) {
    put_u8(out, 0);
    return;
  }
  put_u8(out, 1);
  put_index(out, o.owner);
  put_u8(out, o.faction);
  put_u8(out, o.kind);
  put_vec2(out, o.pos);
  put_vec2(out, o.vel);
  for (float v : {o.heading, o.bank, o.altitude, o.bob_phase, o.hull, o.max_hull, o.shield,
                  o.max_shield, o.speed, o.damage, o.range, o.interval, o.sight, o.radius}) {
    put_f32(out, v);
  }
  put_order(out, o.order);
  put_option_u32(out, o.target);
  put_f32(out, o.load);
  put_u32_list(out, o.drones);
  put_option_u32(out, o.carrier);
  put_bool(out, o.docked);
  put_bool(out, o.moving);
  put_f32(out, o.shield_flash);
  put_f32(out, o.turret_angle);
  put_bool(out, o.finished);
  put_f32(out, o.build_progress);
  // The length goes out uncapped; a sixth entry would make the receiver turn the whole snapshot
  // down at its kMaxQueue check.
  put_u32(out, static_cast<std::uint32_t>(o.queue.size()));
  for (const sim::QueueEntry& e : o.queue) {
    put_u8(out, e.kind);
    put_f32(out, e.paid);
  }
  put_f32(out, o.work_progress);
  put_bool(out, o.producing);
  put_u8(out, o.researching ? o.research_type : kNoResearch);
  if (o.rally_kind == sim::kRallyNone) {
    put_u8(out, 0);
  } else {
    put_u8(out, 1);
    put_vec2(out, o.rally_point);
    // The rally kind itself is not sent. A field index after the point stands for kRallyField and
    // its absence for kRallyPoint, and the reader rebuilds the kind from that.
    put_option_u32(out, o.rally_kind == sim::kRallyField
                            ? std::optional<std::uint64_t>(o.rally_field)
                            : std::nullopt);
  }
}

void put_field(Bytes& out, const sim::ResourceField& f) {
  put_vec2(out, f.pos);
  put_f32(out, f.height);
  put_f32(out, f.radius);
  put_f32(out, f.amount);
  put_f32(out, f.start_amount);
  put_bool(out, f.active);
  put_u8(out, static_cast<std::uint8_t>(f.variant));
  put_f32(out, f.spin);
  put_bool(out, f.gas);
}

void put_shot(Bytes& out, const sim::Shot& s) {
  put_u64(out, s.id);
  put_vec3(out, s.pos);
  put_vec3(out, s.dir);
  put_index(out, s.target);
  put_f32(out, s.speed);
  put_u8(out, s.faction);
  put_f32(out, s.size);
}

// Each read falls back to a zero value through value_or, so the function runs straight through
// even when the bytes end early. The reader remembers the failure, and the one failed() check at
// the end turns the record down; without it the zeros would pass for real data. read_field and
// read_shot work the same way.
bool read_player(WireReader& r, sim::Player& p) {
  p = sim::Player{};
  p.last_alert_time = 0.0f;
  p.faction = r.read_faction().value_or(0);
  p.money = r.read_finite_f32().value_or(0.0f);
  p.gas = r.read_finite_f32().value_or(0.0f);
  p.income_factor = r.read_finite_f32().value_or(0.0f);
  p.supply_used = r.read_u32().value_or(0);
  p.supply_cap = r.read_u32().value_or(0);
  p.research = r.read_u32().value_or(0);
  p.team = r.read_u8().value_or(0);
  p.computer = r.read_bool().value_or(false);
  p.defeated = r.read_bool().value_or(false);
  return !r.failed();
}

// The fields after the alive byte.
bool read_live_object(WireReader& r, sim::SimObject& o) {
  // Expects a fresh blank: target, carrier and the rally data are assigned only when the message
  // has them, and the queue is appended to, so leftovers in the object would survive.
  o.alive = true;
  o.owner = r.read_u32().value_or(0);
  o.faction = r.read_faction().value_or(0);
  o.kind = r.read_object_kind().value_or(0);
  o.pos = r.read_finite_vec2().value_or(util::Vec2{});
  o.vel = r.read_finite_vec2().value_or(util::Vec2{});
  for (float* v :
       {&o.heading, &o.bank, &o.altitude, &o.bob_phase, &o.hull, &o.max_hull, &o.shield,
        &o.max_shield, &o.speed, &o.damage, &o.range, &o.interval, &o.sight, &o.radius}) {
    *v = r.read_finite_f32().value_or(0.0f);
  }
  o.order = r.read_order().value_or(sim::Order{});
  // A failed read and an index that was not sent both leave the target empty here; failed() at the
  // end tells them apart. The test is for presence, so index 0 counts as a target.
  if (const auto t = r.read_option_u32().value_or(std::nullopt)) o.target = *t;
  o.load = r.read_finite_f32().value_or(0.0f);
  o.drones = r.read_u32_list().value_or(std::vector<std::uint64_t>{});
  if (const auto c = r.read_option_u32().value_or(std::nullopt)) o.carrier = *c;
  o.docked = r.read_bool().value_or(false);
  o.moving = r.read_bool().value_or(false);
  o.shield_flash = r.read_finite_f32().value_or(0.0f);
  o.turret_angle = r.read_finite_f32().value_or(0.0f);
  o.finished = r.read_bool().value_or(false);
  o.build_progress = r.read_finite_f32().value_or(0.0f);
  const std::uint32_t queued = r.read_count().value_or(0);
  if (queued > kMaxQueue) return false;
  o.queue.reserve(queued);
  for (std::uint32_t i = 0; i < queued && !r.failed(); ++i) {
    sim::QueueEntry e;
    e.kind = r.read_object_kind().value_or(0);
    e.paid = r.read_finite_f32().value_or(0.0f);
    o.queue.push_back(e);
  }
  o.work_progress = r.read_finite_f32().value_or(0.0f);
  o.producing = r.read_bool().value_or(false);
  // Only the research table's own numbers mean research; anything else reads as none.
  const std::uint8_t research = r.read_u8().value_or(kNoResearch);
  o.researching = research < kResearchTypes;
  o.research_type = o.researching ? research : 0;
  if (r.read_u8().value_or(0) == 1) {
    o.rally_point = r.read_finite_vec2().value_or(util::Vec2{});
    if (const auto f = r.read_option_u32().value_or(std::nullopt)) {
      o.rally_kind = sim::kRallyField;
      o.rally_field = *f;
    } else {
      o.rally_kind = sim::kRallyPoint;
    }
  }
  return !r.failed();
}

bool read_field(WireReader& r, sim::ResourceField& f) {
  f.pos = r.read_finite_vec2().value_or(util::Vec2{});
  f.height = r.read_finite_f32().value_or(0.0f);
  f.radius = r.read_finite_f32().value_or(0.0f);
  f.amount = r.read_finite_f32().value_or(0.0f);
  f.start_amount = r.read_finite_f32().value_or(0.0f);
  f.active = r.read_bool().value_or(false);
  // The world view picks one of six models with it; a larger value reads as the last.
  f.variant = std::min(r.read_u8().value_or(0), kLastFieldVariant);
  f.spin = r.read_finite_f32().value_or(0.0f);
  f.gas = r.read_bool().value_or(false);
  return !r.failed();
}

bool read_shot(WireReader& r, sim::Shot& s) {
  s.id = r.read_u64().value_or(0);
  s.pos = r.read_finite_vec3().value_or(util::Vec3{});
  s.dir = r.read_finite_vec3().value_or(util::Vec3{});
  s.target = r.read_u32().value_or(0);
  s.speed = r.read_finite_f32().value_or(0.0f);
  s.faction = r.read_faction().value_or(0);
  s.size = r.read_finite_f32().value_or(0.0f);
  return !r.failed();
}

// Every index inside the snapshot must name a record of the same snapshot: the guest's
// drawing and the checked accessors of the match take them as given.
bool indices_consistent(const SnapshotBody& b) {
  const std::size_t objects = b.objects.size();
  const std::size_t fields = b.fields.size();
  // With three objects, 0 to 2 pass and 3 does not. An index may name a dead object, because its
  // placeholder is in the list as well.
  const auto object_ok = [&](std::uint64_t i) { return i < objects; };
  const auto field_ok = [&](std::uint64_t i) { return i < fields; };
  for (const sim::SimObject& o : b.objects) {
    if (!o.alive) continue;
    if (o.owner >= b.players.size()) return false;
    if (o.target && !object_ok(*o.target)) return false;
    if (o.carrier && !object_ok(*o.carrier)) return false;
    if (!std::all_of(o.drones.begin(), o.drones.end(), object_ok)) return false;
    if (o.rally_kind == sim::kRallyField && !field_ok(o.rally_field)) return false;
    // Attack, Mine, PendingBuild and Construct are the orders that arrive with indices. An order
    // type that gains one needs its own test here, or a bad index reaches the guest's match.
    if (const auto* a = std::get_if<sim::order::Attack>(&o.order); a && !object_ok(a->target)) {
      return false;
    }
    if (const auto* m = std::get_if<sim::order::Mine>(&o.order); m && !field_ok(m->field)) {
      return false;
    }
    if (const auto* p = std::get_if<sim::order::PendingBuild>(&o.order);
        p && p->field && !field_ok(*p->field)) {
      return false;
    }
    if (const auto* c = std::get_if<sim::order::Construct>(&o.order)) {
      if (!object_ok(c->site) || (c->resume == 1 && !field_ok(c->field))) return false;
    }
  }
  return std::all_of(b.shots.begin(), b.shots.end(),
                     [&](const sim::Shot& s) { return object_ok(s.target); });
}

// A rough size of the shared part, so the buffer grows at most once or twice.
std::size_t estimate_shared(const SnapshotView& v) {
  // 32 covers the kind byte, time, result and five counts, at most 30 bytes. Each object gets 24
  // spare bytes for its order, lists and rally point, and 41 is a Beam: tag 1, three vectors 36,
  // width 4. Dead objects count at full size; an estimate that is too low costs only a regrowth.
  return 32 + v.players.size() * kPlayerBytes + v.objects.size() * (kAliveObjectBytes + 24) +
         v.fields.size() * kFieldBytes + v.shots.size() * kShotBytes + v.effects.size() * 41;
}

}  // namespace

void put_snapshot_peer_part(Bytes& out, std::span<const std::string> notices,
                            const sim::PlayerStats& stats) {
  // More notices than a guest accepts would lose the whole snapshot; the newest ones matter.
  if (notices.size() > kMaxNotices) notices = notices.last(kMaxNotices);
  put_u32(out, static_cast<std::uint32_t>(notices.size()));
  for (const std::string& n : notices) put_string(out, n);
  put_u32(out, stats.structures_placed);
  put_u32(out, stats.units_lost);
  put_u32(out, stats.kills);
  put_f32(out, stats.money_delivered);
}

// Starts behind the kind byte, which encode_snapshot_shared puts in front of the time and which
// the caller must have consumed. A false result can leave b partly filled, so b may be used only
// after true. Each list count is tested against its limit before memory is set aside for it.
bool read_snapshot_body(WireReader& r, SnapshotBody& b) {
  b.time = r.read_finite_f32().value_or(0.0f);
  if (const auto result = r.read_option_u32().value_or(std::nullopt)) {
    if (*result > kMaxResult) return false;
    b.result = *result;
  }

  const std::uint32_t players = r.read_count().value_or(0);
  if (players > kMaxPlayers) return false;
  // 100 bytes left and 8 players declared give room for 3, and 3 < 8 ends the read before a single
  // player is parsed. Fields and shots, also of fixed size, follow the same pattern.
  b.players.resize(room_for(players, r, kPlayerBytes));
  if (b.players.size() < players) return false;  // fewer bytes than records
  for (sim::Player& p : b.players) {
    if (!read_player(r, p)) return false;
  }

  const std::uint32_t objects = r.read_count().value_or(0);
  if (objects > kMaxObjects) return false;
  b.objects.reserve(room_for(objects, r, 1));
  const sim::SimObject blank = blank_object();
  for (std::uint32_t i = 0; i < objects; ++i) {
    const auto alive = r.read_u8();
    if (!alive) return false;
    // The record joins the list before its fields are read, so a dead object keeps its index and a
    // live one is filled in place. Any nonzero alive byte counts as alive.
    b.objects.push_back(blank);
    if (*alive != 0 && !read_live_object(r, b.objects.back())) return false;
  }

  const std::uint32_t fields = r.read_count().value_or(0);
  if (fields > kMaxFields) return false;
  b.fields.resize(room_for(fields, r, kFieldBytes));
  if (b.fields.size() < fields) return false;
  for (sim::ResourceField& f : b.fields) {
    if (!read_field(r, f)) return false;
  }

  const std::uint32_t shots = r.read_count().value_or(0);
  if (shots > kMaxShots) return false;
  b.shots.resize(room_for(shots, r, kShotBytes));
  if (b.shots.size() < shots) return false;
  for (sim::Shot& s : b.shots) {
    if (!read_shot(r, s)) return false;
  }

  const std::uint32_t effects = r.read_count().value_or(0);
  if (effects > kMaxEffects) return false;
  // Effects differ in length, so this is only a reservation and takes no part in accepting the
  // message; the loop runs to the declared count or the first unreadable effect.
  b.effects.reserve(room_for(effects, r, kMinEffectBytes));
  for (std::uint32_t i = 0; i < effects; ++i) {
    auto e = r.read_effect();
    if (!e) return false;
    b.effects.push_back(std::move(*e));
  }

  const std::uint32_t notices = r.read_count().value_or(0);
  if (notices > kMaxNotices) return false;
  b.notices.reserve(room_for(notices, r, 4));
  for (std::uint32_t i = 0; i < notices; ++i) {
    auto n = r.read_string();
    if (!n) return false;
    b.notices.push_back(std::move(*n));
  }

  b.stats.structures_placed = r.read_u32().value_or(0);
  b.stats.units_lost = r.read_u32().value_or(0);
  b.stats.kills = r.read_u32().value_or(0);
  b.stats.money_delivered = r.read_finite_f32().value_or(0.0f);
  if (r.failed()) return false;
  // Has to come last: an object can name a field, and fields arrive after the objects, so indices
  // can be tested only once the lists are complete.
  return indices_consistent(b);
}

// The spans point into the body's vectors, so the view is good only while the body lives and its
// lists are not resized. The same holds for the view of a match below.
SnapshotView view_of(const SnapshotBody& body) {
  return {body.time,   body.result, body.players, body.objects,
          body.fields, body.shots,  body.effects};
}

SnapshotView view_of(const sim::MatchState& m) {
  return {m.time, m.result, m.players, m.objects, m.fields, m.shots, m.effects};
}

sim::PlayerStats stats_of(const sim::MatchState& match, std::uint64_t player) {
  return player < match.stats.size() ? match.stats[player] : sim::PlayerStats{};
}

SnapshotBody snapshot_body_for(const sim::MatchState& match, std::uint64_t player) {
  SnapshotBody b;
  b.time = match.time;
  b.result = match.result;
  b.players = match.players;
  b.objects = match.objects;
  b.fields = match.fields;
  b.shots = match.shots;
  b.effects = match.effects;
  for (const sim::PlayerMessage& m : match.messages) {
    // Notices are not capped here; they keep the match's message order, and put_snapshot_peer_part
    // cuts the list to its last kMaxNotices entries when writing.
    if (m.player == player) b.notices.push_back(m.text);
  }
  b.stats = stats_of(match, player);
  return b;
}

Bytes encode_snapshot_shared(const SnapshotView& v) {
  Bytes out;
  out.reserve(estimate_shared(v));
  // The kind byte makes the result begin like a complete message, but it ends after the effects
  // and can be decoded only once a peer part follows. The list order below must match
  // read_snapshot_body.
  put_u8(out, kKindSnapshot);
  put_f32(out, v.time);
  put_option_u32(out, v.result);
  put_u32(out, static_cast<std::uint32_t>(v.players.size()));
  for (const sim::Player& p : v.players) put_player(out, p);
  put_u32(out, static_cast<std::uint32_t>(v.objects.size()));
  for (const sim::SimObject& o : v.objects) put_object(out, o);
  put_u32(out, static_cast<std::uint32_t>(v.fields.size()));
  for (const sim::ResourceField& f : v.fields) put_field(out, f);
  put_u32(out, static_cast<std::uint32_t>(v.shots.size()));
  for (const sim::Shot& s : v.shots) put_shot(out, s);
  put_u32(out, static_cast<std::uint32_t>(v.effects.size()));
  for (const sim::SimEffect& e : v.effects) put_effect(out, e);
  return out;
}

Bytes encode_snapshot_for_peer(std::span<const std::uint8_t> shared,
                               std::span<const std::string> notices,
                               const sim::PlayerStats& stats) {
  Bytes out;
  // 20 is the notice count, 4, and the statistics, 16. Notices of 5 and 3 bytes add 9 and 7, for a
  // tail of 36. Notices that the cap later drops are counted too, so the sum can be too large but
  // not too small.
  std::size_t tail = 20;
  for (const std::string& n : notices) tail += 4 + n.size();
  out.reserve(shared.size() + tail);
  out.assign(shared.begin(), shared.end());
  put_snapshot_peer_part(out, notices, stats);
  return out;
}

Bytes encode_snapshot_for_peer(std::span<const std::uint8_t> shared,
                               std::span<const sim::PlayerMessage> messages, std::uint64_t player,
                               const sim::PlayerStats& stats) {
  std::vector<std::string> notices;
  for (const sim::PlayerMessage& m : messages) {
    if (m.player == player) notices.push_back(m.text);
  }
  return encode_snapshot_for_peer(shared, notices, stats);
}

}  // namespace net_proto
