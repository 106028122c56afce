#include "maps/map_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>

#include "engine/platform/result.hpp"
#include "maps/builtin.hpp"
#include "maps/map_text.hpp"
#include "support/bounded_child.hpp"
#include "support/file_size_limit.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

TEST(MapFileStem, Cases) {
  const std::pair<const char*, const char*> cases[] = {
      {"Weite Leere", "weite_leere"},
      {"Asteroidengürtel", "asteroidengurtel"},
      {"Trümmerkreuz", "trummerkreuz"},
      {"Windmühle", "windmuhle"},
      {"Straße 7", "strase_7"},
      {"--Mein Feld!--", "mein_feld"},
      {"Éclair", "clair"},
      {"A  B", "a__b"},
      {"ÄÖÜ", "aou"},
      {"GROSS\u1E9E", "grosss"},
      {"\u212Aelvin", "kelvin"},
      {"\u0130stanbul", "i_stanbul"},
      {"Karte 1", "karte_1"},
      {"karte-1", "karte_1"},
      {"---", ""},
      {"", ""},
      {"日本", ""},
      // Names of Windows devices get a "_", on every platform; longer names stay as they are.
      {"CON", "con_"},
      {"Aux", "aux_"},
      {"-nul-", "nul_"},
      {"PRN!", "prn_"},
      {"COM1", "com1_"},
      {"com9", "com9_"},
      {"Lpt1", "lpt1_"},
      {"LPT9", "lpt9_"},
      {"com0", "com0"},
      {"com10", "com10"},
      {"Con 2", "con_2"},
      {"Konsole", "konsole"},
  };
  for (const auto& [name, stem] : cases) {
    EXPECT_EQ(maps::map_file_stem(name), stem) << name;
  }
  // The built-in maps keep their file names.
  for (const maps::MapDef& map : maps::builtin_maps()) {
    EXPECT_FALSE(maps::map_file_stem(map.name).ends_with('_')) << map.name;
  }
}

class MapsFolder : public ::testing::Test {
 protected:
  void put(const std::string& file, const std::string& text) {
    vq_test::write_text(folder_ / file, text);
  }
  static maps::MapDef two_player(const std::string& name) {
    maps::MapDef m;
    m.name = name;
    m.starts = {{-100, -100}, {100, 100}};
    return m;
  }

  vq_test::TempDir temp_;
  const fs::path root_ = temp_.path();
  const fs::path folder_ = root_ / "a" / "maps";
};

TEST_F(MapsFolder, SaveCreatesTheFolderAndWritesTheMapText) {
  const maps::MapDef map = maps::builtin_maps()[8];
  const maps::SaveResult saved = maps::save_map_file(map, folder_);
  ASSERT_TRUE(saved.path) << saved.error;
  EXPECT_EQ(*saved.path, folder_ / "weite_leere.vqmap");
  EXPECT_EQ(vq_test::read_text(*saved.path), maps::write_map_file(map));
  // Nothing but the map file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(MapsFolder, InvalidMapIsNotWritten) {
  maps::MapDef bad = two_player("Nah");
  bad.starts[1] = {-100, -50};
  const maps::SaveResult saved = maps::save_map_file(bad, folder_);
  EXPECT_FALSE(saved.path);
  EXPECT_EQ(saved.error, "Die Startpunkte liegen zu nah beieinander (mind. 80).");
  EXPECT_FALSE(fs::exists(folder_));
}

TEST_F(MapsFolder, MapValidOnlyInMemoryIsRefused) {
  // 80.002 apart in memory, 79.97 apart once written with one decimal.
  maps::MapDef close = two_player("Knapp");
  close.starts = {{0.0f, 0.0f}, {56.64f, 56.5f}};
  ASSERT_EQ(maps::validate_map(close), std::nullopt);
  const maps::SaveResult saved = maps::save_map_file(close, folder_);
  EXPECT_FALSE(saved.path);
  EXPECT_EQ(saved.error, "Die Startpunkte liegen zu nah beieinander (mind. 80).");
}

TEST_F(MapsFolder, NameWithoutUsableCharactersIsRefused) {
  const maps::SaveResult saved = maps::save_map_file(two_player("---"), folder_);
  EXPECT_FALSE(saved.path);
  EXPECT_EQ(saved.error, "Der Kartenname enthält keine gültigen Zeichen.");
  EXPECT_FALSE(fs::exists(folder_ / ".vqmap"));
}

