#include "vq-scene/view.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>
#include <optional>
#include <variant>

#include "sim/kinds.hpp"
#include "sim/orders.hpp"
#include "sim/step.hpp"

namespace vq_scene {

namespace {

// Ages at which an explosion's parts still show in the picture: the fireball shells live at
// least about 0.6 s, the smoke starts after at most about 0.3 s and lives at least 2.2 s, an
// impact's flash and sparks about 0.3 s.
constexpr float kFireballSeconds = 0.6f;
constexpr float kSmokeFrom = 0.3f;
constexpr float kSmokeSeconds = 2.2f;
constexpr float kImpactSeconds = 0.3f;
constexpr float kSiteShows = 0.2f;

struct Viewer {
  glm::mat4 clip;
  float px_per_unit_at_1;  // pixels of one unit seen at distance 1

  explicit Viewer(const CameraPose& cam)
      : clip(glm::perspective(kFieldOfView, kAspect, 0.1f, 9000.0f) *
             glm::lookAt(cam.eye, cam.at, glm::vec3(0.0f, 1.0f, 0.0f))),
        px_per_unit_at_1(kHalfHeightPx / std::tan(0.5f * kFieldOfView)) {}

  // Whether a thing of `radius` at `p` lies inside the picture (a small margin kept) and
  // covers at least `min_px` pixels of radius.
  bool sees(glm::vec3 p, float radius, float min_px) const {
    const glm::vec4 c = clip * glm::vec4(p, 1.0f);
    if (!(c.w > 0.5f)) return false;
    constexpr float kMargin = 0.94f;
    if (std::abs(c.x) > kMargin * c.w || std::abs(c.y) > kMargin * c.w) return false;
    return radius * px_per_unit_at_1 / c.w >= min_px;
  }

