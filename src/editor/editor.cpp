/*
 * Changes the edited map in response to clicks and turns the result into a match state that can be
 * shown. A click goes through the current tool, which adds to or erases from the map's lists. With
 * mirror on, the edit is repeated at the point reflected through the centre. Placing and erasing
 * touch only the editor state, so the caller must rebuild the preview afterwards; opening a map
 * does that itself. The preview is built from scratch each time and then replaces the running
 * match.
 */
#include "editor/editor.hpp"

#include <algorithm>
#include <cmath>

#include "maps/map_text.hpp"
#include "sim/fog.hpp"
#include "sim/rng.hpp"
#include "sim/setup.hpp"
#include "util/hash.hpp"

namespace editor {

namespace {

constexpr float kMirrorMinDistance = 6.0f;
constexpr float kEraseReach = 30.0f;
constexpr float kWallRadius = 10.0f;

float length(util::Vec2 p) {
  return std::sqrt(util::length_sq(p));
}

// Close to the centre an object and its reflection would nearly coincide, so it stays single. A
// click at (3, 4) is 5 away and gives one object; (6, 8) is 10 away and also gives (-6, -8).
bool mirrored(const EditorState& state, util::Vec2 p) {
  return state.mirror && length(p) > kMirrorMinDistance;
}

// In mirror mode start points are kept as pairs at indices 0 and 1, 2 and 3, and so on. A click
// within 40 of a start point moves it instead of adding one, and so does a click on a full list;
// neither mode adds beyond 8.
void place_start_point(maps::MapDef& map, bool mirror, util::Vec2 p) {
  std::vector<util::Vec2>& starts = map.starts;
  const std::size_t n = starts.size();
  std::size_t nearest = 0;
  float nearest_distance = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const float d = length(starts[i] - p);
    if (i == 0 || d < nearest_distance) {
      nearest = i;
      nearest_distance = d;
    }
  }
  const util::Vec2 mirror_point{-p.x, -p.z};
  if (mirror) {
    // Setting the lowest bit gives the odd index of the pair and clearing it the even one. With
    // four points and the nearest at index 3, the click goes to index 2 and its reflection to 3.
    // With five points and the nearest at 4, partner 5 does not exist, so the other branch drops
    // index 4 and appends a pair, making six.
    const std::size_t partner = nearest | 1u;
    if (n > 0 && (nearest_distance < 40.0f || n >= 7) && partner < n) {
      starts[nearest & ~std::size_t{1}] = p;
      starts[partner] = mirror_point;
    } else {
      starts.resize(n & ~std::size_t{1});  // an unpaired last start point goes
      starts.push_back(p);
      starts.push_back(mirror_point);
    }
  } else if (n > 0 && (nearest_distance < 40.0f || n >= 8)) {
    starts[nearest] = p;
  } else {
    starts.push_back(p);
  }
}

// Distance from p to the segment a–b; a segment of almost no length counts as its first end.
float segment_distance(util::Vec2 p, util::Vec2 a, util::Vec2 b) {
  const util::Vec2 d = b - a;
  const float len_sq = util::length_sq(d);
  // Guards the division below against a zero length.
  if (len_sq < 0.000001f) return length(p - a);
  // The clamp keeps the foot of the perpendicular on the segment: from (0, 0) to (10, 0), a point
  // at (15, 0) gives 1.5, cut to 1, so the distance is 5.
  const float t = std::clamp(util::dot(p - a, d) / len_sq, 0.0f, 1.0f);
  return length(p - (a + d * t));
}

}  // namespace

void open_in_editor(EditorState& state, sim::GameRes& game, maps::MapDef map) {
  state.map = std::move(map);
  state.mirror = true;
  state.name_editing = false;
  state.status = "Linksklick setzt, Rechtsklick entfernt.";
  rebuild_editor_preview(state, game);
}

void editor_place(EditorState& state, float x, float z) {
  const util::Vec2 p{x, z};
  maps::MapDef& map = state.map;
  switch (state.tool) {
    case EditorTool::StartPoint:
      place_start_point(map, state.mirror, p);
      break;
    case EditorTool::Field:
    case EditorTool::SmallField:
    case EditorTool::RichRing: {
      maps::MapField field{x, z, 8, 1300.0f, false};
      if (state.tool == EditorTool::SmallField) field = {x, z, 5, 900.0f, false};
      if (state.tool == EditorTool::RichRing) field = {x, z, 10, 1800.0f, true};
      map.fields.push_back(field);
      if (mirrored(state, p)) {
        // The list already holds its own copy, so the same record can be turned into the
        // reflection.
        field.x = -x;
        field.z = -z;
        map.fields.push_back(field);
      }
      break;
    }
    case EditorTool::Geyser:
      map.gas.push_back({x, z, 2400.0f});
      if (mirrored(state, p)) map.gas.push_back({-x, -z, 2400.0f});
      break;
    case EditorTool::Wall:
      // The first click only stores the start. The second works on a copy of it, so the pending
      // start can be cleared before the wall is added.
      if (const std::optional<util::Vec2> s = state.wall_start) {
        state.wall_start.reset();
        map.walls.push_back({*s, p, kWallRadius});
        // One end outside the central zone is enough to mirror the whole wall.
        if (state.mirror && (length(*s) > kMirrorMinDistance || length(p) > kMirrorMinDistance)) {
          map.walls.push_back({{-s->x, -s->z}, {-x, -z}, kWallRadius});
        }
      } else {
        state.wall_start = p;
      }
      break;
    case EditorTool::Erase:
      editor_erase_mirrored(state, x, z);
      break;
  }
}

