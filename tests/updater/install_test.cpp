#include "updater/install.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "engine/platform/result.hpp"
#include "engine/platform/sha256.hpp"
#include "support/bounded_child.hpp"
#include "support/earlier_journal.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_writer.hpp"

namespace {

namespace fs = std::filesystem;
using vq_test::read_text;
using vq_test::write_text;

class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    write_text(exe_, "ALTES PROGRAMM");
    fs::permissions(exe_, fs::perms(0755));
  }

  updater::InstallResult install(const std::vector<vq_test::ZipEntrySpec>& entries,
                                 const updater::InstallLimits& limits = {},
                                 const updater::InstallStepHook& after_step = {}) {
    vq_test::write_zip(zip_, entries);
    return updater::install_update_package(zip_, {dir_, exe_}, limits, after_step);
  }

  // What a file system that numbers its files afresh shows after a remount: every file below
  // the install folder is a new file (a new inode number, two names of one file become two
  // files) with the same bytes, permissions and times.
  void renumber_every_file() const {
    std::vector<fs::path> all;
    for (const auto& e : fs::recursive_directory_iterator(dir_)) {
      if (fs::is_regular_file(e.symlink_status())) all.push_back(e.path());
    }
    for (const fs::path& file : all) {
      struct stat st {};
      ASSERT_EQ(::lstat(file.c_str(), &st), 0) << file;
      fs::path copy = file;
      copy += ".neu-nummeriert";
      write_text(copy, read_text(file));
      ASSERT_EQ(::chmod(copy.c_str(), st.st_mode & 07777), 0);
      const timespec times[2] = {st.st_atim, st.st_mtim};
      ASSERT_EQ(::utimensat(AT_FDCWD, copy.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
      fs::rename(copy, file);
    }
  }

  void rewrite_journal_in_form(int form) const {
    vq_test::rewrite_journal_in_form(dir_ / updater::kJournalName, form);
  }

  // Installs the package written before in a child process that ends itself after step `k`
  // without any clean-up, as a crash at that moment would.
  void install_killed_after(unsigned k, bool hard_links = true) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      (void)updater::install_update_package(zip_, {dir_, exe_, hard_links}, {}, [k](unsigned step) {
        if (step == k) ::_exit(0);
      });
      ::_exit(1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "no step " << k;
  }

  // Installs the package written before in a child process that ends itself, without any
  // clean-up, right after the step at which `moment` first holds.
  void install_killed_when(const std::function<bool()>& moment) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      (void)updater::install_update_package(zip_, {dir_, exe_}, {}, [&](unsigned) {
        if (moment()) ::_exit(0);
      });
      ::_exit(1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the moment never came";
  }

  // A replaced file and a new one in an existing folder, both moved into place when the
  // installation is cut off: the journal names "a.txt", whose original waits as "original-0"
  // in the staging folder, and "unter/neu.txt", moved in from there.
  void interrupted_installation() {
    write_text(dir_ / "a.txt", "ALT A");
    fs::create_directories(dir_ / "unter");
    vq_test::write_zip(zip_, {{"a.txt", "NEU A"}, {"unter/neu.txt", "NEU"}});
    install_killed_when([&] { return fs::exists(dir_ / "unter" / "neu.txt"); });
    ASSERT_TRUE(fs::exists(dir_ / updater::kJournalName));
  }

  fs::path staging_folder() const {
    for (const auto& e : fs::directory_iterator(dir_)) {
      if (e.path().filename().string().starts_with(updater::kStagingPrefix)) return e.path();
    }
    return {};
  }

  updater::Settled start() { return updater::settle_installation({dir_, exe_}); }

  // The start in a child process, bounded: a start that waits for good counts as a failure
  // instead of holding the test. Nothing when it did not end.
  std::optional<updater::Settled> start_bounded() {
    const std::optional<std::string> told = vq_test::run_in_child(
        [&] { return std::string(1, static_cast<char>(start())); }, std::chrono::seconds(10));
    if (!told || told->size() != 1) return std::nullopt;
    return static_cast<updater::Settled>((*told)[0]);
  }

  // Every file below the temporary folder, relative to it, the package itself left out.
  std::set<std::string> files() const {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(temp_.path())) {
      if (e.is_regular_file() && e.path() != zip_) {
        out.insert(e.path().lexically_relative(temp_.path()).string());
      }
    }
    return out;
  }

  // An installation cut after step k of `steps`: the program stands whole under its name, and
  // one start ends the folder wholly old or new.
  using Listing = std::map<std::string, std::string>;
  void expect_cut_leaves_the_program(unsigned k, unsigned steps, const Listing& old,
                                     const Listing& installed) {
    install_killed_after(k, false);
    const std::string program = read_text(exe_);
    EXPECT_TRUE(program == "ALTES PROGRAMM" || program == "NEUES PROGRAMM")
        << "after step " << k << ": \"" << program << "\"";
    EXPECT_TRUE(executable(exe_)) << k;
    EXPECT_NE(start(), updater::Settled::Kept) << k;
    const auto now = vq_test::folder_listing(dir_);
    EXPECT_TRUE(now == old || now == installed) << "after step " << k << " of " << steps;
  }

  static bool executable(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && (st.st_mode & S_IXUSR) != 0;
  }

  vq_test::TempDir temp_;
  const fs::path dir_ = temp_.path() / "spiel";
  const fs::path exe_ = dir_ / "vantorquel";
  const fs::path zip_ = temp_.path() / "vantorquel-update-0.15.0.zip";
};

TEST_F(Install, ReplacesTheRunningProgramThroughOldAndCreatesFolders) {
  write_text(dir_ / "vantorquel.old", "VORLETZTES PROGRAMM");
  const auto r = install({{"update.txt", "version=0.15.0\n"},
                          {"vantorquel", "NEUES PROGRAMM", true},
                          {"maps/neu.vqmap", "name=Neu\n"}});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, 2u);
  EXPECT_EQ(read_text(exe_), "NEUES PROGRAMM");
  EXPECT_TRUE(executable(exe_));  // DOS-made entry, but it replaces the program
  EXPECT_EQ(read_text(dir_ / "vantorquel.old"), "ALTES PROGRAMM");
  EXPECT_EQ(read_text(dir_ / "maps" / "neu.vqmap"), "name=Neu\n");
  EXPECT_EQ(files(), (std::set<std::string>{"spiel/vantorquel", "spiel/vantorquel.old",
                                            "spiel/maps/neu.vqmap"}));
  // Nothing is left of the staging folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);
}

