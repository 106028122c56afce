#include "main/entry.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <string_view>

#include "engine/platform/sha256.hpp"
#include "maps/builtin.hpp"
#include "maps/map_files.hpp"
#include "maps/map_text.hpp"
#include "support/child_process.hpp"
#include "support/earlier_journal.hpp"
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

  // A journal the start could not settle: the installation refuses and keeps the old program.
  fs::remove(damaged);
  vq_test::write_zip(root_ / "bin" / "updates" / "vantorquel-update-0.15.1.zip",
                     {{"update.txt", description("0.15.1")}, {"vantorquel", "NEU", true}});
  const fs::path journal = root_ / "bin" / ".vantorquel-installation";
  vq_test::write_text(journal, "kein Journal\n");
  vq_test::write_text(root_ / "bin" / "vantorquel.old", "ALTES PROGRAMM");
  const ProcessRun kept = run({"--update-installieren"}, update_env(root_));
  EXPECT_EQ(kept.code, 1);
  EXPECT_EQ(kept.err, "Fehler: Eine unterbrochene Installation lässt sich nicht aufräumen: " +
                          journal.string() + "\n");
  EXPECT_EQ(vq_test::read_text(root_ / "bin" / "vantorquel.old"), "ALTES PROGRAMM");
  EXPECT_TRUE(vq_test::read_text(root_ / "bin" / "vantorquel") == exe_before);
}

