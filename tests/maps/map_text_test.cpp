/*
 * Holds the map text format to exact results from both ends: maps are written to text, text is
 * read into maps, and some cases feed the writer's output back to the reader. The later tests
 * cover the order of the validation rules, the scaling of a map to a new half-size and the turning
 * of one start point into other slots. The tests share no state; each begins with a fresh probe
 * map, a literal text or plain coordinates. Most results are compared exactly, so a change in
 * rounding, clamping or message wording shows up here.
 */
#include "maps/map_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "maps/probe_map.hpp"
#include "util/numfmt.hpp"

namespace {

using maps::MapDef;
using maps::Vec2;

const char* kHeader = "# Vantorquel-Karte\n";

// Uses EXPECT because gtest's ASSERT macros need a function that returns void. On a failed read
// the caller goes on with an empty map.
MapDef parse_ok(const std::string& text) {
  const maps::ParseResult r = maps::parse_map_file(text);
  EXPECT_TRUE(r.map) << text << " -> " << r.error;
  return r.map.value_or(MapDef{});
}

TEST(MapText, WritesTheExampleMap) {
  EXPECT_EQ(maps::write_map_file(vq_test::probe_map()),
            "# Vantorquel-Karte\nname=Probe\nstart=-100.0,-100.0\nstart=100.0,100.0\n"
            "feld=0.0,0.0,10,1800,1\ngas=-60.0,40.0,2400\ngroesse=220\n"
            "wand=0.0,-50.0,0.0,50.0,10.0\n");
}

TEST(MapText, NumberFormsRoundTheBinaryValueAndKeepNegativeZero) {
  MapDef m = vq_test::probe_map();
  m.description = "  Kurz  ";
  // 0.25 is exact in binary, so the tie goes to the even digit and gives 0.2. 0.35f is really
  // about 0.34999999 and gives 0.3. -0.04 rounds to zero but keeps its sign.
  m.starts = {{0.25f, -0.04f}, {0.35f, -0.0f}};
  m.gas = {{0, 0, 2400.5f}};
  m.fields = {};
  m.walls = {};
  // Rounds to the default of 300, so no groesse line is expected.
  m.half_size = 300.4f;
  EXPECT_EQ(maps::write_map_file(m),
            "# Vantorquel-Karte\nname=Probe\nbeschreibung=Kurz\nstart=0.2,-0.0\nstart=0.3,-0.0\n"
            "gas=0.0,0.0,2400\n");
}

// The rounded value decides: 0 and 1 stand for 300, and the ties 299.5 and 300.5 both round to the
// even 300, so none of them is written. 299.4 becomes 299 and 1.5 becomes 2, which do differ.
TEST(MapText, HalfSizeIsWrittenOnlyWhenItDiffersFromTheDefault) {
  struct Case {
    float half;
    bool written;
  } const cases[] = {{0, false},     {1, false},   {299.5f, false}, {300.5f, false},
                     {299.4f, true}, {1.5f, true}, {700, true}};
  for (const Case& c : cases) {
    MapDef m = vq_test::probe_map();
    m.half_size = c.half;
    const std::string text = maps::write_map_file(m);
    EXPECT_EQ(text.find("groesse=") != std::string::npos, c.written) << c.half;
  }
  MapDef tiny = vq_test::probe_map();
  tiny.half_size = 100;
  // The writer puts out 100 as it stands; the lower bound of 150 is applied on reading.
  EXPECT_EQ(parse_ok(maps::write_map_file(tiny)).half_size, 150.0f);
  MapDef near_default = vq_test::probe_map();
  near_default.half_size = 300.3f;
  // The line was left out, so the map comes back with 0, which means the default, and the 0.3 is
  // lost.
  EXPECT_EQ(parse_ok(maps::write_map_file(near_default)).half_size, 0.0f);
}

TEST(MapText, WriteReadKeepsTheWrittenPrecision) {
  MapDef m = vq_test::probe_map();
  // One decimal is kept: -100.04 becomes -100.0, 12.36 becomes 12.4 and 99.96 becomes 100.0.
  m.starts = {{-100.04f, 12.36f}, {100.0f, 99.96f}};
  m.fields[0].amount = 1800.4f;
  const MapDef back = parse_ok(maps::write_map_file(m));
  EXPECT_EQ(back.starts[0], (Vec2{-100.0f, 12.4f}));
  EXPECT_EQ(back.starts[1], (Vec2{100.0f, 100.0f}));
  EXPECT_EQ(back.fields[0].amount, 1800.0f);
  EXPECT_EQ(back.gas, m.gas);
  EXPECT_EQ(back.walls, m.walls);
  EXPECT_EQ(back.half_size, 220.0f);
}

TEST(MapText, NamesNeverCarryControlCharacters) {
  MapDef m = vq_test::probe_map();
  // Each control character turns into one blank, so \r\t leaves two, and the blank from the final
  // \x7f is trimmed off.
  m.name = "Böse\nstart=0,0\r\tKarte\x7f";
  m.description = "Zeile\neins";
  const std::string text = maps::write_map_file(m);
  EXPECT_NE(text.find("\nname=Böse start=0,0  Karte\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nbeschreibung=Zeile eins\n"), std::string::npos) << text;
  const MapDef back = parse_ok(text);
  // A surviving line break would have turned the rest of the name into a third start.
  EXPECT_EQ(back.starts.size(), 2u);
  EXPECT_EQ(back.name, "Böse start=0,0  Karte");
}

// A bad number is quoted without its line, while a structural error gives the line, counting blank
// lines and comments too. Only a comma separates values, so 1;2 is one piece and too few. groesse
// takes its whole value as one number, which is why 300,5 fails. A sign may stand only at the
// front or right after the e, and a number too small to hold must still be well formed to its end.
// Unknown keys, even an empty one, are passed over.
TEST(MapText, ReaderEdgeCases) {
  struct Case {
    std::string text;
    std::string error;  // empty: the text reads
  };
  const Case cases[] = {
      {"feld=10,20,7", "Zeile 1: zu wenige Werte"},
      {"# Kommentar\nfeld=10,20,7", "Zeile 2: zu wenige Werte"},
      {"start=1, x", "Ungültige Zahl:  x"},
      {"start=1,", "Ungültige Zahl: "},
      {"\nstart=1;2", "Zeile 2: zu wenige Werte"},
      {"name=X\n\nhallo", "Zeile 3: '=' fehlt"},
      {"\xEF\xBB\xBF# Vantorquel-Karte\nname=X", "Zeile 1: '=' fehlt"},
      {"groesse=300,5", "Ungültige Zahl: 300,5"},
      {"groesse=  abc", "Ungültige Zahl:   abc"},
      {"start=nan,0", "Ungültige Zahl: nan"},
      {"gas=0,0,-NaN", "Ungültige Zahl: -NaN"},
      // Walls are not clamped, so an infinite end is refused.
      {"wand=0,0,0,1e39,5", "Ungültige Zahl: 1e39"},
      {"wand=0,-Infinity,0,1,5", "Ungültige Zahl: -Infinity"},
      {"wand=0,0,0,1,inf", ""},
      // The quote carries no control characters and at most 40 characters.
      {"start=1,\x01\tx", "Ungültige Zahl:   x"},
      {"start=1," + std::string(60, 'y'), "Ungültige Zahl: " + std::string(40, 'y')},
      // Infinities meet the clamps like any other value.
      {"start=inf,0", ""},
      {"start=INF,-Infinity\ngroesse=1e39", ""},
      {"start=0x10,0", "Ungültige Zahl: 0x10"},
      {"start=1 0,0", "Ungültige Zahl: 1 0"},
      {"start=1.0.0,0", "Ungültige Zahl: 1.0.0"},
      {"start=++1,0", "Ungültige Zahl: ++1"},
      {"start=+-1,0", "Ungültige Zahl: +-1"},
      {"start=5e++2,0", "Ungültige Zahl: 5e++2"},
      {"start=5+2,0", "Ungültige Zahl: 5+2"},
      {"start=1e+,0", "Ungültige Zahl: 1e+"},
      {"start=e+5,0", "Ungültige Zahl: e+5"},
      {"start=1e400,0", ""},
      {"start=1e-400x,0", "Ungültige Zahl: 1e-400x"},
      {"start=1e-400.5,0", "Ungültige Zahl: 1e-400.5"},
      {"start=1.e-,0", "Ungültige Zahl: 1.e-"},
      {"start=.e-400,0", "Ungültige Zahl: .e-400"},
      {"name=\xFF", "Die Karte ist kein gültiger UTF-8-Text."},
      // Pieces beyond those a key uses are never read.
      {"start=1,2,kein", ""},
      {"farbe=rot\nName=X\n=leer", ""},
  };
  for (const Case& c : cases) {
    const maps::ParseResult r = maps::parse_map_file(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(r.map) << c.text << " -> " << r.error;
    } else {
      EXPECT_FALSE(r.map) << c.text;
      EXPECT_EQ(r.error, c.error) << c.text;
    }
  }
}

TEST(MapText, InfiniteNumbersAreClampedToTheBounds) {
  const MapDef m = parse_ok(
      "start=inf,-Infinity\nstart=1e400,-1e39\nfeld=0,0,inf,-inf\ngas=0,0,INFINITY\n"
      "wand=0,0,1,1,inf\ngroesse=inf\n");
  EXPECT_EQ(m.half_size, 700.0f);
  ASSERT_EQ(m.starts.size(), 2u);
  // The largest half-size, 700, less a margin of 10 gives 690.
  EXPECT_EQ(m.starts[0], (maps::Vec2{690, -690}));
  EXPECT_EQ(m.starts[1], (maps::Vec2{690, -690}));
  EXPECT_EQ(m.fields[0].count, 16u);
  EXPECT_EQ(m.fields[0].amount, 100.0f);
  EXPECT_EQ(m.gas[0].amount, 20000.0f);
  EXPECT_EQ(m.walls[0].radius, 60.0f);
}

// Values out of range are pulled to the nearest bound instead of failing: counts to 1 to 16, field
// amounts to 100 to 10000, gas to 100 to 20000, wall radii to 2 to 60. A gas line without an
// amount gets 2400.
TEST(MapText, ReaderClampsAndDefaults) {
  const MapDef m = parse_ok(
      "feld=10,20,0.5,50\nfeld=10,20,99,50000,1\nfeld=10,20,7,900, 1 \nfeld=1,2,3,400,true\n"
      "feld=1,2,-5,400\nfeld=1,2,1e30,400\ngas=5,5\ngas=5,5,50\ngas=5,5,1e6,x\n"
      "wand=0,0,10,10,1\nwand=0,0,10,10,99\n");
  ASSERT_EQ(m.fields.size(), 6u);
  EXPECT_EQ(m.fields[0], (maps::MapField{10, 20, 1, 100, false}));
  EXPECT_EQ(m.fields[1], (maps::MapField{10, 20, 16, 10000, true}));
  // The fifth value makes a ring only when it is 1 after trimming; the word true in the next field
  // does not.
  EXPECT_TRUE(m.fields[2].ring);
  EXPECT_FALSE(m.fields[3].ring);
  EXPECT_EQ(m.fields[4].count, 1u);
  // 1e30 has to be clamped before it becomes an integer, since converting a float that far out of
  // range is undefined.
  EXPECT_EQ(m.fields[5].count, 16u);
  ASSERT_EQ(m.gas.size(), 3u);
  EXPECT_EQ(m.gas[0].amount, 2400.0f);
  EXPECT_EQ(m.gas[1].amount, 100.0f);
  EXPECT_EQ(m.gas[2].amount, 20000.0f);
  EXPECT_EQ(m.walls[0].radius, 2.0f);
  EXPECT_EQ(m.walls[1].radius, 60.0f);
  EXPECT_EQ(m.name, "Unbenannt");
}

TEST(MapText, ReaderKeysAndValues) {
  // Only the first '=' splits the line, so later ones and commas belong to the name.
  EXPECT_EQ(parse_ok("name=A=B, C").name, "A=B, C");
  EXPECT_EQ(parse_ok("name = X \r\n").name, "X");
  // Keys are case-sensitive, so Name is an unknown key; of two equal keys the later one wins.
  EXPECT_EQ(parse_ok("name=X\nName=Y").name, "X");
  EXPECT_EQ(parse_ok("name=X\nname=Z").name, "Z");
  EXPECT_EQ(parse_ok("name=\xC2\xA0X\xE3\x80\x80").name, "X");  // Unicode blanks
  EXPECT_EQ(parse_ok("name=" + std::string(45, 'a')).name, std::string(40, 'a'));
  std::string umlauts;
  for (int i = 0; i < 41; ++i) umlauts += "ü";
  // The limit counts characters, not bytes, so no two-byte letter is cut in half.
  EXPECT_EQ(parse_ok("name=" + umlauts).name.size(), 80u);  // 40 characters of two bytes
  EXPECT_EQ(parse_ok("beschreibung=" + std::string(130, 'b')).description.size(), 120u);
  EXPECT_EQ(parse_ok("start=+5,.5\nstart=5.,-1e1").starts,
            (std::vector<Vec2>{{5, 0.5f}, {5, -10}}));
  EXPECT_EQ(parse_ok("start=1e-50,0").starts[0].x, 0.0f);
  // Numbers too small even for a double still round to zero, keeping their sign.
  const MapDef tiny = parse_ok("start=1e-400,-0.0001e-99999999999\nstart=+.000e-400,0");
  EXPECT_EQ(tiny.starts, (std::vector<Vec2>{{0, 0}, {0, 0}}));
  // The comparison above takes -0 and 0 as equal, so the signs need checks of their own.
  EXPECT_TRUE(std::signbit(tiny.starts[0].z));
  EXPECT_FALSE(std::signbit(tiny.starts[0].x));
  // The exponent may carry a sign of its own.
  EXPECT_EQ(parse_ok("start=5e+1,+1E+1\nstart=-.5e+2,2.5E-1").starts,
            (std::vector<Vec2>{{50, 10}, {-50, 0.25f}}));
}

TEST(MapText, HeaderAndTwoStartsMakeAValidMap) {
  const MapDef m = parse_ok(std::string(kHeader) + "start=-50,0\nstart=50,0\n");
  EXPECT_EQ(m.name, "Unbenannt");
  EXPECT_EQ(m.starts.size(), 2u);
  // A missing groesse stays 0 here; the 300 it stands for is put in only where the size is used.
  EXPECT_EQ(m.half_size, 0.0f);
  EXPECT_EQ(maps::validate_map(m), std::nullopt);
}

TEST(MapText, PositionsAreClampedIntoTheMap) {
  // The default of 300 less the margin of 10 gives 290.
  EXPECT_EQ(parse_ok("start=1000,-1000").starts[0], (Vec2{290, -290}));
  // groesse follows the start yet still bounds it, so positions can be clamped only once the size
  // is known.
  EXPECT_EQ(parse_ok("start=1000,-1000\ngroesse=150").starts[0], (Vec2{140, -140}));
  EXPECT_EQ(parse_ok("groesse=100").half_size, 150.0f);
  const MapDef m = parse_ok("feld=900,0,5,900\ngas=0,-900\nwand=900,900,-900,-900,5");
  EXPECT_EQ(m.fields[0].x, 290.0f);
  EXPECT_EQ(m.gas[0].z, -290.0f);
  EXPECT_EQ(m.walls[0].a, (Vec2{900, 900}));  // walls are not clamped
}

TEST(MapText, EntryListsStayBounded) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "gas=1,1\n";
  // Entries past 4096 are dropped without an error, and the map still reads.
  EXPECT_EQ(parse_ok(text).gas.size(), 4096u);
}

