/*
 * Drives the update dialog without a window: a test writes packages to disk or replies to a local
 * web server, clicks buttons through simulated pointer frames and reads the resulting texts back
 * out of the entity world. The fixture installs for real into a temporary folder but only records
 * program starts, so a restart can be checked inside the test process. Clicks and queries use the
 * layout of the last frame, so a frame must run after a state change before it can be seen. One
 * test outside the fixture restarts a real child process, and the last two call the text and
 * worker-result functions directly.
 */
#include "updater/dialog.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <thread>

#include "engine/platform/asset_root.hpp"
#include "engine/platform/sha256.hpp"
#include "engine/ui/ui.hpp"
#include "sim/game_res.hpp"
#include "support/child_process.hpp"
#include "support/fake_web_server.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_writer.hpp"
#include "util/version.hpp"

namespace {

namespace fs = std::filesystem;
namespace ui = engine::ui;
namespace pf = engine::platform;
using engine::Entity;
using updater::UBtn;
using updater::UText;
using namespace std::chrono_literals;

// Goes into each package description and is also the key of the platform's line in the web
// manifest, so both name the platform the test was built for.
const std::string kPlatform(util::kPlatformWord);

// Returns the text of update.txt, not an archive. Empty notes leave the "hinweise" line out
// altogether instead of writing an empty one.
std::string package_zip(const std::string& version, const std::string& notes = "") {
  return "version=" + version + "\nplatform=" + kPlatform + "\n" +
         (notes.empty() ? "" : "hinweise=" + notes + "\n");
}

// The dialog in an app without a window, its folders and web server in a temporary place.
class Dialog : public ::testing::Test {
 protected:
  // The environment must point into the temporary folder before the startup system and any search
  // for packages run, otherwise they would work with the user's own folders and the configured
  // server.
  void SetUp() override {
    // Only a placeholder at the font's path. The assets the UI loads come from the source tree,
    // passed to ui_plugin below.
    vq_test::write_text(root_ / "assets" / "fonts" / "DejaVuSans.ttf", "marker");
    ::setenv("VANTORQUEL_ASSET_ROOT", root_.c_str(), 1);
    ::setenv("HOME", (root_ / "home").c_str(), 1);
    ::setenv("USERPROFILE", (root_ / "home").c_str(), 1);
    ::setenv("APPDATA", (root_ / "appdata").c_str(), 1);
    ::setenv("VANTORQUEL_SERVER", server_.base_url().c_str(), 1);

    ui::ui_plugin(app_, std::string(VQ_SOURCE_DIR) + "/assets");
    // No window reports a size here, so the layout gets a fixed one; the rectangles that click()
    // aims at are computed from it.
    app_.world().resource<ui::UiWindow>() = {1600, 900, 1.0f, {}};
    app_.insert_resource(sim::Phase::Menu);
    app_.init_resource<updater::UpdateUi>();
    app_.init_resource<online::OnlineState>();
    updater::UpdateProcess process;
    // The real installer runs, aimed at the temporary install folder instead of the folder of the
    // test binary.
    process.install = [this](const fs::path& zip) {
      return updater::install_update_package(zip, {install_dir_, install_dir_ / "vantorquel"});
    };
    // Fails as soon as a test sets exe_error_, which stands for a system that cannot tell the
    // program's path.
    process.current_exe = [this]() -> pf::Result<fs::path> {
      if (!exe_error_.empty()) return pf::Error{exe_error_};
      return install_dir_ / "vantorquel";
    };
    // The empty argument is deliberate: the restart has to hand it on as an argument of its own
    // and not drop it.
    process.args = [] { return std::vector<std::string>{"--egal", ""}; };
    process.start = [this](const fs::path& program, const std::vector<std::string>& args,
                           const fs::path& dir) -> pf::Status {
      // Recorded before the failure is returned, so starts_ counts attempts, including those that
      // fail.
      starts_.push_back({program.string(), args, dir.string()});
      if (!start_error_.empty()) return pf::Error{start_error_};
      return pf::Ok{};
    };
    app_.insert_resource(std::move(process));
    app_.add_startup_system("setup_update_ui", updater::setup_update_ui);
    app_.add_system("update_ui_system", updater::update_ui_system);
    // The first update runs the startup system that builds the dialog; before it there are no
    // buttons or texts to query.
    frame();
  }
  // Removes the variables and does not restore earlier values, so HOME too is unset for tests that
  // run later in the same process.
  void TearDown() override {
    for (const char* v :
         {"VANTORQUEL_ASSET_ROOT", "HOME", "USERPROFILE", "APPDATA", "VANTORQUEL_SERVER"}) {
      ::unsetenv(v);
    }
  }