TEST_F(Install, UnsafeNamesAndFoldersAreSkippedAndNothingLandsOutside) {
  const auto r = install({
      {"update.txt", "version=0.15.0\n"},
      {"../boese.dll", "x"},
      {"/abs.txt", "x"},
      {"a/b/../c.txt", "geschrieben"},
      {"daten/update.txt", "auch geschrieben"},
      {"./update.txt", "x"},
      {"ordner/", ""},
      {"ordner\\", ""},
      {"unter\\..\\..\\boese.txt", "x"},
      {"C:x.txt", "x"},
      {"con.txt", "x"},
      {"vantorquel.", "x"},
      // The installer's own names: the running program's leftover, the staging folders and
      // the journal with its temporary files.
      {"vantorquel.old", "x"},
      {"VANTORQUEL.OLD", "x"},
      {"a/../vantorquel.old", "x"},
      {".vantorquel-staging-1/eintrag-0", "x"},
      {".vantorquel-installation", "x"},
      {".Vantorquel-Installation.tmp1-0", "x"},
      {"unter/vantorquel.old", "geschrieben"},
  });
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, 3u);
  EXPECT_EQ(read_text(dir_ / "a" / "c.txt"), "geschrieben");
  EXPECT_EQ(files(),
            (std::set<std::string>{"spiel/vantorquel", "spiel/a/c.txt", "spiel/daten/update.txt",
                                   "spiel/unter/vantorquel.old"}));
  EXPECT_EQ(read_text(exe_), "ALTES PROGRAMM");

  const auto only_description = install({{"update.txt", "version=0.15.0\n"}});
  ASSERT_TRUE(only_description.ok());
  EXPECT_EQ(*only_description, 0u);
}

TEST_F(Install, EntriesAreRegularFilesWithExecuteBitsFromTheArchive) {
  const auto r = install({{"werkzeug", "#!/bin/sh\n", false, false, 0100755},
                          {"daten.txt", "text", false, false, 0100644},
                          {"verweis", "/etc/passwd", false, false, 0120777}});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(executable(dir_ / "werkzeug"));
  EXPECT_FALSE(executable(dir_ / "daten.txt"));
  EXPECT_FALSE(fs::is_symlink(dir_ / "verweis"));
  EXPECT_EQ(read_text(dir_ / "verweis"), "/etc/passwd");
}

TEST_F(Install, DamagedEntryLeavesTheOldInstallationUntouched) {
  write_text(dir_ / "maps" / "alt.vqmap", "ALTE KARTE");
  for (const bool deflate : {false, true}) {
    const auto r = install({{"vantorquel", "NEUES PROGRAMM", deflate},
                            {"maps/alt.vqmap", std::string(20000, 'k'), deflate, true}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), (dir_ / "maps" / "alt.vqmap").string() + ": Invalid checksum");
    EXPECT_EQ(read_text(exe_), "ALTES PROGRAMM");
    EXPECT_EQ(read_text(dir_ / "maps" / "alt.vqmap"), "ALTE KARTE");
    EXPECT_EQ(files(), (std::set<std::string>{"spiel/vantorquel", "spiel/maps/alt.vqmap"}));
  }
}

TEST_F(Install, ABombStopsAtTheCapsCountingWrittenBytes) {
  const updater::InstallLimits limits{1u << 20, 3u << 19};
  struct Case {
    std::vector<vq_test::ZipEntrySpec> entries;
    std::string failing;
  };
  const Case cases[] = {
      {{{"klein.txt", "k"}, {"bombe.bin", std::string(8u << 20, '\0'), true}}, "bombe.bin"},
      {{{"eins.bin", std::string(1u << 20, 'a')}, {"zwei.bin", std::string(1u << 20, 'b')}},
       "zwei.bin"},
  };
  for (const Case& c : cases) {
    const auto r = install(c.entries, limits);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), (dir_ / c.failing).string() + ": Eintrag zu groß");
    EXPECT_EQ(files(), (std::set<std::string>{"spiel/vantorquel"}));
  }
  const auto fits = install({{"eins.bin", std::string(1u << 20, 'a')}}, limits);
  ASSERT_TRUE(fits.ok()) << fits.error();
}

// Also where every step gives the files new numbers, as an overlay does when a link or a
// change copies a file up into its upper layer.
TEST_F(Install, AFailedMovePutsBackWhatWasMoved) {
  for (const bool renumbered : {false, true}) {
    SCOPED_TRACE(renumbered ? "neu nummeriert" : "wie gehabt");
    fs::remove_all(dir_);
    SetUp();
    write_text(dir_ / "a.txt", "ALT A");
    fs::create_directories(dir_ / "maps" / "neu.vqmap" / "voll");  // a folder where a file goes
    const auto r = install({{"vantorquel", "NEUES PROGRAMM"},
                            {"a.txt", "NEU A"},
                            {"b.txt", "NEU B"},
                            {"maps/neu.vqmap", "karte"}},
                           {}, [&](unsigned) {
                             if (renumbered) renumber_every_file();
                           });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind((dir_ / "maps" / "neu.vqmap").string() + ": ", 0), 0u) << r.error();
    EXPECT_EQ(read_text(exe_), "ALTES PROGRAMM");
    EXPECT_TRUE(executable(exe_));
    EXPECT_EQ(read_text(dir_ / "a.txt"), "ALT A");
    EXPECT_EQ(files(), (std::set<std::string>{"spiel/vantorquel", "spiel/a.txt"}));
    EXPECT_TRUE(fs::is_directory(dir_ / "maps" / "neu.vqmap" / "voll"));
    fs::remove_all(dir_ / "maps");
    const auto next = install({{"vantorquel", "NEUES PROGRAMM"}});
    EXPECT_TRUE(next.ok()) << (next.ok() ? "" : next.error());
  }
}

