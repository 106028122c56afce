/*
 * Builds the game's own maps in memory from a table of hand-placed elements and a few generators.
 * For each row, builtin_maps makes a map with a start and its point mirror, adds the home
 * resources, lets the row's function append elements through Author, and sets the half-size.
 * Generators then extend the maps picked out by their table position, and fill_start_points adds
 * further starts where there is room. That order is binding: the scattered rocks are placed around
 * existing fields and geysers, new starts must see the walls, and the fortress walls are computed
 * from the final starts.
 */
#include "maps/builtin.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "maps/map_text.hpp"
#include "util/mathf.hpp"

namespace maps {

namespace {

// Also the content of the geysers Author places, not just of those beside a start.
constexpr float kHomeGas = 2400.0f;

// Half a turn about the centre. (0, 0) maps to itself, so elements in the middle use the single
// forms of Author; a "2" form there would add two copies.
Vec2 mirror(Vec2 p) {
  return {-p.x, -p.z};
}

float distance(Vec2 a, Vec2 b) {
  return std::sqrt(util::length_sq(a - b));
}

// A zero vector makes the reciprocal infinite, and one so long that its squared length overflows
// makes it 0; both return (0, 0) instead of passing NaN or infinity on.
Vec2 normalize_or_zero(Vec2 p) {
  const float recip = 1.0f / std::sqrt(util::length_sq(p));
  if (!std::isfinite(recip) || !(recip > 0.0f)) return {};
  return p * recip;
}

// Infinity when there are no walls, so a minimum-clearance test then passes.
float smallest_clearance(Vec2 p, const std::vector<WallSegment>& walls) {
  float best = INFINITY;
  for (const WallSegment& w : walls) best = std::min(best, wall_clearance(p, w));
  return best;
}

struct HomeResources {
  MapField field;
  MapGas g1;
  MapGas g2;
};

// u points from the map centre outwards through p and v is at right angles to it. The field lies 2
// behind the start, the geysers 32 to either side and 6 towards the centre: p = (-235, 0) gives
// the field (-237, 0) and geysers (-229, -32) and (-229, 32). For p = (0, 0) all three collapse
// onto the start.
HomeResources home_resources(Vec2 p) {
  const Vec2 u = normalize_or_zero(p);
  const Vec2 v{-u.z, u.x};
  const Vec2 f = p + u * 2.0f;
  const Vec2 g1 = p + v * 32.0f - u * 6.0f;
  const Vec2 g2 = p - v * 32.0f - u * 6.0f;
  return {{f.x, f.z, 8, 1300.0f, false}, {g1.x, g1.z, kHomeGas}, {g2.x, g2.z, kHomeGas}};
}

// The authored elements of a map; the "2" forms add the element and then its point mirror.
struct Author {
  // Held by reference: elements go straight into the caller's map, which must outlive the Author.
  MapDef& map;