  engine::World& w() { return app_.world(); }
  updater::UpdateUi& dialog() { return w().resource<updater::UpdateUi>(); }
  online::OnlineState& online() { return w().resource<online::OnlineState>(); }

  // Delta is simulated time, so waits of the dialog pass without real waiting. The pointer is
  // overwritten on each call; a frame without one has no button held.
  void frame(float delta = 1.0f / 60, ui::PointerState pointer = {}) {
    w().resource<ui::UiWindow>().pointer = pointer;
    app_.update(delta);
  }

  Entity button(UBtn::Kind kind, std::size_t index = 0) {
    for (auto [e, b] : w().query<Entity, const UBtn>()) {
      if (b.kind == kind && b.index == index) return e;
    }
    ADD_FAILURE() << "no such button";
    return {};
  }

  // A click in the middle of the button: pressed in one frame, released in the next.
  void click(UBtn::Kind kind, std::size_t index = 0) {
    // The rectangle dates from the last frame, so a button that has just appeared or moved needs a
    // frame before it is clicked.
    const ui::Rect r = w().get<ui::ComputedNode>(button(kind, index))->rect;
    ui::PointerState p{r.x + r.w / 2, r.y + r.h / 2, true, true, true};
    frame(1.0f / 60, p);
    // The pointer stays over the button while it is let go, so press and release hit the same
    // target. After click() two frames have run, and texts can be checked at once.
    p.left_down = p.left_pressed = false;
    frame(1.0f / 60, p);
  }

  // A button counts as shown only if it is not hidden itself and the layout displays it, which
  // also rules out the buttons of a closed dialog.
  bool shown(UBtn::Kind kind, std::size_t index = 0) {
    const Entity e = button(kind, index);
    return *w().get<ui::Visibility>(e) != ui::Visibility::Hidden &&
           w().get<ui::ComputedNode>(e)->displayed;
  }

  // Returns the first span only. If no text matches, the test is marked as failed but continues
  // with an empty string.
  std::string text(UText::Kind kind, std::size_t index = 0) {
    for (auto [t, marker] : w().query<const ui::Text, const UText>()) {
      if (marker.kind == kind && marker.index == index) return t.spans.front().text;
    }
    ADD_FAILURE() << "no such text";
    return {};
  }

  // Judged by the first root node: it must be switched to Flex and the last layout must have
  // displayed it. Without a root the dialog counts as closed.
  bool open() {
    for (auto [node, computed] :
         w().query<const ui::Node, const ui::ComputedNode, engine::With<updater::URoot>>()) {
      return node.display == ui::Display::Flex && computed.displayed;
    }
    return false;
  }

  // Frames until `done` holds, for the web workers; bounded.
  template <class Done>
  void frames_until(Done done) {
    // At most 500 rounds of 10 ms, so about five seconds of sleep. The condition is evaluated
    // again after the loop and must therefore give the same answer when asked twice.
    for (int i = 0; i < 500 && !done(); ++i) {
      std::this_thread::sleep_for(10ms);
      frame();
    }
    ASSERT_TRUE(done());
  }

  // One recorded call of process.start.
  struct Start {
    std::string program;
    std::vector<std::string> args;
    std::string dir;
  };