// Two entries that name one file: the later one's bytes are installed, and a failure after
// them puts back the file as it was, with nothing left over.
TEST_F(Install, APackageNamingAFileTwiceEndsCleanEitherWay) {
  struct Case {
    const char* name;
    std::vector<vq_test::ZipEntrySpec> entries;
    bool succeeds;
  };
  const Case cases[] = {
      {"gelingt", {{"a.txt", "EINS"}, {"./a.txt", "ZWEI"}, {"vantorquel", "NEU"}}, true},
      {"scheitert",
       {{"vantorquel", "NEU"}, {"a.txt", "EINS"}, {"./a.txt", "ZWEI"}, {"maps", "eine Datei"}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    SetUp();
    write_text(dir_ / "a.txt", "ALT A");
    write_text(dir_ / "maps" / "alt.vqmap", "ALTE KARTE");
    const auto r = install(c.entries);
    ASSERT_EQ(r.ok(), c.succeeds) << (r.ok() ? "" : r.error());
    EXPECT_EQ(read_text(dir_ / "a.txt"), c.succeeds ? "ZWEI" : "ALT A");
    EXPECT_EQ(read_text(exe_), c.succeeds ? "NEU" : "ALTES PROGRAMM");
    std::set<std::string> left{"spiel/vantorquel", "spiel/a.txt", "spiel/maps/alt.vqmap"};
    if (c.succeeds) left.insert("spiel/vantorquel.old");
    EXPECT_EQ(files(), left) << "no journal, no staging folder";
    EXPECT_EQ(start(), updater::Settled::Clean);
    const auto next = install({{"a.txt", "DANACH"}});
    ASSERT_TRUE(next.ok()) << next.error();
    EXPECT_EQ(read_text(dir_ / "a.txt"), "DANACH");
  }
}

// Names that differ only in letter case are one file where the file system ignores case and two
// elsewhere: such a package is refused before anything moves, naming both entries.
TEST_F(Install, NamesDifferingOnlyInLetterCaseAreRefused) {
  struct Case {
    std::string first;
    std::string second;
  };
  const Case cases[] = {
      {"a.txt", "A.txt"},
      {"Unter/x.txt", "unter/X.txt"},
      {"vantorquel", "VANTORQUEL"},
      {"Ärger.txt", "ärger.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    fs::remove_all(dir_);
    SetUp();
    write_text(dir_ / "a.txt", "ALT A");
    const auto old = vq_test::folder_listing(dir_);
    const auto r = install({{"b.txt", "NEU B"}, {c.first, "EINS"}, {c.second, "ZWEI"}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), (dir_ / c.second).string() + ": unterscheidet sich von " +
                             (dir_ / c.first).string() + " nur in Groß- und Kleinschreibung");
    EXPECT_EQ(vq_test::folder_listing(dir_), old) << "no journal, no staging folder";
    EXPECT_EQ(start(), updater::Settled::Clean);
  }
}

TEST_F(Install, APackageCollidingWithTheLeftoverNeverLosesTheProgram) {
  write_text(dir_ / "a.txt", "ALT A");
  write_text(dir_ / "maps" / "alt.vqmap", "ALTE KARTE");
  // "maps" is a file in the package and a folder in the installation: the move phase fails
  // after the program was replaced.
  const auto r = install({{"vantorquel.old", "GEFAELSCHT"},
                          {"vantorquel", "NEUES PROGRAMM"},
                          {"a.txt", "NEU A"},
                          {"maps", "eine Datei"}});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().rfind((dir_ / "maps").string() + ": ", 0), 0u) << r.error();
  EXPECT_EQ(read_text(exe_), "ALTES PROGRAMM");
  EXPECT_TRUE(executable(exe_));
  EXPECT_EQ(read_text(dir_ / "a.txt"), "ALT A");
  EXPECT_EQ(files(),
            (std::set<std::string>{"spiel/vantorquel", "spiel/a.txt", "spiel/maps/alt.vqmap"}));
  EXPECT_EQ(start(), updater::Settled::Clean);
  EXPECT_EQ(read_text(exe_), "ALTES PROGRAMM");
}

// A crash after any step of an installation, then the next start: the folder holds the old
// installation or the new one, whole, with nothing of the installer's own left.
TEST_F(Install, ACrashAtAnyStepIsSettledAtTheNextStart) {
  struct Case {
    const char* name;
    std::vector<vq_test::ZipEntrySpec> entries;
    bool succeeds;
  };
  const Case cases[] = {
      {"gelingt",
       {{"update.txt", "version=0.15.0\n"},
        {"a.txt", "NEU A"},
        {"vantorquel", "NEUES PROGRAMM"},
        {"neu/unter/x.txt", "NEU X"},
        {"maps/neu.vqmap", "NEUE KARTE"}},
       true},
      {"scheitert",
       {{"vantorquel.old", "GEFAELSCHT"},
        {"vantorquel", "NEUES PROGRAMM"},
        {"a.txt", "NEU A"},
        {"neu/unter/x.txt", "NEU X"},
        {"maps", "eine Datei"}},
       false},
  };
  const auto old_installation = [&] {
    fs::remove_all(dir_);
    SetUp();
    write_text(dir_ / "a.txt", "ALT A");
    write_text(dir_ / "maps" / "alt.vqmap", "ALTE KARTE");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vq_test::write_zip(zip_, c.entries);
    old_installation();
    const auto old = vq_test::folder_listing(dir_);
    unsigned steps = 0;
    const auto whole =
        updater::install_update_package(zip_, {dir_, exe_}, {}, [&](unsigned) { ++steps; });
    ASSERT_EQ(whole.ok(), c.succeeds);
    EXPECT_EQ(start(), updater::Settled::Clean);
    const auto installed = vq_test::folder_listing(dir_);
    EXPECT_EQ(installed.count("vantorquel.old"), 0u);
    EXPECT_EQ(installed == old, !c.succeeds);
    ASSERT_GT(steps, 10u);

    // Started as it is, or after a remount that gave every file a new number.
    for (const bool renumbered : {false, true}) {
      SCOPED_TRACE(renumbered ? "neu nummeriert" : "wie geschnitten");
      bool new_seen = false;
      for (unsigned k = 1; k <= steps; ++k) {
        old_installation();
        install_killed_after(k);
        if (renumbered) renumber_every_file();
        const updater::Settled settled = start();
        EXPECT_NE(settled, updater::Settled::Kept) << k;
        const auto now = vq_test::folder_listing(dir_);
        EXPECT_TRUE(now == old || now == installed) << "after step " << k << " of " << steps;
        // Once the new installation stands, a later crash cannot take it back.
        if (new_seen) {
          EXPECT_EQ(now, installed) << k;
        }
        new_seen = new_seen || (now == installed && installed != old);
        if (k == 1) {
          EXPECT_EQ(now, old);
        }
        // Nothing of the cut installation stands in the way of the next one.
        const auto next = install({{"naechstes.txt", "N"}});
        EXPECT_TRUE(next.ok()) << k << ": " << (next.ok() ? "" : next.error());
        vq_test::write_zip(zip_, c.entries);
      }
      EXPECT_EQ(new_seen, c.succeeds);
    }
  }
}

TEST_F(Install, AJournalFoundAtStartIsSettledBeforeTheLeftoverGoes) {
  const auto old_installation = [&] {
    fs::remove_all(dir_);
    SetUp();
    write_text(dir_ / "a.txt", "ALT A");
  };
  old_installation();
  vq_test::write_zip(zip_, {{"vantorquel", "NEUES PROGRAMM"}, {"a.txt", "NEU A"}});
  // The step after which the new program stands and the old one lives on only as "<exe>.old".
  unsigned replaced = 0;
  const fs::path old = dir_ / "vantorquel.old";
  (void)updater::install_update_package(zip_, {dir_, exe_}, {}, [&](unsigned s) {
    if (replaced == 0 && read_text(exe_) == "NEUES PROGRAMM") replaced = s;
  });
  old_installation();
  ASSERT_GT(replaced, 0u);
  install_killed_after(replaced);
  ASSERT_EQ(read_text(exe_), "NEUES PROGRAMM");
  ASSERT_EQ(read_text(old), "ALTES PROGRAMM");
  ASSERT_TRUE(fs::exists(dir_ / updater::kJournalName));

  EXPECT_EQ(start(), updater::Settled::RolledBack);
  EXPECT_EQ(read_text(exe_), "ALTES PROGRAMM");
  EXPECT_EQ(read_text(dir_ / "a.txt"), "ALT A");
  EXPECT_EQ(files(), (std::set<std::string>{"spiel/vantorquel", "spiel/a.txt"}));
}

// On a file system without hard links (exFAT, FAT) a whole program stands under its name after
// a cut at any step; one start ends the installation wholly old or new, and the next installs.
// The failing package is rolled back by the installation itself once it fails.
TEST_F(Install, WithoutHardLinksTheProgramStandsAfterACutAtAnyStep) {
  struct Case {
    const char* name;
    std::vector<vq_test::ZipEntrySpec> entries;
    bool succeeds;
  };
  const Case cases[] = {
      {"gelingt",
       {{"a.txt", "NEU A"}, {"vantorquel", "NEUES PROGRAMM"}, {"neu/x.txt", "NEU X"}},
       true},
      {"scheitert", {{"a.txt", "NEU A"}, {"vantorquel", "NEUES PROGRAMM"}, {"maps", "x"}}, false},
  };
  const updater::InstallTarget no_links{dir_, exe_, false};
  const auto old_installation = [&] {
    fs::remove_all(dir_);
    SetUp();
    write_text(dir_ / "a.txt", "ALT A");
    write_text(dir_ / "maps" / "alt.vqmap", "ALTE KARTE");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    old_installation();
    const auto old = vq_test::folder_listing(dir_);
    vq_test::write_zip(zip_, c.entries);
    unsigned steps = 0;
    const auto whole =
        updater::install_update_package(zip_, no_links, {}, [&](unsigned) { ++steps; });
    ASSERT_EQ(whole.ok(), c.succeeds);
    ASSERT_EQ(start(), updater::Settled::Clean);
    const auto installed = vq_test::folder_listing(dir_);
    ASSERT_EQ(installed == old, !c.succeeds);
    for (unsigned k = 1; k <= steps; ++k) {
      old_installation();
      expect_cut_leaves_the_program(k, steps, old, installed);
      EXPECT_FALSE(fs::exists(dir_ / updater::kJournalName)) << k;
      vq_test::write_zip(zip_, {{"vantorquel", "DANACH"}});
      const auto next = updater::install_update_package(zip_, no_links);
      EXPECT_TRUE(next.ok()) << k << ": " << (next.ok() ? "" : next.error());
      EXPECT_EQ(read_text(exe_), "DANACH") << k;
      vq_test::write_zip(zip_, c.entries);
    }
  }
}

// Where "<exe>.old" cannot take the program's second name (a folder of that name stands there),
// the program is saved in the staging folder: without hard links it still stands under its
// name after a cut at any step.
TEST_F(Install, WithoutHardLinksAProgramSavedInTheStagingFolderStands) {
  const updater::InstallTarget no_links{dir_, exe_, false};
  const auto old_installation = [&] {
    fs::remove_all(dir_);
    SetUp();
    write_text(dir_ / "a.txt", "ALT A");
    write_text(dir_ / "vantorquel.old" / "eigen.txt", "BLEIBT");
  };
  old_installation();
  const auto old = vq_test::folder_listing(dir_);
  vq_test::write_zip(zip_, {{"vantorquel", "NEUES PROGRAMM"}, {"a.txt", "NEU A"}});
  unsigned steps = 0;
  ASSERT_TRUE(updater::install_update_package(zip_, no_links, {}, [&](unsigned) { ++steps; }).ok());
  ASSERT_EQ(start(), updater::Settled::Clean);
  const auto installed = vq_test::folder_listing(dir_);
  for (unsigned k = 1; k <= steps; ++k) {
    old_installation();
    expect_cut_leaves_the_program(k, steps, old, installed);
  }
}

// A journal naming one of the installer's own files as the program's second name: the start
// would put it over the program. Kept, whatever its form.
// Journals of the earlier forms record no identities: only the name those builds gave the
// program's second name tells it from any other file.
TEST_F(Install, NoJournalPutsAnotherFileOverTheProgram) {
  const std::string staging = std::string(updater::kStagingPrefix) + "7-0";
  for (const std::string& own :
       {std::string(updater::kJournalName), staging, std::string("a.txt")}) {
    SCOPED_TRACE(own);
    fs::remove_all(dir_);
    SetUp();
    fs::create_directories(dir_ / staging);
    write_text(dir_ / "a.txt", "DATEN A");
    write_text(dir_ / updater::kJournalName, "vantorquel-installation 1\nstaging " + staging +
                                                 "\nprogramm " + own +
                                                 "\ndatei programm vantorquel\n");
    EXPECT_EQ(start(), updater::Settled::Kept);
    EXPECT_EQ(read_text(exe_), "ALTES PROGRAMM");
    EXPECT_EQ(read_text(dir_ / "a.txt"), "DATEN A");
    EXPECT_TRUE(fs::exists(dir_ / updater::kJournalName));
  }
}

// On an overlay (a live system) two names of one file of the lower layer show different inode
// numbers until a remount, and renaming one over the other fails ("Stale file handle"): a cut
// after any step, then one start (with or without a remount before it), ends wholly old or new
// with no journal left, and the next update installs. A real overlay, lower layer on the
// temporary folder's file system, upper on a tmpfs, in a mount namespace of the test's own;
// skipped where the system allows none.
TEST_F(Install, OnAnOverlayACutAtAnyStepEndsWhollyOldOrNew) {
  const std::vector<vq_test::ZipEntrySpec> entries{{"a.txt", "NEU A"},
                                                   {"vantorquel", "NEUES PROGRAMM"},
                                                   {"neu/unter/x.txt", "NEU X"},
                                                   {"maps/neu.vqmap", "NEUE KARTE"},
                                                   {"maps/alt.vqmap", "GEAENDERTE KARTE"}};
  const fs::path lower = temp_.path() / "unten";
  const fs::path upper = temp_.path() / "oben";
  const std::string layers = "lowerdir=" + lower.string() + ",upperdir=" + (upper / "u").string() +
                             ",workdir=" + (upper / "w").string();
  const auto mount_overlay = [&] {
    return ::mount("overlay", dir_.c_str(), "overlay", 0, layers.c_str()) == 0;
  };
  // The old installation in the lower layer, the upper one empty.
  const auto old_installation = [&] {
    ::umount2(dir_.c_str(), MNT_DETACH);
    ::umount2(upper.c_str(), MNT_DETACH);
    fs::remove_all(dir_);
    fs::remove_all(lower);
    SetUp();
    write_text(dir_ / "a.txt", "ALT A");
    write_text(dir_ / "maps" / "alt.vqmap", "ALTE KARTE");
    fs::rename(dir_, lower);
    fs::create_directories(dir_);
    fs::create_directories(upper);
    if (::mount("tmpfs", upper.c_str(), "tmpfs", 0, nullptr) != 0) return false;
    fs::create_directories(upper / "u");
    fs::create_directories(upper / "w");
    return mount_overlay();
  };
  vq_test::write_zip(zip_, entries);
  const std::optional<std::string> told = vq_test::run_in_child(
      [&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            !old_installation()) {
          return "skip: " + engine::platform::os_error_text(errno);
        }
        const auto old = vq_test::folder_listing(dir_);
        unsigned steps = 0;
        if (!updater::install_update_package(zip_, {dir_, exe_}, {}, [&](unsigned) { ++steps; })
                 .ok() ||
            start() != updater::Settled::Clean) {
          return "the whole installation failed";
        }
        const auto installed = vq_test::folder_listing(dir_);
        std::string faults;
        for (const bool remount : {false, true}) {
          for (unsigned k = 1; k <= steps; ++k) {
            const std::string at =
                "after step " + std::to_string(k) + (remount ? " and a remount" : "") + ": ";
            if (!old_installation()) return "skip: " + engine::platform::os_error_text(errno);
            const pid_t pid = ::fork();
            if (pid == 0) {
              (void)updater::install_update_package(zip_, {dir_, exe_}, {}, [k](unsigned s) {
                if (s == k) ::_exit(0);
              });
              ::_exit(1);
            }
            int status = -1;
            ::waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return at + "no such step";
            if (remount && (::umount2(dir_.c_str(), 0) != 0 || !mount_overlay())) {
              return "skip: " + engine::platform::os_error_text(errno);
            }
            const updater::Settled settled = start();
            const auto now = vq_test::folder_listing(dir_);
            if (settled == updater::Settled::Kept) faults += at + "journal kept\n";
            if (now != old && now != installed) faults += at + "mixed\n";
            const auto next = install({{"naechstes.txt", "N"}});
            if (!next.ok()) faults += at + next.error() + "\n";
            vq_test::write_zip(zip_, entries);
          }
        }
        return faults;
      },
      std::chrono::seconds(120));
  ASSERT_TRUE(told);
  if (told->starts_with("skip: ")) GTEST_SKIP() << "no overlay here: " << told->substr(6);
  EXPECT_EQ(*told, "");
}

TEST_F(Install, TheStartKeepsWhatAnUnreadableJournalMayNeed) {
  const fs::path old = dir_ / "vantorquel.old";
  const fs::path staging = dir_ / (std::string(updater::kStagingPrefix) + "7-0");
  write_text(old, "ALTES PROGRAMM");
  write_text(staging / "original-0", "ALT");
  write_text(dir_ / updater::kJournalName, "kein Journal\n");
  EXPECT_EQ(start(), updater::Settled::Kept);
  EXPECT_TRUE(fs::exists(old));
  EXPECT_TRUE(fs::exists(staging / "original-0"));

  // Without a journal, staging folders and the leftover go.
  fs::remove(dir_ / updater::kJournalName);
  write_text(dir_ / (std::string(updater::kJournalName) + ".tmp12-0"), "halb");
  EXPECT_EQ(start(), updater::Settled::Clean);
  EXPECT_EQ(files(), (std::set<std::string>{"spiel/vantorquel"}));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// A journal that parses but names places outside the install folder, through a folder of the
// installation or the staging folder turned into a link leading out.
TEST_F(Install, AJournalLeadingOutOfTheFolderIsKeptAndNothingMoves) {
  const fs::path outside = temp_.path() / "draussen";
  const auto lead_out = [&](const fs::path& folder) {
    fs::rename(folder, outside / folder.filename());
    fs::create_directory_symlink(outside / folder.filename(), folder);
  };
  struct Case {
    const char* name;
    std::function<void()> tamper;
  };
  const Case cases[] = {
      {"verlinkter Unterordner", [&] { lead_out(dir_ / "unter"); }},
      {"verlinkter Staging-Ordner", [&] { lead_out(staging_folder()); }},
  };
  for (const Case& c : cases) {
    for (const int form : {0, 1}) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(form == 1 ? "erste Form" : "heutige Form");
      fs::remove_all(dir_);
      fs::remove_all(outside);
      SetUp();
      write_text(dir_ / "vantorquel.old", "ALTES PROGRAMM");
      write_text(outside / "eigenes.txt", "DRAUSSEN");
      interrupted_installation();
      if (form == 1) rewrite_journal_in_form(1);
      c.tamper();
      const auto beyond = vq_test::folder_listing(outside);
      const auto inside = vq_test::folder_listing(dir_);

      EXPECT_EQ(start(), updater::Settled::Kept);
      EXPECT_EQ(vq_test::folder_listing(outside), beyond);
      EXPECT_EQ(vq_test::folder_listing(dir_), inside);
    }
  }
}

TEST_F(Install, APackageIsNotInstalledThroughALinkLeadingOut) {
  const fs::path outside = temp_.path() / "draussen";
  write_text(outside / "neu.txt", "DRAUSSEN");
  fs::create_directory_symlink(outside, dir_ / "unter");
  const auto r = install({{"a.txt", "NEU A"}, {"unter/neu.txt", "NEU"}});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(),
            (dir_ / "unter" / "neu.txt").string() + ": liegt außerhalb des Installationsordners");
  EXPECT_EQ(read_text(outside / "neu.txt"), "DRAUSSEN");
  EXPECT_FALSE(fs::exists(dir_ / "a.txt"));
}