// Names that share a stem never replace each other's file; each name keeps replacing its own.
TEST_F(MapsFolder, SharedStemsGetTheFirstFreeSuffix) {
  const std::pair<const char*, const char*> saves[] = {
      {"Mein Feld", "mein_feld.vqmap"},
      {"Mein-Feld", "mein_feld_2.vqmap"},
      {"MEIN FELD!", "mein_feld_3.vqmap"},
      // Saved again: each replaces its own file.
      {"Mein-Feld", "mein_feld_2.vqmap"},
      {"Mein Feld", "mein_feld.vqmap"},
      {"MEIN FELD!", "mein_feld_3.vqmap"},
      // A name whose own stem is a suffixed one takes the next free file after it.
      {"Mein Feld 2", "mein_feld_2_2.vqmap"},
      {"con", "con_.vqmap"},
      {"CON!", "con__2.vqmap"},
  };
  for (const auto& [name, file] : saves) {
    maps::MapDef map = two_player(name);
    map.description = std::string("zuletzt ") + name;
    const maps::SaveResult saved = maps::save_map_file(map, folder_);
    ASSERT_TRUE(saved.path) << saved.error;
    EXPECT_EQ(*saved.path, folder_ / file) << name;
    EXPECT_EQ(vq_test::read_text(*saved.path), maps::write_map_file(map)) << name;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 6);
  EXPECT_EQ(maps::load_map_list(folder_).size(), maps::builtin_maps().size() + 6);

  // A damaged file at the stem is passed over as well; a folder in the way fails the save.
  put("karte.vqmap", "name=Karte\xFF\n");
  const maps::SaveResult saved = maps::save_map_file(two_player("Karte"), folder_);
  ASSERT_TRUE(saved.path) << saved.error;
  EXPECT_EQ(*saved.path, folder_ / "karte_2.vqmap");
  fs::create_directories(folder_ / "feld.vqmap");
  const maps::SaveResult blocked = maps::save_map_file(two_player("Feld"), folder_);
  EXPECT_FALSE(blocked.path);
  EXPECT_EQ(blocked.error.rfind("Speichern fehlgeschlagen: ", 0), 0u) << blocked.error;
  EXPECT_EQ(vq_test::read_text(folder_ / "karte.vqmap"), "name=Karte\xFF\n");
}

TEST_F(MapsFolder, FolderThatCannotBeMadeIsReported) {
  vq_test::write_text(root_ / "a", "a file where the folder's parent should be");
  const maps::SaveResult saved = maps::save_map_file(two_player("X"), folder_);
  EXPECT_FALSE(saved.path);
  EXPECT_EQ(saved.error.rfind("Ordner " + folder_.string() + ": ", 0), 0u) << saved.error;
}