  // The order matters: root_ is initialised from temp_ and install_dir_ from root_. Destruction
  // runs backwards, so the app goes while its folder and the server still exist.
  vq_test::FakeWebServer server_;
  vq_test::TempDir temp_;
  const fs::path root_ = temp_.path();
  const fs::path install_dir_ = root_ / "spiel";
  engine::App app_;
  std::vector<Start> starts_;
  // Empty means success; a test fills one in to make the matching process function fail from then
  // on.
  std::string exe_error_, start_error_;
};

TEST_F(Dialog, ListsUpToFourPackagesWithTheirTexts) {
  EXPECT_FALSE(open());
  for (int i = 0; i < 6; ++i) {
    // Versions run from 0.15.0 to 0.15.5, and only the newest carries notes. The list is sorted
    // newest first, so row 0 shows package 5 and row 3 package 2; packages 1 and 0 count in the
    // status but get no row.
    vq_test::write_zip(
        root_ / "updates" / ("vantorquel-update-" + std::to_string(i) + ".zip"),
        {{"update.txt", package_zip("0.15." + std::to_string(i), i == 5 ? "Neue Karten" : "")}});
  }
  updater::open_update_dialog(w());
  frame();
  EXPECT_TRUE(open());
  EXPECT_EQ(text(UText::Kind::Status), "6 Update(s) gefunden.");
  EXPECT_EQ(text(UText::Kind::Entry, 0), "Version 0.15.5 – Neue Karten\nvantorquel-update-5.zip");
  EXPECT_EQ(text(UText::Kind::Entry, 1), "Version 0.15.4\nvantorquel-update-4.zip");
  EXPECT_EQ(text(UText::Kind::Entry, 3), "Version 0.15.2\nvantorquel-update-2.zip");
  for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(shown(UBtn::Kind::Install, i)) << i;
  EXPECT_FALSE(shown(UBtn::Kind::Download));
  EXPECT_TRUE(shown(UBtn::Kind::Rescan));
  EXPECT_EQ(text(UText::Kind::Online), "Online-Updates: " + server_.base_url());

  // Leaves packages 4 and 5, so a rescan has to shrink the list: rows 2 and 3 must lose both their
  // text and their button.
  for (int i = 0; i < 4; ++i) {
    fs::remove(root_ / "updates" / ("vantorquel-update-" + std::to_string(i) + ".zip"));
  }
  click(UBtn::Kind::Rescan);
  EXPECT_EQ(text(UText::Kind::Status), "2 Update(s) gefunden.");
  EXPECT_EQ(text(UText::Kind::Entry, 2), "");
  EXPECT_EQ(text(UText::Kind::Entry, 3), "");
  EXPECT_TRUE(shown(UBtn::Kind::Install, 1));
  EXPECT_FALSE(shown(UBtn::Kind::Install, 2));
  EXPECT_FALSE(shown(UBtn::Kind::Install, 3));
  // "NEU SUCHEN" also asked the web server (which has no manifest here).
  EXPECT_EQ(text(UText::Kind::Online), "Suche online nach Updates …");
  frames_until([&] { return !online().update_check; });
  EXPECT_EQ(text(UText::Kind::Online), "Update-Server nicht erreichbar (" + server_.base_url() +
                                           "/updates/latest.txt: status code 404).");

  // With no package left the dialog stays open and says so.
  for (int i = 4; i < 6; ++i) {
    fs::remove(root_ / "updates" / ("vantorquel-update-" + std::to_string(i) + ".zip"));
  }
  click(UBtn::Kind::Rescan);
  EXPECT_EQ(text(UText::Kind::Status), "Keine neueren Update-Pakete gefunden.");
  EXPECT_TRUE(open());
}

TEST_F(Dialog, ClosesWithItsButtonAndOutsideTheMenu) {
  updater::open_update_dialog(w());
  frame();
  ASSERT_TRUE(open());
  click(UBtn::Kind::Close);
  EXPECT_FALSE(open());
  // Presses on a closed dialog do nothing.
  click(UBtn::Kind::Rescan);
  EXPECT_FALSE(dialog().visible);

  updater::open_update_dialog(w());
  // Leaving the menu closes the dialog for good: it does not come back with the menu but has to be
  // opened again.
  w().resource<sim::Phase>() = sim::Phase::Playing;
  frame();
  EXPECT_FALSE(open());
  w().resource<sim::Phase>() = sim::Phase::Menu;
  frame();
  EXPECT_FALSE(open());
}

TEST_F(Dialog, OnlineCheckDownloadAndInstallThenRestart) {
  std::string package;
  // Written beside the updates folder, so the scan does not find it; it only supplies the bytes
  // the server hands out.
  vq_test::write_zip(
      root_ / "paket.zip",
      {{"update.txt", package_zip("0.15.0")}, {"vantorquel", "NEU"}, {"maps/neu.vqmap", "karte"}});
  package = vq_test::read_text(root_ / "paket.zip");
  const std::string file = "vantorquel-update-0.15.0.zip";
  // The platform line holds file name, SHA-256 and size, separated by "|". The 100 ms here and 200
  // ms below are meant to leave the worker still busy when the clicks that follow look at it.
  server_.on("GET", "/updates/latest.txt",
             vq_test::FakeReply{200,
                                "version=0.15.0\n" + kPlatform + "=" + file + "|" +
                                    pf::sha256_hex(package) + "|" + std::to_string(package.size()) +
                                    "\nhinweise=Neue Karten\n",
                                "text/plain",
                                {},
                                100ms});
  server_.on("GET", "/updates/" + file,
             vq_test::FakeReply{200, package, "application/zip", {}, 200ms});
  vq_test::write_text(install_dir_ / "vantorquel", "ALT");

  updater::open_update_dialog(w());
  frame();
  click(UBtn::Kind::OnlineCheck);
  // A second click during a running check must not start another; the request count further down
  // confirms that the manifest was fetched once.
  click(UBtn::Kind::OnlineCheck);
  EXPECT_EQ(text(UText::Kind::Online), "Suche online nach Updates …");
  frames_until([&] { return !online().update_check; });
  frame();
  EXPECT_EQ(text(UText::Kind::Online), "Online verfügbar: Version 0.15.0 (0.0 MB) – Neue Karten");
  EXPECT_TRUE(shown(UBtn::Kind::Download));

  click(UBtn::Kind::Download);
  EXPECT_TRUE(online().update_download);
  EXPECT_FALSE(shown(UBtn::Kind::Download));
  frames_until([&] { return !online().update_download; });
  frame();
  EXPECT_EQ(text(UText::Kind::Online),
            "Heruntergeladen und geprüft: " + file + ". Jetzt INSTALLIEREN drücken.");
  EXPECT_FALSE(shown(UBtn::Kind::Download));
  // The finished download joins the package list without a rescan, and is stored below the APPDATA
  // folder.
  ASSERT_EQ(dialog().packages.size(), 1u);
  EXPECT_EQ(dialog().packages[0].path, root_ / "appdata" / "Vantorquel" / "updates" / file);
  int asked = 0;
  for (const auto& r : server_.requests()) asked += r.path == "/updates/latest.txt";
  EXPECT_EQ(asked, 1);

  click(UBtn::Kind::Install, 0);
  // Two files are the program and the map; update.txt only describes the package and is not
  // counted.
  EXPECT_EQ(dialog().status, "Version 0.15.0 installiert (2 Dateien). Das Spiel startet neu …");
  EXPECT_EQ(vq_test::read_text(install_dir_ / "vantorquel"), "NEU");
  EXPECT_EQ(text(UText::Kind::Status), dialog().status);
  // With the restart pending, no row offers another installation.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_FALSE(shown(UBtn::Kind::Install, i));
  EXPECT_TRUE(starts_.empty());
  // The restart waits so that the message can be read: about 1.0 s after the click nothing has
  // started, and with another 0.5 s it must have, so the delay lies between the two.
  frame(1.0f);
  EXPECT_TRUE(starts_.empty());
  EXPECT_FALSE(app_.exit_requested());
  frame(0.5f);
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].program, (install_dir_ / "vantorquel").string());
  EXPECT_EQ(starts_[0].args, (std::vector<std::string>{"--egal", ""}));
  EXPECT_EQ(starts_[0].dir, pf::exe_dir().string());
  EXPECT_TRUE(app_.exit_requested());
}