// "unter" swapped for a link leading out while the package is staged, after its first file or
// after its last: the installation is refused and writes nothing outside.
TEST_F(Install, AFolderSwappedForALinkWhileStagingIsRefused) {
  const fs::path outside = temp_.path() / "draussen";
  for (const unsigned swap_after : {1u, 3u}) {
    SCOPED_TRACE(swap_after);
    fs::remove_all(dir_);
    fs::remove_all(outside);
    SetUp();
    write_text(dir_ / "unter" / "alt.txt", "ALT");
    fs::create_directories(outside);
    const auto r =
        install({{"unter/a.txt", "NEU A"}, {"unter/b.txt", "NEU B"}, {"unter/c.txt", "NEU C"}}, {},
                [&](unsigned step) {
                  if (step != swap_after) return;
                  fs::rename(dir_ / "unter", outside / "unter");
                  fs::create_directory_symlink(outside / "unter", dir_ / "unter");
                });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(),
              (dir_ / "unter" / "a.txt").string() + ": liegt außerhalb des Installationsordners");
    EXPECT_EQ(
        vq_test::folder_listing(outside),
        (std::map<std::string, std::string>{{"unter", "<ordner>"}, {"unter/alt.txt", "ALT"}}));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2)
        << "the program and the link, no journal, no staging folder";
  }
}

