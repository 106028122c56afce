/*
 * Builds recurring pieces of the models by appending scaled primitives, or meshes made on the
 * spot, to a DesignBuilder. Sizes are mostly fixed ratios of a few arguments, so a piece keeps its
 * proportions when it grows. Pieces that move open a group, place their parts relative to its
 * pivot and close it again before returning. Turrets and emitters look at the current group to
 * decide whether they add a muzzle point. The order of the put calls matters for structures, since
 * assembly_order takes its jitter from a part's index.
 */
#include "designs/assemblies.hpp"

#include <algorithm>
#include <limits>

#include "designs/part_helpers.hpp"
#include "geom/shapes.hpp"
#include "util/mathf.hpp"

namespace designs {

using detail::put;
using detail::uniform;
using geom::kIdentity;
using geom::kQuarterX;

namespace {

constexpr float kPi = 3.1415927f;

// A pivot that sways about z, for the mirrored wing and fin pairs.
PartGroup hinge(Vec3 translation, float speed, float amplitude, float side) {
  PartGroup g;
  g.translation = translation;
  g.axis = {0.0f, 0.0f, 1.0f};
  g.speed = speed;
  g.amplitude = amplitude;
  // Half a turn of phase gives the two sides opposite angles, and opposite turns about z raise or
  // lower both mirrored wings together.
  g.phase = side > 0.0f ? 0.0f : kPi;
  return g;
}

// The eight points of a chamfered rectangle: half-width hw, top, bottom and corner cut k.
geom::LoftSection chamfered(float hw, float top, float bottom, float k, float z) {
  // The cut k must stay below hw and below half the height, or neighbouring corners would cross.
  // Every section lists its points in the same order, starting at the left end of the top edge, so
  // that points of equal index correspond along the loft.
  return {{{k - hw, top},
           {hw - k, top},
           {hw, top - k},
           {hw, bottom + k},
           {hw - k, bottom},
           {k - hw, bottom},
           {-hw, bottom + k},
           {-hw, top - k}},
          z};
}

}  // namespace

void add_engine(DesignBuilder& b, Vec3 p, float s) {
  put(b, b.prims.nozzle, p, uniform(s), 3);
  // The quarter turn lays the cylinder's axis along z, which makes it a disc facing the stern. Its
  // thickness stays 0.05 at every engine size, while all other measures grow with s.
  put(b, b.prims.cyl, {p.x, p.y, p.z - 0.25f * s}, {0.78f * s, 0.05f, 0.78f * s}, 9, kQuarterX, 1);
  put(b, b.prims.sphere_lo, {p.x, p.y, p.z - 1.7f * s}, {0.55f * s, 0.55f * s, 0.9f * s}, 9,
      kIdentity, 1);
}

void add_cockpit(DesignBuilder& b, Vec3 p, float w, float h, float l) {
  const float h1 = 0.375f * w, h2 = 0.5f * w, h3 = 0.175f * w;
  // Each cut is capped at 95 % of the section's half-width and half-height, so every edge keeps
  // some length. With h = 1 and w = 0.5 the middle section wants 0.45 but gets 0.95 * 0.25 =
  // 0.2375. The last section is centred 0.05 above p whatever h is.
  const std::array<geom::LoftSection, 3> sections{
      chamfered(h1, 0.125f * h, -0.125f * h, std::min({0.1f * h, 0.95f * h1, 0.95f * (0.125f * h)}),
                0.0f),
      chamfered(h2, 0.85f * h, -0.15f * h, std::min({0.45f * h, 0.95f * h2, 0.95f * (0.5f * h)}),
                0.35f * l),
      chamfered(h3, 0.05f + 0.15f * h, 0.05f - 0.15f * h,
                std::min({0.1f * h, 0.95f * h3, 0.95f * (0.15f * h)}), l),
  };
  const MeshIndex body = b.add_mesh(geom::loft_sections(sections));
  put(b, body, p, kUnitScale, 7);
  const Vec3 rib{1.02f * w, 0.12f * h, 0.05f * l};
  put(b, b.prims.cube, {p.x, p.y + 0.55f * h, p.z + 0.3f * l}, rib, 2);
  put(b, b.prims.cube, {p.x, p.y + 0.55f * h, p.z + 0.62f * l}, rib, 2);
  put(b, b.prims.cube, {p.x, p.y + 0.68f * h, p.z + 0.4f * l}, {0.05f * w, 0.1f * h, 0.75f * l}, 2);
}

void add_turret(DesignBuilder& b, Vec3 p, float s, bool twin, bool underside) {
  // Only the vertical offsets change sign for an underside turret. The sizes keep the positive s,
  // so no part is mirrored and the triangles keep their winding.
  const float sigma = underside ? -s : s;
  // An ungrouped turret opens its own pivot and calls itself once; the open group ends the
  // recursion. The pivot carries p, so the nested call starts from the origin, while the muzzle is
  // given relative to p itself. A turret inside a group just rides along, without pivot or muzzle.
  if (!b.current_group) {
    // Pace and phase come from the mounting point, so turrets on one hull move differently yet the
    // same in every run. The speed lies between 0.25 and 0.55; at the origin the sine is 0 and it
    // is 0.4.
    const float angle = 2.3f * p.y + (1.7f * p.x + 0.9f * p.z);
    PartGroup pivot;
    pivot.translation = p;
    pivot.axis = {0.0f, 1.0f, 0.0f};
    pivot.speed = 0.25f + 0.3f * (0.5f + 0.5f * util::sin_f(angle));
    pivot.amplitude = 0.55f;
    pivot.phase = 3.1f * angle;
    pivot.turret = true;
    b.open_group(pivot);
    b.add_muzzle({p.x, p.y + 0.3f * sigma, p.z}, 1.5f * s);
    add_turret(b, {}, s, twin, underside);
    b.close_group();
    return;
  }
  put(b, b.prims.cyl8, p, {0.55f * s, 0.25f * s, 0.55f * s}, 2);
  put(b, b.prims.cube, {p.x, p.y + 0.28f * sigma, p.z + 0.05f * s},
      {0.8f * s, 0.32f * s, 0.95f * s}, 0);
  static constexpr float kSingle[] = {0.0f};
  static constexpr float kTwin[] = {-0.18f, 0.18f};
  for (const float o : twin ? std::span<const float>(kTwin) : std::span<const float>(kSingle)) {
    const float x = p.x + o * s;
    const float y = p.y + 0.3f * sigma;
    put(b, b.prims.cyl, {x, y, p.z + 0.95f * s}, {0.07f * s, 1.1f * s, 0.07f * s}, 3, kQuarterX);
    put(b, b.prims.cyl, {x, y, p.z + 0.55f * s}, {0.11f * s, 0.35f * s, 0.11f * s}, 2, kQuarterX);
  }
}

void add_mast_light(DesignBuilder& b, Vec3 p, float h) {
  // The cylinder is placed by its middle, so half of h keeps its foot at p and its top at the
  // beacon.
  put(b, b.prims.cyl8, {p.x, p.y + 0.5f * h, p.z}, {0.035f, h, 0.035f}, 3);
  put(b, b.prims.sphere_lo, {p.x, p.y + h, p.z}, uniform(0.07f), 10, kIdentity, 2);
}

void add_drive_block(DesignBuilder& b, Vec3 p, float w, float h) {
  // The offsets and depths along z are fixed, only width and height follow the arguments. The
  // housing reaches from 0.02 behind p to 0.30 ahead of it, which leaves the light, centred on p,
  // sticking out toward -z.
  put(b, b.prims.cube, {p.x, p.y, p.z + 0.14f}, {1.25f * w, 1.6f * h, 0.32f}, 2);
  put(b, b.prims.sphere_lo, p, {0.5f * w, 0.5f * h, 0.28f}, 9, kIdentity, 1);
}

void add_emitter(DesignBuilder& b, Vec3 p, float s) {
  if (!b.current_group) b.add_muzzle(p, 0.4f * s);
  // The half turn about y points the bell toward +z, opposite to the same nozzle in add_engine.
  put(b, b.prims.nozzle, p, {s, s, 0.7f * s}, 3, geom::kHalfY);
  put(b, b.prims.sphere_lo, {p.x, p.y, p.z - 0.15f * s}, uniform(0.62f * s), 6);
}

void add_gem(DesignBuilder& b, std::span<const Vec2> outline, float height, std::uint8_t material,
             Vec3 translation, Quat rotation) {
  const MeshIndex mesh = b.add_mesh(geom::make_gem(outline, height));
  put(b, mesh, translation, kUnitScale, material, rotation);
}

void add_crystal_wings(DesignBuilder& b, std::span<const WingShape> shapes, float amplitude,
                       float frequency) {
  // All shapes of a wing share one hinge at their smallest x. An outline from 0.4 to 1.6 puts the
  // pivots at 0.4 and -0.4 and runs from 0 to 1.2 or from 0 to -1.2 in local coordinates.
  float x0 = std::numeric_limits<float>::infinity();
  for (const WingShape& shape : shapes) {
    for (const Vec2& q : shape.outline) x0 = std::min(x0, q.x);
  }
  // Without points x0 would still be infinite and so would the place of both pivots.
  if (!(x0 < std::numeric_limits<float>::infinity())) x0 = 0.0f;  // no points at all
  for (const float side : {1.0f, -1.0f}) {
    b.open_group(hinge({side * x0, 0.0f, 0.0f}, frequency, amplitude, side));
    for (const WingShape& shape : shapes) {
      std::vector<Vec2> local;
      local.reserve(shape.outline.size());
      // The outline itself is mirrored, not the part, so the part's scale stays positive on both
      // sides.
      for (const Vec2& q : shape.outline) local.push_back({side * (q.x - x0), q.z});
      const MeshIndex mesh = b.add_mesh(geom::make_gem(local, shape.thickness));
      put(b, mesh, {0.0f, shape.height, 0.0f}, kUnitScale, shape.material);
    }
    b.close_group();
  }
}

void add_eye_pair(DesignBuilder& b, float x, float y, float z, float size) {
  for (const float side : {-1.0f, 1.0f}) {
    put(b, b.prims.sphere_lo, {side * x, y, z}, uniform(size), 6);
    put(b, b.prims.sphere_lo, {side * 1.02f * x, y, z + 0.4f * size}, uniform(0.45f * size), 10);
  }
}

void add_fin_pair(DesignBuilder& b, const std::array<Vec2, 4>& outline, float thickness,
                  float offset, float hinge_z, float amplitude, float speed) {
  float x0 = outline[0].x;
  for (const Vec2& q : outline) x0 = std::min(x0, q.x);
  for (const float side : {1.0f, -1.0f}) {
    // The pivot takes up offset and x0, and the outline below gives x0 back. With x0 = 0.2 and
    // offset = 0.5 the pivot lies at 0.7, and a point at 0.6 becomes 0.4 locally and ends at 1.1,
    // which is 0.5 + 0.6.
    b.open_group(hinge({side * (offset + x0), 0.0f, hinge_z}, speed, amplitude, side));
    std::array<Vec2, 4> local;
    for (std::size_t i = 0; i < 4; ++i) {
      const float x = outline[i].x - x0;
      local[i] = {side > 0.0f ? x : -x, outline[i].z - hinge_z};
    }
    const MeshIndex mesh = b.add_mesh(geom::extrude_outline(local, thickness));
    put(b, mesh, {}, kUnitScale, 1);
    b.close_group();
  }
}

void place_in_frame(const Frame& frame, DesignBuilder& b, std::uint8_t material, Vec3 offset,
                    Vec3 size) {
  // Offset and part size both grow with the frame: at size 2 an offset of 1 along x moves the part
  // 2 units along the frame's turned x axis.
  const Vec3 moved = geom::rotate(frame.rotation, offset * frame.size);
  put(b, frame.mesh, frame.position + moved, size * frame.size, material, frame.rotation);
}

}  // namespace designs
