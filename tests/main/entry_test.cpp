#include "main/entry.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "maps/builtin.hpp"
#include "maps/map_files.hpp"
#include "maps/map_text.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_writer.hpp"

namespace {

namespace fs = std::filesystem;

TEST(ConsoleMode, OnlyWholeExactArgumentsCount) {
  using shell::ConsoleMode;
  const std::pair<std::vector<std::string_view>, ConsoleMode> cases[] = {
      {{}, ConsoleMode::None},
      {{"--karten-exportieren"}, ConsoleMode::ExportMaps},
      {{"x", "--karten-exportieren", "y"}, ConsoleMode::ExportMaps},
      {{"--Karten-exportieren"}, ConsoleMode::None},
      {{"--karten-exportieren=1"}, ConsoleMode::None},
      {{"karten-exportieren"}, ConsoleMode::None},
      {{" --karten-exportieren"}, ConsoleMode::None},
      {{"--updates-suchen"}, ConsoleMode::ListUpdates},
      {{"--update-installieren"}, ConsoleMode::InstallUpdate},
      {{"--karten-exportieren", "--updates-suchen"}, ConsoleMode::ListUpdates},
      {{"--update-installieren", "--karten-exportieren"}, ConsoleMode::InstallUpdate},
      {{"--update-installieren", "--updates-suchen"}, ConsoleMode::InstallUpdate},
      {{"--updates-suchen", "--update-installieren"}, ConsoleMode::InstallUpdate},
      {{"--Updates-suchen"}, ConsoleMode::None},
      {{"--update-installieren=1"}, ConsoleMode::None},
      {{"updates-suchen"}, ConsoleMode::None},
  };
  for (const auto& [args, mode] : cases) EXPECT_EQ(shell::console_mode(args), mode);
}

TEST(LeftoverExe, ExtensionBecomesOld) {
  EXPECT_EQ(shell::leftover_exe_path("/opt/vq/vantorquel"), fs::path("/opt/vq/vantorquel.old"));
  EXPECT_EQ(shell::leftover_exe_path("/opt/vq/vantorquel.exe"), fs::path("/opt/vq/vantorquel.old"));
}

struct ProcessRun {
  int code = -1;
  std::string out;
  std::string err;
};

class GameProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    vq_test::write_text(root_ / "assets" / "fonts" / "DejaVuSans.ttf", "font");
    fs::create_directories(root_ / "bin");
    exe_ = root_ / "bin" / "vantorquel";
    fs::copy_file(VQ_GAME_EXE, exe_);
  }

  // Starts the copied program with the temporary asset root and waits for it.
  ProcessRun run(const std::vector<std::string>& args, std::vector<std::string> env = {}) {
    const fs::path out = root_ / "stdout.txt";
    const fs::path err = root_ / "stderr.txt";
    env.push_back("VANTORQUEL_ASSET_ROOT=" + root_.string());
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    std::vector<std::string> argv{exe_.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = vq_test::start_child(std::move(argv), std::move(env), out, err);
    ProcessRun result;
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = vq_test::read_text(out);
    result.err = vq_test::read_text(err);
    return result;
  }

  std::string expected_paths() const {
    std::string lines;
    for (const maps::MapDef& m : maps::builtin_maps()) {
      lines += (root_ / "maps" / (maps::map_file_stem(m.name) + ".vqmap")).string() + "\n";
    }
    return lines;
  }

  vq_test::TempDir temp_;
  const fs::path root_ = temp_.path();
  fs::path exe_;
};

TEST_F(GameProcess, ExportWritesEveryBuiltinMap) {
  vq_test::write_text(root_ / "bin" / "vantorquel.old", "replaced by an update");
  const ProcessRun first = run({"--karten-exportieren"});
  EXPECT_EQ(first.code, 0);
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(first.out, expected_paths());
  EXPECT_FALSE(fs::exists(root_ / "bin" / "vantorquel.old"));
  for (const maps::MapDef& m : maps::builtin_maps()) {
    const fs::path file = root_ / "maps" / (maps::map_file_stem(m.name) + ".vqmap");
    EXPECT_EQ(vq_test::read_text(file), maps::write_map_file(m)) << file;
  }
  // Each exported file takes its built-in map's place and writes the same text again.
  const auto builtin = maps::builtin_maps();
  const auto list = maps::load_map_list(root_ / "maps");
  ASSERT_EQ(list.size(), builtin.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(maps::write_map_file(list[i]), maps::write_map_file(builtin[i])) << builtin[i].name;
  }

  const ProcessRun again = run({"egal", "--karten-exportieren"});
  EXPECT_EQ(again.code, 0);
  EXPECT_EQ(again.out, first.out);
}

