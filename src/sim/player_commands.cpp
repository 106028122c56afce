#include "sim/player_commands.hpp"

#include <algorithm>
#include <cmath>
#include <compare>

#include "sim/checked.hpp"
#include "sim/combat.hpp"
#include "sim/kinds.hpp"
#include "sim/path.hpp"
#include "sim/production.hpp"
#include "sim/setup.hpp"
#include "util/mathf.hpp"

namespace sim {
namespace {

float half_size_or_default(const MatchState& game) {
  return game.half_size > 1.0f ? game.half_size : 300.0f;
}

// A clamp that never sees its bounds crossed: on a map too small for the margin the point
// goes to the centre line.
float clamp_axis(float v, float lo, float hi) {
  return lo <= hi ? std::clamp(v, lo, hi) : 0.0f;
}

bool finite(util::Vec2 p) {
  return std::isfinite(p.x) && std::isfinite(p.z);
}

// Guests may send anything: a command with a point that is not a number does nothing.
bool points_finite(const CommandPayload& payload) {
  return std::visit(
      [](const auto& c) {
        if constexpr (requires { c.point; }) {
          return finite(c.point);
        } else {
          return true;
        }
      },
      payload);
}

// Each object once, in the order first named; numbers outside the list are dropped.
std::vector<std::uint64_t> unique_in_range(std::span<const std::uint64_t> selection,
                                           std::size_t object_count) {
  std::vector<std::uint64_t> out;
  std::vector<bool> taken(object_count, false);
  for (std::uint64_t index : selection) {
    if (index >= object_count || taken[index]) continue;
    taken[index] = true;
    out.push_back(index);
  }
  return out;
}

void clear_target(SimObject& o) {
  o.target.reset();
}

void give_mine(SimObject& miner, std::uint64_t field) {
  const std::uint8_t state = miner.load > 0.0f ? order::kMineReturning : order::kMineFlying;
  miner.order = order::Mine{.field = field, .timer = 0.0f, .state = state};
  clear_target(miner);
}

bool field_active(const MatchState& game, std::uint64_t field) {
  return field < game.fields.size() && game.fields[field].active;
}

bool owns_finished(const MatchState& game, std::uint64_t player, ObjectKind kind) {
  return std::ranges::any_of(game.objects, [&](const SimObject& o) {
    return o.alive && o.finished && o.owner == player && o.kind == kind;
  });
}

util::Vec2 mean_position(const MatchState& game, std::span<const std::uint64_t> group) {
  util::Vec2 sum;
  for (std::uint64_t i : group) sum = sum + game.objects[i].pos;
  const float n = static_cast<float>(group.size());
  return {sum.x / n, sum.z / n};
}

struct Apply {
  MatchState& game;
  std::uint64_t player;
  std::span<const std::uint64_t> selection;  // deduplicated and in range

  std::vector<std::uint64_t> ships() const {
    return own_selection(game.objects, player, selection, false);
  }
  std::vector<std::uint64_t> structures() const {
    return own_selection(game.objects, player, selection, true);
  }
  std::vector<std::uint64_t> miners() const {
    std::vector<std::uint64_t> list = ships();
    filter_miners(list, game.objects);
    return list;
  }

  void operator()(const cmd::Move& c) const { group_move(game, ships(), c.point, c.attack != 0); }

  void operator()(const cmd::Attack& c) const {
    if (c.target >= game.objects.size() || !game.objects[c.target].alive) return;
    std::vector<std::uint64_t> list = ships();
    std::erase(list, c.target);
    for (std::uint64_t i : list) {
      SimObject& o = game.objects[i];
      o.order = order::Attack{.target = c.target};
      o.target = c.target;
    }
  }

  void operator()(const cmd::Mine& c) const {
    if (!field_active(game, c.field)) return;
    for (std::uint64_t i : miners()) give_mine(game.objects[i], c.field);
  }

  void operator()(const cmd::MineNearest&) const {
    for (std::uint64_t i : miners()) {
      SimObject& m = game.objects[i];
      if (auto field = nearest_asteroid_field(game, m.pos)) give_mine(m, *field);
    }
  }

  void operator()(const cmd::MineNear& c) const {
    for (std::uint64_t i : miners()) {
      SimObject& m = game.objects[i];
      if (const auto* mine = std::get_if<order::Mine>(&m.order);
          mine != nullptr && field_active(game, mine->field)) {
        give_mine(m, mine->field);
      } else if (auto field = nearest_asteroid_field(game, c.point);
                 field && util::length_sq(game.fields[*field].pos - c.point) < 6400.0f) {
        give_mine(m, *field);
      }
    }
  }

  void operator()(const cmd::Stop&) const {
    for (std::uint64_t i : ships()) {
      game.objects[i].order = order::Idle{};
      clear_target(game.objects[i]);
    }
  }

  void operator()(const cmd::Hold&) const {
    for (std::uint64_t i : ships()) {
      game.objects[i].order = order::Hold{};
      clear_target(game.objects[i]);
    }
  }