TEST_F(Dialog, AnInterruptedInstallationThatStaysIsReportedAndNothingIsInstalled) {
  vq_test::write_zip(root_ / "updates" / "vantorquel-update-gut.zip",
                     {{"update.txt", package_zip("0.15.0")}, {"vantorquel", "NEU"}});
  vq_test::write_text(install_dir_ / "vantorquel", "ALT");
  vq_test::write_text(install_dir_ / "vantorquel.old", "ALTES PROGRAMM");
  const fs::path journal = install_dir_ / ".vantorquel-installation";
  // Not a readable journal, so the installer cannot know what the earlier run moved. It has to
  // refuse and leave both the program and its ".old" copy alone.
  vq_test::write_text(journal, "kein Journal\n");
  updater::open_update_dialog(w());
  frame();
  click(UBtn::Kind::Install, 0);
  EXPECT_EQ(dialog().status,
            "Installation fehlgeschlagen: Eine unterbrochene Installation lässt sich nicht "
            "aufräumen: " +
                journal.string());
  EXPECT_FALSE(dialog().restart_pending);
  EXPECT_EQ(vq_test::read_text(install_dir_ / "vantorquel"), "ALT");
  EXPECT_EQ(vq_test::read_text(install_dir_ / "vantorquel.old"), "ALTES PROGRAMM");
}