  Mark mark(const char* what, glm::vec3 p) const {
    const glm::vec4 c = clip * glm::vec4(p, 1.0f);
    return {
        what,
        static_cast<int>(std::lround((0.5f + 0.5f * c.x / c.w) * 2.0f * kHalfHeightPx * kAspect)),
        static_cast<int>(std::lround((0.5f - 0.5f * c.y / c.w) * 2.0f * kHalfHeightPx))};
  }
};

// Where a tether runs, as the world draws it: from a mining ship to its field, from a
// building ship to its site within reach.
std::optional<std::pair<glm::vec3, glm::vec3>> tether(const sim::GameRes& game,
                                                      const sim::SimObject& o) {
  const glm::vec3 from(o.pos.x, sim::aim_height(o, game.time), o.pos.z);
  if (const auto* mine = std::get_if<sim::order::Mine>(&o.order);
      mine && mine->state == sim::order::kMineMining && mine->field < game.fields.size() &&
      game.fields[mine->field].active) {
    const sim::ResourceField& f = game.fields[mine->field];
    return std::pair{from, glm::vec3(f.pos.x, f.height, f.pos.z)};
  }
  if (const auto* c = std::get_if<sim::order::Construct>(&o.order);
      c && c->site < game.objects.size() && game.objects[c->site].alive) {
    const sim::SimObject& s = game.objects[c->site];
    if (sim::length(s.pos - o.pos) < s.radius + 7.0f) {
      return std::pair{from, glm::vec3(s.pos.x, 1.0f + 0.2f * s.radius, s.pos.z)};
    }
  }
  return std::nullopt;
}

bool has_shards(const sim::ResourceField& f) {
  return f.active && !f.gas && f.start_amount > 0.0f && std::isfinite(f.start_amount) &&
         f.amount > 0.0f;
}

float seconds(std::uint64_t steps) {
  return static_cast<float>(steps) * sim::kMaxStep;
}

}  // namespace

void collect_blasts(const sim::GameRes& game, std::uint64_t step, std::vector<Blast>& out) {
  for (const sim::SimEffect& e : game.effects) {
    if (const auto* x = std::get_if<sim::effect::Explosion>(&e)) {
      out.push_back({step, {x->pos.x, x->pos.y, x->pos.z}, x->size, false});
    } else if (const auto* h = std::get_if<sim::effect::Hit>(&e)) {
      out.push_back({step, {h->pos.x, h->pos.y, h->pos.z}, h->size, true});
    }
  }
}

CameraPose orbit(glm::vec3 at, float distance, float yaw, float pitch) {
  const glm::vec3 dir(std::sin(yaw) * std::cos(pitch), std::sin(pitch),
                      std::cos(yaw) * std::cos(pitch));
  return {at + distance * dir, at};
}

std::size_t Sights::kinds() const {
  std::size_t n = 0;
  for (const std::size_t k : {ships, structures, rock_fields, geysers, shots, explosions, smoke,
                              tethers, sites[0], sites[1], sites[2]}) {
    n += k > 0 ? 1 : 0;
  }
  return n;
}

float Sights::score(float site_style) const {
  const auto some = [](std::size_t n, std::size_t cap, float each) {
    return static_cast<float>(std::min(n, cap)) * each;
  };
  std::size_t styles = 0;
  for (const std::size_t n : sites) styles += n > 0 ? 1 : 0;
  return 100.0f * static_cast<float>(kinds() - styles) + site_style * static_cast<float>(styles) +
         some(explosions, 6, 10.0f) + some(smoke, 6, 4.0f) + some(shots, 15, 2.0f) +
         some(tethers, 6, 5.0f) + some(ships, 30, 0.3f) + some(impacts, 10, 0.5f) +
         some(structures, 6, 0.5f) + some(geysers, 3, 2.0f) + some(rock_fields, 4, 1.0f) +
         some(sites[0] + sites[1] + sites[2], 4, 10.0f);
}

std::string Sights::text() const {
  char line[400];
  std::snprintf(line, sizeof line,
                "%zu ships, %zu structures, %zu asteroid fields with shards, %zu gas geysers, %zu "
                "shots, %zu explosions burning, %zu smoking, %zu impacts, %zu tethers, build "
                "sites by faction %zu/%zu/%zu (builders at work %zu/%zu/%zu)",
                ships, structures, rock_fields, geysers, shots, explosions, smoke, impacts, tethers,
                sites[0], sites[1], sites[2], builders[0], builders[1], builders[2]);
  return line;
}

Sights sights(const sim::GameRes& game, std::span<const Blast> blasts, std::uint64_t since,
              std::uint64_t step, const CameraPose& cam, std::vector<Mark>* marks) {
  const Viewer view(cam);
  Sights s;
  const auto mark = [&](const char* what, glm::vec3 p) {
    if (marks != nullptr) marks->push_back(view.mark(what, p));
  };
  for (const sim::SimObject& o : game.objects) {
    if (!o.alive || o.docked) continue;
    if (sim::is_structure(o.kind)) {
      const glm::vec3 p(o.pos.x, 0.5f * o.radius, o.pos.z);
      if (!o.finished) {
        // Near enough that the style of the site can be told apart, and far enough along:
        // below a fifth a site of faction 0 shows hardly a part.
        if (o.faction < 3 && o.build_progress >= kSiteShows && view.sees(p, o.radius, 40.0f)) {
          ++s.sites[o.faction];
          static constexpr const char* kSite[3] = {"build site 0", "build site 1", "build site 2"};
          mark(kSite[o.faction], p);
        }
      } else if (view.sees(p, o.radius, 10.0f)) {
        ++s.structures;
      }
    } else {
      const glm::vec3 p(o.pos.x, sim::aim_height(o, game.time), o.pos.z);
      if (view.sees(p, o.radius, 5.0f)) ++s.ships;
    }
    if (const auto t = tether(game, o)) {
      // Both ends in the picture and the rod (0.18 across) at least two pixels wide.
      const glm::vec3 mid = 0.5f * (t->first + t->second);
      if (view.sees(t->first, 0.0f, 0.0f) && view.sees(t->second, 0.0f, 0.0f) &&
          view.sees(mid, 0.09f, 1.0f)) {
        ++s.tethers;
        mark("tether", mid);
        if (const auto* c = std::get_if<sim::order::Construct>(&o.order)) {
          const std::uint8_t f = game.objects[c->site].faction;
          if (f < 3) ++s.builders[f];
        }
      }
    }
  }
  for (const sim::ResourceField& f : game.fields) {
    const glm::vec3 p(f.pos.x, f.height, f.pos.z);
    if (f.active && f.gas && view.sees(p, f.radius, 15.0f)) {
      ++s.geysers;
      mark("geyser", p);
    }
    if (has_shards(f) && view.sees(p, f.radius, 20.0f)) ++s.rock_fields;
  }
  for (const sim::Shot& shot : game.shots) {
    const glm::vec3 p(shot.pos.x, shot.pos.y, shot.pos.z);
    if (view.sees(p, 2.0f * std::max(shot.size, 0.3f), 4.0f)) {
      ++s.shots;
      mark("shot", p);
    }
  }
  for (const Blast& b : blasts) {
    if (b.step <= since || b.step > step) continue;
    const float age = seconds(step - b.step);
    if (b.impact) {
      if (age <= kImpactSeconds && view.sees(b.pos, 1.5f * std::max(b.size, 0.4f), 4.0f)) {
        ++s.impacts;
      }
      continue;
    }
    const float r = 3.0f * std::max(b.size, 0.3f);
    if (!view.sees(b.pos, r, 25.0f)) continue;
    if (age <= kFireballSeconds) {
      ++s.explosions;
      mark("explosion", b.pos);
    }
    if (age >= kSmokeFrom && age <= kSmokeSeconds) {
      ++s.smoke;
      mark("smoke", b.pos);
    }
  }
  return s;
}

std::vector<CameraPose> camera_candidates(const sim::GameRes& game, std::span<const Blast> blasts,
                                          std::uint64_t step, int sites_of_faction) {
  std::vector<glm::vec3> sites;
  std::vector<glm::vec3> others;
  for (const sim::SimObject& o : game.objects) {
    if (!o.alive) continue;
    if (sim::is_structure(o.kind) && !o.finished) {
      if (sites_of_faction < 0 || o.faction == sites_of_faction) {
        sites.emplace_back(o.pos.x, 0.0f, o.pos.z);
      }
    } else if (sites_of_faction < 0 && !o.docked && sim::is_ship(o.kind) &&
               (o.target || tether(game, o))) {
      others.emplace_back(o.pos.x, 0.0f, o.pos.z);
    }
  }
  if (sites_of_faction < 0) {
    for (const Blast& b : blasts) {
      if (!b.impact && b.step <= step && seconds(step - b.step) <= kFireballSeconds) {
        sites.emplace_back(b.pos.x, 0.0f, b.pos.z);  // fresh explosions are always tried
      }
    }
    for (const sim::Shot& shot : game.shots) others.emplace_back(shot.pos.x, 0.0f, shot.pos.z);
  }
  // At most about 24 of the many ships and shots, spread over the list.
  constexpr std::size_t kOthers = 24;
  const std::size_t stride = std::max<std::size_t>(1, others.size() / kOthers);
  for (std::size_t i = 0; i < others.size(); i += stride) sites.push_back(others[i]);

  std::vector<CameraPose> out;
  constexpr float kQuarter = 1.5707964f;
  // The former view from the south-east above, then the three other sides.
  constexpr float kSouthEast = 0.4636476f;
  // Build sites close up, so that their style shows; the battle from a little further.
  const std::array<float, 3> distances =
      sites_of_faction < 0 ? std::array{40.0f, 65.0f, 100.0f} : std::array{30.0f, 45.0f, 65.0f};
  for (const glm::vec3 at : sites) {
    for (const float distance : distances) {
      for (int side = 0; side < 4; ++side) {
        for (const float pitch : {0.6f, 0.95f}) {
          out.push_back(
              orbit(at, distance, kSouthEast + kQuarter * static_cast<float>(side), pitch));
        }
      }
    }
  }
  return out;
}

}  // namespace vq_scene