  void operator()(const cmd::Build& c) const {
    if (!is_structure(c.kind)) return;
    // A kind this mission withholds is no order at all, wherever it was meant to stand.
    if ((player_at(game, player).locked_kinds >> c.kind & 1u) != 0) return;
    if (auto needs = build_prerequisite(c.kind); needs && !owns_finished(game, player, *needs)) {
      return;
    }
    if (!can_build_here(game, c.kind, c.point.x, c.point.z, std::nullopt)) {
      push_player_text(game, player, "Hier kann nicht gebaut werden");
      return;
    }
    std::vector<std::uint64_t> list = miners();
    if (list.empty()) return;
    std::vector<std::pair<float, std::uint64_t>> by_distance;
    for (std::uint64_t i : list) {
      by_distance.emplace_back(util::length_sq(game.objects[i].pos - c.point), i);
    }
    std::ranges::stable_sort(by_distance, [](const auto& a, const auto& b) {
      return std::strong_order(a.first, b.first) < 0;
    });
    for (std::size_t k = 0; k < list.size(); ++k) list[k] = by_distance[k].second;
    const std::uint64_t builder = first_free_builder(list, game.objects).value_or(list.front());
    order_build(game, builder, c.kind, c.point.x, c.point.z);
  }

  void operator()(const cmd::Produce& c) const {
    std::vector<std::uint64_t> candidates;
    for (std::uint64_t i : structures()) {
      const SimObject& s = game.objects[i];
      if (s.finished && can_produce(s.kind, c.kind)) candidates.push_back(i);
    }
    if (candidates.empty()) return;
    std::ranges::stable_sort(candidates, {},
                             [&](std::uint64_t i) { return game.objects[i].queue.size(); });
    enqueue_production(game, candidates.front(), c.kind);
  }

  void operator()(const cmd::CancelLast&) const {
    std::vector<std::uint64_t> candidates;
    for (std::uint64_t i : structures()) {
      const SimObject& s = game.objects[i];
      if (!s.queue.empty() || s.researching) candidates.push_back(i);
    }
    if (candidates.empty()) return;
    std::ranges::stable_sort(candidates, std::ranges::greater{},
                             [&](std::uint64_t i) { return game.objects[i].queue.size(); });
    SimObject& s = game.objects[candidates.front()];
    Player& owner = player_at(game, s.owner);
    if (s.researching) {
      s.researching = false;
      check_index(s.research_type, research_costs.size(), "Forschungsnummer außerhalb der Tabelle");
      owner.money += research_costs[s.research_type].money;
      owner.gas += research_costs[s.research_type].gas;
      s.work_progress = 0.0f;
      return;
    }
    const QueueEntry entry = s.queue.back();
    s.queue.pop_back();
    owner.money += entry.paid;
    owner.gas += kind_gas_cost(owner.faction, entry.kind);
    if (s.queue.empty()) {
      s.producing = false;
      s.work_progress = 0.0f;
    }
  }

  void operator()(const cmd::CancelSite&) const {
    for (std::uint64_t i : structures()) {
      SimObject& s = game.objects[i];
      if (s.finished || !s.alive) continue;
      Player& owner = player_at(game, s.owner);
      owner.money += util::round_f(0.75f * kind_money_cost(s.faction, s.kind));
      const float gas_cost = kind_gas_cost(s.faction, s.kind);
      if (gas_cost > 0.0f) owner.gas += util::round_f(0.75f * gas_cost);
      const util::Vec3 at{s.pos.x, 0.35f * s.radius, s.pos.z};
      destroy_object(game, i, true);
      game.effects.push_back(effect::Explosion{at, 1.0f, {0.6f, 0.6f, 0.6f}});
    }
  }

  void operator()(const cmd::Rally& c) const {
    const bool on_field = c.field && field_active(game, *c.field);
    // A used-up field is still remembered; a number outside the field list never is stored.
    const std::uint64_t named = c.field && *c.field < game.fields.size() ? *c.field : 0;
    for (std::uint64_t i : structures()) {
      SimObject& s = game.objects[i];
      if (s.kind != kKindMainBase && s.kind != kKindShipyard && s.kind != kKindLargeShipyard) {
        continue;
      }
      s.rally_point = c.point;
      s.rally_kind = on_field ? kRallyField : kRallyPoint;
      s.rally_field = named;
    }
  }

  void operator()(const cmd::Construct& c) const {
    if (c.site >= game.objects.size()) return;
    const SimObject& site = game.objects[c.site];
    if (!site.alive || site.owner != player || !is_structure(site.kind) || site.finished) return;
    for (std::uint64_t i : miners()) assign_to_construction(game, i, c.site);
  }

  void operator()(const cmd::Research& c) const {
    if (c.topic >= kResearchCount) return;
    const ObjectKind building = research_building(c.topic);
    for (std::uint64_t i : structures()) {
      const SimObject& s = game.objects[i];
      if (s.finished && !s.researching && s.kind == building) {
        enqueue_research(game, i, c.topic);
        return;
      }
    }
    push_player_text(game, player, "Alle gewählten Forschungsbauten sind beschäftigt");
  }

