/*
 * Builds the base shapes of kinds 0 to 16. The entry point picks one builder by kind number, and
 * that builder appends scaled primitives, eyes, fins and tentacles to the DesignBuilder in a fixed
 * order. Pieces that move together go between open_group and close_group and are then placed
 * relative to the pivot. Tentacles are aimed by a pitch and a yaw: a pitch of half pi stands
 * upright and a yaw of 0 heads for -z, so the ring loops derive each yaw from the angle of the
 * root.
 */
#include "designs/skarrnid.hpp"

#include <array>
#include <cstdint>

#include "designs/assemblies.hpp"
#include "designs/part_helpers.hpp"
#include "designs/skarrnid_shapes.hpp"
#include "geom/shapes.hpp"
#include "util/mathf.hpp"

namespace designs {

using detail::put;
using detail::uniform;
using geom::angle_step;
using skarrnid::kHalfPi;
using skarrnid::kPi;
using skarrnid::kRx90;
using skarrnid::tentacle;
using util::cos_f;
using util::sin_f;

namespace {

// The -x part of a pair is added first, which fixes the order in the part list.
constexpr std::array<float, 2> kSides{-1.0f, 1.0f};

float step(int i, int n) {
  return angle_step(static_cast<float>(i), static_cast<float>(n));
}

// A pivot turning about the vertical axis. Amplitude and phase keep the defaults of PartGroup; the
// wings of schwarmgebaerer set both to sway instead.
PartGroup spinner(Vec3 at, float speed) {
  PartGroup g;
  g.translation = at;
  g.axis = {0.0f, 1.0f, 0.0f};
  g.speed = speed;
  return g;
}

void ernter(DesignBuilder& b) {
  // In kinds 0 to 9 the first put is the main body, and the detail pass repeats its centre and
  // radii by hand as a Body. Change both together, or veins and spines will float above the hull
  // or sink into it.
  put(b, b.prims.blob0, {0.0f, 0.0f, 0.45f}, {0.75f, 0.6f, 1.25f}, 0);
  put(b, b.prims.blob1, {0.0f, -0.22f, 0.2f}, {0.6f, 0.35f, 0.9f}, 1);
  put(b, b.prims.torus, {0.0f, 0.0f, 0.7f}, {0.7f, 0.58f, 0.6f}, 8, kRx90);
  add_eye_pair(b, 0.42f, 0.12f, -0.35f, 0.11f);
  add_tentacle_ring(b, {0.0f, -0.05f, -0.55f}, 5, 0.25f, 0.2f, 0.35f, 1.6f, 0.15f, 2, 0.3f);
  // Feelers pointing forward and out.
  for (const float s : kSides) {
    // A yaw of 0 would trail to the rear. Nearly half a turn brings the feeler forward, and the
    // missing 0.35 splays it outward, with s mirroring the pair.
    tentacle(b, {0.25f * s, -0.35f, 0.9f}, -0.2f, -s * (kPi - 0.35f), 0.9f, 0.07f, 0.4f,
             s < 0.0f ? 2.0f : 4.0f, 0, 0.3f);
  }
  put(b, b.prims.sphere_lo, {0.0f, -0.3f, 1.55f}, uniform(0.16f), 5);
}

void flimmer(DesignBuilder& b) {
  put(b, b.prims.blob2, {0.0f, 0.0f, 0.5f}, {0.42f, 0.36f, 1.15f}, 0);
  add_fin_pair(b, {{{0.0f, 1.2f}, {0.85f, 0.7f}, {0.9f, 0.3f}, {0.0f, 0.15f}}}, 0.05f, 0.2f, 0.6f,
               0.35f, 2.2f);
  add_eye_pair(b, 0.25f, 0.08f, -0.2f, 0.08f);
  for (const float s : kSides) {
    tentacle(b, {0.12f * s, 0.0f, -0.5f}, 0.0f, 0.15f * s, 2.4f, 0.08f, 0.25f * s,
             s < 0.0f ? 0.0f : 2.0f, 3, 0.3f);
  }
  add_tentacle_ring(b, {0.0f, 0.0f, -0.45f}, 3, 0.12f, 0.1f, 0.25f, 1.0f, 0.06f, 0, 1.7f);
}

void dorn(DesignBuilder& b) {
  put(b, b.prims.blob1, {0.0f, 0.0f, 0.5f}, {0.6f, 0.48f, 1.35f}, 0);
  add_fin_pair(b, {{{0.0f, 1.3f}, {1.3f, 0.5f}, {1.4f, 0.1f}, {0.0f, -0.2f}}}, 0.06f, 0.35f, 0.5f,
               0.3f, 1.8f);
  put(b, b.prims.torus, {0.0f, 0.0f, 0.2f}, {0.58f, 0.47f, 0.5f}, 5, kRx90);
  add_eye_pair(b, 0.36f, 0.1f, -0.4f, 0.1f);
  add_tentacle_ring(b, {0.0f, 0.0f, -0.6f}, 6, 0.24f, 0.2f, 0.3f, 1.8f, 0.12f, 2, 0.6f);
}

void splitterling(DesignBuilder& b) {
  put(b, b.prims.blob2, {0.0f, 0.25f, 0.0f}, {1.2f, 1.0f, 1.25f}, 0);
  put(b, b.prims.blob0, {0.0f, -0.45f, 0.0f}, {1.05f, 0.5f, 1.05f}, 1);
  put(b, b.prims.torus, {0.0f, -0.2f, 0.0f}, {1.15f, 1.0f, 1.15f}, 5);
  add_eye_pair(b, 0.55f, 0.3f, 0.85f, 0.15f);
  // A skirt reaching outward and down.
  for (int i = 0; i < 8; ++i) {
    const float theta = step(i, 8);
    // Adding pi to the angle points the tentacle away from the centre; theta alone would aim it
    // back inward from a root at (sin, cos). Even and odd indices bend by 0.5 and 0.25, so
    // neighbours hang differently.
    tentacle(b, {0.85f * sin_f(theta), -0.5f, 0.85f * cos_f(theta)}, -0.55f, theta + kPi, 2.3f,
             0.2f, i % 2 == 0 ? 0.5f : 0.25f, 1.3f * static_cast<float>(i), 3, 0.25f);
  }
}

void sichelherz(DesignBuilder& b) {
  put(b, b.prims.blob1, {0.0f, 0.0f, 0.3f}, {1.75f, 1.25f, 1.85f}, 0);
  put(b, b.prims.blob0, {0.0f, -0.55f, 0.3f}, {1.45f, 0.6f, 1.5f}, 1);
  put(b, b.prims.sphere_lo, {0.0f, 0.55f, 1.15f}, uniform(0.5f), 5);
  put(b, b.prims.torus, {0.0f, 0.55f, 1.15f}, uniform(0.75f), 5, kRx90);
  // A unit quaternion: 2 * (0.49325 + 0.00676) is 1 to rounding, and it must stay so if the tilt
  // changes. The next two blades share it and their position, which keeps the smaller one nested
  // in the larger.
  constexpr Quat kSickle{0.702314f, 0.082192f, -0.082192f, 0.702314f};
  put(b, b.prims.blade, {0.0f, -0.15f, 0.4f}, {2.7f, 2.7f, 2.2f}, 1, kSickle);
  put(b, b.prims.blade, {0.0f, -0.15f, 0.4f}, {2.45f, 2.45f, 0.6f}, 5, kSickle);
  put(b, b.prims.blade, {0.0f, 0.55f, 0.2f}, {1.55f, 1.55f, 1.4f}, 1,
      Quat{0.0f, 0.70710677f, 0.0f, 0.70710677f});
  // The heights follow 1.2 + 0.15 * sin(0.9 * i), so the third is 1.2 + 0.15 * 0.97385 = 1.346077,
  // while z advances by 0.55.
  constexpr std::array<Vec3, 4> kBackRow{{{0.0f, 1.2f, -0.6f},
                                          {0.0f, 1.317499f, -0.05f},
                                          {0.0f, 1.346077f, 0.5f},
                                          {0.0f, 1.264107f, 1.05f}}};
  for (const Vec3& p : kBackRow) put(b, b.prims.sphere_lo, p, uniform(0.11f), 5);
  add_eye_pair(b, 0.85f, 0.25f, -1.0f, 0.17f);
  add_tentacle_ring(b, {0.0f, -0.25f, -1.3f}, 4, 0.65f, 0.4f, 0.45f, 2.4f, 0.34f, 2, 0.5f);
}

void saeurekeim(DesignBuilder& b) {
  put(b, b.prims.blob1, {0.0f, 0.1f, 0.3f}, {1.5f, 1.3f, 1.8f}, 0);
  // The ring lies across the long axis, centred on the body's own height of 0.1. The i % 3 term
  // staggers it lengthwise over z = -0.1, 0.3 and 0.7, with three nodules at each.
  for (int i = 0; i < 9; ++i) {
    const float theta = step(i, 9);
    put(b, b.prims.sphere_lo,
        {1.25f * cos_f(theta), 0.1f + 1.05f * sin_f(theta),
         -0.1f + 0.4f * static_cast<float>(i % 3)},
        uniform(0.17f), 5);
  }
  put(b, b.prims.torus, {0.0f, 0.25f, 0.3f}, {1.45f, 1.6f, 1.75f}, 5);
  put(b, b.prims.sphere_lo, {0.0f, -0.1f, 2.05f}, uniform(0.3f), 5);
  add_eye_pair(b, 0.75f, 0.25f, -1.1f, 0.14f);
  add_tentacle_ring(b, {0.0f, -0.2f, -1.2f}, 6, 0.6f, 0.45f, 0.4f, 2.0f, 0.28f, 2, 0.9f);
}

void heilknospe(DesignBuilder& b) {
  put(b, b.prims.blob2, {0.0f, 0.5f, 0.0f}, {1.4f, 0.75f, 1.4f}, 0);
  put(b, b.prims.blob0, {0.0f, 0.05f, 0.0f}, {1.2f, 0.3f, 1.2f}, 1);
  put(b, b.prims.sphere_lo, {0.0f, 0.5f, 0.0f}, uniform(0.55f), 6);
  put(b, b.prims.torus, {0.0f, 0.05f, 0.0f}, {1.3f, 1.0f, 1.3f}, 6);
  // Hanging down and leaning along the rim: a swirl.
  for (int i = 0; i < 10; ++i) {
    const float theta = step(i, 10);
    // With roots at (cos, sin), a yaw of -theta runs along the rim instead of in or out: at theta
    // 0 the root is on +x and the lean goes toward -z.
    tentacle(b, {cos_f(theta), -0.1f, sin_f(theta)}, -(kHalfPi - 0.2f), -theta, 2.6f, 0.08f, -0.25f,
             0.7f * static_cast<float>(i), 2, 0.15f);
  }
  // Inside the group an empty translation means the pivot itself, so the torus turns in place,
  // level with the bulb at y 0.5.
  b.open_group(spinner({0.0f, 0.5f, 0.0f}, 0.8f));
  put(b, b.prims.torus, {}, {0.9f, 2.0f, 0.9f}, 8);
  b.close_group();
}

void schwarmgebaerer(DesignBuilder& b) {
  put(b, b.prims.blob2, {0.0f, 0.0f, 0.5f}, {3.2f, 1.3f, 5.2f}, 0);
  put(b, b.prims.blob0, {0.0f, -0.6f, 0.5f}, {2.6f, 0.6f, 4.4f}, 1);
  for (const float s : kSides) {
    PartGroup wing;
    wing.translation = {2.6f * s, -0.1f, 0.6f};
    wing.axis = {0.0f, 0.0f, 1.0f};
    wing.speed = 0.9f;
    wing.amplitude = 0.22f;
    // Both wings sway about +z, so equal angles would lift one tip and lower the other. Half a
    // turn of phase negates the angle of the -x wing, and the tips rise and fall together.
    wing.phase = s < 0.0f ? kPi : 0.0f;
    b.open_group(wing);
    // Points are relative to the shoulder pivot. Since s mirrors them, each wing gets a mesh of
    // its own.
    const std::array<Vec2, 5> outline{
        {{0.0f, 3.2f}, {3.6f * s, 1.2f}, {5.6f * s, -1.4f}, {4.6f * s, -2.2f}, {0.0f, -3.0f}}};
    put(b, b.add_mesh(geom::extrude_outline(outline, 0.28f)), {}, kUnitScale, 0);
    for (int j = 0; j < 4; ++j) {
      const float f = static_cast<float>(j);
      // Dividing by 3 puts the first and last of the four nodules at the ends of the run: x from
      // 3.6 to 5.5 and z from 1.2 to -1.4, close along the front edge of the outline.
      put(b, b.prims.sphere_lo, {(3.6f + 1.9f * f / 3.0f) * s, 0.1f, 1.2f - 2.6f * f / 3.0f},
          uniform(0.22f), 5);
    }
    b.close_group();
  }
  for (int k = 0; k < 5; ++k) {
    const float z = -2.0f + 1.15f * static_cast<float>(k);
    for (const float s : kSides) {
      put(b, b.prims.blob1, {0.85f * s, 1.0f, z}, {0.55f, 0.45f, 0.6f}, 1);
      put(b, b.prims.sphere_lo, {0.85f * s, 1.25f, z}, uniform(0.32f), 6);
    }
  }
  put(b, b.prims.torus, {0.0f, 0.2f, -4.4f}, {1.1f, 0.8f, 1.1f}, 5, kRx90);
  put(b, b.prims.sphere_lo, {0.0f, 0.2f, -4.5f}, uniform(0.6f), 6);
  add_eye_pair(b, 1.6f, 0.35f, 4.6f, 0.26f);
  constexpr std::array<float, 3> kLengths{8.5f, 10.0f, 11.5f};
  for (int i = 0; i < 8; ++i) {
    const float fi = static_cast<float>(i);
    // The roots span x = -1.925 to 1.925 evenly about the middle, and the bend runs from -0.15 to
    // 0.15 in step with them.
    const float x = -1.925f + 0.55f * fi;
    tentacle(b, {x, -0.6f, -3.8f}, 0.15f, 0.05f * x, kLengths[i % 3], 0.14f,
             (fi - 3.5f) * 0.3f / 7.0f, 9.0f + fi, 3, 0.25f);
  }
}

void schwarmkoloss(DesignBuilder& b) {
  put(b, b.prims.blob0, {0.0f, 0.0f, 2.5f}, {4.2f, 3.2f, 8.5f}, 0);
  put(b, b.prims.blob2, {0.0f, -1.5f, 2.0f}, {3.4f, 1.6f, 7.0f}, 1);
  put(b, b.prims.blob1, {0.0f, 1.6f, -1.5f}, {2.4f, 2.0f, 3.2f}, 0);
  put(b, b.prims.torus, {0.0f, 0.0f, 0.5f}, {4.3f, 3.354f, 4.3f}, 8, kRx90);
  put(b, b.prims.torus, {0.0f, 0.0f, 5.0f}, {3.6f, 2.808f, 3.6f}, 8, kRx90);
  skarrnid::add_horn_ridge(
      b, {8, -2.5f, 1.45f, 2.2f, 4.8f, 3.0f, 7.0f, 3.0f, 0.45f, 0.6f, 2.9f, 0.4f, 0.22f});
  skarrnid::add_flank_glands(b, 8, -1.0f, 1.3f, 3.9f, 0.3f, -0.2f, 0.3f);
  add_fin_pair(b, {{{0.0f, 9.5f}, {2.8f, 6.0f}, {3.0f, 3.0f}, {0.0f, 2.0f}}}, 0.2f, 3.4f, 5.5f,
               0.14f, 0.55f);
  add_eye_pair(b, 2.4f, 0.9f, -3.6f, 0.42f);
  add_eye_pair(b, 2.75f, 0.7f, -2.6f, 0.34f);
  add_eye_pair(b, 3.1f, 0.5f, -1.6f, 0.26f);
  // Great arms from the rear flanks, the upper pair first. Turned toward the middle they would
  // run through the body, so each leaves its own flank forward and outward and curls in.
  const float reach = kPi - 1.05f;
  tentacle(b, {-2.6f, 0.6f, -4.2f}, -0.15f, reach, 13.0f, 0.85f, 0.55f, 11.0f, 6, 0.1f);
  tentacle(b, {2.6f, 0.6f, -4.2f}, -0.15f, -reach, 13.0f, 0.85f, -0.55f, 12.0f, 6, 0.1f);
  tentacle(b, {-2.6f, -1.2f, -4.2f}, 0.2f, reach, 13.0f, 0.85f, 0.55f, 13.0f, 6, 0.1f);
  tentacle(b, {2.6f, -1.2f, -4.2f}, 0.2f, -reach, 13.0f, 0.85f, -0.55f, 14.0f, 6, 0.1f);
  add_tentacle_ring(b, {0.0f, -0.3f, -5.0f}, 6, 1.6f, 1.2f, 0.25f, 9.0f, 0.5f, 4, 0.1f);
}

void sporling(DesignBuilder& b) {
  put(b, b.prims.blob1, {0.0f, 0.0f, 0.2f}, {0.34f, 0.3f, 0.55f}, 0);
  put(b, b.prims.sphere_lo, {0.0f, 0.0f, 0.6f}, uniform(0.12f), 5);
  add_tentacle_ring(b, {0.0f, 0.0f, -0.25f}, 3, 0.1f, 0.08f, 0.3f, 0.8f, 0.07f, 0, 0.5f);
}

void nexus(DesignBuilder& b) {
  put(b, b.prims.blob0, {}, {8.5f, 3.2f, 8.5f}, 0);
  put(b, b.prims.blob2, {0.0f, 2.2f, 0.0f}, {5.5f, 2.6f, 5.5f}, 1);
  put(b, b.prims.blob1, {0.0f, 4.2f, 0.0f}, {3.0f, 2.0f, 3.0f}, 0);
  put(b, b.prims.torus, {0.0f, 0.6f, 0.0f}, {8.0f, 5.0f, 8.0f}, 5);
  put(b, b.prims.torus, {0.0f, 2.8f, 0.0f}, {5.0f, 4.0f, 5.0f}, 8);
  // Rising and leaning slightly inward, long and short in turn.
  for (int i = 0; i < 9; ++i) {
    const float theta = step(i, 9);
    // Nine is odd, so indices 8 and 0 are both even: there are five long tentacles and four short
    // ones, and two long ones stand side by side at the seam.
    const bool even = i % 2 == 0;
    const float r = even ? 6.2f : 4.6f;
    tentacle(b, {r * sin_f(theta), 1.5f, r * cos_f(theta)}, kHalfPi - 0.15f, theta,
             even ? 10.0f : 7.0f, 0.75f, 0.35f, 1.1f * static_cast<float>(i), 4, 0.12f);
    put(b, b.prims.sphere_lo, {(r + 1.0f) * sin_f(theta), 0.8f, (r + 1.0f) * cos_f(theta)},
        uniform(0.4f), 5);
  }
  b.open_group(spinner({0.0f, 6.6f, 0.0f}, 0.4f));
  put(b, b.prims.sphere_lo, {}, uniform(1.8f), 5);
  put(b, b.prims.torus, {}, {2.6f, 1.5f, 2.6f}, 6);
  b.close_group();
}

void sporenblase(DesignBuilder& b) {
  put(b, b.prims.blob2, {0.0f, -0.4f, 0.0f}, {3.6f, 1.0f, 3.6f}, 0);
  const std::array<MeshIndex, 3> blobs{b.prims.blob0, b.prims.blob1, b.prims.blob2};
  for (int i = 0; i < 5; ++i) {
    const float phi = 0.4f + step(i, 5);
    const float y = i % 2 == 0 ? 0.9f : 1.3f;
    // The five sacs use the blob shapes in the order 0, 1, 2, 0, 1, while their height alternates
    // between 0.9 and 1.3.
    put(b, blobs[static_cast<std::size_t>(i % 3)], {1.8f * cos_f(phi), y, 1.8f * sin_f(phi)},
        {1.0f, 1.5f, 1.0f}, 1);
    put(b, b.prims.sphere_lo, {2.25f * cos_f(phi), 1.2f, 2.25f * sin_f(phi)}, uniform(0.35f), 5);
  }
  put(b, b.prims.torus, {0.0f, 0.1f, 0.0f}, {3.2f, 2.0f, 3.2f}, 8);
  for (int i = 0; i < 3; ++i) {
    const float theta = step(i, 3);
    tentacle(b, {0.6f * sin_f(theta), 0.6f, 0.6f * cos_f(theta)}, kHalfPi - 0.3f, theta, 3.2f,
             0.25f, 0.4f, 2.0f * static_cast<float>(i), 2, 0.2f);
  }
}

void brutring(DesignBuilder& b) {
  put(b, b.prims.blob0, {0.0f, -1.2f, 0.0f}, {8.5f, 1.4f, 8.5f}, 2);
  put(b, b.prims.cyl, {0.0f, -0.3f, 0.0f}, {6.0f, 0.2f, 6.0f}, 8);
  put(b, b.prims.torus, {0.0f, -0.1f, 0.0f}, {6.0f, 4.0f, 6.0f}, 5);
  for (int i = 0; i < 10; ++i) {
    const float theta = step(i, 10);
    // Roots at (sin, cos) with a yaw of theta lean toward the centre, here by only 0.1 off
    // upright, so the ring closes in slightly over the deck.
    tentacle(b, {7.0f * sin_f(theta), -0.2f, 7.0f * cos_f(theta)}, kHalfPi - 0.1f, theta, 7.5f,
             0.55f, -0.55f, 0.8f * static_cast<float>(i), 3, 0.1f);
  }
}

void gebaerknoten(DesignBuilder& b) {
  put(b, b.prims.blob0, {0.0f, -0.5f, 0.0f}, {9.0f, 2.2f, 9.0f}, 0);
  put(b, b.prims.cyl, {0.0f, 0.6f, 0.0f}, {5.5f, 0.15f, 5.5f}, 8);
  // Leaning outward.
  constexpr std::array<Vec3, 4> kRoots{
      {{-6.0f, 0.5f, -3.0f}, {6.0f, 0.5f, -3.0f}, {-6.0f, 0.5f, 3.0f}, {6.0f, 0.5f, 3.0f}}};
  constexpr std::array<float, 4> kPhases{-3.0f, -1.0f, 1.0f, 3.0f};
  for (std::size_t i = 0; i < kRoots.size(); ++i) {
    // The yaw depends only on the sign of x, so both arms of a side lean straight out along x and
    // z merely spaces them. Each arm has its own phase, which keeps the four from matching.
    tentacle(b, kRoots[i], kHalfPi - 0.2f, kRoots[i].x < 0.0f ? kHalfPi : -kHalfPi, 11.0f, 0.9f,
             1.9f, kPhases[i], 5, 0.06f);
  }
  for (int i = 0; i < 4; ++i) {
    const float phi = 0.6f + step(i, 4);
    put(b, b.prims.blob1, {4.5f * cos_f(phi), 1.2f, 4.5f * sin_f(phi)}, {1.0f, 1.3f, 1.0f}, 1);
    put(b, b.prims.sphere_lo, {5.4f * cos_f(phi), 1.4f, 5.4f * sin_f(phi)}, uniform(0.4f), 5);
  }
  put(b, b.prims.sphere_lo, {0.0f, 3.0f, 0.0f}, uniform(1.2f), 5);
}

void stachelwurz(DesignBuilder& b) {
  put(b, b.prims.blob1, {0.0f, -0.2f, 0.0f}, {2.4f, 1.1f, 2.4f}, 0);
  put(b, b.prims.torus, {0.0f, 0.3f, 0.0f}, {1.8f, 1.2f, 1.8f}, 8);
  tentacle(b, {0.0f, 0.5f, 0.0f}, kHalfPi, 0.0f, 7.0f, 0.6f, 0.0f, 0.7f, 3, 0.08f);
  // The tip bulb sways with the stalk: it goes into the stalk's pivot, at the tube's tip.
  b.current_group = static_cast<GroupIndex>(b.groups.size() - 1);
  // Sideways offset of the tube's tip in pivot space, where the stalk runs along -z. The 7.0 and
  // 0.7 repeat the length and phase passed to tentacle and must change with them. Here sin(8.24)
  // is about 0.93, which gives 0.39.
  const float x_tip = 0.06f * 7.0f * sin_f(6.2831855f * 1.2f + 0.7f);
  put(b, b.prims.sphere_lo, {x_tip, 0.0f, -7.0f}, uniform(0.85f), 5);
  put(b, b.prims.sphere_lo, {x_tip, 0.35f, -7.0f}, uniform(0.35f), 10);
  // Closed before the small tentacles are built, since they must not move with the stalk.
  b.close_group();
  for (int i = 0; i < 3; ++i) {
    const float theta = step(i, 3);
    tentacle(b, {1.2f * sin_f(theta), 0.2f, 1.2f * cos_f(theta)}, kHalfPi - 0.6f, theta, 2.5f, 0.3f,
             0.5f, static_cast<float>(i), 1, 0.2f);
  }
}

void sinnesknoten(DesignBuilder& b) {
  put(b, b.prims.blob2, {0.0f, -0.2f, 0.0f}, {5.5f, 1.3f, 5.5f}, 1);
  put(b, b.prims.blob1, {0.0f, 1.8f, 0.0f}, {4.0f, 3.0f, 4.0f}, 0);
  for (int i = 0; i < 7; ++i) {
    const float theta = step(i, 7);
    const float y = i % 2 == 0 ? 2.6f : 3.2f;
    put(b, b.prims.sphere_lo, {2.9f * cos_f(theta), y, 2.9f * sin_f(theta)}, uniform(0.28f), 5);
  }
  put(b, b.prims.sphere_lo, {0.0f, 4.7f, 0.0f}, uniform(0.9f), 6);
  // Feelers rising and leaning outward.
  for (int i = 0; i < 6; ++i) {
    const float phi = 0.3f + step(i, 6);
    // Roots are at (cos, sin) here, so outward is -(phi + half pi): at phi 0 that quarter turn
    // swings -z onto +x.
    tentacle(b, {2.4f * cos_f(phi), 2.8f, 2.4f * sin_f(phi)}, kHalfPi - 0.55f, -(phi + kHalfPi),
             5.0f, 0.32f, 0.5f, 1.1f * static_cast<float>(i), 3, 0.16f);
  }
}

void gaerblase(DesignBuilder& b) {
  put(b, b.prims.blob2, {0.0f, -0.2f, 0.0f}, {4.2f, 1.0f, 4.2f}, 1);
  put(b, b.prims.blob0, {0.0f, 1.8f, 0.0f}, {2.9f, 2.5f, 2.9f}, 0);
  put(b, b.prims.sphere_lo, {0.0f, 2.0f, 0.0f}, uniform(1.5f), 6);
  for (int i = 0; i < 5; ++i) {
    const float theta = step(i, 5);
    const float y = i % 2 == 0 ? 1.2f : 2.0f;
    put(b, b.prims.sphere_lo, {2.4f * cos_f(theta), y, 2.4f * sin_f(theta)}, uniform(0.25f), 5);
  }
  // Roots reaching outward and slightly down.
  for (int i = 0; i < 4; ++i) {
    const float phi = 0.4f + step(i, 4);
    // The outward yaw of sinnesknoten again; the negative pitch is what sends these below the
    // horizontal.
    tentacle(b, {2.6f * cos_f(phi), 0.3f, 2.6f * sin_f(phi)}, -0.25f, -(phi + kHalfPi), 3.2f, 0.32f,
             -0.3f, 1.3f * static_cast<float>(i), 2, 0.12f);
  }
}

}  // namespace

void skarrnid_design_parts(DesignBuilder& b, std::uint8_t kind) {
  using Build = void (*)(DesignBuilder&);
  // The position in the table is the kind number, and the first ten entries must agree with cases
  // 0 to 9 of the detail pass. Kinds 17 to 19 are built whole over there, so an entry for one of
  // them here would give it a second body.
  static constexpr std::array<Build, 17> kBuilds{
      ernter,     flimmer,         dorn,          splitterling, sichelherz, saeurekeim,
      heilknospe, schwarmgebaerer, schwarmkoloss, sporling,     nexus,      sporenblase,
      brutring,   gebaerknoten,    stachelwurz,   sinnesknoten, gaerblase};
  if (kind < kBuilds.size()) kBuilds[kind](b);
}

}  // namespace designs
