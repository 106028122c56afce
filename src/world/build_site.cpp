/*
 * Shows buildings being assembled part by part. build_site_system copies progress, the finished
 * flag and the places of nearby builders from the simulation into the BuildSite at each visual
 * root. assemble_system then hides each part, poses it through assembly_pose or puts it at rest,
 * and takes its BuildPart away once the site is finished. It reads what the other system stored,
 * so running it first would show the progress of the run before.
 */
#include "world/build_site.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/components.hpp"
#include "sim/game_res.hpp"
#include "world/animation.hpp"
#include "world/mirror.hpp"

namespace world {

namespace {

constexpr float kPi = 3.14159265f;

glm::quat slerp(glm::quat a, glm::quat b, float t) {
  float d = glm::dot(a, b);
  // A quaternion and its negative are the same rotation; flipping one makes the blend take the
  // shorter way round.
  if (d < 0.0f) {
    b = -b;
    d = -d;
  }
  // For nearly equal rotations sin(theta) approaches 0 and the division below would break down,
  // and rounding could push d above 1, where acos gives NaN.
  if (d > 0.99999988f) return glm::normalize(a * (1.0f - t) + b * t);
  const float theta = std::acos(d);
  const float s = std::sin(theta);
  return (a * std::sin((1.0f - t) * theta) + b * std::sin(t * theta)) / s;
}

}  // namespace

engine::Transform assembly_pose(const BuildPart& part, const BuildSite& site) {
  // A part moves in over the 0.1 of progress that ends at its order: with order 0.5 and progress
  // 0.45, e is 0.5.
  const float lo = part.order - 0.1f;
  const float e = std::clamp((site.progress - lo) / 0.1f, 0.0f, 1.0f);
  const engine::Transform& rest = part.rest;
  engine::Transform out;
  if (site.faction == 0) {
    // Fast at first and slowing towards the end: e = 0.5 already gives t = 0.75.
    const float t = 1.0f - (1.0f - e) * (1.0f - e);
    glm::vec3 start = rest.translation + glm::vec3(0, 14, 0);
    if (!site.builders.empty()) {
      const std::size_t n = site.builders.size();
      // The seed picks the builder the part comes from: of 3 builders, seed 0.5 gives index 1. The
      // remainder keeps a seed of 1 in range.
      start =
          site.builders[static_cast<std::size_t>(std::floor(static_cast<float>(n) * part.seed)) %
                        n];
    }
    // The lift vanishes at both ends of the move, so the part still leaves from `start` and lands
    // at its rest place.
    const float arc = std::sin(kPi * e) * (0.25f * glm::length(rest.translation) + 2.0f);
    out.translation = start * (1.0f - t) + rest.translation * t + glm::vec3(0, arc, 0);
    const glm::quat q0 = axis_angle({1, 0, 0}, part.seed * 6.0f) *
                         axis_angle({0, 1, 0}, part.seed * 9.0f) *
                         axis_angle({0, 0, 1}, part.seed * 3.0f);
    out.rotation = slerp(q0, rest.rotation, t);
    out.scale = rest.scale * (0.25f + 0.75f * t);
  } else if (site.faction == 1) {
    // One and a half swings, offset by the seed and dying away to nothing as e reaches 1.
    const float w = std::sin(part.seed * 9.0f + e * 2.0f * kPi * 1.5f) * (1.0f - e);
    out.translation = rest.translation - glm::vec3(0, (0.08f * site.radius + 0.8f) * (1.0f - e), 0);
    out.rotation = rest.rotation * axis_angle({1, 0, 0}, 0.12f * w) *
                   axis_angle({0, 1, 0}, 0.2f * w) * axis_angle({0, 0, 1}, -0.1f * w);
    // The lower bound keeps the scale above zero when e is 0.
    out.scale = rest.scale * std::max((1.0f + 0.18f * w) * std::pow(e, 0.6f), 0.02f);
  } else {
    // Eases in and out: 0.25 gives about 0.16 and 0.5 gives 0.5. At 0 the parts are all gathered
    // at height h above the site's origin, from where they spread and sink.
    const float s = e * e * (3.0f - 2.0f * e);
    const float h = 0.95f * site.radius + 5.0f;
    out.translation = {rest.translation.x * s, rest.translation.y * s + h * (1.0f - s),
                       rest.translation.z * s};
    out.rotation = axis_angle({0, 1, 0}, (part.seed * 3.0f + 2.0f) * (1.0f - s)) * rest.rotation;
    out.scale = rest.scale * (0.95f * std::sqrt(e) + 0.05f);
  }
  return out;
}

void build_site_system(engine::World& world) {
  const sim::GameRes& game = world.resource<sim::GameRes>();
  const Visuals& vis = world.resource<Visuals>();
  const float time = game.time;
  for (std::size_t i = 0; i < game.objects.size(); ++i) {
    const sim::SimObject& o = game.objects[i];
    // Visuals are found by the object's index, and their list may be shorter than the
    // simulation's.
    if (!o.alive || o.kind < 10 || o.kind > 16 || i >= vis.objects.size() || !vis.objects[i]) {
      continue;
    }
    BuildSite* site = world.get<BuildSite>(vis.objects[i]->root);
    // Both flags must be set to skip, so the run in which the object finishes still passes the
    // flag on to the site.
    if (site == nullptr || (site->finished && o.finished)) continue;
    site->progress = o.build_progress;
    site->finished = o.finished;
    site->builders.clear();
    if (o.finished) continue;
    for (const sim::SimObject& b : game.objects) {
      if (site->builders.size() >= 4) break;
      const auto* c = std::get_if<sim::order::Construct>(&b.order);
      if (!b.alive || c == nullptr || c->site != i) continue;
      // Written as a negated "less than" so that a NaN distance is refused too.
      if (!(sim::length(b.pos - o.pos) < o.radius + 7.0f)) continue;
      site->builders.emplace_back(b.pos.x - o.pos.x, sim::aim_height(b, time), b.pos.z - o.pos.z);
    }
  }
}

void assemble_system(engine::World& world) {
  engine::Commands commands = world.commands();
  for (auto [e, part, t, vis] : world.query<engine::Entity, const BuildPart, engine::Transform,
                                            engine::Opt<engine::Visibility>>()) {
    const BuildSite* site = world.get<BuildSite>(part.site);
    if (site == nullptr) continue;
    // Model parts are spawned without a visibility of their own; the first write adds it.
    auto show = [&, e = e, vis = vis](engine::Visibility v) {
      if (vis != nullptr) {
        *vis = v;
      } else {
        commands.insert(e, v);
      }
    };
    if (site->finished) {
      // Parts with an effect have only their visibility changed here; their transform is left
      // alone throughout.
      if (!part.has_fx) t = part.rest;
      show(engine::Visibility::Inherited);
      // Without its BuildPart the part no longer matches this query, so later runs leave it as it
      // is.
      commands.remove<BuildPart>(e);
      continue;
    }
    // The same 0.1 as in assembly_pose: change both together, or parts appear too early or in
    // mid-move.
    if (part.order - 0.1f > site->progress) {
      show(engine::Visibility::Hidden);
      continue;
    }
    show(engine::Visibility::Inherited);
    if (part.has_fx) continue;
    // From its order on, the part takes the exact rest pose instead of a computed one with
    // rounding in it.
    t = site->progress >= part.order ? part.rest : assembly_pose(part, *site);
  }
}

}  // namespace world