TEST_F(Dialog, FailuresAreShownAndTheRestartIsNotRetried) {
  // The damaged package has the higher version and so takes row 0; the good one is in row 1.
  vq_test::write_zip(root_ / "updates" / "vantorquel-update-kaputt.zip",
                     {{"update.txt", package_zip("0.15.1")}, {"a.txt", "aaaa", false, true}});
  vq_test::write_zip(root_ / "updates" / "vantorquel-update-gut.zip",
                     {{"update.txt", package_zip("0.15.0")}, {"b.txt", "b"}});
  vq_test::write_text(install_dir_ / "vantorquel", "ALT");
  updater::open_update_dialog(w());
  frame();
  click(UBtn::Kind::Install, 0);
  EXPECT_EQ(dialog().status, "Installation fehlgeschlagen: " + (install_dir_ / "a.txt").string() +
                                 ": Invalid checksum");
  EXPECT_FALSE(dialog().restart_pending);
  EXPECT_TRUE(shown(UBtn::Kind::Install, 1));

  start_error_ = "Permission denied";
  click(UBtn::Kind::Install, 1);
  ASSERT_TRUE(dialog().restart_pending);
  frame(2.0f);
  EXPECT_EQ(dialog().status,
            "Neustart fehlgeschlagen: Permission denied – bitte das Spiel von Hand neu starten.");
  // A failed start is given up, not repeated: after another two seconds there is still the one
  // recorded attempt, and the game keeps running with its install buttons back.
  frame(2.0f);
  EXPECT_EQ(starts_.size(), 1u);
  EXPECT_FALSE(app_.exit_requested());
  EXPECT_TRUE(shown(UBtn::Kind::Install, 1));

  exe_error_ = "Programmpfad unbekannt";
  click(UBtn::Kind::Install, 1);
  frame(2.0f);
  EXPECT_EQ(dialog().status, "Programmpfad unbekannt – bitte das Spiel von Hand neu starten.");
  // The path lookup fails before process.start is reached, so the count stays at the one earlier
  // attempt.
  EXPECT_EQ(starts_.size(), 1u);
}

// The whole way from "INSTALLIEREN" to the restarted program, with the real path lookup: a
// copy of a small program around the dialog stands in for the old game, and the package's
// program writes its version and the path it was started as.
TEST(UpdateRestart, StartsTheNewlyInstalledProgram) {
  vq_test::TempDir temp;
  const fs::path dir = temp.path() / "spiel";
  const fs::path exe = dir / "vantorquel";
  fs::create_directories(dir);
  fs::copy_file(VQ_RESTART_PROBE, exe);
  vq_test::write_zip(dir / "updates" / "vantorquel-update-0.15.0.zip",
                     {{"update.txt", package_zip("0.15.0")},
                      {"vantorquel", "#!/bin/sh\necho \"0.15.0 $0 $*\" > \"${0%/*}/neu.txt\"\n"}});

  const pid_t pid = vq_test::start_child(
      {exe.string(), "--egal"},
      {"HOME=" + (temp.path() / "home").string(), "APPDATA=" + (temp.path() / "daten").string(),
       "VANTORQUEL_SERVER=http://127.0.0.1:1", "ASAN_OPTIONS=detect_leaks=0",
       // The search for packages stays in the test's folder.
       "VANTORQUEL_ASSET_ROOT=" + temp.path().string()},
      temp.path() / "out.txt", temp.path() / "err.txt", temp.path());
  // The child must replace its own running executable, start the new one and end with code 0; its
  // output is shown if it does not.
  ASSERT_GT(pid, 0);
  int status = -1;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << vq_test::read_text(temp.path() / "out.txt") << vq_test::read_text(temp.path() / "err.txt");
  EXPECT_EQ(vq_test::read_text(temp.path() / "out.txt"),
            "Version 0.15.0 installiert (1 Dateien). Das Spiel startet neu …\n");
  // The restarted program runs on its own; its line comes soon after.
  for (int i = 0; i < 500 && vq_test::read_text(dir / "neu.txt").empty(); ++i) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(vq_test::read_text(dir / "neu.txt"), "0.15.0 " + exe.string() + " --egal\n");
  // The old program started once, and never again.
  EXPECT_EQ(vq_test::read_text(dir / "gestartet.txt"), exe.string() + "\n");
}