// The staging folder swapped for a link leading out once the package is staged: the moves would
// give the replaced file a name out there. Refused, with nothing written outside.
TEST_F(Install, AStagingFolderSwappedForALinkIsRefused) {
  const fs::path outside = temp_.path() / "draussen";
  fs::create_directories(outside);
  write_text(dir_ / "a.txt", "ALT A");
  fs::path staging;
  const auto r = install({{"a.txt", "NEU A"}, {"b.txt", "NEU B"}}, {}, [&](unsigned step) {
    if (step != 2) return;
    staging = staging_folder();
    fs::rename(staging, outside / staging.filename());
    fs::create_directory_symlink(outside / staging.filename(), staging);
  });
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), staging.string() + ": liegt außerhalb des Installationsordners");
  // What was staged before the swap, and nothing else.
  for (const auto& e : fs::directory_iterator(outside / staging.filename())) {
    EXPECT_TRUE(e.path().filename().string().starts_with("eintrag-")) << e.path();
  }
  EXPECT_EQ(read_text(dir_ / "a.txt"), "ALT A");
  EXPECT_FALSE(fs::exists(dir_ / "b.txt"));
  EXPECT_FALSE(fs::exists(dir_ / updater::kJournalName));
}

// A folder of the installation that the player may not search: the installation fails with
// the reason the system gives, at the file the package wanted there.
TEST_F(Install, AFolderThatMayNotBeSearchedIsReportedWithItsRealReason) {
  fs::permissions(temp_.path(), fs::perms(0777));
  fs::permissions(dir_, fs::perms(0777));
  fs::create_directories(dir_ / "gesperrt" / "unter");
  fs::permissions(dir_ / "gesperrt", fs::perms::none);
  for (const char* name : {"gesperrt/x.txt", "gesperrt/unter/x.txt"}) {
    SCOPED_TRACE(name);
    vq_test::write_zip(zip_, {{"a.txt", "NEU A"}, {name, "NEU"}});
    fs::permissions(zip_, fs::perms(0644));
    const std::optional<std::string> told = vq_test::run_in_child(
        [&]() -> std::string {
          if (!vq_test::leave_root()) return "root";
          const auto r = updater::install_update_package(zip_, {dir_, exe_});
          return r.ok() ? "ok" : r.error();
        },
        std::chrono::seconds(20));
    ASSERT_TRUE(told);
    if (*told == "root") GTEST_SKIP() << "permissions do not count here";
    EXPECT_EQ(*told, (dir_ / name).string() + ": " + engine::platform::os_error_text(EACCES));
    EXPECT_FALSE(fs::exists(dir_ / "a.txt"));
    EXPECT_FALSE(fs::exists(dir_ / updater::kJournalName));
  }
}

