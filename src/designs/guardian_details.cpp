/*
 * Adds the fine detail of the Guardian ships to a DesignBuilder, and builds three further ships
 * completely. guardian_design_details switches on the kind, runs one function, and then applies
 * the surfacing step if asked. The detail functions for kinds 0 to 9 take their positions from the
 * hulls built in guardian.cpp, so sizes there and here have to change together. Small helpers lay
 * out the repeated patterns: rings of octahedra, rows of crest crystals, paired emitters and
 * spinning hoops. Functions that share a name with one in guardian.cpp do not clash, because both
 * sets are in unnamed namespaces.
 */
#include <array>
#include <cmath>
#include <cstddef>

#include "designs/crystal_details.hpp"
#include "designs/guardian.hpp"
#include "designs/guardian_shapes.hpp"
#include "designs/hull_details.hpp"
#include "designs/part_helpers.hpp"
#include "designs/surfacing.hpp"
#include "geom/shapes.hpp"
#include "util/mathf.hpp"

namespace designs {

using detail::put;
using detail::uniform;
using geom::kIdentity;
using geom::kQuarterX;
using geom::rotation_y;
using geom::rotation_z;
using guardian::gem;
using guardian::hull;
using guardian::kDownright;
using guardian::kUpright;
using guardian::radians;
using guardian::spin_group;
using guardian::sway_group;
using guardian::trimmed_hull;
using util::cos_f;
using util::sin_f;

namespace {

constexpr Vec3 kY{0.0f, 1.0f, 0.0f};
constexpr Vec3 kZ{0.0f, 0.0f, 1.0f};
constexpr std::array<float, 2> kSides{-1.0f, 1.0f};

// n small metal octahedra on an ellipse (half-axes a across, b up) around the hull axis.
void octa_ring(DesignBuilder& b, std::size_t n, float a, float bh, float y0, float z, float s) {
  for (std::size_t k = 0; k < n; ++k) {
    const float theta = geom::angle_step(static_cast<float>(k), static_cast<float>(n));
    put(b, b.prims.octa, {a * cos_f(theta), y0 + bh * sin_f(theta), z}, uniform(s), 3,
        rotation_z(theta));
  }
}

// n upright crystals along the keel line, largest toward the middle of the row.
void crest_gems(DesignBuilder& b, float size, std::size_t n, float y, float z0, float z1) {
  for (std::size_t i = 0; i < n; ++i) {
    // The half step centres each crystal in its share of the row, so none lands on z0 or z1. For n
    // = 3, t is 1/6, 1/2 and 5/6, and a row from −0.9 to 0.3 gets crystals at −0.7, −0.3 and 0.1.
    const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
    // The factor peaks at 1.1 in the middle and stays above 0.8 at the ends. For n = 3 it gives
    // 0.9, 1.1 and 0.9, so size 0.2 becomes 0.18, 0.22 and 0.18.
    const float f = (1.0f - std::fabs(t - 0.5f)) * 0.6f + 0.5f;
    const float q = size * f;
    // The outline scales with q but the thickness uses size, so all crystals in a row are equally
    // thick.
    gem(b, {{0.0f, -0.45f * q}, {q, -0.2f * q}, {0.6f * q, 0.35f * q}, {0.0f, 0.3f * q}},
        0.08f * size, 1, {0.0f, y, z0 + t * (z1 - z0)}, kUpright);
  }
}

// The ring lies flat by default, which suits an axis of kY. Calls that spin about kZ also pass
// kQuarterX, so that the ring still lies across its axis.
void orbit_ring(DesignBuilder& b, Vec3 centre, float radius, std::size_t n, float speed, float size,
                Vec3 axis, Quat tilt = kIdentity) {
  add_orbit_ring(b, centre, radius, n, speed, size, axis, tilt);
}

void twin_emitters(DesignBuilder& b, float x, float y, float z, float size) {
  for (const float s : kSides) add_emitter(b, {x * s, y, z}, size);
}

void former(DesignBuilder& b) {
  add_circuit_traces(b, 1.0f, 0.74f, 0.0f, -0.7f, 0.6f, 0.3f, 3);
  octa_ring(b, 10, 0.76f, 0.43f, 0.0f, -0.2f, 0.0455f);
  crest_gems(b, 0.2f, 3, 0.42f, -0.9f, 0.3f);
}

void irrlicht(DesignBuilder& b) {
  add_circuit_traces(b, 2.0f, 0.27f, 0.0f, -0.6f, 0.6f, 0.2f, 3);
  octa_ring(b, 8, 0.3f, 0.22f, 0.0f, 0.0f, 0.0325f);
  for (const float s : kSides)
    put(b, b.prims.sphere_lo, {1.32f * s, 0.0f, -1.1f}, uniform(0.05f), 6);
}

void klinge(DesignBuilder& b) {
  add_circuit_traces(b, 3.0f, 0.38f, 0.0f, -0.9f, 0.7f, 0.24f, 4);
  octa_ring(b, 10, 0.4f, 0.27f, 0.0f, -0.4f, 0.039f);
  crest_gems(b, 0.25f, 3, 0.26f, -1.2f, -0.2f);
  for (const float s : kSides) {
    put(b, b.prims.cube, {0.5f * s, 0.18f, 0.9f}, {0.02f, 0.02f, 0.6f}, 8, rotation_y(0.2f * s));
  }
}

void prisma(DesignBuilder& b) {
  octa_ring(b, 12, 0.75f, 0.75f, 0.0f, -1.0f, 0.065f);
  octa_ring(b, 12, 0.7f, 0.7f, 0.0f, 1.0f, 0.065f);
  add_circuit_traces(b, 4.0f, 0.62f, 0.0f, -1.2f, 1.2f, 0.4f, 4);
  orbit_ring(b, {}, 2.6f, 6, 0.6f, 0.3f, kZ, kQuarterX);
}

void stele(DesignBuilder& b) {
  add_circuit_traces(b, 5.0f, 0.93f, 0.0f, -2.4f, 2.4f, 0.6f, 7);
  crest_gems(b, 0.5f, 4, 1.2f, -2.8f, -1.4f);
  for (const float z : {-1.75f, 0.0f, 1.55f}) octa_ring(b, 16, 0.98f, 1.27f, 0.0f, z, 0.078f);
  orbit_ring(b, {0.0f, 0.2f, -0.5f}, 2.4f, 8, 0.4f, 0.35f, kY);
  // The pods from the main parts are centred at x ±0.98 and end at z 2.1, so each emitter sits
  // just ahead of a pod's front.
  twin_emitters(b, 0.98f, -0.6f, 2.2f, 0.25f);
}

void brecher(DesignBuilder& b) {
  add_circuit_traces(b, 6.0f, 1.08f, 0.0f, -1.8f, 1.4f, 0.45f, 5);
  crest_gems(b, 0.35f, 3, 0.78f, -2.1f, -1.0f);
  octa_ring(b, 14, 1.1f, 0.75f, 0.0f, -0.8f, 0.078f);
  octa_ring(b, 14, 1.0f, 0.68f, 0.0f, 0.9f, 0.078f);
}

void hueter(DesignBuilder& b) {
  // This hull is centred at y −0.2, so the traces and the octahedra below both take that offset.
  add_circuit_traces(b, 7.0f, 0.76f, -0.2f, -1.0f, 0.9f, 0.3f, 4);
  octa_ring(b, 12, 0.78f, 0.46f, -0.2f, -0.5f, 0.052f);
  orbit_ring(b, {0.0f, 0.3f, 0.0f}, 2.1f, 6, 0.5f, 0.22f, kY);
}

void archivarche(DesignBuilder& b) {
  add_circuit_traces(b, 8.0f, 2.78f, -0.4f, -5.5f, 5.0f, 0.8f, 12);
  // The second set follows the upper hull, not the main one: 1.8 is half its width of 3.6 and 1.2
  // is its centre height. aeon and monolith pair their two sets in the same way.
  add_circuit_traces(b, 8.5f, 1.8f, 1.2f, -4.5f, 3.0f, 0.6f, 8);
  crest_gems(b, 0.7f, 7, 2.1f, -5.5f, 2.0f);
  for (const float z : {-4.5f, -1.5f, 1.5f, 4.5f}) octa_ring(b, 22, 2.85f, 1.35f, 0.0f, z, 0.13f);
  orbit_ring(b, {}, 5.6f, 12, 0.18f, 0.6f, kY);
  twin_emitters(b, 2.0f, 0.3f, 5.5f, 0.35f);
}

void aeon(DesignBuilder& b) {
  add_circuit_traces(b, 9.0f, 3.45f, 0.2f, -9.0f, 8.0f, 1.2f, 18);
  add_circuit_traces(b, 9.5f, 2.0f, 2.0f, -7.5f, 3.5f, 0.9f, 10);
  crest_gems(b, 1.0f, 10, 3.3f, -9.0f, 4.0f);
  for (const float z : {-7.4f, -3.6f, 0.0f, 3.6f, 7.4f}) {
    octa_ring(b, 28, 3.55f, 2.15f, 0.0f, z, 0.169f);
  }
  orbit_ring(b, {0.0f, 0.0f, -1.0f}, 8.5f, 16, 0.12f, 0.9f, kY);
  // Turns against the bow ring of the main parts.
  orbit_ring(b, {0.0f, 0.0f, 14.4f}, 2.4f, 6, -0.8f, 0.35f, kZ, kQuarterX);
  twin_emitters(b, 2.6f, 1.2f, 9.0f, 0.5f);
}

void funke(DesignBuilder& b) {
  put(b, b.prims.cube, {0.0f, 0.16f, 0.0f}, {0.02f, 0.02f, 0.6f}, 8);
}

// A spinning hoop around the hull axis with six glowing shards on it.
void shard_hoop(DesignBuilder& b, float z, float speed, float octa_width, float octa_length) {
  spin_group(b, {0.0f, 0.0f, z}, kZ, speed);
  // The hoop is turned to face along the hull and looks the same at every angle of its spin, so
  // the shards are what makes the motion visible. Their radius repeats the hoop's 1.25, and the
  // two have to change together.
  put(b, b.prims.torus_thick, {}, uniform(1.25f), 3, kQuarterX);
  for (int k = 0; k < 6; ++k) {
    const float phi = radians(60.0f * static_cast<float>(k));
    put(b, b.prims.octa, {1.25f * cos_f(phi), 1.25f * sin_f(phi), 0.0f},
        {octa_width, octa_width, octa_length}, 6);
  }
  b.close_group();
}

void lanze(DesignBuilder& b) {
  trimmed_hull(b, {5.8f, 0.95f, 0.75f, 2.6f, {0.35f, 0.4f, 0.05f}}, 0, {});
  // Spans z 2.5 to 4.7, overlapping the main hull's end at 2.9, with the light exactly on its tip.
  hull(b, {2.2f, 0.16f, 0.16f, 2.0f, {1.0f, 0.0f, 0.05f}}, 3, {0.0f, 0.0f, 3.6f});
  put(b, b.prims.sphere_lo, {0.0f, 0.0f, 4.7f}, uniform(0.08f), 6);
  for (const float s : kSides) {
    // Each pod spans z −1.9 to 2.7, which places its drive block at −1.9 and its emitter at 2.75.
    // Across, it covers x 0.72 to 0.98, inside the hoop's radius of 1.25.
    hull(b, {4.6f, 0.26f, 0.42f, 3.5f, {0.6f, 0.5f, 0.4f}}, 1, {0.85f * s, -0.1f, 0.4f});
    put(b, b.prims.cube, {0.85f * s, 0.12f, 0.4f}, {0.05f, 0.03f, 4.0f}, 8);
    put(b, b.prims.cube, {0.71f * s, -0.1f, 0.4f}, {0.03f, 0.12f, 3.8f}, 8);
    add_emitter(b, {0.85f * s, -0.1f, 2.75f}, 0.22f);
    // The outer end at x 0.75 goes past the pod's inner face at 0.72, so the strut ends inside the
    // pod without a gap.
    add_strut(b, {0.42f * s, -0.05f, 1.2f}, {0.75f * s, -0.08f, 1.2f}, 0.07f, 3);
    add_strut(b, {0.42f * s, -0.05f, -0.6f}, {0.75f * s, -0.08f, -0.6f}, 0.07f, 3);
    add_drive_block(b, {0.85f * s, -0.1f, -1.9f}, 0.22f, 0.28f);
  }
  shard_hoop(b, 0.2f, 1.1f, 0.08f, 0.2f);
  gem(b, {{0.0f, -2.3f}, {0.75f, -1.9f}, {0.45f, 0.4f}, {0.0f, 0.9f}}, 0.14f, 1,
      {0.0f, 0.32f, -0.4f}, kUpright);
  gem(b, {{0.0f, -1.8f}, {0.5f, -1.5f}, {0.3f, 0.2f}, {0.0f, 0.6f}}, 0.12f, 1,
      {0.0f, -0.36f, -0.4f}, kDownright);
  add_drive_block(b, {0.0f, 0.0f, -2.92f}, 0.55f, 0.35f);
  add_circuit_traces(b, 50.0f, 0.47f, 0.0f, -1.8f, 1.6f, 0.3f, 5);
  octa_ring(b, 10, 0.48f, 0.38f, 0.0f, -1.2f, 0.052f);
  octa_ring(b, 10, 0.4f, 0.32f, 0.0f, 1.4f, 0.0455f);
}

void bastei(DesignBuilder& b) {
  trimmed_hull(b, {5.6f, 2.7f, 1.7f, 4.2f, {0.65f, 0.4f, 0.45f}}, 0, {});
  hull(b, {3.6f, 1.6f, 1.0f, 3.6f, {0.5f, 0.45f, 0.35f}}, 1, {0.0f, 0.85f, -0.4f});
  put(b, b.prims.sphere_lo, {0.0f, 1.5f, -0.4f}, uniform(0.35f), 6);
  spin_group(b, {0.0f, 0.3f, 0.0f}, kY, 0.35f);
  put(b, b.prims.torus_thick, {}, {2.6f, 1.5f, 2.9f}, 3);
  // The glowing band rides on top of the ring; at its middle the ring would hide it.
  put(b, b.prims.torus, {0.0f, 0.2f, 0.0f}, {2.45f, 1.0f, 2.75f}, 6);
  for (const float degrees : {45.0f, 135.0f, 225.0f, 315.0f}) {
    const float phi = radians(degrees);
    // The crystals follow an ellipse slightly wider than the ring's 2.6 by 2.9. At 45 degrees p is
    // (1.94, 0, 2.16). The line and the light reuse p, and all three are in the group, so they
    // travel together.
    const Vec3 p{2.75f * cos_f(phi), 0.0f, 3.05f * sin_f(phi)};
    gem(b, {{0.0f, -0.7f}, {0.32f, -0.45f}, {0.25f, 0.55f}, {0.0f, 0.9f}}, 0.3f, 0, p,
        rotation_y(-phi) * kUpright);
    put(b, b.prims.cube, p + Vec3{0.0f, 0.1f, 0.0f}, {0.04f, 0.9f, 0.04f}, 8);
    put(b, b.prims.sphere_lo, p + Vec3{0.0f, 0.75f, 0.0f}, uniform(0.1f), 6);
  }
  b.close_group();
  for (const float s : kSides) {
    add_emitter(b, {0.7f * s, 0.1f, 2.85f}, 0.28f);
    add_drive_block(b, {0.7f * s, 0.0f, -2.85f}, 0.5f, 0.45f);
    hull(b, {2.6f, 0.4f, 0.9f, 3.5f, {0.4f, 0.5f, 0.3f}}, 1, {1.33f * s, -0.1f, 0.4f});
    put(b, b.prims.cube, {1.55f * s, 0.1f, 0.4f}, {0.03f, 0.05f, 2.0f}, 8);
  }
  gem(b, {{0.0f, -1.9f}, {0.8f, -1.4f}, {0.5f, 0.6f}, {0.0f, 1.0f}}, 0.2f, 1, {0.0f, 1.3f, -0.6f},
      kUpright);
  add_circuit_traces(b, 60.0f, 1.3f, 0.0f, -1.9f, 1.6f, 0.45f, 6);
  crest_gems(b, 0.3f, 3, 1.32f, 0.6f, 1.8f);
  for (const float z : {-1.5f, 0.0f, 1.5f}) octa_ring(b, 16, 1.36f, 0.86f, 0.0f, z, 0.078f);
}

void monolith(DesignBuilder& b) {
  trimmed_hull(b, {15.0f, 4.4f, 3.0f, 3.2f, {0.55f, 0.38f, 0.2f}}, 0, {});
  hull(b, {9.0f, 2.6f, 1.8f, 3.4f, {0.5f, 0.45f, 0.2f}}, 1, {0.0f, 1.5f, -1.5f});
  for (const float s : kSides) {
    // Same half-period rule for the −x arm as side_phase in guardian.cpp, which is local to that
    // file.
    sway_group(b, {1.7f * s, 0.0f, 5.0f}, kY, 0.35f, 0.05f, s < 0.0f ? guardian::kPi : 0.0f);
    // Local z runs from 0 to 5.6, so the arm hinges at its rear end and reaches z 10.6 at rest.
    hull(b, {5.6f, 1.15f, 1.05f, 2.8f, {1.0f, 0.15f, 0.1f}}, 0, {0.0f, 0.0f, 2.8f});
    put(b, b.prims.cube, {0.0f, 0.5f, 2.3f}, {0.04f, 0.04f, 3.8f}, 8);
    b.close_group();
    // From here on the coordinates are the ship's own again, because the arm's group is closed.
    // The emitters and drive blocks therefore do not sway.
    add_emitter(b, {1.25f * s, 0.65f, 6.2f}, 0.32f);
    add_drive_block(b, {1.4f * s, 0.0f, -7.55f}, 0.8f, 0.6f);
    put(b, b.prims.cube, {2.05f * s, -0.3f, -0.5f}, {0.05f, 0.07f, 9.0f}, 8);
  }
  add_drive_block(b, {0.0f, 0.2f, -7.6f}, 0.9f, 0.7f);
  put(b, b.prims.sphere_lo, {0.0f, 0.0f, 9.3f}, uniform(0.75f), 6);
  shard_hoop(b, 8.8f, 0.7f, 0.1f, 0.25f);
  add_emitter(b, {0.0f, 2.45f, 2.6f}, 0.4f);
  gem(b, {{0.0f, -6.0f}, {2.3f, -4.6f}, {1.4f, 2.6f}, {0.0f, 4.0f}}, 0.38f, 1, {0.0f, 2.3f, -1.6f},
      kUpright);
  gem(b, {{0.0f, -4.0f}, {1.4f, -3.3f}, {0.8f, 1.4f}, {0.0f, 2.0f}}, 0.3f, 1, {0.0f, -1.4f, -1.4f},
      kDownright);
  const std::array<WingShape, 2> wings{
      WingShape{{{2.2f, -4.0f}, {5.2f, -6.0f}, {5.5f, -4.8f}, {2.4f, 1.4f}}, 0.3f, 0, -0.35f},
      WingShape{{{2.3f, 1.0f}, {2.9f, 0.8f}, {5.4f, -4.9f}, {5.2f, -5.1f}}, 0.18f, 1, -0.18f}};
  add_crystal_wings(b, wings, 0.06f, 0.35f);
  for (int i = 0; i < 5; ++i) {
    // Five lights per side, from z −5.0 to 3.8 in steps of 2.2.
    const float z = -5.0f + 2.2f * static_cast<float>(i);
    for (const float s : kSides)
      put(b, b.prims.sphere_lo, {2.15f * s, 0.45f, z}, uniform(0.12f), 5);
  }
  add_circuit_traces(b, 80.0f, 2.17f, 0.0f, -5.5f, 4.5f, 0.9f, 11);
  add_circuit_traces(b, 81.0f, 1.3f, 1.5f, -4.5f, 1.5f, 0.6f, 6);
  crest_gems(b, 0.6f, 6, 2.4f, -5.8f, 1.2f);
  for (const float z : {-4.6f, -1.6f, 1.4f, 4.2f}) octa_ring(b, 22, 2.22f, 1.52f, 0.0f, z, 0.13f);
  orbit_ring(b, {0.0f, 0.0f, -0.5f}, 6.4f, 12, 0.15f, 0.6f, kY);
}

}  // namespace

void guardian_design_details(DesignBuilder& b, std::uint8_t kind, Surfacing surfacing) {
  // Case numbers repeat the table order in guardian_design_parts. Kinds 17 to 19 have no entry
  // there, so their functions build hull and detail together.
  switch (kind) {
    case 0:
      former(b);
      break;
    case 1:
      irrlicht(b);
      break;
    case 2:
      klinge(b);
      break;
    case 3:
      prisma(b);
      break;
    case 4:
      stele(b);
      break;
    case 5:
      brecher(b);
      break;
    case 6:
      hueter(b);
      break;
    case 7:
      archivarche(b);
      break;
    case 8:
      aeon(b);
      break;
    case 9:
      funke(b);
      break;
    case 17:
      lanze(b);
      break;
    case 18:
      bastei(b);
      break;
    case 19:
      monolith(b);
      break;
    default:
      break;  // structures carry no detail
  }
  // Comes last so that the parts added above are already in the builder. The test stands outside
  // the switch, so with baked surfacing, the default, the call is also made for structures and for
  // kinds without a case.
  if (surfacing == Surfacing::baked) apply_surfaced_parts(b, 2, kind);
}

}  // namespace designs
