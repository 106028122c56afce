/*
 * Answers what is selected and what the cursor or a screen box covers, from the match data and a
 * `View`. World points go through the view's matrix to logical pixels, and hits are decided there
 * in screen space; only the ground point goes the other way, from a pixel along a ray. Stored
 * selection indices are checked before use, while the list helpers index straight into the objects
 * and rely on already checked lists. Only `set_selection` changes the match, keeping the selection
 * list and the objects' `selected` flags in step.
 */
#include "input/selection.hpp"

#include <algorithm>
#include <cmath>

#include "sim/fog.hpp"
#include "sim/kinds.hpp"

namespace input {

namespace {

// The float machine epsilon, 2^-23. Rays flatter than this, or ground hits nearer than this, count
// as no hit.
constexpr float kEpsilon = 1.1920929e-7f;

// The range check comes first because a stored index may no longer name an object, and the next
// line indexes with it.
bool own_alive(const sim::MatchState& game, std::uint64_t index) {
  if (!names_object(game, index)) return false;
  const sim::SimObject& o = game.objects[index];
  return o.alive && o.owner == game.local_player;
}

template <class Keep>
Ids own_selected_if(const sim::MatchState& game, Keep keep) {
  Ids ids;
  for (std::uint64_t index : game.selection) {
    if (own_alive(game, index) && keep(game.objects[index])) ids.push_back(index);
  }
  return ids;
}

float distance(glm::vec2 a, glm::vec2 b) {
  const glm::vec2 d = a - b;
  return std::sqrt(d.x * d.x + d.y * d.y);
}

// The candidate nearest to the cursor that it hits; earlier candidates win ties.
struct Nearest {
  std::optional<std::uint64_t> index;
  float best = 0.0f;