// Whatever a journal names, the start neither removes the running program nor moves it from its
// place, also while it has a second name (in the staging folder, or a backup's hard link
// elsewhere): such a journal is kept.
TEST_F(Install, NoJournalMakesTheStartRemoveTheProgram) {
  struct stat st {};
  ASSERT_EQ(::lstat(exe_.c_str(), &st), 0);
  const std::string inode =
      std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
      std::to_string(static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1'000'000'000u +
                     static_cast<std::uint64_t>(st.st_mtim.tv_nsec));
  const std::string content =
      std::to_string(st.st_size) + ":" + engine::platform::sha256_hex(read_text(exe_));
  const std::string staging = "staging " + std::string(updater::kStagingPrefix) + "7-0\n";
  struct Case {
    const char* name;
    std::string journal;
  };
  const Case cases[] = {
      {"gesichert unter eigenem Namen", "vantorquel-installation 2\n" + staging +
                                            "programm vantorquel\ndatei programm " + inode +
                                            " vantorquel\n"},
      {"als neue Datei",
       "vantorquel-installation 2\n" + staging + "datei neu " + inode + " vantorquel\n"},
      {"als neue Datei, nach Inhalt",
       "vantorquel-installation 3\n" + staging + "datei neu " + content + " vantorquel\n"},
      {"als eigenes Original, nach Inhalt", "vantorquel-installation 3\n" + staging +
                                                "programm vantorquel\ndatei programm " + content +
                                                " " + content + " vantorquel\n"},
      {"als Sicherung einer anderen Datei",
       "vantorquel-installation 1\n" + staging + "programm vantorquel\ndatei programm x\n"},
      {"erste Form", "vantorquel-installation 1\n" + staging +
                         "programm vantorquel\ndatei programm vantorquel\n"},
      {"als neue Datei, erste Form",
       "vantorquel-installation 1\n" + staging + "datei neu vantorquel\n"},
      // "zurueck" leads back into the install folder, so the path is the program's.
      {"als neue Datei, über einen Ordnerverweis",
       "vantorquel-installation 3\n" + staging + "datei neu " + content + " zurueck/vantorquel\n"},
  };
  fs::create_directory_symlink(".", dir_ / "zurueck");
  const fs::path staging_folder = dir_ / (std::string(updater::kStagingPrefix) + "7-0");
  const fs::path second_names[] = {{}, staging_folder / "zweiter-name", temp_.path() / "sicherung"};
  for (const fs::path& second : second_names) {
    SCOPED_TRACE(second.empty() ? "nur ein Name" : second.string());
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      fs::remove_all(staging_folder);
      fs::create_directories(staging_folder);
      if (!second.empty()) {
        fs::remove(second);
        fs::create_hard_link(exe_, second);
      }
      write_text(dir_ / updater::kJournalName, c.journal);
      EXPECT_EQ(start(), updater::Settled::Kept);
      EXPECT_EQ(read_text(exe_), "ALTES PROGRAMM");
      EXPECT_TRUE(executable(exe_));
      EXPECT_TRUE(fs::exists(dir_ / updater::kJournalName));
      if (!fs::exists(exe_)) SetUp();
    }
  }
}

