/*
 * Checks the built-in map list against fixed expected values: the names and sizes of each map,
 * validity, lookup by name, the text round trip and sample coordinates of generated starts, fields
 * and walls. Each test fetches the list anew, so the tests share no state beyond the constant size
 * table. Several tests pick a map by its position in the list, so inserting or reordering maps
 * shifts what they check. Signs of zero are compared through the written text or the sign bit,
 * because -0.0 == 0.0 holds for floats.
 */
#include "maps/builtin.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "maps/map_text.hpp"

namespace {

// One expected row; its position in the table must equal the map's position in the list, as the
// two are compared index by index.
struct Counts {
  const char* name;
  std::size_t starts, fields, gas, walls;
};

// Final sizes of every built-in map, in list order.
const Counts kCounts[] = {
    {"Zwillingsringe", 8, 9, 18, 0},    {"Kreuzweg", 8, 13, 18, 0},
    {"Nebelsee", 8, 20, 20, 0},         {"Goldader", 8, 12, 20, 0},
    {"Spirale", 8, 18, 18, 0},          {"Engpass", 8, 17, 18, 0},
    {"Asteroidengürtel", 8, 13, 18, 0}, {"Inselreich", 8, 12, 20, 0},
    {"Weite Leere", 8, 12, 18, 0},      {"Schlachtfeld", 8, 9, 18, 0},
    {"Felsenlabyrinth", 8, 15, 18, 8},  {"Festungen", 8, 11, 18, 80},
    {"Canyon", 8, 17, 20, 4},           {"Trümmerkreuz", 8, 10, 18, 2},
    {"Mauerring", 8, 15, 18, 12},       {"Schlangenpass", 8, 13, 18, 2},
    {"Zitadelle", 4, 11, 10, 18},       {"Gebirgskamm", 6, 13, 14, 4},
    {"Felsenmeer", 8, 15, 18, 28},      {"Windmühle", 8, 13, 18, 8},
    {"Kessel", 8, 11, 16, 8},           {"Flusslauf", 8, 17, 20, 20},
};

std::vector<std::string> lines_with(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t end = text.find('\n', begin);
    const std::string line = text.substr(begin, end - begin);
    // Searching backwards from position 0 can match only at the line's start, so a prefix further
    // inside a line does not count.
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
    begin = end + 1;
  }
  return out;
}

// The default tolerance fits expected values given to two decimals. It cannot tell 0 from -0.
void expect_near(maps::Vec2 got, float x, float z, float tol = 0.01f) {
  EXPECT_NEAR(got.x, x, tol);
  EXPECT_NEAR(got.z, z, tol);
}

TEST(BuiltinMaps, NamesAndFinalSizesInListOrder) {
  const auto list = maps::builtin_maps();
  // Stops here on a different length, since the loop uses one index for both lists.
  ASSERT_EQ(list.size(), std::size(kCounts));
  for (std::size_t i = 0; i < list.size(); ++i) {
    const maps::MapDef& m = list[i];
    const Counts& c = kCounts[i];
    EXPECT_EQ(m.name, c.name);
    EXPECT_EQ(m.starts.size(), c.starts) << c.name;
    EXPECT_EQ(m.fields.size(), c.fields) << c.name;
    EXPECT_EQ(m.gas.size(), c.gas) << c.name;
    EXPECT_EQ(m.walls.size(), c.walls) << c.name;
    EXPECT_EQ(maps::validate_map(m), std::nullopt) << c.name;
  }
}

TEST(BuiltinMaps, BuildingTwiceGivesEqualLists) {
  EXPECT_EQ(maps::builtin_maps(), maps::builtin_maps());
}

TEST(BuiltinMaps, FoundByTheirExactNameOnly) {
  const std::vector<maps::MapDef> list = maps::builtin_maps();
  EXPECT_EQ(maps::builtin_map_named(list[5].name), list[5]);
  EXPECT_EQ(maps::builtin_map_named(list.back().name), list.back());
  // Near misses: a trailing space, an empty name and an unknown one must each give no map.
  for (const std::string& other : {list[5].name + " ", std::string(), std::string("Nirgendwo")}) {
    EXPECT_EQ(maps::builtin_map_named(other), std::nullopt) << other;
  }
}

TEST(BuiltinMaps, WriteReadRoundTripIsByteIdentical) {
  for (const maps::MapDef& map : maps::builtin_maps()) {
    const std::string text = maps::write_map_file(map);
    const maps::ParseResult read = maps::parse_map_file(text);
    ASSERT_TRUE(read.map) << map.name << ": " << read.error;
    // Comparing text instead of maps also catches a zero that lost its minus sign in parsing.
    EXPECT_EQ(maps::write_map_file(*read.map), text) << map.name;
    EXPECT_EQ(maps::validate_map(*read.map), std::nullopt) << map.name;
  }
}