// The map breaks several rules at once, so each message shows which rule is tested first: number
// of starts, then their distance, then the name.
TEST(Validation, RulesInOrder) {
  MapDef m = vq_test::probe_map();
  m.name = "  ";
  m.starts = std::vector<Vec2>(9, Vec2{});
  EXPECT_EQ(maps::validate_map(m), "Die Karte braucht 2 bis 8 Startpunkte (hat 9).");
  m.starts = {{0, 0}};
  EXPECT_EQ(maps::validate_map(m), "Die Karte braucht 2 bis 8 Startpunkte (hat 1).");
  m.starts = {{0, 0}, {0, 79.99f}};
  EXPECT_EQ(maps::validate_map(m), "Die Startpunkte liegen zu nah beieinander (mind. 80).");
  // Exactly 80 apart is enough. The first start lies inside the probe map's wall, yet the missing
  // name is reported first.
  m.starts = {{0, 0}, {0, 80}};
  EXPECT_EQ(maps::validate_map(m), "Die Karte braucht einen Namen.");
  m.name = "X";
  m.walls = {};
  EXPECT_EQ(maps::validate_map(m), std::nullopt);
}

TEST(Validation, StartClearanceToWalls) {
  MapDef m = vq_test::probe_map();
  m.starts = {{-100, 0}, {100, 0}};
  m.walls = {{{-60, -50}, {-60, 50}, 25}};  // surface at x = -85: 15 from the first start
  EXPECT_EQ(maps::validate_map(m), std::nullopt);
  // Leaves 14.9 of clearance, just under the required 15.
  m.walls[0].radius = 25.1f;
  EXPECT_EQ(maps::validate_map(m), "Ein Startpunkt liegt in oder zu nah an einer Felswand.");
  // Both ends are the same point, so the distance has to work for a wall of length zero.
  m.walls = {{{100, 0}, {100, 0}, 5}};  // a round rock right on the second start
  EXPECT_EQ(maps::validate_map(m), "Ein Startpunkt liegt in oder zu nah an einer Felswand.");
  EXPECT_FALSE(maps::start_near_wall({}, m.walls));
  EXPECT_FALSE(maps::start_near_wall(m.starts, {}));
}