// Put at a journal's path after the installation had moved its files: the roll-back leaves
// such a file where it is and keeps the journal.
TEST_F(Install, TheRollBackMovesOnlyTheFilesTheInstallationPutThere) {
  struct Case {
    const char* name;
    std::function<fs::path()> foreign;  // puts a file of its own in place, returns its path
  };
  // Written beside it first, so it cannot get the inode number of the file it replaces.
  const auto put = [](const fs::path& path) {
    fs::path beside = path;
    beside += ".fremd";
    write_text(beside, "FREMD");
    fs::rename(beside, path);
    return path;
  };
  const Case cases[] = {
      {"statt der neuen Datei", [&] { return put(dir_ / "unter" / "neu.txt"); }},
      {"statt des Originals", [&] { return put(staging_folder() / "original-0"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    SetUp();
    interrupted_installation();
    const fs::path foreign = c.foreign();
    EXPECT_EQ(start(), updater::Settled::Kept);
    EXPECT_EQ(read_text(foreign), "FREMD");
    EXPECT_NE(read_text(dir_ / "a.txt"), "FREMD");
  }
}

// A journal left by an earlier build, which recorded no identities the start can trust, cut
// after any step: the start settles it as that build did, to the old installation or the new
// one, whole.
TEST_F(Install, AJournalOfAnEarlierFormEndsWhollyOldOrNew) {
  const std::vector<vq_test::ZipEntrySpec> entries{{"a.txt", "NEU A"},
                                                   {"vantorquel", "NEUES PROGRAMM"},
                                                   {"neu/unter/x.txt", "NEU X"},
                                                   {"maps/alt.vqmap", "NEUE KARTE"}};
  const auto old_installation = [&] {
    fs::remove_all(dir_);
    SetUp();
    write_text(dir_ / "a.txt", "ALT A");
    write_text(dir_ / "maps" / "alt.vqmap", "ALTE KARTE");
  };
  old_installation();
  const auto old = vq_test::folder_listing(dir_);
  unsigned steps = 0;
  ASSERT_TRUE(install(entries, {}, [&](unsigned) { ++steps; }).ok());
  ASSERT_EQ(start(), updater::Settled::Clean);
  const auto installed = vq_test::folder_listing(dir_);
  vq_test::write_zip(zip_, entries);
  for (const int form : {1, 2}) {
    SCOPED_TRACE(form);
    for (unsigned k = 1; k <= steps; ++k) {
      old_installation();
      install_killed_after(k);
      rewrite_journal_in_form(form);
      EXPECT_NE(start(), updater::Settled::Kept) << k;
      const auto now = vq_test::folder_listing(dir_);
      EXPECT_TRUE(now == old || now == installed) << "after step " << k << " of " << steps;
      EXPECT_FALSE(fs::exists(dir_ / updater::kJournalName)) << k;
    }
  }
}

// The largest journal the reader accepts, made of folder lines: settled, each folder checked
// against the install folder, which is looked up once for all of them.
TEST_F(Install, TheLargestJournalIsSettled) {
  const std::string staging = std::string(updater::kStagingPrefix) + "7-0";
  std::string journal = "vantorquel-installation 2\nstaging " + staging + "\n";
  const std::size_t limit = std::size_t{64} << 20;
  journal.reserve(limit);
  // Appended piece by piece: a string for each line would cost the test more than the start.
  const std::string_view word = "ordner d/";
  for (unsigned n = 0;; ++n) {
    const std::string number = std::to_string(10'000'000 + n);
    if (journal.size() + word.size() + number.size() + 1 > limit) break;
    journal.append(word).append(number) += '\n';
  }
  // Folders the interrupted installation had made, empty, and one that holds a file.
  fs::create_directories(dir_ / "d" / "10000000");
  fs::create_directories(dir_ / "d" / "10000001");
  write_text(dir_ / "d" / "10000002" / "eigen.txt", "BLEIBT");
  write_text(dir_ / staging / "eintrag-0", "x");
  write_text(dir_ / updater::kJournalName, journal);
  EXPECT_EQ(start(), updater::Settled::RolledBack);
  EXPECT_FALSE(fs::exists(dir_ / updater::kJournalName));
  EXPECT_FALSE(fs::exists(dir_ / "d" / "10000000"));
  EXPECT_EQ(read_text(dir_ / "d" / "10000002" / "eigen.txt"), "BLEIBT");
  EXPECT_EQ(files(), (std::set<std::string>{"spiel/vantorquel", "spiel/d/10000002/eigen.txt"}));
}

// A file far larger than anything installed, in place of a line's copy or original (sparse,
// so it costs no disk): the start tells by its size that it is not the file the line recorded
// and never reads it; a line of an earlier form records nothing to compare, so nothing is read.
TEST_F(Install, TheStartReadsNoFileOfAnotherSize) {
  struct Case {
    const char* name;
    int form;
    std::function<fs::path()> big;
    updater::Settled settled;
  };
  const Case cases[] = {
      {"statt des Originals", 0, [&] { return staging_folder() / "original-0"; },
       updater::Settled::Kept},
      {"statt der neuen Datei", 0, [&] { return dir_ / "unter" / "neu.txt"; },
       updater::Settled::Kept},
      {"erste Form, statt des Originals", 1, [&] { return staging_folder() / "original-0"; },
       updater::Settled::RolledBack},
      {"erste Form, statt der neuen Datei", 1, [&] { return dir_ / "unter" / "neu.txt"; },
       updater::Settled::RolledBack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    SetUp();
    interrupted_installation();
    if (c.form != 0) rewrite_journal_in_form(c.form);
    const fs::path big = c.big();
    fs::resize_file(big, std::uintmax_t{64} << 30);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, big.c_str(), IN_ACCESS), 0);
    EXPECT_EQ(start_bounded(), c.settled);
    // Removing the file ends the watch with an event of its own.
    alignas(inotify_event) char events[4096];
    const ssize_t n = ::read(watch, events, sizeof events);
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      EXPECT_EQ(event->mask & IN_ACCESS, 0u) << "the large file was read";
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    ::close(watch);
  }
}

// Lines of an earlier form naming a file deep below the install folder, which the staging folder
// cannot take: each is compared with the program, whose folder is found by one walk of the
// path, not by one for each folder on the way, which would hold the start for minutes.
TEST_F(Install, AJournalThatIsNoRegularFileDoesNotHoldTheStart) {
  const fs::path journal = dir_ / updater::kJournalName;
  const fs::path old = dir_ / "vantorquel.old";
  write_text(old, "ALTES PROGRAMM");
  ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0);
  EXPECT_EQ(start_bounded(), updater::Settled::Kept);
  EXPECT_TRUE(fs::is_fifo(journal));
  EXPECT_EQ(read_text(old), "ALTES PROGRAMM");
}

// The start kept a journal, or another run left one after it: an installation settles it
// first, or refuses, and never loses the old program kept as "<exe>.old".
TEST_F(Install, NoInstallationStartsOverAKeptJournal) {
  const fs::path journal = dir_ / updater::kJournalName;
  const fs::path old = dir_ / "vantorquel.old";
  struct Case {
    const char* name;
    std::function<void()> leave_journal;
    bool settles;
  };
  const Case cases[] = {
      {"unlesbar", [&] { write_text(journal, "kein Journal\n"); }, false},
      {"Pipe", [&] { ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0); }, false},
      // Cut off once the new program stands and the old one lives on only as "<exe>.old".
      {"unterbrochen",
       [&] {
         vq_test::write_zip(zip_, {{"vantorquel", "ZWISCHENSTAND"}, {"a.txt", "NEU A"}});
         install_killed_when([&] { return read_text(exe_) == "ZWISCHENSTAND"; });
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    SetUp();
    if (!c.settles) {
      // What a cut-off installation may leave: the new program in place, the old one aside.
      write_text(exe_, "ZWISCHENSTAND");
      write_text(old, "ALTES PROGRAMM");
    }
    c.leave_journal();
    ASSERT_EQ(read_text(old), "ALTES PROGRAMM");
    const bool pipe = fs::is_fifo(journal);
    // A listing would open the pipe and wait.
    const auto before = pipe ? std::map<std::string, std::string>{} : vq_test::folder_listing(dir_);

    const auto r = install({{"vantorquel", "NEUES PROGRAMM"}, {"b.txt", "NEU B"}});
    EXPECT_EQ(r.ok(), c.settles);
    EXPECT_EQ(read_text(old), "ALTES PROGRAMM");
    if (c.settles) {
      EXPECT_EQ(read_text(exe_), "NEUES PROGRAMM");
      EXPECT_FALSE(fs::exists(journal));
      EXPECT_FALSE(fs::exists(dir_ / "a.txt"));
    } else if (!r.ok()) {
      EXPECT_EQ(r.error(),
                "Eine unterbrochene Installation lässt sich nicht aufräumen: " + journal.string());
      EXPECT_EQ(fs::is_fifo(journal), pipe);
      if (!pipe) {
        EXPECT_EQ(vq_test::folder_listing(dir_), before);
      }
    }
  }
}

TEST_F(Install, UnreadableAndInvalidPackages) {
  const auto missing = updater::install_update_package(temp_.path() / "fehlt.zip", {dir_, exe_});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "Paket nicht lesbar: " + engine::platform::os_error_text(ENOENT));

  write_text(zip_, "kein Archiv, nur Text");
  const auto junk = updater::install_update_package(zip_, {dir_, exe_});
  ASSERT_FALSE(junk.ok());
  EXPECT_EQ(junk.error().rfind("Kein gültiges ZIP: ", 0), 0u) << junk.error();
  EXPECT_GT(junk.error().size(), std::string("Kein gültiges ZIP: ").size());
}

TEST_F(Install, AProgramNamedOldIsReplacedInPlace) {
  const fs::path self = dir_ / "spiel.old";
  fs::rename(exe_, self);
  vq_test::write_zip(zip_, {{"spiel.old", "NEU"}});
  const auto r = updater::install_update_package(zip_, {dir_, self});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(read_text(self), "NEU");
  EXPECT_TRUE(executable(self));
  EXPECT_EQ(files(), (std::set<std::string>{"spiel/spiel.old"}));
}

TEST(LeftoverExe, ExtensionBecomesOld) {
  EXPECT_EQ(updater::leftover_exe_path("/opt/vq/vantorquel"), fs::path("/opt/vq/vantorquel.old"));
  EXPECT_EQ(updater::leftover_exe_path("C:/Spiele/spiel.exe"), fs::path("C:/Spiele/spiel.old"));
}

}  // namespace
