/*
 * Builds a match of computer players, steps it to a result or a time limit, and finds maps and
 * presets for the caller. The settings of each player are kept beside the game, and play opens a
 * PresetScope over them for as long as it runs. Within that scope the installed think puts the
 * player's own block into the game for the length of one ai_think call. The scope reaches the
 * blocks through a thread-local pointer, so each thread sees its own list. The invariant check
 * only reads the game and can run between steps.
 */
#include "ai_match/ai_match.hpp"

#include <cmath>
#include <limits>
#include <variant>

#include "ai/ai.hpp"
#include "maps/builtin.hpp"
#include "sim/computer_players.hpp"
#include "sim/digest.hpp"
#include "sim/setup.hpp"
#include "sim/step.hpp"

namespace ai_match {

namespace {

// Null outside a scope. It does not own the list, which must outlive the scope that points to it.
thread_local const std::vector<sim::AiSettings>* t_presets = nullptr;

bool finite(sim::Vec2 v) {
  return std::isfinite(v.x) && std::isfinite(v.z);
}

}  // namespace

AiMatch new_ai_match(const std::vector<Contender>& contenders, std::uint64_t seed,
                     const maps::MapDef& map) {
  std::vector<sim::PlayerSpec> player_list;
  AiMatch match;
  for (const Contender& c : contenders) {
    player_list.push_back({"", 1, c.faction, c.team});
    match.presets.push_back(settings::ai_preset(c.preset));
  }
  // The game itself takes a single block, here that of the first player. There must be at least
  // one contender, since front() needs an element.
  match.game = sim::new_game(player_list, match.presets.front(), seed, map);
  for (std::size_t p = 0; p < contenders.size(); ++p) {
    // Players, presets and contenders share one index. An income of 150 percent becomes the factor
    // 1.5.
    match.game.players[p].income_factor =
        static_cast<float>(match.presets[p].income_percent) / 100.0f;
    // Not set yet: the first think in which attacks are allowed puts in the base value of the
    // player's own aggression, and a passive player never gets there.
    match.game.ai[p].attack_threshold = std::numeric_limits<std::uint32_t>::max();
  }
  return match;
}

void think_with_own_preset(sim::GameRes& game, std::uint64_t player, float dt) {
  // Without a scope, or for a player beyond the list, the game's shared settings apply unchanged.
  if (t_presets == nullptr || player >= t_presets->size()) {
    ai::ai_think(game, player, dt);
    return;
  }
  // A full copy, because the next line overwrites the block. It is put back after the think, so
  // the rest of the step sees the shared settings, and changes made to the block during the think
  // are dropped.
  const sim::AiSettings shared = game.ai_settings;
  game.ai_settings = (*t_presets)[player];
  ai::ai_think(game, player, dt);
  game.ai_settings = shared;
}

// The earlier pointer is kept so that scopes can nest; they must end in reverse order.
PresetScope::PresetScope(const std::vector<sim::AiSettings>& presets) : previous_(t_presets) {
  t_presets = &presets;
  sim::install_computer_think(&think_with_own_preset);
}

// Only the pointer goes back. The think function stays installed and, once the pointer is null,
// hands calls straight to ai_think.
PresetScope::~PresetScope() {
  t_presets = previous_;
}

Outcome play(AiMatch& match, std::uint32_t minutes, MinuteHook every_minute, void* user,
             bool through) {
  const PresetScope scope(match.presets);
  constexpr std::uint32_t kStepsPerMinute = 1200;
  sim::GameRes& game = match.game;
  // Widened before the product: from 3579140 minutes on, it would no longer fit 32 bits.
  const std::uint64_t total = std::uint64_t{minutes} * kStepsPerMinute;
  // Counting from 1 makes step 1200 the end of minute 1. The result is tested before a step, so a
  // decided match is not stepped further unless `through` is set, and zero minutes play nothing.
  for (std::uint64_t step = 1; step <= total && (through || !game.result); ++step) {
    sim::sim_step(game, sim::kMaxStep);
    // Nobody watches: effects and messages would only pile up.
    game.effects.clear();
    game.messages.clear();
    if (every_minute != nullptr && step % kStepsPerMinute == 0 &&
        !every_minute(game, static_cast<std::uint32_t>(step / kStepsPerMinute), user)) {
      break;
    }
  }
  // Also reached when the hook stops the match. The outcome does not tell that case apart, so a
  // hook keeps its reason behind `user`.
  return {game.result, game.time, sim::match_digest(game)};
}

std::optional<std::string> broken_invariant(const sim::GameRes& game) {
  const std::size_t n_objects = game.objects.size();
  const std::size_t n_players = game.players.size();
  if (game.ai.size() != n_players || game.stats.size() != n_players) {
    return "AI or statistics list does not match the player list";
  }
  for (std::size_t p = 0; p < n_players; ++p) {
    const sim::Player& player = game.players[p];
    // The negated comparison also catches NaN, which `money < 0` would let through; isfinite adds
    // infinity.
    if (!(player.money >= 0.0f) || !(player.gas >= 0.0f) || !std::isfinite(player.money) ||
        !std::isfinite(player.gas)) {
      return "player " + std::to_string(p) + " has negative or non-finite funds";
    }
    if (player.supply_cap > 200) return "player " + std::to_string(p) + " supply cap above 200";
  }
  for (std::size_t i = 0; i < n_objects; ++i) {
    const sim::SimObject& o = game.objects[i];
    const std::string at = "object " + std::to_string(i);
    if (o.owner >= n_players) return at + ": owner outside the player list";
    if (o.kind >= sim::kKindCount) return at + ": kind outside the table";
    // Dead objects still need a valid owner and kind, but their position, queue and orders are not
    // looked at.
    if (!o.alive) continue;
    // Must come before the distance test, where a NaN would compare false and pass.
    if (!finite(o.pos) || !finite(o.vel) || !std::isfinite(o.hull)) {
      return at + ": non-finite position, velocity or hull";
    }
    if (std::abs(o.pos.x) > game.half_size + 50.0f || std::abs(o.pos.z) > game.half_size + 50.0f) {
      return at + ": far outside the map";
    }
    if (o.queue.size() > 5) return at + ": production queue over 5";
    // Only the range counts here: an index that names a dead object is accepted.
    if (o.target && *o.target >= n_objects) return at + ": target outside the object list";
    if (const auto* mine = std::get_if<sim::order::Mine>(&o.order)) {
      if (mine->field >= game.fields.size()) return at + ": mines a field outside the list";
    }
    if (const auto* construct = std::get_if<sim::order::Construct>(&o.order)) {
      if (construct->site >= n_objects) return at + ": builds a site outside the list";
    }
    if (const auto* attack = std::get_if<sim::order::Attack>(&o.order)) {
      if (attack->target >= n_objects) return at + ": attacks an object outside the list";
    }
  }
  return std::nullopt;
}

// Built on the first call and kept to the end of the program, so pointers and references into it
// stay valid.
const std::vector<maps::MapDef>& all_builtin_maps() {
  static const std::vector<maps::MapDef> maps = maps::builtin_maps();
  return maps;
}

const maps::MapDef* find_builtin_map(std::string_view name) {
  for (const maps::MapDef& m : all_builtin_maps()) {
    if (m.name == name) return &m;
  }
  return nullptr;
}

std::optional<settings::AiPreset> parse_preset_word(std::string_view word) {
  if (word == "leicht") return settings::AiPreset::Leicht;
  if (word == "normal") return settings::AiPreset::Normal;
  if (word == "schwer") return settings::AiPreset::Schwer;
  return std::nullopt;
}

// An index past the end throws std::out_of_range.
const maps::MapDef& builtin_map(std::size_t index) {
  return all_builtin_maps().at(index);
}

const maps::MapDef& largest_builtin_map() {
  const maps::MapDef* best = &all_builtin_maps().front();
  for (const maps::MapDef& m : all_builtin_maps()) {
    const float size = maps::effective_half_size(m);
    const float best_size = maps::effective_half_size(*best);
    // Size decides first and start points only between equal sizes: 300 with 4 starts beats 250
    // with 8. On a full tie the earlier map stays.
    if (size > best_size || (size == best_size && m.starts.size() > best->starts.size())) best = &m;
  }
  return *best;
}

}  // namespace ai_match
