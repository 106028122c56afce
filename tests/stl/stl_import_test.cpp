// Reading STL files: the refusal reasons, ASCII lines, colours, and the import of a folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>

#include "designs/catalogue.hpp"
#include "geom/prim_library.hpp"
#include "settings/test_env.hpp"
#include "stl/stl.hpp"
#include "support/temp_dir.hpp"

namespace {

using designs::StlTriangle;
using util::Vec3;

// A binary file: `header` padded to 80 bytes, the declared count, then `records` records
// whose vertices are (i, 2i, 3i) in file axes and whose attribute is `attribute`.
std::string binary_file(std::string header, std::uint32_t count, std::uint32_t records,
                        std::uint16_t attribute = 0, float value = 1.0f) {
  // Also cuts a longer header, so the count always starts at byte 80.
  header.resize(80, ' ');
  std::string out = header;
  // The declared count is independent of the records that follow, which lets the tests build files
  // whose count is wrong.
  out.append(reinterpret_cast<const char*>(&count), 4);
  for (std::uint32_t r = 0; r < records; ++r) {
    // The normal comes first as (0, 0, 1), then the three corners from index 3 on. With the
    // default value they are (0, 0, 0), (1, 2, 3) and (2, 4, 6). They lie on one line, so the
    // tests also rely on triangles without area being kept.
    float f[12] = {0, 0, 1};
    for (int v = 0; v < 3; ++v) {
      f[3 + 3 * v] = value * static_cast<float>(v);
      f[4 + 3 * v] = value * static_cast<float>(2 * v);
      f[5 + 3 * v] = value * static_cast<float>(3 * v);
    }
    // The floats and the attribute are appended separately to get exactly 50 bytes; a struct of
    // both would usually be padded to 52.
    out.append(reinterpret_cast<const char*>(f), sizeof f);
    out.append(reinterpret_cast<const char*>(&attribute), 2);
  }
  return out;
}

TEST(StlParse, RefusalReasons) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string error;
  };
  // The cases also fix the order of the checks. A count of 2000001 is refused for its size
  // although the records are missing too. "solid" in any letter case sends a file to the ASCII
  // reader unless its size fits the count exactly, as with 135 bytes where one record needs 134.
  // With 1e19 every coordinate is finite, but the squares of (1e19, 2e19, 3e19) add up to 1.4e39,
  // beyond the range of a float.
  const Case cases[] = {
      {"four bytes", "abcd", "Datei zu kurz"},
      {"83 bytes", std::string(83, 'x'), "Datei zu kurz"},
      {"83 bytes solid, read as ASCII", "SoLiD" + std::string(78, ' '), "keine Dreiecke gefunden"},
      {"84 bytes, count 0", binary_file("x", 0, 0), "keine Dreiecke gefunden"},
      {"count too large", binary_file("x", 2'000'001, 0), "zu viele Dreiecke (2000001)"},
      {"count 4e9", binary_file("x", 0xFFFFFFFFu, 1), "zu viele Dreiecke (4294967295)"},
      {"short of records", binary_file("x", 3, 2), "Datei unvollständig"},
      {"solid header, other size: ASCII", binary_file("solid x", 1, 1) + "z",
       "keine Dreiecke gefunden"},
      {"all coordinates NaN", binary_file("x", 1, 1, 0, std::nanf("")), "keine Dreiecke gefunden"},
      {"squared radius overflows", binary_file("x", 1, 1, 0, 1e19f), "keine Dreiecke gefunden"},
  };
  for (const Case& c : cases) {
    const stl::ParseResult r = stl::parse_stl(c.bytes, 0);
    EXPECT_EQ(r.error, c.error) << c.what;
    // A refused file gives no triangles at all, not the part that could be read.
    EXPECT_TRUE(r.triangles.empty()) << c.what;
  }
  // A binary file whose header starts with "solid" is binary when its size is exact.
  const stl::ParseResult solid = stl::parse_stl(binary_file("solid model", 1, 1), 0);
  ASSERT_EQ(solid.error, "");
  ASSERT_EQ(solid.triangles.size(), 1u);
  // The corner (1, 2, 3) in the file becomes (1, 3, -2): file axes (x, y, z) are read as (x, z,
  // -y), the reverse of what the export writes.
  EXPECT_EQ(solid.triangles[0].corners[1], (Vec3{1, 3, -2}));
  // Bytes after the last record are ignored.
  EXPECT_EQ(stl::parse_stl(binary_file("x", 1, 2), 0).triangles.size(), 1u);
}