// Starts the console installation and kills it with SIGKILL as soon as `moves` files have been
// renamed into the watched folders (placing the journal counts as one). True when the kill
// came before the installation ended by itself.
bool install_killed_after(const std::vector<std::string>& install, std::vector<std::string> env,
                          const std::vector<fs::path>& watched, int moves, const fs::path& logs) {
  const int events = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  for (const fs::path& dir : watched) ::inotify_add_watch(events, dir.c_str(), IN_MOVED_TO);
  const pid_t pid =
      vq_test::start_child(install, std::move(env), logs / "kill-out.txt", logs / "kill-err.txt");
  int seen = 0;
  bool killed = false;
  int status = 0;
  alignas(inotify_event) char buffer[65536];
  // Bounded: an installation that hangs ends the loop after about a minute.
  for (int round = 0; round < 6000 && !killed; ++round) {
    pollfd p{events, POLLIN, 0};
    if (::poll(&p, 1, 10) > 0) {
      for (ssize_t n; (n = ::read(events, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < n;) {
          const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
          seen += (e->mask & IN_MOVED_TO) != 0;
          at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
      }
    }
    if (seen >= moves) killed = ::kill(pid, SIGKILL) == 0;
    if (!killed && ::waitpid(pid, &status, WNOHANG) == pid) break;
  }
  if (killed) ::waitpid(pid, &status, 0);
  ::close(events);
  return killed && WIFSIGNALED(status);
}

// Everything below `root` as vq_test::folder_listing gives it, but each file by its SHA-256
// instead of its bytes: the program of the sanitizer build is over 100 MB, and holding and
// copying it for every listing took most of the test's time.
std::map<std::string, std::string> folder_digests(const fs::path& root) {
  std::map<std::string, std::string> listing;
  std::array<char, 65536> buffer;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string name = e.path().lexically_relative(root).string();
    if (e.is_directory()) {
      listing[name] = "<ordner>";
      continue;
    }
    std::ifstream in(e.path(), std::ios::binary);
    engine::platform::Sha256 hash;
    while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) {
      hash.update(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
    }
    listing[name] = hash.finish_hex();
  }
  return listing;
}

// A real installation of a package with 1,500 files, killed at moments of its move phase, then
// one start of the program found in the folder: the folder holds the old installation or the
// new one, whole, and nothing of the installer's own.
TEST_F(GameProcess, AnInstallationKilledWhileMovingIsSettledByTheNextStart) {
  const fs::path bin = root_ / "bin";
  const fs::path program = root_ / "vorlage" / "vantorquel";
  fs::create_directories(program.parent_path());
  fs::rename(exe_, program);
  std::vector<vq_test::ZipEntrySpec> package{{"update.txt", description("0.15.0")}};
  const auto data = [](int i) { return "daten/datei-" + std::to_string(i) + ".txt"; };
  for (int i = 0; i < 500; ++i) package.push_back({data(i), "neu " + std::to_string(i)});
  // The new program runs too (the bytes after an ELF file's sections are ignored), so the start
  // after the kill settles the folder whichever program it finds.
  package.push_back({"vantorquel", vq_test::read_text(program) + "NEU 0.15.0"});
  for (int i = 500; i < 1000; ++i) package.push_back({data(i), "neu " + std::to_string(i)});
  for (int i = 1000; i < 1499; ++i) {
    package.push_back({"karten/neu/datei-" + std::to_string(i) + ".txt", "neu"});
  }
  vq_test::write_zip(root_ / "home" / "Downloads" / "vantorquel-update-0.15.0.zip", package);

  // Half of the files exist in an old version; one file is the installation's own.
  const auto old_installation = [&] {
    fs::remove_all(bin);
    fs::create_directories(bin / "daten");
    fs::create_hard_link(program, exe_);
    for (int i = 0; i < 1000; i += 2) vq_test::write_text(bin / data(i), "alt");
    vq_test::write_text(bin / "eigenes.txt", "bleibt");
  };
  std::vector<std::string> env = update_env(root_);
  env.push_back("VANTORQUEL_ASSET_ROOT=" + root_.string());
  env.push_back("ASAN_OPTIONS=detect_leaks=0");
  const std::vector<std::string> install{exe_.string(), "--update-installieren"};

  old_installation();
  const auto old = folder_digests(bin);
  // The new installation: the old one with every file of the package in its place.
  auto installed = old;
  installed["karten"] = installed["karten/neu"] = "<ordner>";
  for (const vq_test::ZipEntrySpec& e : package) {
    if (e.name != "update.txt") installed[e.name] = engine::platform::sha256_hex(e.data);
  }

  // Renames watched: the journal (1), 500 data files, the program (502), 500 data files while
  // the new folders fill unwatched, then the end mark (1003), after which the installation
  // stands and only its clean-up is cut off. Rewritten in the first form, the journal is what
  // an earlier build leaves when it is cut off there.
  struct Cut {
    int moves;
    int form;  // 0: as this build writes it
  };
  int interrupted = 0;
  for (const Cut cut :
       {Cut{251, 0}, Cut{502, 0}, Cut{1002, 0}, Cut{1003, 0}, Cut{502, 1}, Cut{1002, 1}}) {
    const int moves = cut.moves;
    old_installation();
    const bool killed = install_killed_after(install, env, {bin, bin / "daten"}, moves, root_);
    const bool journal = fs::exists(bin / ".vantorquel-installation");
    interrupted += killed && journal;
    if (cut.form != 0) vq_test::rewrite_journal_in_form(bin / ".vantorquel-installation", cut.form);
    ASSERT_TRUE(fs::exists(exe_)) << moves;
    const ProcessRun start = run({"--updates-suchen"}, update_env(root_));
    EXPECT_EQ(start.code, 0) << start.err;
    const auto now = folder_digests(bin);
    const bool whole_old = now == old;
    const bool whole_new = now == installed;
    EXPECT_TRUE(whole_old || whole_new) << "killed after " << moves << " moves";
    EXPECT_FALSE(fs::exists(bin / ".vantorquel-installation")) << moves;
    std::printf("Abbruch nach %d Umbenennungen%s: %s, %s, danach %s\n", moves,
                cut.form != 0 ? " (Journal der ersten Form)" : "",
                killed ? "getötet" : "schon fertig", journal ? "Journal da" : "kein Journal",
                whole_old   ? "alt"
                : whole_new ? "neu"
                            : "GEMISCHT");
    // Shown even when the time limit ends the test at a later cut.
    std::fflush(stdout);
  }
  EXPECT_GT(interrupted, 0);
}

// A journal naming the program as a new file of an installation, while the program has a
// second name elsewhere (a backup's hard link): the program's start keeps it, and itself.
TEST_F(GameProcess, NoJournalMakesTheStartRemoveTheProgram) {
  const fs::path bin = root_ / "bin";
  const std::string program = vq_test::read_text(exe_);
  fs::create_hard_link(exe_, root_ / "sicherung");
  fs::create_directories(bin / ".vantorquel-staging-7-0");
  const fs::path journal = bin / ".vantorquel-installation";
  vq_test::write_text(journal,
                      "vantorquel-installation 3\nstaging .vantorquel-staging-7-0\n"
                      "datei neu " +
                          std::to_string(program.size()) + ":" +
                          engine::platform::sha256_hex(program) + " vantorquel\n");
  const ProcessRun start = run({"--updates-suchen"}, update_env(root_));
  EXPECT_EQ(start.code, 0) << start.err;
  EXPECT_TRUE(vq_test::read_text(exe_) == program) << "the program is gone";
  EXPECT_TRUE(fs::exists(journal));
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
