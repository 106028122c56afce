/*
 * Reads and writes the protocol's parts of varying length: strings, id lists, orders and effects.
 * An order or effect starts with a tag byte, which the writer takes from the variant's index and
 * the reader matches in a switch, so the sequence of alternatives in sim::Order and sim::SimEffect
 * is part of the wire format. Reads inside a record put a default in place of a missing value and
 * carry on; the reader's shared failure flag, tested after the switch, then discards the record.
 */
#include "net_proto/wire.hpp"

#include <cmath>
#include <type_traits>
#include <variant>

#include "engine/platform/text.hpp"
#include "util/unicode.hpp"

namespace net_proto {

namespace {

// Mine states 0 to 2 pass as they are; read_order lowers a larger one to 2 instead of refusing it,
// so 7 arrives as 2.
constexpr std::uint8_t kMinePhaseMax = 2;
// Up-front room of an id list; more grows as the indices actually arrive.
constexpr std::size_t kIdListReserve = 4;

}  // namespace

std::optional<std::string> WireReader::read_string() {
  const auto n = read_count();
  if (!n) return std::nullopt;
  // The length counts bytes, not characters. A string that runs past the end of the message is
  // refused, while one with broken UTF-8 is accepted and repaired by utf8_lossy.
  const std::uint8_t* p = take(*n);
  if (!p) return std::nullopt;
  return utf8_lossy({p, *n});
}

std::optional<std::vector<std::uint64_t>> WireReader::read_u32_list() {
  const auto n = read_count();
  if (!n) return std::nullopt;
  std::vector<std::uint64_t> ids;
  // The count is only the sender's claim, so it does not decide the reservation. A claim of 1000
  // ids with 8 bytes left reserves 4, reads two ids and fails on the third.
  ids.reserve(std::min<std::size_t>(*n, kIdListReserve));
  for (std::uint32_t i = 0; i < *n; ++i) {
    const auto id = read_u32();
    if (!id) return std::nullopt;
    ids.push_back(*id);
  }
  return ids;
}

namespace {

std::optional<std::uint64_t> widen(const std::optional<std::uint32_t>& v) {
  if (!v) return std::nullopt;
  return *v;
}

}  // namespace

std::optional<sim::Order> WireReader::read_order() {
  const auto tag = read_u8();
  if (!tag) return std::nullopt;
  sim::Order order;
  switch (*tag) {
    case 0:
      order = sim::order::Idle{};
      break;
    case 1:
      // put_order sends just the point of a Move, so the second member restarts at 0 on the
      // receiving side.
      order = sim::order::Move{read_finite_vec2().value_or(util::Vec2{}), 0};
      break;
    case 2: {
      sim::order::AttackMove o;
      o.point = read_finite_vec2().value_or(util::Vec2{});
      o.flag = read_bool().value_or(false) ? 1 : 0;
      order = o;
      break;
    }
    case 3:
      order = sim::order::Attack{read_u32().value_or(0)};
      break;
    case 4:
      order = sim::order::Hold{};
      break;
    case 5: {
      sim::order::Mine o;
      o.field = read_u32().value_or(0);
      o.state = std::min(read_u8().value_or(0), kMinePhaseMax);
      o.timer = read_finite_f32().value_or(0.0f);
      order = o;
      break;
    }
    case 6: {
      sim::order::PendingBuild o;
      o.kind = read_object_kind().value_or(0);
      o.site = read_finite_vec2().value_or(util::Vec2{});
      o.paid = read_finite_f32().value_or(0.0f);
      o.field = widen(read_option_u32().value_or(std::nullopt));
      order = o;
      break;
    }
    case 7: {
      sim::order::Construct o;
      o.site = read_u32().value_or(0);
      // resume and field travel as one option: a field that is present sets resume to 1, and index
      // 0 is a valid field. put_order drops the field when resume is not 1.
      if (const auto field = read_option_u32().value_or(std::nullopt)) {
        o.resume = 1;
        o.field = *field;
      }
      order = o;
      break;
    }
    case 8: {
      sim::order::Patrol o;
      o.a = read_finite_vec2().value_or(util::Vec2{});
      o.b = read_finite_vec2().value_or(util::Vec2{});
      o.leg = read_bool().value_or(false) ? 1 : 0;
      order = o;
      break;
    }
    default:
      // A plain nullopt would not do here: read_live_object swaps an empty result for a default
      // order and afterwards asks only failed(), so an unknown tag has to go through fail.
      return fail<sim::Order>();
  }
  if (failed_) return std::nullopt;
  return order;
}

std::optional<sim::SimEffect> WireReader::read_effect() {
  const auto tag = read_u8();
  if (!tag) return std::nullopt;
  sim::SimEffect effect;
  switch (*tag) {
    case 0:
    case 1: {
      sim::effect::Explosion e;
      e.pos = read_finite_vec3().value_or(util::Vec3{});
      e.size = read_finite_f32().value_or(0.0f);
      e.colour = read_finite_vec3().value_or(util::Vec3{});
      if (*tag == 0) {
        effect = e;
      } else {
        effect = sim::effect::Tag1{e.pos, e.size, e.colour};
      }
      break;
    }
    case 2: {
      sim::effect::Beam e;
      e.from = read_finite_vec3().value_or(util::Vec3{});
      e.to = read_finite_vec3().value_or(util::Vec3{});
      e.width = read_finite_f32().value_or(0.0f);
      e.colour = read_finite_vec3().value_or(util::Vec3{});
      effect = e;
      break;
    }
    case 3: {
      sim::effect::Marker e;
      e.pos = read_finite_vec3().value_or(util::Vec3{});
      e.colour = read_finite_vec3().value_or(util::Vec3{});
      effect = e;
      break;
    }
    case 4: {
      sim::effect::Hit e;
      e.pos = read_finite_vec3().value_or(util::Vec3{});
      e.size = read_finite_f32().value_or(0.0f);
      e.faction = read_faction().value_or(0);
      effect = e;
      break;
    }
    default:
      return fail<sim::SimEffect>();
  }
  if (failed_) return std::nullopt;
  return effect;
}

void put_u32_list(Bytes& out, std::span<const std::uint64_t> ids) {
  put_u32(out, static_cast<std::uint32_t>(ids.size()));
  for (std::uint64_t id : ids) put_index(out, id);
}

void put_order(Bytes& out, const sim::Order& order) {
  // The tag must equal the case number in read_order, so a new alternative belongs at the end of
  // the variant. Idle and Hold match no branch below and consist of the tag alone; a Mine order
  // takes 10 bytes: tag 1, field 4, state 1, timer 4.
  put_u8(out, static_cast<std::uint8_t>(order.index()));
  std::visit(
      [&](const auto& o) {
        using T = std::decay_t<decltype(o)>;
        namespace so = sim::order;
        if constexpr (std::is_same_v<T, so::Move>) {
          put_vec2(out, o.point);
        } else if constexpr (std::is_same_v<T, so::AttackMove>) {
          put_vec2(out, o.point);
          put_bool(out, o.flag != 0);
        } else if constexpr (std::is_same_v<T, so::Attack>) {
          put_index(out, o.target);
        } else if constexpr (std::is_same_v<T, so::Mine>) {
          put_index(out, o.field);
          put_u8(out, o.state);
          put_f32(out, o.timer);
        } else if constexpr (std::is_same_v<T, so::PendingBuild>) {
          put_u8(out, o.kind);
          put_vec2(out, o.site);
          put_f32(out, o.paid);
          put_option_u32(out, o.field);
        } else if constexpr (std::is_same_v<T, so::Construct>) {
          put_index(out, o.site);
          put_option_u32(out, o.resume == 1 ? std::optional<std::uint64_t>(o.field) : std::nullopt);
        } else if constexpr (std::is_same_v<T, so::Patrol>) {
          put_vec2(out, o.a);
          put_vec2(out, o.b);
          put_bool(out, o.leg != 0);
        }
      },
      order);
}

void put_effect(Bytes& out, const sim::SimEffect& effect) {
  put_u8(out, static_cast<std::uint8_t>(effect.index()));
  std::visit(
      [&](const auto& e) {
        using T = std::decay_t<decltype(e)>;
        namespace se = sim::effect;
        if constexpr (std::is_same_v<T, se::Explosion> || std::is_same_v<T, se::Tag1>) {
          put_vec3(out, e.pos);
          put_f32(out, e.size);
          put_vec3(out, e.colour);
        } else if constexpr (std::is_same_v<T, se::Beam>) {
          put_vec3(out, e.from);
          put_vec3(out, e.to);
          put_f32(out, e.width);
          put_vec3(out, e.colour);
        } else if constexpr (std::is_same_v<T, se::Marker>) {
          put_vec3(out, e.pos);
          put_vec3(out, e.colour);
        } else {
          // Hit lands here without a type test of its own, so a further effect kind needs its own
          // branch above this one.
          put_vec3(out, e.pos);
          put_f32(out, e.size);
          put_u8(out, e.faction);
        }
      },
      effect);
}

std::string utf8_lossy(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (engine::platform::is_valid_utf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  // The loop has no step of its own because next_code_point moves pos past what it has read. Only
  // text that failed the check above gets here; valid text is returned byte for byte.
  for (std::size_t pos = 0; pos < text.size();) {
    util::append_utf8(out, util::next_code_point(text, pos));
  }
  return out;
}

}  // namespace net_proto