TEST(StlParse, AttributeColoursBecomeSlots) {
  struct Case {
    std::uint16_t attribute;
    std::uint8_t faction, slot;
  };
  // The first two rows differ only in bit 15: without it red is ignored and the hull slot 0 is
  // used, with it (31, 0, 0) goes to the nearest slot, 12.
  const Case cases[] = {
      {0x7C00, 0, 0},                           // bit 15 clear: no colour, hull
      {0xFC00, 0, 12},                          // pure red
      {0x8000, 0, 2},                           // black
      {0x8000 | 5 << 10 | 19 << 5 | 31, 2, 5},  // the Guardian faction colour
  };
  for (const Case& c : cases) {
    // The faction matters because each has its own colours; the last row's (5, 19, 31) is exactly
    // slot 5 of faction 2.
    const stl::ParseResult r = stl::parse_stl(binary_file("x", 1, 1, c.attribute), c.faction);
    ASSERT_EQ(r.triangles.size(), 1u);
    EXPECT_EQ(r.triangles[0].material, c.slot) << std::hex << c.attribute;
  }
}

TEST(StlParse, AsciiVertexLines) {
  // A line counts when it starts with lower-case "vertex" after any blanks and holds exactly three
  // numbers; words that are not numbers are passed over. Seven lines qualify here. They are
  // grouped by threes in file order, whatever facet lines stand between them, so the first three
  // make the kept triangle, the next three are dropped for the infinite one, and the last stays
  // alone.
  const std::string text =
      "solid x\r\n"
      "VERTEX 9 9 9\n"          // upper case: nothing
      "vertex 1 2\n"            // two numbers: nothing
      "vertex 1 2 3 4\n"        // four numbers: nothing
      "  vertex 1 x 2 3  \r\n"  // the word is skipped: (1, 3, -2)
      "vertex .5 5. 1e-3\n"
      "\tvertex +2 -0 0x10 7\n"  // hexadecimal is no number: (2, 7, 0)
      "facet normal 0 0 1\n"
      "vertex 1 1 1\n"
      "vertex 2 2 2\n"
      "vertex 1e39 0 0\n"  // beyond float: infinite, its triangle is dropped
      "vertex 3 3 3";      // the seventh vertex is left over
  const stl::ParseResult r = stl::parse_stl(text, 0);
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.triangles.size(), 1u);
  EXPECT_EQ(r.triangles[0].corners[0], (Vec3{1, 3, -2}));
  // The file's (0.5, 5, 0.001) after the change of axes.
  EXPECT_EQ(r.triangles[0].corners[1], (Vec3{0.5f, 1e-3f, -5.0f}));
  EXPECT_EQ(r.triangles[0].corners[2], (Vec3{2, 7, 0}));
  EXPECT_FALSE(std::signbit(r.triangles[0].corners[2].z));  // the file's -0 read back as -(-0)
  // ASCII files carry no colour, so everything becomes hull.
  EXPECT_EQ(r.triangles[0].material, 0);

  // "inf", "Infinity" and "NaN" are numbers (their triangles are dropped); "infx" is not.
  const stl::ParseResult words = stl::parse_stl(
      "solid\nvertex inf 0 0\nvertex 0 -Infinity 0\nvertex NaN 0 0\n"
      "vertex 1 infx 2 3\nvertex 1 1 1\nvertex 2 2 2\n",
      0);
  // The first three vertices are not finite and their triangle goes as a whole. The next three
  // form the only one left.
  ASSERT_EQ(words.triangles.size(), 1u);
  EXPECT_EQ(words.triangles[0].corners[0], (Vec3{1, 3, -2}));
}