TEST_F(MapsFolder, FailedWriteKeepsTheOldMap) {
  ASSERT_TRUE(maps::save_map_file(two_player("Alt"), folder_).path);
  const std::string before = vq_test::read_text(folder_ / "alt.vqmap");
  maps::MapDef changed = two_player("Alt");
  changed.description = "eine neue Beschreibung, die die Datei wachsen lässt";
  // A file-size limit makes the write fail part way, for any user.
  maps::SaveResult saved;
  {
    const vq_test::FileSizeLimit limit(16);
    ASSERT_TRUE(limit.active());
    saved = maps::save_map_file(changed, folder_);
  }
  EXPECT_FALSE(saved.path);
  EXPECT_EQ(saved.error.rfind("Speichern fehlgeschlagen: ", 0), 0u) << saved.error;
  EXPECT_EQ(vq_test::read_text(folder_ / "alt.vqmap"), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

// A save that cannot look at its file fails at once with the system's reason, whatever the
// number of the file: the save runs in a child so that one that never returns fails the test.
TEST_F(MapsFolder, SaveThatCannotLookAtItsFileFailsAtOnce) {
  struct Case {
    const char* what;
    std::string name;
    std::function<bool()> in_child;  // what only the child sees; false when it cannot be done
    int error;
  };
  const std::vector<Case> cases = {
      {"a stem too long for a file name", std::string(250, 'a'), [] { return true; }, ENAMETOOLONG},
      {"no descriptor left", "Karte", vq_test::use_up_descriptors, EMFILE},
      {"a folder the player may not search", "Karte",
       [this] {
         fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_write);
         return vq_test::leave_root();
       },
       EACCES},
  };
  for (const Case& c : cases) {
    fs::create_directories(folder_);
    const std::optional<std::string> result = vq_test::run_in_child(
        [&] {
          if (!c.in_child()) return std::string("nicht vorbereitet");
          const maps::SaveResult saved = maps::save_map_file(two_player(c.name), folder_);
          return saved.path ? "Pfad " + saved.path->string() : "Fehler " + saved.error;
        },
        std::chrono::seconds(30));
    fs::permissions(folder_, fs::perms::owner_all);
    if (!result) {
      ADD_FAILURE() << c.what << ": the save did not return";
      continue;
    }
    EXPECT_EQ(*result,
              "Fehler Speichern fehlgeschlagen: " + engine::platform::os_error_text(c.error))
        << c.what;
    EXPECT_TRUE(fs::is_empty(folder_)) << c.what;
  }
}

// The files of one stem end at "_100"; each of them still takes the map of its own name.
TEST_F(MapsFolder, FilesOfOneStemAreBounded) {
  const std::string other = maps::write_map_file(two_player("Anderes Feld"));
  put("feld.vqmap", other);
  for (int n = 2; n <= 100; ++n) put("feld_" + std::to_string(n) + ".vqmap", other);
  const maps::SaveResult full = maps::save_map_file(two_player("Feld"), folder_);
  EXPECT_FALSE(full.path);
  EXPECT_EQ(full.error,
            "Speichern fehlgeschlagen: feld.vqmap bis feld_100.vqmap halten schon andere Karten.");
  EXPECT_FALSE(fs::exists(folder_ / "feld_101.vqmap"));

  put("feld_100.vqmap", maps::write_map_file(two_player("Feld")));
  const maps::SaveResult last = maps::save_map_file(two_player("Feld"), folder_);
  ASSERT_TRUE(last.path) << last.error;
  EXPECT_EQ(*last.path, folder_ / "feld_100.vqmap");
}

TEST_F(MapsFolder, ListingTakesOnlyVqmapNames) {
  put("a.vqmap", "");
  put("Karte.VQMAP", "");
  put(".vqmap", "");
  put("b.vqmap.txt", "");
  put("x.vqmap", "");
  auto paths = maps::list_map_files(folder_);
  ASSERT_TRUE(paths);
  std::sort(paths->begin(), paths->end());
  EXPECT_EQ(*paths, (std::vector<fs::path>{folder_ / "a.vqmap", folder_ / "x.vqmap"}));
  EXPECT_FALSE(maps::list_map_files(root_ / "missing"));
}

TEST_F(MapsFolder, MissingFolderGivesTheBuiltinMaps) {
  EXPECT_EQ(maps::load_map_list(root_ / "missing"), maps::builtin_maps());
}

TEST_F(MapsFolder, ListMergeRules) {
  const auto builtin = maps::builtin_maps();
  // A built-in name with all eight starts replaces the built-in map in place.
  maps::MapDef full = builtin[2];
  full.description = "aus der Datei";
  put("m1.vqmap", maps::write_map_file(full));
  // Two starts equal to Kreuzweg's first two: dropped.
  maps::MapDef same = builtin[1];
  same.starts.resize(2);
  same.description = "gleich";
  put("m2.vqmap", maps::write_map_file(same));
  // Two starts, one 0.5 away from Goldader's: replaces it.
  maps::MapDef moved = builtin[3];
  moved.starts.resize(2);
  moved.starts[1].x += 0.5f;
  moved.description = "verschoben";
  put("m3.vqmap", maps::write_map_file(moved));
  // New names are appended in path order; the second file of one name meets the first.
  maps::MapDef neu = two_player("Neuland");
  neu.description = "erste";
  put("z2.vqmap", maps::write_map_file(neu));
  neu.description = "zweite";
  put("z1.vqmap", maps::write_map_file(neu));
  // Unreadable, unparsable and invalid files are left out.
  put("karte.vqmap", "");
  put("kaputt.vqmap", "name=Kaputt\nstart=a,b\n");
  put("latin1.vqmap",
      "name=Gr\xF6\xDF"
      "e\nstart=-100,0\nstart=100,0\n");
  fs::create_directories(folder_ / "ordner.vqmap");
  // A valid map buried in comments past the size cap is left out before it is read.
  std::string huge = maps::write_map_file(two_player("Riesig"));
  const std::string comment = "#" + std::string(1023, 'x') + "\n";
  while (huge.size() <= (4u << 20)) huge += comment;
  put("riesig.vqmap", huge);

  const auto list = maps::load_map_list(folder_);
  ASSERT_EQ(list.size(), 23u);
  EXPECT_EQ(list[2].description, "aus der Datei");
  EXPECT_EQ(list[1], builtin[1]);
  EXPECT_EQ(list[3].description, "verschoben");
  EXPECT_EQ(list[3].starts.size(), 2u);
  for (std::size_t i = 4; i < 22; ++i) EXPECT_EQ(list[i], builtin[i]);
  // z1 comes first; z2 has as many starts, so it replaces it.
  EXPECT_EQ(list[22].name, "Neuland");
  EXPECT_EQ(list[22].description, "erste");
}

TEST_F(MapsFolder, ExactNameMatchOnly) {
  maps::MapDef lower = maps::builtin_maps()[0];
  lower.name = "zwillingsringe";
  put("a.vqmap", maps::write_map_file(lower));
  const auto list = maps::load_map_list(folder_);
  ASSERT_EQ(list.size(), 23u);
  EXPECT_EQ(list[0].name, "Zwillingsringe");
  EXPECT_EQ(list[22].name, "zwillingsringe");
}

}  // namespace