  // The hit circle is the projected radius, at least 12 pixels, plus a tenth. A ship of 5 pixels
  // is hit within 13.2 pixels of its centre, one of 40 pixels within 44, so distant small objects
  // stay clickable.
  void offer(std::uint64_t i, glm::vec2 centre, glm::vec2 edge, glm::vec2 cursor) {
    const float screen_radius = distance(centre, edge);
    const float d = distance(centre, cursor);
    if (!(std::max(screen_radius, 12.0f) * 1.1f > d)) return;
    if (!index || d < best) {
      index = i;
      best = d;
    }
  }
};

}  // namespace

bool names_object(const sim::MatchState& game, std::uint64_t index) {
  return index < game.objects.size();
}

bool names_field(const sim::MatchState& game, std::uint64_t index) {
  return index < game.fields.size();
}

// Old flags are cleared before new ones are set, so an object in both selections ends up flagged.
// Reversing the two steps would unflag it.
void set_selection(sim::MatchState& game, Ids ids) {
  for (std::uint64_t index : game.selection) {
    if (names_object(game, index)) game.objects[index].selected = false;
  }
  // Dropping unknown and dead indices first is what lets the next loop index the objects without a
  // check.
  std::erase_if(ids,
                [&](std::uint64_t i) { return !names_object(game, i) || !game.objects[i].alive; });
  for (std::uint64_t index : ids) game.objects[index].selected = true;
  game.selection = std::move(ids);
}

Ids own_selected_ids(const sim::MatchState& game) {
  return own_selected_if(game, [](const sim::SimObject&) { return true; });
}

Ids own_selected_ships(const sim::MatchState& game) {
  return own_selected_if(game, [](const sim::SimObject& o) { return sim::is_ship(o.kind); });
}

Ids own_selected_structures(const sim::MatchState& game) {
  return own_selected_if(game, [](const sim::SimObject& o) { return sim::is_structure(o.kind); });
}

Ids keep_miners(const sim::MatchState& game, std::span<const std::uint64_t> ids) {
  Ids miners;
  for (std::uint64_t i : ids) {
    if (game.objects[i].kind == sim::kKindMiner) miners.push_back(i);
  }
  return miners;
}

bool has_miner(const sim::MatchState& game, std::span<const std::uint64_t> ids) {
  return std::any_of(ids.begin(), ids.end(),
                     [&](std::uint64_t i) { return game.objects[i].kind == sim::kKindMiner; });
}

Ids prefer_ships(const sim::MatchState& game, std::span<const std::uint64_t> ids) {
  Ids ships;
  for (std::uint64_t i : ids) {
    if (sim::is_ship(game.objects[i].kind)) ships.push_back(i);
  }
  return ships;
}

// This is a sum, not an average: a caller that wants the centre divides by the count and must rule
// out an empty list first.
util::Vec2 position_sum(const sim::MatchState& game, std::span<const std::uint64_t> ids) {
  util::Vec2 sum;
  for (std::uint64_t i : ids) sum = sum + game.objects[i].pos;
  return sum;
}

View make_view(const glm::mat4& world_from_view, const engine::Perspective& projection,
               glm::vec2 size) {
  View view{world_from_view, projection, size, glm::mat4(1.0f)};
  // With an empty viewport the aspect ratio would divide by zero, so the matrix stays the
  // identity. `project` and `pick_at_cursor` test the size before using it.
  if (size.x > 0.0f && size.y > 0.0f) {
    view.clip_from_world =
        engine::clip_from_view(projection, size.x / size.y) * glm::inverse(world_from_view);
  }
  return view;
}

// The same arithmetic as the engine's projection, with the matrix built once per view.
std::optional<glm::vec2> project(const View& view, glm::vec3 world) {
  if (!(view.size.x > 0.0f && view.size.y > 0.0f)) return std::nullopt;
  const glm::vec4 c = view.clip_from_world * glm::vec4(world, 1.0f);
  // A point behind the camera has no positive w; dividing by a negative one would mirror it onto
  // the screen.
  if (!(c.w > 0.0f)) return std::nullopt;
  const glm::vec3 ndc = glm::vec3(c) / c.w;
  if (!std::isfinite(ndc.x) || !std::isfinite(ndc.y) || !std::isfinite(ndc.z)) {
    return std::nullopt;
  }
  // The y axis flips because clip space points up and pixels count down. On an 800 by 600
  // viewport, (0, 0) lands at (400, 300) and (-1, 1) at the top left corner.
  return glm::vec2((ndc.x + 1.0f) * 0.5f * view.size.x, (1.0f - ndc.y) * 0.5f * view.size.y);
}

glm::vec3 object_centre(const sim::SimObject& object, float time) {
  return {object.pos.x, sim::aim_height(object, time), object.pos.z};
}

namespace {

// Clip coordinates to the viewport, as `project` does; false behind the camera.
bool clip_to_screen(const glm::vec4& c, glm::vec2 size, glm::vec2& out) {
  if (!(c.w > 0.0f)) return false;
  const float x = c.x / c.w, y = c.y / c.w;
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  out = glm::vec2((x + 1.0f) * 0.5f * size.x, (1.0f - y) * 0.5f * size.y);
  return true;
}

// Picks among thousands of candidates each frame: the point beside a centre is projected as
// the centre's clip coordinates plus the clip-space image of the offset, which the camera's
// matrix maps linearly.
struct Projector {
  // Held by reference, so the view must outlive the projector.
  const View& view;
  glm::vec4 right_clip;

  // The w of 0 makes this a direction, so the camera's translation drops out and the result can be
  // scaled and added to any centre.
  Projector(const View& v, glm::vec3 right)
      : view(v), right_clip(v.clip_from_world * glm::vec4(right, 0.0f)) {}