TEST(BuiltinMaps, FilledStartPointsKeepTheirSignedZeros) {
  const auto list = maps::builtin_maps();
  // Starts come in pairs, the second with both coordinates negated: (0, -255) gives (-0, 255), and
  // (255, 0) gives (-255, -0).
  const std::vector<std::string> twin = {
      "start=-215.0,-215.0", "start=215.0,215.0", "start=215.0,-215.0", "start=-215.0,215.0",
      "start=0.0,-255.0",    "start=-0.0,255.0",  "start=255.0,0.0",    "start=-255.0,-0.0"};
  EXPECT_EQ(lines_with(maps::write_map_file(list[0]), "start="), twin);
  // The four authored fields of seven asteroids gave way to the new start points.
  for (const maps::MapField& f : list[0].fields) EXPECT_NE(f.count, 7u);

  const auto cross = lines_with(maps::write_map_file(list[1]), "start=");
  ASSERT_EQ(cross.size(), 8u);
  EXPECT_EQ(cross[0], "start=-235.0,0.0");
  EXPECT_EQ(cross[1], "start=235.0,-0.0");
  EXPECT_EQ(cross[2], "start=0.0,-235.0");
  EXPECT_EQ(cross[3], "start=-0.0,235.0");
  // The other four lie on the diagonals at the same distance as the first four: 235 / √2 ≈ 166.17.
  for (std::size_t i = 4; i < 8; ++i) {
    EXPECT_NEAR(std::fabs(list[1].starts[i].x), 166.17f, 0.01f);
    EXPECT_NEAR(std::fabs(list[1].starts[i].z), 166.17f, 0.01f);
  }

  const auto& citadel = list[16].starts;
  ASSERT_EQ(citadel.size(), 4u);
  expect_near(citadel[2], 310, -310);
  expect_near(citadel[3], -310, 310);
  const auto& ridge = list[17].starts;
  ASSERT_EQ(ridge.size(), 6u);
  expect_near(ridge[2], 0, -357);
  expect_near(ridge[3], 0, 357);
  expect_near(ridge[4], 357, 0);
  expect_near(ridge[5], -357, 0);
  // Start 3 mirrors (0, -357) and start 5 mirrors (357, 0), so the zero of each is negative, which
  // the tolerance checks above would not notice.
  EXPECT_TRUE(std::signbit(ridge[3].x));
  EXPECT_TRUE(std::signbit(ridge[5].z));
}

TEST(BuiltinMaps, GeneratedGeometryCheckValues) {
  const auto list = maps::builtin_maps();
  // The first rock of the scattered field follows the authored walls (there are none).
  const maps::WallSegment& rock = list[18].walls.front();
  expect_near(rock.a, 114.14f, -220.24f);
  // A rock is a wall whose two ends coincide, leaving a circle of the given radius.
  EXPECT_EQ(rock.a, rock.b);
  EXPECT_NEAR(rock.radius, 9.14f, 0.01f);

  const maps::WallSegment& river = list[21].walls.front();
  expect_near(river.a, -560, 52.98f);
  expect_near(river.b, -520, 37.93f);

  // Both ends lie about 180 from the origin, so the segment is a chord of that circle.
  const maps::WallSegment& ring = list[14].walls.front();
  expect_near(ring.a, 174.65f, 43.55f);
  expect_near(ring.b, 148.05f, 102.38f);

  // Spiral fields follow the two home fields.
  const maps::MapField& spiral = list[4].fields[2];
  EXPECT_NEAR(spiral.x, 49.52f, 0.01f);
  EXPECT_NEAR(spiral.z, 33.88f, 0.01f);
}

TEST(BuiltinMaps, FortressesKeepClearOfTheirStarts) {
  const maps::MapDef fortress = maps::builtin_maps()[11];
  // Without walls the loop below would pass unnoticed.
  ASSERT_EQ(fortress.walls.size(), 80u);
  for (const maps::Vec2& s : fortress.starts) {
    // Every start is checked against every wall, and a clearance of exactly 60 already fails.
    for (const maps::WallSegment& w : fortress.walls) EXPECT_GT(maps::wall_clearance(s, w), 60.0f);
  }
}

TEST(BuiltinMaps, MirroredZerosAreWrittenNegative) {
  // Kreuzweg's first authored field lies at (-120, 0); its mirror is (120, -0).
  const std::string text = maps::write_map_file(maps::builtin_maps()[1]);
  // The closing newline makes the last number match whole, not as the beginning of a longer one.
  EXPECT_NE(text.find("feld=120.0,-0.0,5,900,0\n"), std::string::npos) << text;
}

}  // namespace