  void operator()(const cmd::Patrol& c) const {
    const std::vector<std::uint64_t> list = ships();
    if (list.empty()) return;
    const util::Vec2 centre = mean_position(game, list);
    const float h = half_size_or_default(game);
    for (std::uint64_t i : list) {
      SimObject& o = game.objects[i];
      util::Vec2 offset = o.pos - centre;
      const float len2 = util::length_sq(offset);
      if (len2 > 196.0f) offset = offset * (14.0f / std::sqrt(len2));
      util::Vec2 far = c.point + offset;
      far = {clamp_axis(far.x, -h, h), clamp_axis(far.z, -h, h)};
      far = push_out_of_walls(game, far, 2.0f);
      o.order = order::Patrol{.a = o.pos, .b = far, .leg = 1};
      clear_target(o);
    }
  }
};

}  // namespace

void apply_command(MatchState& game, std::uint64_t player, const CommandRecord& command) {
  if (player >= game.players.size()) return;
  if (!points_finite(command.payload)) return;
  const std::vector<std::uint64_t> selection =
      unique_in_range(command.selection, game.objects.size());
  std::visit(Apply{game, player, selection}, command.payload);
}

std::vector<std::uint64_t> own_selection(std::span<const SimObject> objects, std::uint64_t player,
                                         std::span<const std::uint64_t> selection,
                                         bool structures) {
  std::vector<std::uint64_t> out;
  for (std::uint64_t i : selection) {
    if (i >= objects.size()) continue;
    const SimObject& o = objects[i];
    if (o.alive && o.owner == player && is_structure(o.kind) == structures) out.push_back(i);
  }
  return out;
}

void filter_miners(std::vector<std::uint64_t>& list, std::span<const SimObject> objects) {
  std::erase_if(list, [&](std::uint64_t i) {
    check_index(i, objects.size(), "Objektnummer außerhalb der Objektliste");
    return objects[i].kind != kKindMiner;
  });
}

std::optional<std::uint64_t> first_free_builder(std::span<const std::uint64_t> list,
                                                std::span<const SimObject> objects) {
  for (std::uint64_t i : list) {
    check_index(i, objects.size(), "Objektnummer außerhalb der Objektliste");
    if (!std::holds_alternative<order::PendingBuild>(objects[i].order)) return i;
  }
  return std::nullopt;
}

void group_move(MatchState& game, std::span<const std::uint64_t> selection, util::Vec2 point,
                bool attack) {
  std::vector<std::uint64_t> group;
  for (std::uint64_t i : selection) {
    if (i >= game.objects.size()) continue;
    const SimObject& o = game.objects[i];
    // Kinds 9 to 16: the drone and every structure.
    if (o.alive && static_cast<std::uint8_t>(o.kind - kKindDrone) >= 8) group.push_back(i);
  }
  if (group.empty()) return;

  const std::size_t n = group.size();
  const int cols = util::sat_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
  const int rows =
      static_cast<int>((n + static_cast<std::size_t>(cols) - 1) / static_cast<std::size_t>(cols));
  float radius_sum = 0.0f;
  for (std::uint64_t i : group) radius_sum += game.objects[i].radius;
  const float spacing = std::max(2.6f * (radius_sum / static_cast<float>(n)), 4.5f);

  const util::Vec2 centre = mean_position(game, group);
  const float dx = point.x - centre.x;
  const float dz = point.z - centre.z;
  const float a = dx == 0.0f && dz == 0.0f ? 0.0f : util::atan2_f(dx, dz);
  const util::Vec2 forward{util::sin_f(a), util::cos_f(a)};
  const util::Vec2 right{util::cos_f(a), -util::sin_f(a)};
  const float h = half_size_or_default(game);

  for (std::size_t j = 0; j < n; ++j) {
    SimObject& o = game.objects[group[j]];
    const int col = static_cast<int>(j % static_cast<std::size_t>(cols));
    const int row = static_cast<int>(j / static_cast<std::size_t>(cols));
    const float u = (static_cast<float>(col) - (static_cast<float>(cols) - 1.0f) / 2.0f) * spacing;
    const float d = ((static_cast<float>(rows) - 1.0f) / 2.0f - static_cast<float>(row)) * spacing;
    util::Vec2 slot = point + right * u + forward * d;
    slot = {clamp_axis(slot.x, 5.0f - h, h - 5.0f), clamp_axis(slot.z, 5.0f - h, h - 5.0f)};
    slot = push_out_of_walls(game, slot, o.radius + 1.0f);
    if (attack) {
      o.order = order::AttackMove{.point = slot, .flag = 0};
    } else {
      o.order = order::Move{.point = slot, .flag = 0};
    }
    clear_target(o);
  }
}

}  // namespace sim