bool editor_erase_nearest(EditorState& state, float x, float z) {
  const util::Vec2 p{x, z};
  maps::MapDef& map = state.map;
  enum class List { Starts, Fields, Gas, Walls };
  std::optional<std::pair<List, std::size_t>> best;
  float best_distance = 0.0f;
  const auto consider = [&](List list, std::size_t index, float distance) {
    if (distance < kEraseReach && (!best || distance < best_distance)) {
      best = {list, index};
      best_distance = distance;
    }
  };
  for (std::size_t i = 0; i < map.starts.size(); ++i) {
    consider(List::Starts, i, length(map.starts[i] - p));
  }
  for (std::size_t i = 0; i < map.fields.size(); ++i) {
    consider(List::Fields, i, length(util::Vec2{map.fields[i].x, map.fields[i].z} - p));
  }
  for (std::size_t i = 0; i < map.gas.size(); ++i) {
    consider(List::Gas, i, length(util::Vec2{map.gas[i].x, map.gas[i].z} - p));
  }
  for (std::size_t i = 0; i < map.walls.size(); ++i) {
    const maps::WallSegment& w = map.walls[i];
    // Anywhere inside the wall's thickness counts as distance 0, so a click on the rock beats a
    // field centre 1 away.
    consider(List::Walls, i, std::max(segment_distance(p, w.a, w.b) - w.radius, 0.0f));
  }
  if (!best) return false;
  const auto erase_at = [](auto& list, std::size_t index) {
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  };
  switch (best->first) {
    case List::Starts:
      erase_at(map.starts, best->second);
      break;
    case List::Fields:
      erase_at(map.fields, best->second);
      break;
    case List::Gas:
      erase_at(map.gas, best->second);
      break;
    case List::Walls:
      erase_at(map.walls, best->second);
      break;
  }
  return true;
}

bool editor_erase_mirrored(EditorState& state, float x, float z) {
  const bool removed = editor_erase_nearest(state, x, z);
  // The second search takes whatever lies nearest the reflected point, which need not be the same
  // kind of object.
  if (removed && mirrored(state, {x, z})) return editor_erase_nearest(state, -x, -z);
  return removed;
}

void rebuild_editor_preview(const EditorState& state, sim::GameRes& game) {
  const maps::MapDef& map = state.map;
  sim::GameRes preview = sim::new_game_state();
  // The lowest bit is set so that the seed can't be zero.
  sim::rng_seed(preview.rng, util::fnv1a64(maps::write_map_file(map)) | 1u);
  preview.map_name = map.name;
  preview.names = {"Karteneditor", "–"};

  const auto add_player = [&](std::uint8_t team, std::uint8_t faction) {
    sim::Player player;
    player.money = 0.0f;
    player.gas = 0.0f;
    player.team = team;
    player.faction = faction;
    preview.players.push_back(player);
    preview.stats.push_back({});
  };
  // Two players exist even on a map with fewer start points.
  add_player(0, 0);
  add_player(0, 1);
  sim::place_resource_fields(preview, map);
  // Every start point needs a player before the bases are spawned, because the loop below reads
  // the faction by the same index. Further players get their index as team, and factions rotate:
  // index 2 gets 1, 3 gets 2, 4 gets 0.
  while (preview.players.size() < map.starts.size()) {
    const auto i = static_cast<std::uint8_t>(preview.players.size());
    add_player(i, static_cast<std::uint8_t>((i + 2) % 3));
  }
  for (std::size_t i = 0; i < map.starts.size(); ++i) {
    sim::spawn_structure(preview, i, preview.players[i].faction, sim::kKindMainBase,
                         map.starts[i].x, map.starts[i].z, true);
  }
  sim::update_fog(preview);
  preview.editor_preview = true;
  preview.fog_off = true;
  preview.computers_active = false;
  sim::replace_match(game, std::move(static_cast<sim::MatchState&>(preview)));
}

}  // namespace editor