TEST(Scaling, ScalesPositionsAndStoresTheNewHalfSize) {
  MapDef m = vq_test::probe_map();
  // 0 counts as 300, so the factor is 420 / 300 = 1.4: 100 becomes 140, -60 becomes -84 and 50
  // becomes 70. Wall radii and amounts are not scaled.
  m.half_size = 0;
  const MapDef big = maps::scale_map(m, 420);
  EXPECT_EQ(big.half_size, 420.0f);
  EXPECT_FLOAT_EQ(big.starts[1].x, 140.0f);
  EXPECT_FLOAT_EQ(big.gas[0].x, -84.0f);
  EXPECT_FLOAT_EQ(big.walls[0].b.z, 70.0f);
  EXPECT_EQ(big.walls[0].radius, 10.0f);
  EXPECT_EQ(big.fields[0].amount, 1800.0f);
  // The stored 420 is the base for the way back: 140 * 300 / 420 = 100.
  const MapDef back = maps::scale_map(big, 300);
  EXPECT_EQ(back.half_size, 300.0f);
  EXPECT_FLOAT_EQ(back.starts[1].x, 100.0f);
}

TEST(DerivedStarts, SlotsTurnAboutTheCentre) {
  // Slot 2 is a quarter turn, from (-215, -215) to (215, -215); the odd last digits are float
  // rounding.
  const Vec2 s2 = maps::derived_start_point(-215, -215, 2, 300);
  EXPECT_EQ(s2, (Vec2{215.00002f, -214.99998f}));
  // Slot 4 is an eighth turn, which puts the corner point on the z axis. The corner is about 304
  // from the centre, but the result is held at 255.
  const Vec2 s4 = maps::derived_start_point(-215, -215, 4, 300);
  EXPECT_FLOAT_EQ(s4.x, 0.0f);
  EXPECT_FLOAT_EQ(s4.z, -255.0f);
  const Vec2 s5 = maps::derived_start_point(-215, -215, 5, 300);
  EXPECT_TRUE(std::signbit(s5.x));
  EXPECT_FLOAT_EQ(s5.z, 255.0f);
  // Slot 0 is not turned, but a point too far out is still pulled in, here from 500 to 270.
  EXPECT_EQ(maps::derived_start_point(500, 0, 0, 300), (Vec2{270, 0}));
  EXPECT_EQ(maps::derived_start_point(3, 4, 1, 300), (Vec2{-3, -4}));
  // The float cosine of a quarter turn is about -4.37e-8 rather than zero; times -235 that leaves
  // 0.0000103. Slot 3 gets the same remainder with the other sign, which still shows as -0.0 after
  // rounding to one decimal.
  const Vec2 c2 = maps::derived_start_point(-235, 0, 2, 300);
  const Vec2 c3 = maps::derived_start_point(-235, 0, 3, 300);
  EXPECT_NEAR(c2.x, 0.0000103f, 1e-7f);
  EXPECT_NEAR(c3.x, -0.0000103f, 1e-7f);
  EXPECT_EQ(util::fixed(c2.x, 1), "0.0");
  EXPECT_EQ(util::fixed(c3.x, 1), "-0.0");
  // Slots beyond the last one, 7, count as 7.
  EXPECT_EQ(maps::derived_start_point(3, 4, 99, 300), maps::derived_start_point(3, 4, 7, 300));
}

}  // namespace