  bool centre_and_edge(glm::vec3 c, float offset, glm::vec2& centre, glm::vec2& edge) const {
    const glm::vec4 clip = view.clip_from_world * glm::vec4(c, 1.0f);
    return clip_to_screen(clip, view.size, centre) &&
           clip_to_screen(clip + right_clip * offset, view.size, edge);
  }
};

}  // namespace

Pick pick_at_cursor(const sim::MatchState& game, const View& view, Point2 cursor, bool fields) {
  if (!(view.size.x > 0.0f && view.size.y > 0.0f)) return {};
  const glm::vec2 at(cursor.x, cursor.y);
  // The first column is the camera's right axis in world space. A step along it lies across the
  // picture, so it shows an object's radius at its on-screen size. Normalising removes any scale,
  // and a zero column falls back to the world's x axis.
  const glm::vec3 column(view.world_from_view[0]);
  const float len = glm::length(column);
  const glm::vec3 right = len > 0.0f ? column / len : glm::vec3(1.0f, 0.0f, 0.0f);
  const Projector projector(view, right);

  Nearest object;
  glm::vec2 centre, edge;
  for (std::uint64_t i = 0; i < game.objects.size(); ++i) {
    const sim::SimObject& o = game.objects[i];
    if (!o.alive || o.docked || o.kind == sim::kKindDrone) continue;
    // Other owners' objects must be visible to be picked; the local player's own need not be.
    if (o.owner != game.local_player && !o.visible) continue;
    if (!projector.centre_and_edge(object_centre(o, game.time), o.radius, centre, edge)) continue;
    object.offer(i, centre, edge, at);
  }
  // Any object hit wins over fields, even when a field's centre is nearer to the cursor.
  if (object.index) return {Pick::What::Object, *object.index};
  if (!fields) return {};

  Nearest field;
  for (std::uint64_t i = 0; i < game.fields.size(); ++i) {
    const sim::ResourceField& f = game.fields[i];
    if (!f.active || sim::fog_at(game.fog, f.pos.x, f.pos.z) == sim::kFogUnexplored) continue;
    const glm::vec3 c(f.pos.x, f.height, f.pos.z);
    // This tenth comes on top of the one in `offer`: a field of 50 pixels gets its edge at about
    // 55 and is hit within about 60.5.
    if (!projector.centre_and_edge(c, 1.1f * f.radius, centre, edge)) continue;
    field.offer(i, centre, edge, at);
  }
  if (field.index) return {Pick::What::Field, *field.index};
  return {};
}

std::optional<util::Vec2> cursor_ground_point(const View& view, Point2 cursor) {
  const auto ray = engine::viewport_to_world(view.world_from_view, view.projection, view.size,
                                             glm::vec2(cursor.x, cursor.y));
  if (!ray) return std::nullopt;
  const glm::vec3 o = ray->origin, d = ray->direction;
  if (!(std::fabs(d.y) > kEpsilon)) return std::nullopt;
  // Solves o.y + t * d.y = 0. From a height of 100 with d.y = -0.5, t is 200. A negative t means
  // the plane lies behind the ray, as when the cursor is above the horizon.
  const float t = -o.y / d.y;
  if (!(t > kEpsilon)) return std::nullopt;
  const util::Vec2 p{o.x + t * d.x, o.z + t * d.z};
  if (!std::isfinite(p.x) || !std::isfinite(p.z)) return std::nullopt;
  return p;
}

Ids units_on_screen(const sim::MatchState& game, const View& view, std::uint8_t kind,
                    float panel_top) {
  Ids ids;
  for (std::uint64_t i = 0; i < game.objects.size(); ++i) {
    const sim::SimObject& o = game.objects[i];
    if (!o.alive || o.owner != game.local_player || o.kind != kind) continue;
    const auto p = project(view, object_centre(o, game.time));
    if (p && p->x >= 0.0f && p->x <= view.size.x && p->y >= 0.0f && p->y <= panel_top) {
      ids.push_back(i);
    }
  }
  return ids;
}

// The bounds are inclusive and must be ordered, x0 <= x1 and y0 <= y1; a box dragged up or left
// has to be sorted by the caller, or it matches nothing.
Ids units_in_box(const sim::MatchState& game, const View& view, float x0, float x1, float y0,
                 float y1) {
  Ids ids;
  for (std::uint64_t i = 0; i < game.objects.size(); ++i) {
    const sim::SimObject& o = game.objects[i];
    if (!o.alive || o.owner != game.local_player || o.kind == sim::kKindDrone) continue;
    const auto p = project(view, object_centre(o, game.time));
    if (p && p->x >= x0 && p->x <= x1 && p->y >= y0 && p->y <= y1) ids.push_back(i);
  }
  return ids;
}

}  // namespace input