TEST(StlParse, MutatedFilesNeverCrashOrOverAllocate) {
  std::vector<StlTriangle> triangles;
  for (int i = 0; i < 40; ++i) {
    const float f = static_cast<float>(i);
    // The remainder keeps the material among the 14 slots, which the encoder needs to find a
    // colour.
    triangles.push_back(
        {{Vec3{f, 0, 1}, Vec3{f, 1, 0}, Vec3{0, f, 1}}, static_cast<std::uint8_t>(i % 14)});
  }
  const std::string binary = stl::encode_binary_stl("fuzz", 1, triangles);
  std::string ascii = "solid fuzz\n";
  for (const StlTriangle& t : triangles) {
    ascii += "facet normal 0 0 1\nouter loop\n";
    for (const Vec3& v : t.corners) {
      ascii += "vertex " + std::to_string(v.x) + " " + std::to_string(v.y) + " " +
               std::to_string(v.z) + "\n";
    }
    ascii += "endloop\nendfacet\n";
  }
  // The fixed seed makes every run try the same files, so a failure can be repeated.
  std::mt19937 rng(1234);
  for (const std::string* seed : std::initializer_list<const std::string*>{&binary, &ascii}) {
    for (int round = 0; round < 1500; ++round) {
      std::string bytes = *seed;
      // One to eight edits per file: overwrite a byte, cut the end off, insert a byte, or remove
      // up to 16.
      const int edits = 1 + static_cast<int>(rng() % 8);
      for (int e = 0; e < edits; ++e) {
        const std::size_t at = rng() % bytes.size();
        switch (rng() % 4) {
          case 0:
            bytes[at] = static_cast<char>(rng());
            break;
          case 1:
            bytes.resize(at);
            break;
          case 2:
            bytes.insert(at, 1, static_cast<char>(rng()));
            break;
          default:
            bytes.erase(at, 1 + rng() % 16);
            break;
        }
        // Cutting or erasing can leave nothing, and the next edit would then take a remainder by
        // zero.
        if (bytes.empty()) bytes = "s";
      }
      const stl::ParseResult r = stl::parse_stl(bytes, static_cast<std::uint8_t>(round % 3));
      // A loose bound that both formats keep: a binary triangle takes 50 bytes, and three short
      // vertex lines take more than 36. Triangles made from a damaged count alone would exceed it.
      EXPECT_LE(r.triangles.size(), bytes.size() / 12 + 1);
      for (const StlTriangle& t : r.triangles) {
        ASSERT_LT(t.material, 14);
        // One infinite or NaN coordinate makes the whole sum non-finite, so one test covers all
        // three. Finite coordinates cannot overflow the sum, because corners whose squared radius
        // overflows are dropped.
        for (const Vec3& v : t.corners) ASSERT_TRUE(std::isfinite(v.x + v.y + v.z));
      }
    }
  }
}

// Each test gets a fresh fixture and so its own temporary data folder. The import folder does not
// exist at first; the tests count on put to bring it into being.
class StlImport : public ::testing::Test {
 protected:
  settings_test::TempAppData appdata;
  std::filesystem::path folder() const { return stl::import_folder(); }
  void put(const std::string& name, const std::string& bytes) const {
    vq_test::write_text(folder() / name, bytes);
  }
};

TEST_F(StlImport, MissingFolderSaysSo) {
  // A missing folder is treated like an empty one: no exception, just a status that names the
  // path.
  const stl::ImportResult r = stl::import_stl();
  EXPECT_TRUE(r.imports.empty());
  EXPECT_EQ(r.status, "Importordner leer: " + stl::import_folder().string());
}

TEST_F(StlImport, NamesReasonsAndStatus) {
  const std::string good = binary_file("x", 1, 1);
  put("Menschen_Traeger.STL", good);    // any letter case: faction 0, kind 7
  put("menschen_träger.stl", good);     // not a model name
  put("menschen_traeger.obj", good);    // not listed at all
  put("skarrniden_bomber.stl", "abc");  // too short
  put("guardians_drohne.stl", binary_file("x", 9, 1));
  std::filesystem::create_directories(folder() / "guardians_werft.stl");
  // Opening a pipe for reading waits until someone opens it for writing. The import must therefore
  // look at the file type first, or this test would hang.
  ASSERT_EQ(::mkfifo((folder() / "guardians_bomber.stl").c_str(), 0600), 0);
  {
    // A sparse file just over the size limit: refused before it is read.
    std::ofstream big(folder() / "menschen_werft.stl", std::ios::binary);
    // One byte written at the limit makes the file one byte too large. The enclosing block closes
    // the stream, so the byte is on disk before the import looks.
    big.seekp(static_cast<std::streamoff>(stl::kMaxFileBytes));
    big.put('x');
  }

  const stl::ImportResult r = stl::import_stl();
  ASSERT_EQ(r.imports.size(), 1u);
  // Imports are keyed by faction and kind, whatever spelling the file name had.
  ASSERT_EQ(r.imports.count({0, 7}), 1u);
  EXPECT_EQ(r.imports.at({0, 7}).size(), 1u);

  const std::string prefix = "1 Modell(e) importiert: Menschen ";
  ASSERT_EQ(r.status.substr(0, prefix.size()), prefix);
  const std::size_t skipped_at = r.status.find("\nÜbersprungen: ");
  ASSERT_NE(skipped_at, std::string::npos);
  const std::string skipped = r.status.substr(skipped_at);
  // Sorted by name, upper case first; each with its reason.
  const std::vector<std::string> expected = {
      "guardians_bomber.stl (keine Datei)",
      "guardians_drohne.stl (Datei unvollständig)",
      "guardians_werft.stl (",
      "menschen_träger.stl (unbekannter Name)",
      "menschen_werft.stl (Datei zu groß)",
      "skarrniden_bomber.stl (Datei zu kurz)",
  };
  std::size_t at = 0;
  // Each search starts where the previous entry was found, so the order is checked as well. The
  // folder's entry stops at the bracket because its reason is the system's own text.
  for (const std::string& entry : expected) {
    const std::size_t found = skipped.find(entry, at);
    EXPECT_NE(found, std::string::npos) << entry << " in " << skipped;
    // After a missing entry the position stays, so the remaining ones are still checked from a
    // valid place.
    if (found != std::string::npos) at = found;
  }
  EXPECT_EQ(skipped.find("obj"), std::string::npos);
  EXPECT_EQ(skipped.find("guardians_werft.stl ()"), std::string::npos);  // the system's text
}

