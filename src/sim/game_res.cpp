/*
 * Swaps in a new match, queues notices for players and does the height and vector arithmetic
 * declared beside the match state.
 */
#include "sim/game_res.hpp"

#include <algorithm>
#include <cmath>

#include "util/mathf.hpp"

namespace sim {

void replace_match(GameRes& game, MatchState match) {
  // Assigning through the base leaves the members that GameRes adds, set_aside and match_counter,
  // untouched.
  static_cast<MatchState&>(game) = std::move(match);
  ++game.match_counter;
}

void push_player_message(MatchState& game, std::uint64_t player, std::string text) {
  const bool addressed = player == game.local_player ||
                         std::find(game.remote_humans.begin(), game.remote_humans.end(), player) !=
                             game.remote_humans.end();
  if (!addressed) return;
  game.messages.push_back({player, std::move(text)});
}

void push_player_text(MatchState& game, std::uint64_t player, std::string_view text) {
  push_player_message(game, player, std::string(text));
}

float aim_height(const SimObject& object, float time) {
  if (is_structure(object.kind)) return 0.35f * object.radius;
  // Ships bob by up to 0.35 around their altitude, shifted by their own phase.
  return object.altitude + 0.35f * util::sin_f(1.4f * time + object.bob_phase);
}

float length(Vec2 v) {
  return std::sqrt(length_sq(v));
}

Vec2 normalize_or_zero(Vec2 v) {
  const float len = std::sqrt(length_sq(v));
  const float inv = 1.0f / len;
  // A zero vector makes inv infinite and an infinite length makes it 0; the negated test also
  // catches NaN.
  if (!(std::isfinite(inv) && inv > 0.0f)) return {};
  return {v.x / len, v.z / len};
}

Vec3 normalize_or_zero(Vec3 v) {
  const float len = std::sqrt(length_sq(v));
  const float inv = 1.0f / len;
  if (!(std::isfinite(inv) && inv > 0.0f)) return {};
  return {v.x / len, v.y / len, v.z / len};
}

}  // namespace sim
