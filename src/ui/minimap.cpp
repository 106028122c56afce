/*
 * Paints the minimap as a square RGBA picture, turned with the camera, and copies it into the
 * image that the UI shows. Each frame minimap_system fetches the camera pose and counts down a
 * timer; when that runs out, minimap_view projects the screen corners onto the ground and
 * paint_minimap_into draws the picture. Layers overwrite each other without blending, so their
 * order matters: ground with fog, walls, resource fields, objects, then the camera outline on top.
 * World positions become pixels through one Mapping, which the ground loop runs backwards.
 */
#include <algorithm>
#include <cmath>

#include "engine/render/assets.hpp"
#include "engine/render/camera_math.hpp"
#include "engine/render/components.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/window_resources.hpp"
#include "input/state.hpp"
#include "sim/fog.hpp"
#include "sim/kinds.hpp"
#include "ui/hud.hpp"
#include "ui/ui.hpp"
#include "util/mathf.hpp"
#include "world/main_cam.hpp"

namespace ui {
namespace {

constexpr int kSide = 200;
// Limit below which a ray counts as parallel to the ground, or its hit as not in front of the
// camera.
constexpr float kEpsilon = 1.1920929e-7f;

// The scale s is in pixels per world unit, and c and n are the cosine and sine of the camera's
// yaw. The world's origin lands on the picture's centre, 100 by 100.
struct Mapping {
  float e, s, c, n;
  // Fractional pixel position of a world point.
  glm::vec2 pixel(float x, float z) const {
    return {100.0f + s * (x * c - z * n), 100.0f + s * (x * n + z * c)};
  }
};

// There is no bounds check: column and row must both lie in 0 to 199, and px must already have its
// full size. Callers clip first.
void put(std::vector<std::uint8_t>& px, int col, int row, Rgba8 c) {
  std::uint8_t* p = px.data() + (static_cast<std::size_t>(row) * kSide + col) * 4;
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

// The casts of both helpers saturate, so positions far off the picture stay usable as bounds for
// clipping.
int floor_i(float v) {
  return util::sat_cast<int>(std::floor(v));
}
int ceil_i(float v) {
  return util::sat_cast<int>(std::ceil(v));
}

// Fills a square reaching h to each side of the point, clipped to the picture. At x = 50 with h =
// 1.25 the columns are 48 to 51. A square wholly outside gives an empty range and draws nothing.
void stamp(std::vector<std::uint8_t>& px, glm::vec2 at, float h, Rgba8 c) {
  const int r0 = std::max(floor_i(at.y - h), 0);
  const int r1 = std::min(ceil_i(at.y + h) - 1, kSide - 1);
  const int c0 = std::max(floor_i(at.x - h), 0);
  const int c1 = std::min(ceil_i(at.x + h) - 1, kSide - 1);
  for (int r = r0; r <= r1; ++r) {
    for (int col = c0; col <= c1; ++col) put(px, col, r, c);
  }
}

void line(std::vector<std::uint8_t>& px, glm::vec2 p, glm::vec2 q) {
  const glm::vec2 d = q - p;
  const float span = std::max(std::abs(d.x), std::abs(d.y));
  // One step for each pixel along the longer axis, at least one so that the division below is
  // valid, and at most 600 to bound the work for corners far outside.
  const int n = std::clamp(util::sat_cast<int>(span), 1, 600);
  for (int k = 0; k <= n; ++k) {
    const glm::vec2 at = p + d * (static_cast<float>(k) / static_cast<float>(n));
    // Tested before the cast, which would turn -0.5 into column 0. Written as a negation, it also
    // drops NaN.
    if (!(at.x >= 0.0f && at.y >= 0.0f)) continue;
    const int col = util::sat_cast<int>(at.x);
    const int row = util::sat_cast<int>(at.y);
    if (col < kSide && row < kSide) put(px, col, row, {255, 255, 255, 220});
  }
}

}  // namespace

MinimapView minimap_view(const CameraPose* pose, float yaw, float focus_x, float focus_z,
                         const input::HudStrip& strip) {
  MinimapView view{yaw, focus_x, focus_z, {}};
  if (!pose) return view;
  const float w = pose->viewport.x;
  const float top = strip.top;
  const float bottom = strip.bottom;
  // Corners of the area between the HUD bars, in order around the rectangle; the painter joins
  // neighbours, so another order would cross the outline.
  const glm::vec2 points[4] = {{0.0f, top}, {w, top}, {w, bottom}, {0.0f, bottom}};
  for (int i = 0; i < 4; ++i) {
    const auto ray = engine::viewport_to_world(pose->world_from_view, pose->projection,
                                               pose->viewport, points[i]);
    if (!ray || !(std::abs(ray->direction.y) > kEpsilon)) continue;
    // Distance along the ray to the plane y = 0: from a height of 50 with a direction of -0.5 in y
    // it is 100. A ray towards the sky gives a negative value, and its corner stays empty.
    const float t = -ray->origin.y / ray->direction.y;
    if (!(t > kEpsilon)) continue;
    const glm::vec3 g = ray->origin + t * ray->direction;
    view.corners[i] = glm::vec2(g.x, g.z);
  }
  return view;
}

void paint_minimap_into(const sim::MatchState& game, const MinimapView& view,
                        std::vector<std::uint8_t>& px) {
  // Clears the picture to transparent but keeps the buffer's capacity, so repeated calls can reuse
  // it.
  px.assign(kMinimapBytes, 0);
  if (game.players.empty()) return;
  const float e = game.half_size > 1.0f ? game.half_size : 300.0f;
  // The factor 1.45 is a little more than the square root of 2, so the map's corners stay inside
  // at any yaw. With a half-size of 300, s is about 0.23 and a corner lies about 97.5 pixels from
  // the centre.
  const float s = 200.0f / (2.0f * 1.45f * e);
  const float c = util::cos_f(view.yaw);
  const float n = util::sin_f(view.yaw);
  const Mapping map{e, s, c, n};
  const std::uint64_t local = hud_player(game);
  // Without fog the whole map counts as seen, whatever the fog grid last recorded: the
  // editor's preview computes its grid before it switches the fog off, so the grid there
  // still holds the start bases' sight alone.
  const bool show_all = game.fog_off || game.model_show;
  const auto fog_at = [&](float x, float z) {
    return show_all ? sim::kFogVisible : sim::fog_at(game.fog, x, z);
  };

  // Ground, border and fog.
  const Rgba8 border = rgba8(faction_color(game.players[local].faction));
  // The border is 2.5 pixels wide, converted here to world units because the loop compares world
  // distances.
  const float inner = e - 2.5f / s;
  for (int i = 0; i < kSide; ++i) {
    // Each pixel is sampled at its centre, and its offset is turned back into world coordinates,
    // the inverse of Mapping::pixel. Rows grow downwards, hence the swapped sign.
    const float v = (100.0f - (static_cast<float>(i) + 0.5f)) / s;
    for (int j = 0; j < kSide; ++j) {
      const float u = (static_cast<float>(j) + 0.5f - 100.0f) / s;
      const float x = u * c - v * n;
      const float z = -(v * c + u * n);
      const float d = std::max(std::abs(x), std::abs(z));
      // Beyond the map's square the pixel stays transparent.
      if (d > e) continue;
      if (d > inner) {
        put(px, j, i, border);
        continue;
      }
      switch (fog_at(x, z)) {
        case sim::kFogUnexplored:
          put(px, j, i, {3, 3, 5, 250});
          break;
        case sim::kFogExplored:
          put(px, j, i, {20, 27, 42, 245});
          break;
        default:
          put(px, j, i, {44, 72, 115, 245});
          break;
      }
    }
  }

  // Walls, whatever the fog.
  for (const sim::WallSegment& w : game.walls) {
    const glm::vec2 a{w.a.x, w.a.z};
    const glm::vec2 b{w.b.x, w.b.z};
    const float len = glm::length(b - a);
    // Stamps lie at most 1.5 pixels apart and are at least 2 wide, so the wall has no gaps. At the
    // scale for 300, a wall 60 long covers 13.8 pixels and takes 10 steps.
    const int steps = std::max(ceil_i(len * s / 1.5f), 1);
    const float h = std::max(w.radius * s, 1.0f);
    for (int k = 0; k <= steps; ++k) {
      const glm::vec2 p = a + (b - a) * (static_cast<float>(k) / static_cast<float>(steps));
      stamp(px, map.pixel(p.x, p.y), h, {92, 80, 74, 255});
    }
  }

  // Resource fields seen at least once.
  for (const sim::ResourceField& f : game.fields) {
    if (!f.active || fog_at(f.pos.x, f.pos.z) == sim::kFogUnexplored) continue;
    stamp(px, map.pixel(f.pos.x, f.pos.z), 1.25f, {255, 198, 90, 255});
  }

  // Objects.
  const PlayerColours colours(game);
  for (const sim::SimObject& o : game.objects) {
    // A drone inside its carrier has no dot; one out of it is drawn like any ship.
    if (!o.alive || o.docked) continue;
    // Own objects are drawn regardless of sight; those of others must be visible now unless
    // everything is shown.
    if (o.owner != local && !o.visible && !show_all) continue;
    const Rgba8 colour =
        o.owner == local && o.selected ? Rgba8{255, 255, 255, 255} : rgba8(colours.of(o.owner));
    // Full width in pixels, halved for the stamp. A structure grows with its radius but never
    // falls below 5, and the last maximum keeps a drone's half-width at 1.
    float size = 2.5f;
    if (sim::is_structure(o.kind)) {
      size = std::max(2.2f * o.radius * s, 5.0f);
    } else if (o.kind == sim::kKindCarrier) {
      size = 4.0f;
    } else if (o.kind == sim::kKindDrone) {
      size = 1.0f;
    }
    stamp(px, map.pixel(o.pos.x, o.pos.z), std::max(size / 2.0f, 1.0f), colour);
  }

  // The outline of what the main camera shows.
  glm::vec2 corners[4];
  for (int k = 0; k < 4; ++k) {
    // A corner whose ray missed the ground is replaced by the camera's focus, so the outline still
    // closes.
    const glm::vec2 g = view.corners[k].value_or(glm::vec2(view.focus_x, view.focus_z));
    corners[k] = map.pixel(g.x, g.y);
  }
  for (int k = 0; k < 4; ++k) line(px, corners[k], corners[(k + 1) % 4]);
}

std::vector<std::uint8_t> paint_minimap(const sim::MatchState& game, const MinimapView& view) {
  std::vector<std::uint8_t> px;
  paint_minimap_into(game, view, px);
  return px;
}

std::optional<CameraPose> main_camera_pose(engine::World& world) {
  const engine::PrimaryWindow* window = world.try_resource<engine::PrimaryWindow>();
  // A window without area has no usable viewport, so there is no pose.
  if (!window || window->physical_width <= 0 || window->physical_height <= 0) return std::nullopt;
  std::optional<CameraPose> pose;
  int cameras = 0;
  for (auto [g, projection] :
       world.query<const engine::GlobalTransform, engine::Opt<const engine::Projection>,
                   engine::With<world::MainCam>>()) {
    ++cameras;
    pose = CameraPose{g.matrix, projection ? projection->perspective : engine::Perspective{},
                      glm::vec2(window->logical_width(), window->logical_height())};
  }
  // The pose is given only for exactly one main camera; with several, the choice would depend on
  // the query's order.
  if (cameras != 1) return std::nullopt;
  return pose;
}

void minimap_system(engine::World& world) {
  const MinimapImg* image = world.try_resource<MinimapImg>();
  if (!image || world.resource<sim::Phase>() == sim::Phase::Menu) return;
  const std::optional<CameraPose> pose = main_camera_pose(world);
  if (!pose) return;
  UiState& state = world.resource<UiState>();
  const engine::Time* time = world.try_resource<engine::Time>();
  state.minimap_timer -= time ? time->delta : 0.0f;
  if (state.minimap_timer > 0.0f) return;
  // Set anew and not added to, so a long frame leads to one repaint and not to several in a row.
  // This allows about eight pictures a second.
  state.minimap_timer = 0.12f;
  const sim::GameRes& game = world.resource<sim::GameRes>();
  // Without players the image keeps its last picture.
  if (game.players.empty()) return;
  const input::CamState* cam = world.try_resource<input::CamState>();
  const MinimapView view =
      minimap_view(&*pose, cam ? cam->yaw : 0.0f, cam ? cam->focus_x : 0.0f,
                   cam ? cam->focus_z : 0.0f, input::drawn_hud_strip(world, pose->viewport.y));
  // The picture is painted into a kept buffer and handed to the image in one write.
  static thread_local std::vector<std::uint8_t> pixels;
  paint_minimap_into(game, view, pixels);
  if (engine::Image* img = world.resource<engine::Assets<engine::Image>>().get_mut(image->image)) {
    // With equal sizes the bytes are copied into the image's existing storage; otherwise its data
    // is replaced, which also sets the new size.
    if (img->data.size() == pixels.size()) {
      std::copy(pixels.begin(), pixels.end(), img->data.begin());
    } else {
      img->data = pixels;
    }
  }
}

}  // namespace ui
