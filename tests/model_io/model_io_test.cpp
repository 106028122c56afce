// The model buttons and the imported-models setting: export, import, opening the folder,
// switching, and the one rebuild per frame that makes every model spawn again.
#include "world/model_io.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "engine/render/assets.hpp"
#include "engine/render/mesh.hpp"
#include "models/model_set.hpp"
#include "settings/screen.hpp"
#include "settings/settings.hpp"
#include "settings/test_env.hpp"
#include "sim/game_res.hpp"
#include "stl/stl.hpp"
#include "support/temp_dir.hpp"

namespace {

// The fixture is built anew for each test, so the world, the folders and last_seen carry nothing
// over. A test sets a request and the setting through run(), then reads the status text, the match
// counter, the imports and the model set to see what that one frame did.
class ModelIo : public ::testing::Test {
 protected:
  // The model set is built with no imports, so every test starts from the original models. The
  // counter starts at 7, so one rebuild shows as 8 and an untouched world still shows 7.
  void SetUp() override {
    auto& meshes = world.init_resource<engine::Assets<engine::Mesh>>();
    models::ModelAssets assets = models::build_model_assets(meshes, {});
    world.insert_resource(std::move(assets.set));
    world.insert_resource(models::ModelImports{});
    world.insert_resource(settings::SettingsUi{});
    world.insert_resource(settings::Settings{});
    sim::GameRes game;
    game.match_counter = 7;
    world.insert_resource(std::move(game));
  }

  // One frame of the system with the given request and setting.
  void run(std::optional<std::uint8_t> request, bool setting_on) {
    // Both inputs are written on every call, so nothing left from an earlier frame takes part.
    // last_seen is the only state handed from call to call, and the system updates it.
    ui().model_request = request;
    world.resource<settings::Settings>().imported_models = setting_on;
    world::run_model_io(world, last_seen);
  }

  settings::SettingsUi& ui() { return world.resource<settings::SettingsUi>(); }
  std::uint32_t counter() { return world.resource<sim::GameRes>().match_counter; }
  const designs::ModelImports& imports() { return world.resource<models::ModelImports>().models; }
  std::size_t parts_of(std::uint8_t f, std::uint8_t k) {
    // The result of find() is used unchecked, so f and k must name a model of the set. The part
    // count serves as a cheap fingerprint to tell an imported model from the original.
    return world.resource<models::ModelSet>().find(f, k)->parts.size();
  }

  // One small model for "menschen_bergbauschiff.stl" in the import folder.
  void put_import() {
    // One triangle is enough, because the tests only need a model whose part count differs from
    // the original's.
    const std::vector<designs::StlTriangle> triangle = {
        {{util::Vec3{0, 0, 0}, util::Vec3{1, 0, 0}, util::Vec3{0, 1, 0}}, 0}};
    vq_test::write_text(stl::import_folder() / stl::model_file_stem(0, 0),
                        stl::encode_binary_stl("x", 0, triangle));
  }

  // Declared before the world, so it is constructed first and destroyed last.
  settings_test::TempAppData appdata;
  engine::World world;
  // Empty until the first frame has run, afterwards the setting of the latest frame. A switch is
  // recognised by comparing against it.
  std::optional<bool> last_seen;
};

TEST_F(ModelIo, FirstRunIsNoSwitchEitherWay) {
  for (bool on : {true, false}) {
    // Without this reset the second pass would go from true to false, which counts as a switch and
    // sets a status.
    last_seen.reset();
    run(std::nullopt, on);
    EXPECT_EQ(ui().status, "");
    EXPECT_EQ(counter(), 7u);
    EXPECT_EQ(last_seen, on);
  }
}

TEST_F(ModelIo, ExportWritesEveryModelAndRebuildsNothing) {
  run(settings::kModelExport, false);
  EXPECT_EQ(ui().status, "60 Modelle exportiert nach\n" + stl::export_folder().string());
  // The request is used up by the frame that serves it, otherwise the export would repeat in every
  // following frame.
  EXPECT_FALSE(ui().model_request.has_value());
  EXPECT_EQ(counter(), 7u);
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(stl::export_folder())) {
    EXPECT_EQ(entry.path().extension(), ".stl");
    ++files;
  }
  // The iterator does not descend and each entry must end in .stl, so the count has to match the
  // 60 in the status. The text file lies in the model folder and is not counted here.
  EXPECT_EQ(files, 60u);
  EXPECT_TRUE(std::filesystem::exists(stl::model_folder() / "LIESMICH.txt"));
}

