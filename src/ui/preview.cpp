/*
 * Paints a small top-down picture of the chosen map and repaints it only when what it shows has
 * changed. In the menu phase map_preview_with gathers the map and the teams, turns them into a key
 * and compares that with the key stored beside the image handle. A different key leads to
 * paint_map_preview, whose pixels replace the data of the image under the same handle. World x
 * runs along the columns and world z along the rows.
 */
#include "ui/preview.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/assets.hpp"
#include "engine/render/image.hpp"
#include "maps/map_text.hpp"
#include "sim/game_res.hpp"
#include "ui/colors.hpp"
#include "ui/menu_text.hpp"
#include "ui/ui.hpp"
#include "util/hash.hpp"
#include "util/mathf.hpp"
#include "util/numfmt.hpp"

namespace ui {

namespace {

constexpr int kSize = static_cast<int>(kPreviewSize);
constexpr Rgba8 kBackground{9, 11, 17, 255};
constexpr Rgba8 kGrid{17, 21, 32, 255};
constexpr Rgba8 kWall{124, 108, 96, 255};
constexpr Rgba8 kAsteroids{255, 198, 90, 255};
constexpr Rgba8 kGas{90, 230, 160, 255};
constexpr Rgba8 kRim{0, 0, 0, 255};
constexpr Rgba8 kNoTeam{95, 95, 105, 255};
constexpr Rgba8 kFrame{190, 105, 30, 255};

struct Canvas {
  std::vector<std::uint8_t> px = std::vector<std::uint8_t>(kPreviewBytes);

  // Does no range check: col and row must lie in 0 … kSize - 1.
  void set(int col, int row, Rgba8 c) {
    std::uint8_t* p = px.data() + (static_cast<std::size_t>(row) * kSize + col) * 4;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
  }

