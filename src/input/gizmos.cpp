/*
 * Draws circles and lines for the present selection and for an armed structure, reading the match
 * and the input state without changing either. gizmo_system fetches the resources and passes them
 * to draw_order_gizmos, which draws the rings first, then the selected field, the orders and the
 * placement circle. Nothing is kept between calls, so a deselected object or a finished order is
 * simply not drawn at the next one.
 */
#include "input/gizmos.hpp"

#include <glm/glm.hpp>

#include "input/selection.hpp"
#include "sim/combat.hpp"
#include "sim/fog.hpp"
#include "sim/kinds.hpp"
#include "sim/production.hpp"
#include "util/mathf.hpp"

namespace input {

namespace {

constexpr glm::vec4 kOwnRing{0.35f, 1.0f, 0.55f, 1.0f};
constexpr glm::vec4 kMoveLine{0.35f, 1.0f, 0.55f, 0.6f};
constexpr glm::vec4 kAttackLine{1.0f, 0.3f, 0.3f, 0.6f};
constexpr glm::vec4 kGold{1.0f, 0.82f, 0.4f, 1.0f};
constexpr glm::vec4 kInvalid{1.0f, 0.3f, 0.3f, 1.0f};
constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};

// The ship swings 0.35 either side of its altitude, one full swing per 2π / 1.4 ≈ 4.5 units of
// time. Rings and order lines both take the height from here, so they stay together as it moves.
float ship_height(const sim::SimObject& o, float time) {
  return o.altitude + 0.35f * util::sin_f(1.4f * time + o.bob_phase);
}

void rings(const sim::MatchState& game, engine::gizmo::Gizmos& gizmos) {
  for (const sim::SimObject& o : game.objects) {
    if (!o.alive || o.docked || !o.selected) continue;
    const bool own = o.owner == game.local_player;
    // Another player's object gets a ring only while it is visible, even if it is still flagged as
    // selected.
    if (!own && !o.visible) continue;
    const bool structure = sim::is_structure(o.kind);
    const glm::vec3 centre(o.pos.x, structure ? 0.3f : ship_height(o, game.time) - 0.6f, o.pos.z);
    const float radius = (structure ? 1.15f : 1.35f) * o.radius;
    glm::vec4 colour = kOwnRing;
    if (!own) {
      const util::Vec3 c = sim::relation_color(game, o.owner);
      colour = glm::vec4(c.x, c.y, c.z, 1.0f);
    }
    gizmos.circle(centre, kUp, radius, colour);
  }
}

void line_to(engine::gizmo::Gizmos& gizmos, glm::vec3 from, util::Vec2 to, glm::vec4 colour) {
  const glm::vec3 end(to.x, 0.3f, to.z);
  gizmos.line(from, end, colour);
  gizmos.circle(end, kUp, 1.2f, colour);
}

void orders(const sim::MatchState& game, engine::gizmo::Gizmos& gizmos) {
  for (std::uint64_t index : game.selection) {
    // The selection holds plain indexes, so each is checked before it is used to read the object
    // list.
    if (!names_object(game, index)) continue;
    const sim::SimObject& o = game.objects[index];
    if (!o.alive || o.owner != game.local_player) continue;
    if (sim::is_structure(o.kind)) {
      if (o.rally_kind == sim::kRallyNone) continue;
      line_to(gizmos, glm::vec3(o.pos.x, 0.35f * o.radius, o.pos.z), o.rally_point, kGold);
      continue;
    }
    const glm::vec3 start(o.pos.x, ship_height(o, game.time), o.pos.z);
    if (const auto* move = std::get_if<sim::order::Move>(&o.order)) {
      line_to(gizmos, start, move->point, kMoveLine);
    } else if (const auto* attack = std::get_if<sim::order::AttackMove>(&o.order)) {
      if (attack->flag == 0) line_to(gizmos, start, attack->point, kAttackLine);
    } else if (const auto* build = std::get_if<sim::order::PendingBuild>(&o.order)) {
      line_to(gizmos, start, build->site, kGold);
    }
  }
}

}  // namespace

void draw_order_gizmos(const sim::MatchState& game, const InputState& state, sim::Phase phase,
                       engine::gizmo::Gizmos& gizmos) {
  if (phase == sim::Phase::Menu) return;
  rings(game, gizmos);

  if (state.selected_field && names_field(game, *state.selected_field)) {
    const sim::ResourceField& f = game.fields[*state.selected_field];
    if (f.active) {
      gizmos.circle(glm::vec3(f.pos.x, f.height - 0.4f * f.radius, f.pos.z), kUp, 1.5f * f.radius,
                    kGold);
    }
  }

  orders(game, gizmos);

  if (sim::is_structure(state.build_kind) && state.cursor_ground) {
    const util::Vec2 p = *state.cursor_ground;
    // The circle is green after the same two tests that place_structure makes before it looks at
    // money and gas, so a click on a green circle can still be refused for the price.
    const bool valid = sim::can_build_here(game, state.build_kind, p.x, p.z, std::nullopt) &&
                       sim::fog_at(game.fog, p.x, p.z) != sim::kFogUnexplored;
    gizmos.circle(glm::vec3(p.x, 0.2f, p.z), kUp, sim::kind_stats(state.build_kind).radius,
                  valid ? kOwnRing : kInvalid);
  }
}

void gizmo_system(engine::World& world) {
  // Without a Gizmos resource the system does nothing and does not ask for the others.
  auto* gizmos = world.try_resource<engine::gizmo::Gizmos>();
  if (gizmos == nullptr) return;
  draw_order_gizmos(world.resource<sim::GameRes>(), world.resource<InputState>(),
                    world.resource<sim::Phase>(), *gizmos);
}

}  // namespace input
