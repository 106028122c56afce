/*
 * Adds the second layer of a design. For kinds 0 to 9 a routine places a selection of veins,
 * spines, blisters, plates and pincers on an ellipsoid that repeats the base body; for kinds 17 to
 * 19 it builds the base parts too, since the base table stops at 16. Small wrappers unpack a Body
 * for the shared detail builders. The entry point runs the surfacing step last, after the chosen
 * routine has added its parts.
 */
#include <array>
#include <cmath>
#include <cstdint>

#include "designs/assemblies.hpp"
#include "designs/organic_details.hpp"
#include "designs/part_helpers.hpp"
#include "designs/skarrnid.hpp"
#include "designs/skarrnid_shapes.hpp"
#include "designs/surfacing.hpp"
#include "geom/shapes.hpp"
#include "util/mathf.hpp"

namespace designs {

using detail::put;
using detail::uniform;
using skarrnid::kHalfPi;
using skarrnid::kPi;
using skarrnid::kRx90;
using skarrnid::tentacle;

namespace {

constexpr std::array<float, 2> kSides{-1.0f, 1.0f};

// The body the details grow on: centre and radii of the design's first part.
struct Body {
  // For kinds 0 to 9 these values are copied by hand from the base builder, and nothing checks
  // that they still agree.
  Vec3 centre;
  Vec3 radii;
};

void veins(DesignBuilder& b, const Body& e, std::uint64_t count, float seed, float size,
           std::uint8_t material, bool upper_only) {
  add_veins(b, e.centre, e.radii, count, seed, size, material, upper_only);
}
void blisters(DesignBuilder& b, const Body& e, std::uint64_t count, float seed, float size) {
  add_blisters(b, e.centre, e.radii, count, seed, size);
}
void spines(DesignBuilder& b, const Body& e, std::uint64_t count, float seed, float length,
            float thickness, std::uint8_t material, bool upper_only) {
  add_spines(b, e.centre, e.radii, count, seed, length, thickness, material, upper_only);
}
void plates(DesignBuilder& b, const Body& e, std::uint64_t count, std::uint8_t first_variant) {
  add_dorsal_plates(b, e.centre, e.radii, count, first_variant);
}

// Values for the upper_only argument, which narrows the starting angle of veins and the angle of
// spines. Blisters take no such flag and go all the way round.
constexpr bool kUpper = true;
constexpr bool kAround = false;

void ernter(DesignBuilder& b) {
  const Body e{{0.0f, 0.0f, 0.45f}, {0.75f, 0.6f, 1.25f}};
  // Each scatter call of a design has its own seed. Two calls sharing one would draw the same hash
  // values for their first item, and the two details would line up there.
  veins(b, e, 5, 1.0f, 0.035f, 5, kAround);
  blisters(b, e, 4, 2.0f, 0.06f);
  // The pincers are rooted inside the hull: (0.25 / 0.75)^2 + (0.25 / 0.6)^2 + (0.9 / 1.25)^2 is
  // about 0.80, below 1, so the joints start beneath the skin.
  add_mandibles(b, {0.0f, -0.25f, 1.35f}, 0.55f, 0.25f);
  // This brings the detail to eighteen parts: one vein mesh, eight for the blisters, four pincer
  // segments and five spines.
  spines(b, e, 5, 3.0f, 0.25f, 0.04f, 2, kUpper);
}

void flimmer(DesignBuilder& b) {
  const Body e{{0.0f, 0.0f, 0.5f}, {0.42f, 0.36f, 1.15f}};
  veins(b, e, 4, 4.0f, 0.022f, 5, kAround);
  spines(b, e, 6, 5.0f, 0.22f, 0.03f, 2, kUpper);
  // Starting at variant 1, the three plates use blob1, blob2 and blob0 in turn.
  plates(b, e, 3, 1);
}

void dorn(DesignBuilder& b) {
  const Body e{{0.0f, 0.0f, 0.5f}, {0.6f, 0.48f, 1.35f}};
  veins(b, e, 6, 6.0f, 0.03f, 5, kAround);
  plates(b, e, 4, 0);
  spines(b, e, 8, 7.0f, 0.35f, 0.05f, 2, kUpper);
  add_mandibles(b, {0.0f, -0.15f, 1.6f}, 0.6f, 0.18f);
  blisters(b, e, 3, 8.0f, 0.05f);
}

void splitterling(DesignBuilder& b) {
  const Body e{{0.0f, 0.25f, 0.0f}, {1.2f, 1.0f, 1.25f}};
  veins(b, e, 6, 9.0f, 0.045f, 8, kUpper);
  // One vein call makes one mesh with one material, so veins of a second material need a call, and
  // a seed, of their own.
  veins(b, e, 3, 9.5f, 0.035f, 5, kUpper);
  spines(b, e, 14, 10.0f, 0.55f, 0.07f, 2, kUpper);
  blisters(b, e, 6, 11.0f, 0.09f);
  plates(b, e, 4, 2);
  add_mandibles(b, {0.0f, -0.1f, 1.15f}, 0.8f, 0.35f);
}

void sichelherz(DesignBuilder& b) {
  const Body e{{0.0f, 0.0f, 0.3f}, {1.75f, 1.25f, 1.85f}};
  veins(b, e, 9, 12.0f, 0.055f, 8, kAround);
  veins(b, e, 4, 13.0f, 0.045f, 5, kUpper);
  spines(b, e, 16, 14.0f, 0.7f, 0.09f, 2, kUpper);
  blisters(b, e, 8, 15.0f, 0.12f);
  plates(b, e, 5, 1);
  add_mandibles(b, {0.0f, -0.4f, 1.9f}, 1.1f, 0.5f);
}

void saeurekeim(DesignBuilder& b) {
  const Body e{{0.0f, 0.1f, 0.3f}, {1.5f, 1.3f, 1.8f}};
  veins(b, e, 8, 16.0f, 0.05f, 8, kAround);
  veins(b, e, 3, 16.5f, 0.04f, 5, kUpper);
  spines(b, e, 12, 17.0f, 0.6f, 0.08f, 2, kUpper);
  plates(b, e, 5, 2);
  // The acid sacs sit on the belly.
  blisters(b, {{0.0f, -0.4f, 0.3f}, {1.1f, 0.7f, 1.4f}}, 7, 18.0f, 0.14f);
}

void heilknospe(DesignBuilder& b) {
  const Body e{{0.0f, 0.5f, 0.0f}, {1.4f, 0.75f, 1.4f}};
  veins(b, e, 10, 19.0f, 0.04f, 6, kUpper);
  blisters(b, e, 8, 20.0f, 0.1f);
  spines(b, e, 8, 21.0f, 0.35f, 0.06f, 2, kUpper);
}

void schwarmgebaerer(DesignBuilder& b) {
  const Body e{{0.0f, 0.0f, 0.5f}, {3.2f, 1.3f, 5.2f}};
  veins(b, e, 12, 22.0f, 0.08f, 8, kAround);
  veins(b, e, 5, 23.0f, 0.06f, 5, kUpper);
  spines(b, e, 22, 24.0f, 0.9f, 0.12f, 2, kUpper);
  plates(b, e, 7, 0);
  blisters(b, e, 10, 25.0f, 0.18f);
  add_mandibles(b, {0.0f, -0.4f, 5.3f}, 1.6f, 0.9f);
}

void schwarmkoloss(DesignBuilder& b) {
  // The largest set among kinds 0 to 9: 2 vein meshes, 52 spines, 9 plates, 32 blister parts and 4
  // pincer segments make 99 parts.
  const Body e{{0.0f, 0.0f, 2.5f}, {4.2f, 3.2f, 8.5f}};
  veins(b, e, 16, 26.0f, 0.12f, 8, kAround);
  veins(b, e, 6, 27.0f, 0.09f, 5, kUpper);
  spines(b, e, 34, 28.0f, 1.4f, 0.18f, 2, kUpper);
  spines(b, e, 18, 29.0f, 0.8f, 0.12f, 1, kAround);
  plates(b, e, 9, 1);
  blisters(b, e, 16, 30.0f, 0.28f);
  add_mandibles(b, {0.0f, -1.2f, 10.4f}, 3.0f, 1.5f);
}

void sporling(DesignBuilder& b) {
  veins(b, {{0.0f, 0.0f, 0.2f}, {0.34f, 0.3f, 0.55f}}, 3, 31.0f, 0.02f, 5, kAround);
}

// An eye and its pupil on each side, the −x one first.
void eyes(DesignBuilder& b, Vec3 eye, float eye_size, Vec3 pupil, float pupil_size) {
  for (const float s : kSides) {
    put(b, b.prims.sphere_lo, {eye.x * s, eye.y, eye.z}, uniform(eye_size), 6);
    put(b, b.prims.sphere_lo, {pupil.x * s, pupil.y, pupil.z}, uniform(pupil_size), 10);
  }
}

void speiwurm(DesignBuilder& b) {
  const Body e{{0.0f, 0.0f, 0.2f}, {0.8f, 0.7f, 2.6f}};
  // Drawn from e itself, so hull and details cannot drift apart as they could where the base
  // builder holds its own copy.
  put(b, b.prims.blob1, e.centre, e.radii, 0);
  put(b, b.prims.blob0, {0.0f, -0.3f, 0.0f}, {0.65f, 0.4f, 2.2f}, 1);
  for (int i = 0; i < 5; ++i) {
    // Five stations at -0.75, -0.39, -0.03, 0.33 and 0.69 of the half-length. The factor c is the
    // ellipse's relative width there, about 0.66 at the first, so the bands narrow with the body;
    // k must stay within -1 to 1 for the root.
    const float k = 0.36f * static_cast<float>(i) - 0.75f;
    const float c = std::sqrt(1.0f - k * k);
    put(b, b.prims.torus_thick, {0.0f, 0.0f, 2.6f * k + 0.2f}, {0.8f * c, 0.7f * c, 0.8f}, 1,
        kRx90);
    put(b, b.prims.torus, {0.0f, 0.0f, 2.6f * k + 0.32f}, {0.816f * c, 0.714f * c, 0.6f}, 8, kRx90);
  }
  put(b, b.prims.torus_thick, {0.0f, 0.0f, 2.75f}, {0.5f, 0.5f, 0.6f}, 1, kRx90);
  put(b, b.prims.torus, {0.0f, 0.0f, 2.8f}, uniform(0.42f), 5, kRx90);
  put(b, b.prims.sphere_lo, {0.0f, 0.0f, 2.72f}, uniform(0.32f), 6);
  // Just past the front end of the hull at 0.2 + 2.6 = 2.8. The front muzzle is added first, then
  // the -x and +x ones in the loop.
  b.add_muzzle({0.0f, 0.0f, 2.85f}, 0.2f);
  for (const float s : kSides) {
    put(b, b.prims.blob2, {0.85f * s, -0.15f, 0.6f}, {0.45f, 0.4f, 0.9f}, 1);
    put(b, b.prims.sphere_lo, {1.05f * s, -0.1f, 0.9f}, uniform(0.18f), 6);
    b.add_muzzle({0.95f * s, -0.15f, 1.5f}, 0.2f);
    tentacle(b, {0.5f * s, -0.4f, -1.6f}, 0.0f, 0.2f * s, 2.0f, 0.14f, 0.3f * s,
             s < 0.0f ? 4.0f : 6.0f, 2, 0.25f);
  }
  add_mandibles(b, {0.0f, -0.1f, 2.6f}, 0.7f, 0.35f);
  veins(b, e, 6, 40.0f, 0.04f, 8, kAround);
  spines(b, e, 14, 41.0f, 0.45f, 0.06f, 2, kUpper);
  eyes(b, {0.45f, 0.35f, 2.25f}, 0.09f, {0.46f, 0.37f, 2.31f}, 0.04f);
  add_fin_pair(b, {{{0.0f, -1.9f}, {0.9f, -2.9f}, {0.8f, -3.3f}, {0.0f, -2.6f}}}, 0.05f, 0.05f,
               -2.2f, 0.35f, 1.6f);
}

void schleierling(DesignBuilder& b) {
  const Body e{{0.0f, 0.6f, 0.0f}, {1.9f, 1.2f, 2.1f}};
  put(b, b.prims.blob2, e.centre, e.radii, 0);
  put(b, b.prims.blob1, {0.0f, 0.05f, 0.0f}, {1.7f, 0.4f, 1.9f}, 1);
  put(b, b.prims.sphere_lo, {0.0f, 0.7f, 0.0f}, uniform(0.7f), 6);
  PartGroup rim;
  rim.translation = {0.0f, 0.1f, 0.0f};
  rim.axis = {0.0f, 1.0f, 0.0f};
  rim.speed = 0.5f;
  // Until close_group, positions are measured from the pivot at y 0.1 and turn with it, so the
  // lower ring at -0.55 ends up at -0.45 in the design.
  b.open_group(rim);
  put(b, b.prims.torus, {}, {2.2f, 0.8f, 2.3f}, 8);
  put(b, b.prims.torus, {0.0f, -0.55f, 0.0f}, {2.6f, 0.8f, 2.7f}, 1);
  for (int i = 0; i < 10; ++i) {
    const float theta = geom::angle_step(static_cast<float>(i), 10.0f);
    put(b, b.prims.sphere_lo, {2.55f * util::cos_f(theta), -0.35f, 2.65f * util::sin_f(theta)},
        uniform(0.1f), 6);
  }
  // If the group were still open here, the hanging tentacles below would circle along with the
  // rim.
  b.close_group();
  put(b, b.prims.torus_thick, {0.0f, 0.05f, 0.0f}, {1.95f, 1.4f, 2.1f}, 1);
  for (int i = 0; i < 14; ++i) {
    const float theta = geom::angle_step(static_cast<float>(i), 14.0f);
    // A yaw of -theta leads each tentacle along the rim, which gives a swirl, and the lengths
    // cycle through 2.4, 2.9 and 3.4.
    tentacle(b, {1.6f * util::cos_f(theta), -0.1f, 1.75f * util::sin_f(theta)}, -(kHalfPi - 0.15f),
             -theta, 2.4f + 0.5f * static_cast<float>(i % 3), 0.07f, -0.15f,
             0.6f * static_cast<float>(i), 1, 0.12f);
  }
  veins(b, e, 8, 42.0f, 0.05f, 8, kUpper);
  veins(b, e, 3, 42.5f, 0.04f, 5, kUpper);
  spines(b, e, 10, 43.0f, 0.6f, 0.08f, 2, kUpper);
  blisters(b, e, 8, 44.0f, 0.12f);
  eyes(b, {0.7f, 0.55f, 1.95f}, 0.14f, {0.72f, 0.58f, 2.03f}, 0.06f);
  b.add_muzzle({0.0f, 0.2f, 2.0f}, 0.2f);
}

void tiefenschlund(DesignBuilder& b) {
  const Body e{{0.0f, 0.0f, 0.8f}, {2.7f, 2.1f, 5.6f}};
  put(b, b.prims.blob0, e.centre, e.radii, 0);
  put(b, b.prims.blob2, {0.0f, -1.0f, 0.6f}, {2.2f, 1.0f, 4.6f}, 1);
  put(b, b.prims.blob1, {0.0f, 1.0f, -1.2f}, {1.6f, 1.3f, 2.2f}, 0);
  put(b, b.prims.torus, {}, {2.8f, 2.184f, 2.8f}, 8, kRx90);
  put(b, b.prims.torus, {0.0f, 0.0f, 3.4f}, {2.3f, 1.794f, 2.3f}, 8, kRx90);
  skarrnid::add_horn_ridge(
      b, {6, -2.6f, 1.2f, 1.5f, 0.8f, 2.5f, 3.0f, 2.0f, 0.32f, 0.45f, 1.95f, 0.3f, 0.16f});
  skarrnid::add_flank_glands(b, 6, -2.0f, 1.0f, 2.55f, 0.2f, -0.2f, 0.22f);
  put(b, b.prims.torus_thick, {0.0f, -0.3f, 6.1f}, {1.1f, 0.9f, 1.0f}, 1, kRx90);
  put(b, b.prims.torus, {0.0f, -0.3f, 6.2f}, {0.9f, 0.75f, 0.8f}, 5, kRx90);
  put(b, b.prims.sphere_lo, {0.0f, -0.3f, 6.0f}, uniform(0.65f), 6);
  b.add_muzzle({0.0f, -0.3f, 6.3f}, 0.3f);
  add_fin_pair(b, {{{0.0f, 5.0f}, {1.9f, 3.0f}, {2.1f, 1.0f}, {0.0f, 0.4f}}}, 0.14f, 2.4f, 2.6f,
               0.16f, 0.6f);
  add_eye_pair(b, 1.6f, 0.7f, 4.6f, 0.3f);
  add_eye_pair(b, 1.85f, 0.55f, 3.8f, 0.24f);
  for (const float s : kSides) {
    tentacle(b, {1.9f * s, -0.3f, -2.4f}, 0.05f, s * (kPi - 1.05f), 9.0f, 0.6f, -0.5f * s,
             s < 0.0f ? 20.0f : 22.0f, 5, 0.12f);
    b.add_muzzle({2.0f * s, 0.0f, 3.5f}, 0.3f);
  }
  for (int i = 0; i < 6; ++i) {
    const float fi = static_cast<float>(i);
    const float phi = 0.3f + geom::angle_step(fi, 6.0f);
    const float sp = util::sin_f(phi), cp = util::cos_f(phi);
    // Pitch and yaw follow the root's place on the ring, so the bundle fans out to the rear: a
    // root at the top would tilt up by 0.25, one on +x would turn outward by 0.25, and opposite
    // ones do the reverse.
    tentacle(b, {1.2f * cp, -0.2f + 0.9f * sp, -4.4f}, 0.25f * sp, -0.25f * cp,
             6.5f + static_cast<float>(i % 3), 0.35f, i % 2 == 0 ? 0.3f : -0.25f, 30.0f + 0.9f * fi,
             3, 0.12f);
  }
  veins(b, e, 12, 70.0f, 0.09f, 8, kAround);
  veins(b, e, 5, 71.0f, 0.07f, 5, kUpper);
  spines(b, e, 22, 72.0f, 1.0f, 0.13f, 2, kUpper);
  // The longer spines above keep to the upper side; this pass spreads shorter ones over the belly
  // as well.
  spines(b, e, 10, 73.0f, 0.6f, 0.09f, 1, kAround);
  plates(b, e, 7, 2);
  blisters(b, e, 10, 74.0f, 0.22f);
  add_mandibles(b, {0.0f, -0.9f, 6.0f}, 2.0f, 1.0f);
}

}  // namespace

// Cases 0 to 9 only decorate and rely on skarrnid_design_parts for the hull itself, while 17 to 19
// need nothing from it.
void skarrnid_design_details(DesignBuilder& b, std::uint8_t kind, Surfacing surfacing) {
  switch (kind) {
    case 0:
      ernter(b);
      break;
    case 1:
      flimmer(b);
      break;
    case 2:
      dorn(b);
      break;
    case 3:
      splitterling(b);
      break;
    case 4:
      sichelherz(b);
      break;
    case 5:
      saeurekeim(b);
      break;
    case 6:
      heilknospe(b);
      break;
    case 7:
      schwarmgebaerer(b);
      break;
    case 8:
      schwarmkoloss(b);
      break;
    case 9:
      sporling(b);
      break;
    case 17:
      speiwurm(b);
      break;
    case 18:
      schleierling(b);
      break;
    case 19:
      tiefenschlund(b);
      break;
    default:
      break;  // structures carry no detail
  }
  // Stands after the switch so that it sees the parts just added, and it also runs for kinds that
  // fell to the default. With a surfacing mode other than baked the parts stay where they were
  // put.
  if (surfacing == Surfacing::baked) apply_surfaced_parts(b, 1, kind);
}

}  // namespace designs