TEST_F(StlImport, TwoNamesOfOneModelTheLaterWins) {
  put("MENSCHEN_TRAEGER.stl", binary_file("x", 1, 1));
  put("menschen_traeger.stl", binary_file("x", 2, 2));
  const stl::ImportResult r = stl::import_stl();
  ASSERT_EQ(r.imports.size(), 1u);
  // Upper case sorts before lower case, so the file with two triangles is read last and replaces
  // the other. The status still counts both files, although they fill one entry.
  EXPECT_EQ(r.imports.at({0, 7}).size(), 2u);
  EXPECT_EQ(r.status.substr(0, 24), "2 Modell(e) importiert: ");
  EXPECT_EQ(stl::import_stl_from(appdata.dir() / "nothing-here").status.substr(0, 19),
            "Importordner leer: ");
}

TEST_F(StlImport, TriangleTotalOfOneImportIsBounded) {
  // Sparse files of 2,000,000 zero records each: valid, degenerate, and cheap on disk.
  for (const char* name : {"menschen_bomber.stl", "menschen_drohne.stl", "menschen_werft.stl"}) {
    std::string head(80, ' ');
    const std::uint32_t count = stl::kMaxFileTriangles;
    head.append(reinterpret_cast<const char*>(&count), 4);
    vq_test::write_text(folder() / name, head);
    // Extending a file this way fills it with zero bytes without storing them. Each one is
    // 100,000,084 bytes long, exactly what its count asks for.
    ASSERT_EQ(::truncate((folder() / name).c_str(), 84 + 50 * static_cast<off_t>(count)), 0);
  }
  const stl::ImportResult r = stl::import_stl();
  // Two files make 4,000,000 triangles and still fit; the third would bring the total to
  // 6,000,000. It is skipped whole, and what was already imported stays.
  EXPECT_EQ(r.imports.size(), 2u);
  EXPECT_EQ(r.imports.count({0, 12}), 0u);  // "werft" sorts last and would pass the total
  EXPECT_NE(r.status.find("menschen_werft.stl (zu viele Dreiecke insgesamt)"), std::string::npos)
      << r.status;
}

TEST_F(StlImport, ExportOfEveryModelImportsAgainUnchanged) {
  geom::PrimLibrary library;
  const designs::DesignCatalogue catalogue = designs::build_designs(library, {});
  std::map<designs::DesignKey, std::vector<StlTriangle>> exported;
  std::uint64_t total = 0;
  for (const auto& [key, design] : catalogue.designs) {
    std::vector<StlTriangle> triangles = designs::flatten_design(library.meshes, design);
    const std::string bytes =
        stl::encode_binary_stl(stl::export_header(key.first, key.second), key.first, triangles);
    ASSERT_EQ(bytes.size(), 84u + 50u * triangles.size());
    put(stl::model_file_stem(key.first, key.second), bytes);
    // The size has to be taken before the next line moves the triangles away.
    total += triangles.size();
    exported[key] = std::move(triangles);
  }
  // Guards the test itself: if the models outgrew the import's total, files would be skipped and
  // the comparison below would fail for a misleading reason.
  ASSERT_LE(total, stl::kMaxImportTriangles);

  const stl::ImportResult r = stl::import_stl();
  // Files are taken in name order: "guardians_abfangjaeger.stl" comes first.
  EXPECT_EQ(r.status.substr(0, 35), "60 Modell(e) importiert: Guardians ");
  EXPECT_EQ(r.status.find("Übersprungen"), std::string::npos);
  ASSERT_EQ(r.imports.size(), 60u);
  for (const auto& [key, triangles] : exported) {
    const std::vector<StlTriangle>& back = r.imports.at(key);
    ASSERT_EQ(back.size(), triangles.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
      // Exact equality is possible because the change of axes only swaps and negates floats,
      // without rounding, and because each slot's colour leads back to the same slot.
      ASSERT_EQ(back[i], triangles[i]) << int{key.first} << "/" << int{key.second} << " #" << i;
    }
  }
}

}  // namespace