TEST_F(ModelIo, ExportStopsAtTheFirstFileThatCannotBeWritten) {
  // The fifth model's file name is taken by a folder, which no file can replace.
  std::filesystem::create_directories(stl::export_folder() / stl::model_file_stem(0, 4) / "x");
  run(settings::kModelExport, false);
  // The status names the file that failed and then gives a reason. The wording of the reason is
  // left open; only its presence is checked below.
  const std::string prefix = "Export fehlgeschlagen: " + stl::model_file_stem(0, 4) + ": ";
  ASSERT_EQ(ui().status.substr(0, prefix.size()), prefix);
  EXPECT_GT(ui().status.size(), prefix.size());
  // Models are written in index order: 0 to 3 stay on disk after the failure at 4, and 5 is never
  // reached.
  for (std::uint8_t k = 0; k < 4; ++k) {
    EXPECT_TRUE(
        std::filesystem::is_regular_file(stl::export_folder() / stl::model_file_stem(0, k)));
  }
  EXPECT_FALSE(std::filesystem::exists(stl::export_folder() / stl::model_file_stem(0, 5)));

  // A folder that cannot be made fails before anything is built.
  std::filesystem::remove_all(stl::model_folder());
  // A plain file now holds the folder's name, so no directory can be created there.
  vq_test::write_text(stl::model_folder(), "kein Ordner");
  run(settings::kModelExport, false);
  EXPECT_EQ(ui().status.substr(0, 23), "Export fehlgeschlagen: ");
}

TEST_F(ModelIo, ImportWithTheSettingOffReportsButKeepsTheOriginals) {
  // This frame records the setting as off, so the import below is neither a first run nor a
  // switch.
  run(std::nullopt, false);
  put_import();
  const std::size_t original_parts = parts_of(0, 0);
  run(settings::kModelImport, false);
  EXPECT_EQ(ui().status,
            "1 Modell(e) importiert: Menschen Kormoran\n(„Eigene Modelle verwenden“ ist aus – "
            "die Modelle werden erst beim Einschalten verwendet.)");
  EXPECT_TRUE(imports().empty());
  EXPECT_EQ(counter(), 8u);  // rebuilt all the same
  EXPECT_EQ(parts_of(0, 0), original_parts);
}

TEST_F(ModelIo, ImportAndSwitchInOneFrameRebuildOnceWithTheSwitchStatus) {
  run(std::nullopt, false);
  put_import();
  vq_test::write_text(stl::import_folder() / "unbekannt.stl", "solid");
  run(settings::kModelImport, true);  // import first, then the switch on
  EXPECT_EQ(ui().status,
            "1 Modell(e) importiert: Menschen Kormoran\nÜbersprungen: unbekannt.stl (unbekannter "
            "Name)");
  // The unknown file is reported but does not keep the good one from being imported.
  EXPECT_EQ(imports().size(), 1u);
  // The import and the switch each call for a rebuild, yet the counter moves only from 7 to 8.
  EXPECT_EQ(counter(), 8u);
  const std::size_t imported_parts = parts_of(0, 0);

  run(std::nullopt, false);  // switched off: the originals come back
  EXPECT_EQ(ui().status, "Originalmodelle werden verwendet.");
  EXPECT_TRUE(imports().empty());
  EXPECT_EQ(counter(), 9u);
  EXPECT_NE(parts_of(0, 0), imported_parts);

  // The counter is set to its largest value, so the next rebuild wraps it to 0, which is well
  // defined for an unsigned type.
  world.resource<sim::GameRes>().match_counter = 0xFFFFFFFFu;
  run(std::nullopt, true);  // switched on again: imported at once
  EXPECT_EQ(imports().size(), 1u);
  EXPECT_EQ(counter(), 0u);
  EXPECT_EQ(parts_of(0, 0), imported_parts);
}

TEST_F(ModelIo, OpeningTheFolderKeepsTheStatusOrSaysWhyNot) {
  run(std::nullopt, false);
  // A stand-in file browser on the search path: started and left alone.
  const std::filesystem::path bin = appdata.dir() / "bin";
  std::filesystem::create_directories(bin);
  // The script names its shell by absolute path, so it still runs when PATH holds nothing but bin.
  // It needs the execute bit set below before it can be started.
  vq_test::write_text(bin / "xdg-open", "#!/bin/sh\nexit 0\n");
  ::chmod((bin / "xdg-open").c_str(), 0755);
  {
    settings_test::ScopedEnv path("PATH", bin.string());
    ui().status = "vorher";
    run(settings::kModelOpenFolder, false);
    EXPECT_EQ(ui().status, "vorher");
    EXPECT_TRUE(std::filesystem::exists(stl::model_folder() / "LIESMICH.txt"));
  }
  {
    // The folder "leer" is never created, so no xdg-open can be found through PATH.
    settings_test::ScopedEnv path("PATH", (appdata.dir() / "leer").string());
    run(settings::kModelOpenFolder, false);
    // The length is in bytes: the text has 37 characters, but the ö takes two bytes in UTF-8,
    // which gives 38.
    EXPECT_EQ(ui().status.substr(0, 38), "Ordner konnte nicht geöffnet werden: ");
    EXPECT_GT(ui().status.size(), 38u);
  }
  // None of the three frames rebuilt anything, whether opening the folder worked or not.
  EXPECT_EQ(counter(), 7u);
}

}  // namespace