  // Every pixel whose centre lies within rho of (col, row).
  void disc(float col, float row, float rho, Rgba8 c) {
    // The bounds are cut to the picture, since set() would write past the buffer. Row 88 with rho
    // 1.8 gives rows 86 to 89; a disc wholly outside gives an empty range, as row -10 with rho 2
    // gives 0 to -9.
    const int r0 = std::max(util::sat_cast<int>(std::floor(row - rho)), 0);
    const int r1 = std::min(util::sat_cast<int>(std::ceil(row + rho)) - 1, kSize - 1);
    const int c0 = std::max(util::sat_cast<int>(std::floor(col - rho)), 0);
    const int c1 = std::min(util::sat_cast<int>(std::ceil(col + rho)) - 1, kSize - 1);
    const float rr = rho * rho;
    for (int i = r0; i <= r1; ++i) {
      const float dy = static_cast<float>(i) + 0.5f - row;
      for (int j = c0; j <= c1; ++j) {
        const float dx = static_cast<float>(j) + 0.5f - col;
        if (dx * dx + dy * dy <= rr) set(j, i, c);
      }
    }
  }
};

// x modulo 100 in 0 … 100.
float grid_phase(float x) {
  float w = std::fmod(x, 100.0f);
  if (w < 0.0f) w += 100.0f;
  return w;
}

}  // namespace

PreviewSubject preview_subject(const UiState& state, const MapList& list, const NetView& net) {
  PreviewSubject subject;
  const std::vector<net::LobbySlot>* slots = &state.lobby_slots;
  if (seated_guest(net)) {
    slots = &net.lobby_slots;
    // The lobby text yields a name and a half-size; the geometry comes from the guest's own list.
    // Without a map of that name subject.map stays empty and the picture is bare background.
    const LobbyMapText text = parse_lobby_map(net.lobby_map);
    for (const maps::MapDef& m : list.maps) {
      if (m.name != text.name) continue;
      const bool rescale =
          text.half_size > 0.0f && std::fabs(maps::effective_half_size(m) - text.half_size) > 0.5f;
      subject.map = rescale ? maps::scale_map(m, text.half_size) : maps::clone_map_record(m);
      break;
    }
  } else {
    subject.map = selected_map(state, list);
  }
  // Free slots are skipped, so the list is dense: with slots 0 and 3 occupied, start 0 takes the
  // team of slot 0 and start 1 that of slot 3.
  for (const net::LobbySlot& slot : *slots) {
    if (net::occupied(slot)) subject.teams.push_back(slot.team);
  }
  return subject;
}

std::string preview_key(const maps::MapDef* map, const std::vector<std::uint8_t>& teams) {
  if (!map) return "-";
  std::string key = map->name;
  key += '|';
  key += util::shortest(maps::effective_half_size(*map));
  key += '|';
  key += std::to_string(util::fnv1a64(maps::write_map_file(*map)));
  key += '|';
  for (std::size_t i = 0; i < teams.size(); ++i) {
    if (i) key += ',';
    key += std::to_string(teams[i]);
  }
  return key;
}

std::vector<std::uint8_t> paint_map_preview(const maps::MapDef* map,
                                            const std::vector<std::uint8_t>& teams) {
  Canvas canvas;
  for (int i = 0; i < kSize; ++i) {
    for (int j = 0; j < kSize; ++j) canvas.set(j, i, kBackground);
  }
  if (!map) return std::move(canvas.px);

  const float e = maps::effective_half_size(*map);
  // Pixels per world unit: the map's full width 2e fills 170 of the 176 pixels, which leaves 3 at
  // each side, and 88 is the centre. With e = 500, v is 0.17 and line, one pixel in world units,
  // about 5.88.
  const float v = 170.0f / (2.0f * e);
  const float line = 1.0f / v;
  auto column_of = [&](float x) { return x * v + 88.0f; };

  for (int i = 0; i < kSize; ++i) {
    // A pixel is on a grid line when its centre, taken back to world units, is less than one pixel
    // past a multiple of 100. With v = 0.17, pixel 88 lies at 2.94 and is painted, pixel 89 at
    // 8.82 is not.
    const bool full_row = grid_phase((static_cast<float>(i) + 0.5f - 88.0f) / v) < line;
    for (int j = 0; j < kSize; ++j) {
      if (full_row || grid_phase((static_cast<float>(j) + 0.5f - 88.0f) / v) < line) {
        canvas.set(j, i, kGrid);
      }
    }
  }

  for (const maps::WallSegment& wall : map->walls) {
    const float dx = wall.b.x - wall.a.x, dz = wall.b.z - wall.a.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    // Up to the cap below, stamps lie at most 0.7 pixels apart and merge into one stroke: 17
    // pixels give 25 steps. The minimum of 1 avoids a division by zero for a wall of no length.
    const std::int64_t n =
        std::max<std::int64_t>(util::sat_cast<std::int64_t>(std::ceil(length * v / 0.7f)), 1);
    const float radius = std::max(wall.radius * v, 0.8f);
    // A wall never needs more stamps than the picture has pixels along its length.
    const std::int64_t steps = std::min<std::int64_t>(n, 4096);
    for (std::int64_t k = 0; k <= steps; ++k) {
      const float t = static_cast<float>(k) / static_cast<float>(steps);
      canvas.disc(column_of(wall.a.x + dx * t), column_of(wall.a.z + dz * t), radius, kWall);
    }
  }

  for (const maps::MapField& field : map->fields) {
    // The root makes the disc's area, not its radius, follow the field's content: 20 times 1000
    // gives 141.4 × 0.03 = 4.24 pixels.
    const float rho =
        std::clamp(std::sqrt(static_cast<float>(field.count) * field.amount) * 0.03f, 1.8f, 6.5f);
    canvas.disc(column_of(field.x), column_of(field.z), rho, kAsteroids);
    if (rho > 3.0f && field.ring) {
      // The hole is painted in the background colour, so it also covers grid lines and walls
      // beneath it.
      canvas.disc(column_of(field.x), column_of(field.z), std::max(rho - 1.6f, 0.8f), kBackground);
    }
  }

  for (const maps::MapGas& gas : map->gas) {
    canvas.disc(column_of(gas.x), column_of(gas.z), 1.8f, kGas);
  }

  for (std::size_t s = 0; s < map->starts.size(); ++s) {
    const float col = column_of(map->starts[s].x), row = column_of(map->starts[s].z);
    // The rim goes first; the smaller disc on top leaves 1.4 pixels of it.
    canvas.disc(col, row, 5.4f, kRim);
    canvas.disc(col, row, 4.0f, s < teams.size() ? rgba8(team_color(teams[s])) : kNoTeam);
  }

  for (int k = 0; k < kSize; ++k) {
    canvas.set(k, 0, kFrame);
    canvas.set(k, kSize - 1, kFrame);
    canvas.set(0, k, kFrame);
    canvas.set(kSize - 1, k, kFrame);
  }
  return std::move(canvas.px);
}

void map_preview_system(engine::World& world) {
  map_preview_with(world, net_view(world));
}

void map_preview_with(engine::World& world, const NetView& net) {
  MapPreviewImg* preview = world.try_resource<MapPreviewImg>();
  const sim::Phase* phase = world.try_resource<sim::Phase>();
  if (!preview || !phase || *phase != sim::Phase::Menu) return;
  const UiState* state = world.try_resource<UiState>();
  if (!state) return;
  const MapList* list = world.try_resource<MapList>();
  const PreviewSubject subject = preview_subject(*state, list ? *list : MapList{}, net);
  const maps::MapDef* map = subject.map ? &*subject.map : nullptr;
  std::string key = preview_key(map, subject.teams);
  if (key == preview->preview_key) return;
  auto* images = world.try_resource<engine::Assets<engine::Image>>();
  engine::Image* image = images ? images->get_mut(preview->image) : nullptr;
  // Leaving before the key is stored means that the next call tries again.
  if (!image) return;
  image->data = paint_map_preview(map, subject.teams);
  image->width = image->height = kPreviewSize;
  image->format = engine::ImageFormat::Rgba8Srgb;
  image->mip_levels = 1;
  preview->preview_key = std::move(key);
}

}  // namespace ui