  void field(Vec2 p, std::uint64_t count, float amount, bool ring = false) {
    map.fields.push_back({p.x, p.z, count, amount, ring});
  }
  void field2(Vec2 p, std::uint64_t count, float amount, bool ring = false) {
    field(p, count, amount, ring);
    field(mirror(p), count, amount, ring);
  }
  void gas(Vec2 p) { map.gas.push_back({p.x, p.z, kHomeGas}); }
  void gas2(Vec2 p) {
    gas(p);
    gas(mirror(p));
  }
  void wall(Vec2 a, Vec2 b, float radius) { map.walls.push_back({a, b, radius}); }
  void wall2(Vec2 a, Vec2 b, float radius) {
    wall(a, b, radius);
    wall(mirror(a), mirror(b), radius);
  }
};

struct Row {
  const char* name;
  const char* description;
  // 0 selects the default of 300 through effective_half_size.
  float half_size;
  // The other start is its mirror. This one stays first in the list, and later steps derive the
  // remaining starts from it.
  Vec2 first_start;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  void (*author)(Author&);
};

// clang-format off
const Row kRows[] = {
      {"Zwillingsringe", "Klassische Diagonale mit reichem Ring in der Mitte.", 0.0f, {-215.0f, -215.0f},
       [](Author& b) {
         // Authored resources are not final: fill_start_points later removes fields within 55 and
         // geysers within 45 of a start it adds.
         b.field2({215, -215}, 7, 1100);
         b.field2({-210, 20}, 7, 1100);
         b.field({0, 0}, 10, 1800, true);
         b.gas2({-180, 60});
       }},
      {"Kreuzweg", "Basen links und rechts, Rohstoffe auf einem Kreuz.", 0.0f, {-235.0f, 0.0f},
       [](Author& b) {
         b.field2({-120, 0}, 5, 900);
         b.field2({0, 150}, 8, 1300);
         b.field2({0, 250}, 5, 900);
         b.field({0, 0}, 10, 1800, true);
         b.gas2({-60, 130});
       }},
      {"Nebelsee", "Viele kleine verstreute Felder – Ausdehnung lohnt sich.", 0.0f, {-230.0f, -200.0f},
       [](Author& b) {
         b.field2({-110, -230}, 5, 900);
         b.field2({-230, -60}, 5, 900);
         b.field2({-90, -90}, 5, 900);
         b.field2({40, -200}, 5, 900);
         b.field2({-200, 60}, 5, 900);
         b.field2({120, -60}, 5, 900);
         b.gas2({-20, -140});
         b.gas2({-150, 10});
       }},
      {"Goldader", "Karge Ränder, aber eine gewaltige Ader in der Mitte.", 0.0f, {-220.0f, -220.0f},
       [](Author& b) {
         b.field({0, 0}, 14, 3000, true);
         // A separate field on the same centre as the ring above, not a replacement. Together they
         // hold 14 × 3000 + 10 × 1800 = 60000.
         b.field({0, 0}, 10, 1800);
         b.field2({-60, 60}, 5, 900);
         b.gas2({-40, -40});
         b.gas2({40, -40});
       }},
      {"Spirale", "Felder auf zwei Spiralarmen.", 0.0f, {-60.0f, -240.0f},
       [](Author&) {}},
      {"Engpass", "Ein Asteroidenwall teilt die Karte, nur zwei Durchgänge.", 0.0f, {-230.0f, -120.0f},
       [](Author& b) {
         b.field2({-60, -150}, 8, 1300);
         b.field2({-200, 120}, 5, 900);
         b.gas2({-120, 40});
       }},
      {"Asteroidengürtel", "Ein breiter Gürtel quer über die Karte.", 0.0f, {-220.0f, 200.0f},
       [](Author&) {}},
      {"Inselreich", "Sechs Inseln mit eigenem Gas – jede will gehalten werden.", 0.0f, {-240.0f, -100.0f},
       [](Author& b) {
         b.field2({-100, -220}, 8, 1300);
         b.field2({-120, 120}, 8, 1300);
         b.field2({110, 30}, 8, 1300);
         b.gas2({-70, -250});
         b.gas2({-150, 150});
         b.gas2({140, 0});
       }},
      {"Weite Leere", "Wenig Rohstoffe, große Entfernungen.", 0.0f, {-250.0f, -250.0f},
       [](Author& b) {
         b.field2({-250, 100}, 5, 900);
         b.field2({80, -260}, 5, 900);
         b.gas2({-30, -30});
       }},
      {"Schlachtfeld", "Die Basen liegen nah beieinander – schnelle, harte Gefechte.", 0.0f, {-140.0f, -140.0f},
       [](Author& b) {
         b.field2({-230, -40}, 8, 1300);
         b.field2({-40, -230}, 8, 1300);
         b.field({0, 0}, 5, 900, true);
         b.gas2({-200, 60});
       }},
      {"Felsenlabyrinth", "Große Karte voller Felswände – wer den kürzesten Weg kennt, ist zuerst da.", 420.0f, {-330.0f, -330.0f},
       [](Author& b) {
         b.field2({-130, -330}, 8, 1300);
         b.field2({-330, -130}, 8, 1300);
         b.field2({-220, 260}, 5, 900);
         b.field({0, 0}, 10, 1800, true);
         b.gas2({-120, -120});
         b.wall2({-240, -40}, {-60, -220}, 12);
         b.wall2({-170, 170}, {-40, 40}, 12);
         b.wall2({-300, 80}, {-200, 140}, 10);
         b.wall2({80, -300}, {140, -200}, 10);
       }},
      {"Festungen", "Jede Basis liegt hinter einem Felsbogen mit zwei schmalen Toren.", 0.0f, {-215.0f, -215.0f},
       [](Author& b) {
         b.field2({-105, -105}, 8, 1300);
         b.field({0, 0}, 10, 1800, true);
         b.gas2({-70, 70});
       }},
      {"Canyon", "Riesige Karte, zwei lange Felsrücken teilen sie in drei Schluchten.", 560.0f, {-470.0f, 0.0f},
       [](Author& b) {
         b.field2({-250, 0}, 8, 1300);
         b.field2({-250, 330}, 8, 1300);
         b.field2({-430, 330}, 5, 900);
         b.field2({-100, 330}, 5, 900);
         b.field({0, 0}, 10, 1800, true);
         b.gas2({-300, 80});
         b.gas2({-200, 420});
         // With their mirrors these two lines form ridges at z = 160 and z = -160. Each has a 140
         // wide opening in the middle and ends at |x| = 400, leaving a way round before the map
         // edge at 560.
         b.wall2({-400, 160}, {-70, 160}, 14);
         b.wall2({70, 160}, {400, 160}, 14);
       }},
      {"Trümmerkreuz", "Kleine Karte, ein Felskreuz in der Mitte zwingt zu Umwegen.", 220.0f, {-165.0f, -165.0f},
       [](Author& b) {
         b.field2({-60, -170}, 5, 900);
         b.gas2({-170, -60});
         // Both bars run through the centre and are their own mirrors, hence the single form.
         b.wall({0, -120}, {0, 120}, 10);
         b.wall({-120, 0}, {120, 0}, 10);
       }},
      {"Mauerring", "Ein Felsring mit vier Toren schützt die reiche Mitte.", 420.0f, {-320.0f, -320.0f},
       [](Author& b) {
         b.field2({-320, -100}, 8, 1300);
         b.field2({-100, -320}, 8, 1300);
         b.field({0, 0}, 10, 1800, true);
         b.field2({70, 70}, 8, 1300);
         b.gas2({-40, 90});
       }},
      {"Schlangenpass", "Zwei lange Felsriegel – der Weg zum Gegner windet sich in Serpentinen.", 0.0f, {-240.0f, -240.0f},
       [](Author& b) {
         b.field2({-90, -190}, 8, 1300);
         b.field2({-130, -40}, 5, 900);
         b.field({0, 0}, 10, 1800, true);
         b.gas2({100, -185});
         // Reaches the left map edge and stops at x = 165; its mirror reaches the right edge and
         // stops at x = -165. The openings are therefore on opposite sides, which forces the
         // winding route.
         b.wall2({-300, -110}, {165, -110}, 11);
       }},
      {"Zitadelle", "Eine Felsfestung mit zwei seitlichen Toren bewacht die reiche Mitte, Felsrippen trennen die Basen.", 420.0f, {-310.0f, -310.0f},
       [](Author& b) {
         b.field2({-310, -120}, 8, 1300);
         b.field2({-120, -310}, 8, 1300);
         b.field({0, 0}, 10, 1800, true);
         b.field2({-55, 35}, 5, 900);
         b.gas2({-170, -170});
         b.wall2({200, 0}, {330, 0}, 12);
         b.wall2({0, 200}, {0, 330}, 12);
       }},
      {"Gebirgskamm", "Ein Felsrücken quer über die Karte, nur drei Pässe führen hinüber.", 420.0f, {-280.0f, -280.0f},
       [](Author& b) {
         b.field2({-200, -60}, 8, 1300);
         b.field2({-60, -200}, 8, 1300);
         b.field2({-175, 175}, 5, 900);
         b.field({0, 0}, 10, 1800, true);
         b.gas2({-170, -170});
         // Continued below along the same diagonal. The passes are the stretch from (-200, 200) to
         // (-150, 150), its mirror, and the middle between (-40, 40) and (40, -40).
         b.wall2({-360, 360}, {-200, 200}, 14);
         b.wall2({-150, 150}, {-40, 40}, 14);
       }},
      {"Felsenmeer", "Hunderte Wege zwischen verstreuten Felsbrocken – ideal für Hinterhalte.", 0.0f, {-240.0f, -240.0f},
       [](Author& b) {
         b.field2({-100, -235}, 5, 900);
         b.field2({-235, -100}, 5, 900);
         b.field2({-110, -110}, 8, 1300);
         b.field({0, 0}, 10, 1800, true);
         b.gas2({-160, -30});
       }},
      {"Windmühle", "Vier gebogene Felsarme drehen sich um die Mitte – jeder Angriff kommt von der Seite.", 420.0f, {-300.0f, -300.0f},
       [](Author& b) {
         b.field2({-180, -300}, 8, 1300);
         b.field2({-120, -120}, 5, 900);
         b.field({0, 0}, 10, 1800, true);
         b.gas2({-250, -200});
         b.wall2({-70, 0}, {-200, -60}, 12);
         b.wall2({-200, -60}, {-300, -170}, 12);
         b.wall2({0, -70}, {60, -200}, 12);
         b.wall2({60, -200}, {170, -300}, 12);
       }},
      {"Kessel", "Kleine Karte: jede Basis liegt hinter einem Felswall, in der Mitte tobt der Kampf.", 220.0f, {-165.0f, -165.0f},
       [](Author& b) {
         b.field2({-120, -120}, 5, 900);
         b.field({0, 0}, 10, 1800, true);
         b.wall2({-150, -40}, {-40, -150}, 9);
         b.wall2({150, -40}, {40, -150}, 9);
         // Equal end points make a round rock; with the next line and the mirrors there are four
         // around the centre.
         b.wall2({-60, 60}, {-60, 60}, 11);
         b.wall2({60, 60}, {60, 60}, 11);
       }},
      {"Flusslauf", "Riesige Karte, ein gewundener Felsgraben mit drei Brücken trennt Nord und Süd.", 560.0f, {-280.0f, -440.0f},
       [](Author& b) {
         b.field2({-280, -220}, 8, 1300);
         b.field2({-450, -250}, 5, 900);
         b.field2({-80, -300}, 8, 1300);
         b.field2({-340, -130}, 5, 900);
         b.field({0, 0}, 10, 1800, true);
         b.gas2({-200, -380});
         b.gas2({-100, -180});
       }},
};
// clang-format on

constexpr std::size_t kZitadelle = 16;
// These constants, like the one above, are zero-based positions in kRows. Inserting, removing or
// moving a row means adjusting them, or a generator will change the wrong map.
constexpr std::size_t kFelsenmeer = 18;
constexpr std::size_t kFlusslauf = 21;
constexpr std::size_t kMauerring = 14;
constexpr std::size_t kSpirale = 4;
constexpr std::size_t kEngpass = 5;
constexpr std::size_t kGuertel = 6;
constexpr std::size_t kFestungen = 11;

// Each step turns by 0.85 radians and moves 38 outwards, from radius 60 at i = 0 to 212 at i = 4;
// the mirrored fields form the second arm. The geyser pair sits 30 beyond the third field, at
// radius 166.
void add_spiral_arms(MapDef& map) {
  Author b{map};
  for (int i = 0; i < 5; ++i) {
    const float fi = static_cast<float>(i);
    const float theta = 0.6f + 0.85f * fi;
    const float r = 60.0f + 38.0f * fi;
    const Vec2 p{r * util::cos_f(theta), r * util::sin_f(theta)};
    b.field2(p, i == 0 ? 8 : 6, 1100.0f);
    if (i == 2) b.gas2({(r + 30.0f) * util::cos_f(theta), (r + 30.0f) * util::sin_f(theta)});
  }
}

// t runs from -1 to 1 in steps of 0.25, and t = -0.5 and t = 0.5 are left out, so seven fields
// remain. The line is symmetric about the centre by itself, so no mirrors are added.
void add_field_line(MapDef& map) {
  Author b{map};
  for (int i = 0; i <= 8; ++i) {
    const float t = static_cast<float>(i) / 4.0f - 1.0f;
    // The two gaps are the passages through the wall of fields.
    if (std::fabs(t - 0.55f) < 0.15f || std::fabs(t + 0.55f) < 0.15f) continue;
    b.field({250.0f * t, -50.0f * t}, 6, 900.0f, true);
  }
}

// Both coordinates are odd functions of t and t runs evenly from -1 to 1, so fields i and 6 - i
// mirror each other without field2. They also share the ring flag, since i and 6 - i have the same
// parity.
void add_belt(MapDef& map) {
  Author b{map};
  for (int i = 0; i <= 6; ++i) {
    const float t = 2.0f * static_cast<float>(i) / 6.0f - 1.0f;
    b.field({230.0f * t, 207.0f * t + 25.0f * util::sin_f(3.0f * t)}, 7, 1200.0f, i % 2 == 0);
  }
  b.gas2({60.0f, 110.0f});
}

// Unsigned arithmetic wraps by definition, so the same input scrambles to the same value on every
// machine.
std::uint32_t mix(std::uint32_t w) {
  w ^= w >> 13;
  w *= 0x5bd1e995u;
  return w ^ (w >> 15);
}

// Uses the low 16 bits of the mixed value; both ends, 0 and 1, can occur.
float fraction(std::uint32_t w) {
  return static_cast<float>(mix(w) & 0xFFFFu) / 65535.0f;
}

// Places rocks on a jittered grid with a fixed hash instead of a random generator, so repeated
// calls give the same map. It needs the starts, fields, geysers and half-size to be set already.
void add_scattered_rocks(MapDef& map) {
  const float h = effective_half_size(map);
  const Vec2 s = map.starts.front();
  // Includes slots that hold no start yet. fill_start_points derives them from the same first
  // start and half-size, so keeping rocks away now leaves room for those starts and their geysers,
  // which lie about 33 out.
  std::vector<Vec2> slots;
  for (std::uint64_t slot = 0; slot < 8; ++slot)
    slots.push_back(derived_start_point(s.x, s.z, slot, h));

  // The margins 68, 40 and 26 count from the rock's edge, hence the added rho.
  const auto blocked = [&](Vec2 c, float rho) {
    for (const Vec2& p : slots) {
      if (distance(c, p) <= rho + 68.0f) return true;
    }
    for (const MapField& f : map.fields) {
      if (distance(c, {f.x, f.z}) <= rho + 40.0f) return true;
    }
    for (const MapGas& g : map.gas) {
      if (distance(c, {g.x, g.z}) <= rho + 26.0f) return true;
    }
    return false;
  };

  std::vector<WallSegment> rocks;
  // Walks half of the grid; the mirrors supply the other half.
  for (int r = -3; r <= 0; ++r) {
    for (int k = -4; k <= 4; ++k) {
      // The middle row is its own mirror image, so only its left part is generated; k = 0 would be
      // the centre.
      if (r == 0 && k >= 0) continue;
      // Converting negative r and k to unsigned wraps in a defined way. The different constants
      // XORed in below give x, z and radius separate values from one hash.
      const std::uint32_t hash =
          (static_cast<std::uint32_t>(r) * 19349663u) ^ (static_cast<std::uint32_t>(k) * 73856093u);
      // Shifts alternate rows by half a column. The remainder of a negative odd r is -1, so the
      // test must be against 0, not 1.
      const float odd = (r % 2 != 0) ? 35.0f : 0.0f;
      // Jitter is at most 15 per axis. Neighbours in a row stay at least 40 apart, and radii of at
      // most 17 each leave a gap between them.
      const Vec2 c{
          70.0f * static_cast<float>(k) + odd + 30.0f * (fraction(hash ^ 0x04f9ffb7u) - 0.5f),
          78.0f * static_cast<float>(r) + 30.0f * (fraction(hash ^ 0x09f3ff6eu) - 0.5f)};
      const float rho = 9.0f + 8.0f * fraction(hash ^ 0x0eedff25u);
      if (std::fabs(c.x) > h - 25.0f || std::fabs(c.z) > h - 25.0f) continue;
      if (distance(c, {}) < 50.0f) continue;
      // Slots and resources need not be symmetric, so both places are tested, and the pair is
      // dropped together to keep the rocks symmetric.
      if (blocked(c, rho) || blocked(mirror(c), rho)) continue;
      rocks.push_back({c, c, rho});
      rocks.push_back({mirror(c), mirror(c), rho});
    }
  }
  map.walls.insert(map.walls.end(), rocks.begin(), rocks.end());
}

// Follows the curve z = 70 sin(x / 140) in pieces 40 wide, tested by the distance m of their
// middle from x = 0. At half-size 560, m = 20 is left out, opening x from -40 to 40, and so are m
// = 300, 340 and 380, opening 280 to 400 on both sides.
void add_river(MapDef& map) {
  const float t = effective_half_size(map);
  for (float x = -t; x < t - 1.0f; x += 40.0f) {
    const float m = std::fabs(x + 20.0f);
    // Three bridges: one at the centre and one near either end.
    if (m > 50.0f && std::fabs(m - 340.0f) > 45.0f) {
      map.walls.push_back({{x, 70.0f * util::sin_f(x / 140.0f)},
                           {x + 40.0f, 70.0f * util::sin_f((x + 40.0f) / 140.0f)},
                           14.0f});
    }
  }
}

}  // namespace

// The half-size stays 0, meaning the default, until the caller sets it.
MapDef new_mirrored_map(std::string name, std::string description, Vec2 s) {
  MapDef map;
  map.name = std::move(name);
  map.description = std::move(description);
  map.starts = {s, mirror(s)};
  return map;
}

// Mirrors the resources of the first start without looking at the second, so it fits maps whose
// second start is that mirror. A map without starts ends the program.
MapDef add_home_resources(MapDef map) {
  if (map.starts.empty()) {
    std::fputs("fatal: add_home_resources needs a map with a start point\n", stderr);
    std::abort();
  }
  const HomeResources home = home_resources(map.starts.front());
  const auto mirrored_field = [](MapField f) {
    f.x = -f.x, f.z = -f.z;
    return f;
  };
  const auto mirrored_gas = [](MapGas g) {
    g.x = -g.x, g.z = -g.z;
    return g;
  };
  map.fields.push_back(home.field);
  map.fields.push_back(mirrored_field(home.field));
  map.gas.push_back(home.g1);
  map.gas.push_back(mirrored_gas(home.g1));
  map.gas.push_back(home.g2);
  map.gas.push_back(mirrored_gas(home.g2));
  return map;
}

// Angles count from +x towards +z. From 14° to 76° the span is 62°, and 62 / 22 rounds up to 3
// pieces of about 20.7°. A descending pair works too, because only the piece count uses the
// absolute span; an empty span still gives one round rock.
std::vector<WallSegment> arc_walls(Vec2 centre, float arc_radius,
                                   const std::vector<std::pair<float, float>>& arcs,
                                   float wall_radius) {
  const auto point = [&](float degrees) {
    const float rad = degrees * 0.017453292f;
    return centre + Vec2{util::cos_f(rad), util::sin_f(rad)} * arc_radius;
  };
  std::vector<WallSegment> walls;
  for (const auto& [from, to] : arcs) {
    const float span = to - from;
    const int n = std::max(1, util::sat_cast<int>(std::ceil(std::fabs(span) / 22.0f)));
    const float nf = static_cast<float>(n);
    for (int k = 0; k < n; ++k) {
      const float a0 = from + static_cast<float>(k) * span / nf;
      // The same formula as the next piece's a0, so neighbouring pieces meet without a gap.
      const float a1 = from + static_cast<float>(k + 1) * span / nf;
      walls.push_back({point(a0), point(a1), wall_radius});
    }
  }
  return walls;
}

// For a start at (-215, -215) the centre lies at a = 45°, giving arcs from -70° to 17°, 33° to 57°
// and 73° to 160°. Each gate is 16° wide, about 20 between the wall ends at radius 72, of which
// the wall radius of 8 on either side leaves about 4. The back stays open.
std::vector<WallSegment> fortress_arcs(const std::vector<Vec2>& starts) {
  constexpr float kDegreesPerRadian = 57.2957795130823208767981548141051703f;
  std::vector<WallSegment> walls;
  for (const Vec2& p : starts) {
    // The direction from the start towards the map centre.
    const float a = util::atan2_f(p.z, p.x) * kDegreesPerRadian + 180.0f;
    const auto arcs = arc_walls(
        p, 72.0f, {{a - 115.0f, a - 28.0f}, {a - 12.0f, a + 12.0f}, {a + 28.0f, a + 115.0f}}, 8.0f);
    walls.insert(walls.end(), arcs.begin(), arcs.end());
  }
  return walls;
}

// Walls must be in place before the call, as they decide which slots are usable. A skipped slot is
// not replaced, so the result may have fewer than eight starts; a map with none or already eight
// comes back unchanged.
MapDef fill_start_points(MapDef map) {
  if (map.starts.empty() || map.starts.size() >= kMaxStarts) return map;
  const float t = effective_half_size(map);
  const Vec2 s = map.starts.front();
  for (std::uint64_t slot = map.starts.size(); slot < kMaxStarts; ++slot) {
    const Vec2 c = derived_start_point(s.x, s.z, slot, t);
    if (!map.walls.empty() && smallest_clearance(c, map.walls) < 40.0f) continue;
    // Starts added by earlier rounds count too.
    const bool crowded = std::any_of(map.starts.begin(), map.starts.end(),
                                     [&](Vec2 p) { return distance(p, c) < 90.0f; });
    if (crowded) continue;
    // Clearing must precede adding: the new home field lies 2 from c and its geysers about 33, so
    // they would fall within these limits themselves.
    std::erase_if(map.fields, [&](const MapField& f) { return distance({f.x, f.z}, c) <= 55.0f; });
    std::erase_if(map.gas, [&](const MapGas& g) { return distance({g.x, g.z}, c) <= 45.0f; });
    HomeResources home = home_resources(c);
    // 8 - t is -(t - 8) exactly; on a map too small for the margin the bound is 0.
    const float bound = std::max(t - 8.0f, 0.0f);
    // Keeps the geysers 8 inside the map edge, at most 292 from the centre line on a default map.
    for (MapGas* g : {&home.g1, &home.g2}) {
      g->x = std::clamp(g->x, -bound, bound);
      g->z = std::clamp(g->z, -bound, bound);
    }
    map.fields.push_back(home.field);
    map.gas.push_back(home.g1);
    map.gas.push_back(home.g2);
    map.starts.push_back(c);
  }
  return map;
}

std::vector<MapDef> builtin_maps() {
  std::vector<MapDef> list;
  list.reserve(std::size(kRows));
  for (const Row& row : kRows) {
    MapDef map = add_home_resources(new_mirrored_map(row.name, row.description, row.first_start));
    Author author{map};
    row.author(author);
    // Must be set before the steps below, which read it through effective_half_size.
    map.half_size = row.half_size;
    list.push_back(std::move(map));
  }
  // Later steps read what earlier ones produced, so the order matters.
  auto& zitadelle = list[kZitadelle].walls;
  // The two gates are the gaps from 118° to 152° and from 298° to 325°.
  const auto citadel = arc_walls({}, 120.0f, {{-35.0f, 118.0f}, {152.0f, 298.0f}}, 11.0f);
  zitadelle.insert(zitadelle.end(), citadel.begin(), citadel.end());
  add_scattered_rocks(list[kFelsenmeer]);
  add_river(list[kFlusslauf]);
  // Replaces the wall list, which this row leaves empty. The gates are 28° wide and centred on the
  // axes.
  list[kMauerring].walls = arc_walls(
      {}, 180.0f, {{14.0f, 76.0f}, {104.0f, 166.0f}, {194.0f, 256.0f}, {284.0f, 346.0f}}, 11.0f);
  add_spiral_arms(list[kSpirale]);
  add_field_line(list[kEngpass]);
  add_belt(list[kGuertel]);
  for (MapDef& map : list) map = fill_start_points(std::move(map));
  // Comes last so that the added starts get their arcs as well.
  list[kFestungen].walls = fortress_arcs(list[kFestungen].starts);
  return list;
}

// Builds the full list on each call, so keep the result rather than asking repeatedly. Moving the
// match out is fine because the list is temporary.
std::optional<MapDef> builtin_map_named(std::string_view name) {
  for (MapDef& map : builtin_maps()) {
    if (map.name == name) return std::move(map);
  }
  return std::nullopt;
}

}  // namespace maps