TEST_F(GameProcess, FailedMapIsReportedAndTheOthersAreWritten) {
  // A folder where Kreuzweg's file belongs makes that one save fail.
  fs::create_directories(root_ / "maps" / "kreuzweg.vqmap");
  const ProcessRun r = run({"--karten-exportieren"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err.rfind("Kreuzweg: Speichern fehlgeschlagen: ", 0), 0u) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
  std::string expected = expected_paths();
  const std::string kreuzweg = (root_ / "maps" / "kreuzweg.vqmap").string() + "\n";
  expected.erase(expected.find(kreuzweg), kreuzweg.size());
  EXPECT_EQ(r.out, expected);
}

// The data folder and the download folders lie in the temporary folder too.
std::vector<std::string> update_env(const fs::path& root) {
  return {"HOME=" + (root / "home").string(), "USERPROFILE=" + (root / "home").string(),
          "APPDATA=" + (root / "appdata").string()};
}

std::string description(const std::string& version) {
  return "version=" + version + "\nplatform=linux\nhinweise=Neue Karten\n";
}

TEST_F(GameProcess, UpdateModeListsAndInstallsTheNewestPackage) {
  const fs::path updates = root_ / "bin" / "updates";
  const fs::path newest = updates / "vantorquel-update-0.15.0.zip";
  const fs::path older = root_ / "home" / "Downloads" / "vantorquel-update-0.14.3.zip";
  vq_test::write_zip(newest, {{"update.txt", description("0.15.0")},
                              {"vantorquel", "#!/bin/sh\necho neu\n", true},
                              {"../boese.dll", "x"},
                              {"maps/neu.vqmap", "name=Neu\n"}});
  vq_test::write_zip(older, {{"update.txt", description("0.14.3")}});
  const std::string listed = "Installiert: 0.14.2 (linux)\nGefunden: 0.15.0 – " + newest.string() +
                             "\nGefunden: 0.14.3 – " + older.string() + "\n";

  const ProcessRun list = run({"--updates-suchen", "--karten-exportieren"}, update_env(root_));
  EXPECT_EQ(list.code, 0);
  EXPECT_EQ(list.out, listed);
  EXPECT_EQ(list.err, "");
  EXPECT_FALSE(fs::exists(root_ / "maps"));
  EXPECT_FALSE(fs::exists(root_ / "bin" / "maps"));

  const auto original_size = fs::file_size(root_ / "bin" / "vantorquel");
  const ProcessRun install = run({"--updates-suchen", "--update-installieren"}, update_env(root_));
  EXPECT_EQ(install.code, 0);
  EXPECT_EQ(install.out, listed + "Version 0.15.0 installiert (2 Dateien).\n");
  EXPECT_EQ(install.err, "");
  EXPECT_EQ(vq_test::read_text(root_ / "bin" / "vantorquel"), "#!/bin/sh\necho neu\n");
  EXPECT_EQ(fs::file_size(root_ / "bin" / "vantorquel.old"), original_size);
  EXPECT_EQ(vq_test::read_text(root_ / "bin" / "maps" / "neu.vqmap"), "name=Neu\n");
  EXPECT_FALSE(fs::exists(root_ / "boese.dll"));
  EXPECT_FALSE(fs::exists(root_ / "maps"));
}

TEST_F(GameProcess, UpdateModeReportsFailuresWithExitCodeOne) {
  const ProcessRun none = run({"--update-installieren"}, update_env(root_));
  EXPECT_EQ(none.code, 0);
  EXPECT_EQ(none.out, "Installiert: 0.14.2 (linux)\nKein neueres Update gefunden.\n");
  EXPECT_EQ(none.err, "");

  vq_test::write_text(root_ / "bin" / "daten" / "alt.txt", "ALT");
  const fs::path damaged = root_ / "bin" / "updates" / "vantorquel-update-0.15.0.zip";
  vq_test::write_zip(damaged, {{"update.txt", description("0.15.0")},
                               {"neu.txt", "neu"},
                               {"daten/alt.txt", "NEUER INHALT", true, true}});
  const auto exe_before = vq_test::read_text(root_ / "bin" / "vantorquel");
  const ProcessRun failed = run({"--update-installieren"}, update_env(root_));
  EXPECT_EQ(failed.code, 1);
  EXPECT_EQ(failed.out,
            "Installiert: 0.14.2 (linux)\nGefunden: 0.15.0 – " + damaged.string() + "\n");
  EXPECT_EQ(failed.err,
            "Fehler: " + (root_ / "bin" / "daten" / "alt.txt").string() + ": Invalid checksum\n");
  EXPECT_EQ(vq_test::read_text(root_ / "bin" / "daten" / "alt.txt"), "ALT");
  EXPECT_FALSE(fs::exists(root_ / "bin" / "neu.txt"));
  EXPECT_EQ(vq_test::read_text(root_ / "bin" / "vantorquel"), exe_before);
}

TEST_F(GameProcess, WithoutConsoleOptionTheGameStarts) {
  // A video driver that does not exist keeps the window from opening: the game reports that
  // and ends with 1 instead of pretending success, and the console modes did not run.
  for (const auto& args : std::vector<std::vector<std::string>>{{},
                                                                {"--Karten-exportieren"},
                                                                {"--karten-exportieren=1"},
                                                                {"karten-exportieren"},
                                                                {"--Updates-suchen"},
                                                                {"update-installieren"}}) {
    const ProcessRun r =
        run(args, {"SDL_VIDEODRIVER=kein-treiber", "APPDATA=" + (root_ / "daten").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("Fenster konnte nicht geöffnet werden: ", 0), 0u) << r.err;
  }
  EXPECT_FALSE(fs::exists(root_ / "maps"));
  EXPECT_FALSE(fs::exists(root_ / "daten"));
}

TEST_F(GameProcess, TheRunningProgramNeverDeletesItself) {
  // An executable whose own extension is "old" is its own leftover name.
  const fs::path self = root_ / "bin" / "vantorquel.old";
  fs::rename(exe_, self);
  exe_ = self;
  const ProcessRun r = run({"--karten-exportieren"});
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(fs::exists(self));
}

}  // namespace
