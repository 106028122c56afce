/*
 * Turns short lists of station values into eight-cornered cross sections, lofts them into a mesh
 * and adds that mesh as one part at true size. Both section makers go round in the same direction
 * from the upper left corner, so corners with equal index correspond along the body. Flat plates
 * take the same route with an extruded outline, while the lights reuse the shared sphere.
 */
#include "designs/human_sections.hpp"

#include <vector>

#include "designs/part_helpers.hpp"

namespace designs {

// The values t and b are offsets from c, so b must be negative for a keel below it. With w = 1, t
// = 0.4, b = -0.6 and c = 0, the deck lies at 0.4, the widest line at 0.06 and the bottom at -0.6,
// 1.1 wide; r sets the deck's share of the width.
geom::LoftSection keel_section(float w, float t, float b, float c, float r, float z) {
  return {{{-r * w, c + t},
           {r * w, c + t},
           {w, c + 0.15f * t},
           {0.92f * w, c + 0.5f * b},
           {0.55f * w, c + b},
           {-0.55f * w, c + b},
           {-0.92f * w, c + 0.5f * b},
           {-w, c + 0.15f * t}},
          z};
}

// Cuts each corner by k, which should stay between 0 and the smaller of hw and hh or the edges
// cross. For hw = 2, hh = 1 and k = 0.25 the top edge runs from -1.75 to 1.75.
geom::LoftSection box_section(float cy, float hw, float hh, float k, float z) {
  return {{{-(hw - k), cy + hh},
           {hw - k, cy + hh},
           {hw, cy + hh - k},
           {hw, cy - hh + k},
           {hw - k, cy - hh},
           {-(hw - k), cy - hh},
           {-hw, cy - hh + k},
           {-hw, cy + hh - k}},
          z};
}

namespace human {

namespace {

void add_loft(DesignBuilder& b, std::span<const geom::LoftSection> sections, std::uint8_t material,
              Vec3 translation) {
  const MeshIndex mesh = b.add_mesh(geom::loft_sections(sections));
  detail::put(b, mesh, translation, kUnitScale, material);
}

}  // namespace

void add_keel_loft(DesignBuilder& b, std::initializer_list<KeelStation> stations,
                   std::uint8_t material, Vec3 translation) {
  std::vector<geom::LoftSection> sections;
  sections.reserve(stations.size());
  for (const KeelStation& s : stations) {
    // These are all plain floats, so a swapped pair would still compile; keep the order in step
    // with keel_section.
    sections.push_back(keel_section(s.w, s.t, s.b, s.c, s.r, s.z));
  }
  add_loft(b, sections, material, translation);
}

void add_box_loft(DesignBuilder& b, std::initializer_list<BoxStation> stations,
                  std::uint8_t material, Vec3 translation) {
  std::vector<geom::LoftSection> sections;
  sections.reserve(stations.size());
  for (const BoxStation& s : stations) sections.push_back(box_section(s.cy, s.hw, s.hh, s.k, s.z));
  add_loft(b, sections, material, translation);
}

void add_plate(DesignBuilder& b, std::span<const util::Vec2> outline, float thickness,
               std::uint8_t material, Vec3 translation, Quat rotation) {
  const MeshIndex mesh = b.add_mesh(geom::extrude_outline(outline, thickness));
  detail::put(b, mesh, translation, kUnitScale, material, rotation);
}

// Red goes to the given point and green to its mirror image across x = 0, so the point should have
// a positive x. Both carry the flash setting, unlike the steady light.
void add_navigation_lights(DesignBuilder& b, Vec3 plus_x, float scale) {
  const Vec3 size = detail::uniform(scale);
  detail::put(b, b.prims.sphere_lo, plus_x, size, kRedLight, geom::kIdentity, kFlash);
  detail::put(b, b.prims.sphere_lo, {-plus_x.x, plus_x.y, plus_x.z}, size, kGreenLight,
              geom::kIdentity, kFlash);
}

void add_steady_light(DesignBuilder& b, Vec3 p, float scale) {
  detail::put(b, b.prims.sphere_lo, p, detail::uniform(scale), kWhiteLight);
}

}  // namespace human
}  // namespace designs