// Of the 80 exclamation marks below 55 remain: the line break is dropped, "Zeilezwei" takes 9
// characters, and the notes end at 64. The version loses its escape character but keeps the
// printable "[2J".
TEST(UpdateDialogTexts, EntriesAndOnlineLine) {
  EXPECT_EQ(updater::entry_text({"/x/vantorquel-update-0.15.0.zip", "0.15.0", "linux", ""}),
            "Version 0.15.0\nvantorquel-update-0.15.0.zip");
  // The byte 0xFF is not valid UTF-8; it is shown as U+FFFD, encoded as EF BF BD.
  EXPECT_EQ(updater::entry_text({"/x/vantorquel-update-\xff.zip", "0.15.0", "linux", "Neu"}),
            "Version 0.15.0 – Neu\nvantorquel-update-\xEF\xBF\xBD.zip");
  // Texts from a package are shown without control characters and cut.
  EXPECT_EQ(updater::entry_text({"/x/vantorquel-update.zip", "0.15\x1b[2J", "linux",
                                 "Zeile\nzwei" + std::string(80, '!')}),
            "Version 0.15[2J – Zeilezwei" + std::string(55, '!') + "\nvantorquel-update.zip");
  online::OnlineState state;
  state.update_status = "Suche online nach Updates …";
  EXPECT_EQ(updater::online_line(state), "Suche online nach Updates …");
}

TEST(UpdateResults, StatusLinesOfTheWorkers) {
  online::OnlineState state;
  updater::UpdateUi dialog;
  // The result is in the channel before take_update_results looks, so a single call must take it
  // and clear the pending check.
  const auto check = [&](online::UpdateCheckResult r) {
    auto [tx, rx] = pf::channel<online::UpdateCheckResult>();
    tx.send(std::move(r));
    state.update_check = std::move(rx);
    updater::take_update_results(state, dialog);
    EXPECT_FALSE(state.update_check);
  };
  // Sizes are shown in millions of bytes: 52428800 becomes 52.4 MB, not 50.
  const online::UpdateOffer offer{"0.15.0", "", "vantorquel-update.zip", std::string(64, 'a'),
                                  52428800};
  check({online::UpdateCheckResult::Kind::Offer, offer, {}});
  EXPECT_EQ(state.update_status, "Online verfügbar: Version 0.15.0 (52.4 MB)");
  EXPECT_EQ(state.update_offer, offer);
  // A failed check keeps the offer found earlier, while the answer that nothing is newer, tested
  // next, withdraws it.
  check({online::UpdateCheckResult::Kind::Failed, {}, "Zeitüberschreitung"});
  EXPECT_EQ(state.update_status, "Update-Server nicht erreichbar (Zeitüberschreitung).");
  EXPECT_TRUE(state.update_offer);
  check({online::UpdateCheckResult::Kind::NoNewer, {}, {}});
  EXPECT_EQ(state.update_status, "Online: keine neuere Version als 0.14.2.");
  EXPECT_FALSE(state.update_offer);

  auto [tx, rx] = pf::channel<online::DownloadResult>();
  // The check before cleared the offer; it is set again to show that a failed download leaves it
  // in place for another try.
  state.update_offer = offer;
  state.update_download =
      online::UpdateDownload{std::make_shared<online::DownloadProgress>(426), std::move(rx)};
  // Nothing has been sent yet, so only the progress is reported: 426 thousandths are 42.6 %,
  // rounded to 43.
  updater::take_update_results(state, dialog);
  EXPECT_EQ(state.update_status, "Lade herunter … 43 %");
  tx.send({std::nullopt, "Verbindung verloren"});
  updater::take_update_results(state, dialog);
  EXPECT_EQ(state.update_status, "Download fehlgeschlagen: Verbindung verloren");
  EXPECT_FALSE(state.update_download);
  EXPECT_TRUE(state.update_offer);
  // Results only update texts and state; they do not open a closed dialog.
  EXPECT_FALSE(dialog.visible);
}

}  // namespace
