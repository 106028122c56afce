/*
 * Draws the hull, shield and progress bars that float over units and buildings. bars_system takes
 * the main camera's pose, has bar_records turn the match into one screen-space record per object
 * that needs a bar, and then lays those records over existing interface nodes. Frames, tracks and
 * fills are separate entities tied together by a slot number: slot n means record n of the current
 * call in all three loops. Frames and tracks without a record are hidden, so nothing is spawned or
 * removed here.
 */
#include <algorithm>
#include <cmath>

#include "engine/render/camera_math.hpp"
#include "engine/ui/ui.hpp"
#include "sim/kinds.hpp"
#include "ui/hud.hpp"
#include "ui/ui.hpp"
#include "util/mathf.hpp"

namespace ui {
namespace {

using engine::ui::Display;
using engine::ui::Node;
using engine::ui::pct;
using engine::ui::px;

// Half a point of tolerance: with a maximum of 100, a hull of 99.6 counts as whole and 99.4 as
// hurt. An object without a maximum shield is judged by its hull alone.
bool damaged(const sim::SimObject& o) {
  return o.hull < o.max_hull - 0.5f || (o.max_shield > 0.0f && o.shield < o.max_shield - 0.5f);
}

engine::ui::Color own_hull(float health) {
  if (health > 0.6f) return {0.3f, 1.0f, 0.45f, 1.0f};
  if (health > 0.3f) return {1.0f, 0.82f, 0.25f, 1.0f};
  return {1.0f, 0.3f, 0.25f, 1.0f};
}

void show(Node& node, bool shown) {
  const Display want = shown ? Display::Flex : Display::None;
  if (node.display != want) node.display = want;
}

// std::clamp would hand a NaN back, since comparisons with it are false; a ratio of 0/0 becomes an
// empty bar instead.
float clamp01(float v) {
  return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

void bar_records(const sim::MatchState& game, const CameraPose& pose, const input::HudStrip& strip,
                 float ui_scale, std::vector<BarRecord>& out) {
  out.clear();
  const float w = pose.viewport.x;
  const float spare = 4.0f * ui_scale;
  // The first column of the camera matrix is its right axis in world space; stepping along it
  // measures an object's radius across the screen.
  const glm::vec3 right = glm::normalize(glm::vec3(pose.world_from_view[0]));
  const PlayerColours colours(game);
  const std::uint64_t local = game.local_player;
  for (const sim::SimObject& o : game.objects) {
    // Objects early in the list win when more than kMaxBars qualify.
    if (out.size() >= kMaxBars) break;
    // A drone inside its carrier has no bar; one out of it is a ship like any other.
    if (!o.alive || o.docked) continue;
    if (o.owner != local && !o.visible) continue;
    const bool hurt = damaged(o);
    BarRecord r;
    float anchor = 0.0f;
    // A structure earns a bar by being built, by own queued work, by damage or by selection. A
    // foreign building's queue is not shown.
    if (sim::is_structure(o.kind)) {
      if (!o.finished) {
        r.has_progress = true;
        r.progress = o.build_progress;
      } else if (o.owner == local && !o.queue.empty()) {
        r.has_progress = true;
        r.progress = o.work_progress;
      } else if (!hurt && !o.selected) {
        continue;
      }
      anchor = 0.9f * o.radius + 3.0f;
    } else {
      // Selection alone brings up a bar for ships but not for drones, which need damage.
      if (!hurt && !(o.selected && o.kind != sim::kKindDrone)) continue;
      anchor = o.altitude + o.radius + 1.2f + 0.35f * util::sin_f(1.4f * game.time + o.bob_phase);
    }
    const glm::vec3 a{o.pos.x, anchor, o.pos.z};
    const auto p =
        engine::world_to_viewport(pose.world_from_view, pose.projection, pose.viewport, a);
    if (!p) continue;
    const auto q = engine::world_to_viewport(pose.world_from_view, pose.projection, pose.viewport,
                                             a + o.radius * right);
    if (!q) continue;
    // The bar is dropped near the HUD strips, but its centre may lie up to 60 pixels outside the
    // window sideways, as part of a wide bar can still show.
    if (p->y < strip.top + spare || p->y > strip.bottom - spare || p->x < -60.0f ||
        p->x > w + 60.0f) {
      continue;
    }
    r.x = p->x;
    r.y = p->y;
    // A radius of 40 pixels on screen gives a width of 76; one of 10 would give 19 and is raised
    // to 30.
    r.width = std::clamp(1.9f * glm::length(*q - *p), 30.0f, 130.0f);
    r.health = clamp01(o.hull / o.max_hull);
    r.hull_colour = o.owner == local ? own_hull(r.health) : ui_color(colours.of(o.owner));
    if (o.max_shield > 0.0f) {
      r.has_shield = true;
      r.shield = clamp01(o.shield / o.max_shield);
      r.shield_colour = ui_color(faction_color(o.faction));
    }
    out.push_back(r);
  }
}

void bars_system(engine::World& world) {
  static thread_local std::vector<BarRecord> records;
  records.clear();
  const std::optional<CameraPose> pose = main_camera_pose(world);
  if (!pose) return;
  const engine::ui::UiScale* scale_res = world.try_resource<engine::ui::UiScale>();
  const float s = scale_res && scale_res->value > 0.0f ? scale_res->value : 1.0f;
  // In the menu phase the records stay empty, so the loops below hide all frames and tracks.
  if (world.resource<sim::Phase>() != sim::Phase::Menu) {
    bar_records(world.resource<sim::GameRes>(), *pose,
                input::drawn_hud_strip(world, pose->viewport.y), s, records);
  }
  const std::size_t n = records.size();
  for (auto [node, slot] : world.query<Node, const BarSlot>()) {
    const bool used = slot.slot < n;
    show(node, used);
    if (!used) continue;
    const BarRecord& r = records[slot.slot];
    // The lift above the anchor grows with the rows shown: 7 for the hull alone, 12 with a shield,
    // 18 with shield and progress.
    const float o = (r.has_shield ? 12.0f : 7.0f) + (r.has_progress ? 6.0f : 0.0f);
    // The layout multiplies node pixels by the interface scale; the records are window pixels.
    node.inset.left = px(std::round(r.x - r.width / 2.0f) / s);
    node.inset.top = px(std::round(r.y - o) / s);
    node.width = px(std::round(r.width) / s);
  }
  for (auto [node, track] : world.query<Node, const BarTrack>()) {
    bool shown = false;
    if (track.slot < n) {
      const BarRecord& r = records[track.slot];
      shown = track.kind == kBarHull || (track.kind == kBarShield && r.has_shield) ||
              (track.kind == kBarProgress && r.has_progress);
    }
    show(node, shown);
  }
  for (auto [node, fill, bg] : world.query<Node, const BarFill, engine::ui::BackgroundColor>()) {
    if (fill.slot >= n) continue;
    const BarRecord& r = records[fill.slot];
    float f = 0.0f;
    engine::ui::Color c{1.0f, 1.0f, 1.0f, 1.0f};
    if (fill.kind == kBarHull) {
      f = r.health;
      c = r.hull_colour;
    } else if (fill.kind == kBarShield) {
      if (r.has_shield) {
        f = r.shield;
        c = r.shield_colour;
      }
    } else {
      f = r.has_progress ? r.progress : 0.0f;
      c = {1.0f, 0.82f, 0.35f, 1.0f};
    }
    node.width = pct(100.0f * clamp01(f));
    bg.color = c;
  }
}

}  // namespace ui
