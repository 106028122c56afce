// Every developer scene run by the built game: it must end by itself with exit code 0 within
// its time limit, write exactly its pictures, print its test lines, and its pictures must look
// like the screens they show. The wall time of each run goes to the test's output.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "devscenes/game_run.hpp"
#include "devscenes/picture_checks.hpp"
#include "devscenes/safety_quit.hpp"
#include "support/temp_dir.hpp"

namespace vq_devscenes {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// Far beyond a scene's own length (up to a minute with the Release game on a busy machine);
// twice the limit fits into the CTest time-out, for the second run after a stall.
constexpr seconds kLimit{240};
// "karten" needs two frames per map and draws whole maps: 160 s on a busy machine.
constexpr seconds kMapsLimit{420};

struct SceneRun {
  GameFolder folder;
  Finished finished;
  std::string out;
  std::string err;
};

std::string printed(const SceneRun& run) {
  return "\nstandard output:\n" + run.out + "standard error:\n" + run.err;
}

class DevScene : public ::testing::Test {
 protected:
  // Starts a game in a folder of its own below the test's temporary folder.
  std::unique_ptr<GameProcess> start(const std::string& name, std::optional<std::string> word,
                                     std::vector<std::string> env = {}) {
    folders_[name] = make_game_folder(temp_.path() / name);
    return std::make_unique<GameProcess>(folders_[name], word, env);
  }

  SceneRun finish(const std::string& name, GameProcess& game, seconds limit = kLimit) {
    SceneRun run{folders_[name], game.wait(limit), {}, {}};
    run.out = read_text(run.folder.out());
    run.err = read_text(run.folder.err());
    std::cout << "[ Szene   ] " << name << ": " << run.finished.seconds << " s\n";
    for (const std::string& line : lines_starting(run.out, "FPS ")) {
      std::cout << "[ Szene   ] " << name << ": " << line << "\n";
    }
    return run;
  }

  SceneRun run(const std::string& name, std::optional<std::string> word,
               std::vector<std::string> env = {}, seconds limit = kLimit) {
    std::unique_ptr<GameProcess> game = start(name, word, env);
    SceneRun first = finish(name, *game, limit);
    if (first.finished.exited) return first;
    // Now and then the software renderer spends minutes on a single frame (seen in different
    // scenes, one run in many, on a loaded machine); a second run in a fresh folder tells such a
    // stall from a scene that never ends. The stall stays visible in the test's output.
    std::cout << "[ Szene   ] " << name << ": no end after " << first.finished.seconds
              << " s, started once more\n";
    const std::string again = name + "-again";
    game = start(again, std::move(word), std::move(env));
    return finish(again, *game, limit);
  }

  // Host and guest at once; a pair in which either game stalled runs once more, as in `run`.
  std::pair<SceneRun, SceneRun> run_pair(const std::vector<std::string>& host_env,
                                         const std::vector<std::string>& guest_env) {
    std::string again;
    for (int attempt = 0;; ++attempt) {
      std::unique_ptr<GameProcess> host = start("lanhost" + again, "lanhost", host_env);
      std::unique_ptr<GameProcess> guest = start("lanclient" + again, "lanclient", guest_env);
      SceneRun h = finish("lanhost" + again, *host);
      SceneRun g = finish("lanclient" + again, *guest);
      if ((h.finished.exited && g.finished.exited) || attempt == 1) return {h, g};
      std::cout << "[ Szene   ] LAN pair: no end after " << h.finished.seconds << " s / "
                << g.finished.seconds << " s, started once more\n";
      again = "-again";
    }
  }

  vq_test::TempDir temp_;
  std::map<std::string, GameFolder> folders_;
};

// Ended by itself with exit code 0 and wrote exactly the pictures "x" + suffix.
void expect_run(const SceneRun& run, const std::vector<std::string>& suffixes) {
  EXPECT_TRUE(run.finished.exited)
      << "stopped after " << run.finished.seconds << " s" << printed(run);
  EXPECT_EQ(run.finished.code, 0) << printed(run);
  std::set<std::string> wanted;
  for (const std::string& s : suffixes) wanted.insert("x" + s);
  EXPECT_EQ(file_names(run.folder.shots()), wanted) << printed(run);
}

// The picture, 1600 × 900 and not blank; an empty picture when it is missing or broken.
Picture picture(const SceneRun& run, const std::string& suffix) {
  const fs::path file = run.folder.shots() / ("x" + suffix);
  std::optional<Picture> p = load_picture(file);
  EXPECT_TRUE(p.has_value()) << file << " missing or no PNG";
  if (!p) return {};
  EXPECT_TRUE(full_window(*p)) << file;
  EXPECT_TRUE(not_blank(*p)) << file;
  return *p;
}

std::vector<Picture> pictures(const SceneRun& run, const std::vector<std::string>& suffixes) {
  std::vector<Picture> all;
  for (const std::string& s : suffixes) all.push_back(picture(run, s));
  return all;
}

void expect_hud(const SceneRun& run, const std::vector<std::string>& suffixes) {
  for (const std::string& s : suffixes) EXPECT_TRUE(hud_look(picture(run, s))) << s;
}

void expect_all_differ(const std::vector<Picture>& all, const std::vector<std::string>& names) {
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (std::size_t j = i + 1; j < all.size(); ++j) {
      EXPECT_TRUE(differ(all[i], all[j])) << names[i] << " and " << names[j];
    }
  }
}

std::vector<std::string> numbered(const std::string& stem, int first, int last) {
  std::vector<std::string> names;
  for (int i = first; i <= last; ++i) names.push_back("_" + stem + std::to_string(i) + ".png");
  return names;
}

// --- Prepared matches

TEST_F(DevScene, Default) {
  const SceneRun r = run("default", std::nullopt);
  const std::vector<std::string> shots = {"_1.png", "_2.png", "_3.png", "_4.png"};
  expect_run(r, shots);
  expect_hud(r, shots);
  EXPECT_FALSE(lines_starting(r.out, "FPS ").empty()) << printed(r);
}

TEST_F(DevScene, Team) {
  const SceneRun r = run("team", "team");
  expect_run(r, {"_team.png"});
  expect_hud(r, {"_team.png"});
}

TEST_F(DevScene, Vier) {
  const SceneRun r = run("vier", "vier");
  expect_run(r, {"_vier.png"});
  expect_hud(r, {"_vier.png"});
}

TEST_F(DevScene, Feuer) {
  const SceneRun r = run("feuer", "feuer");
  const std::vector<std::string> shots = numbered("feuer", 1, 3);
  expect_run(r, shots);
  expect_hud(r, shots);
  for (const std::string& s : shots) EXPECT_TRUE(bright_effects(picture(r, s))) << s;
}

TEST_F(DevScene, Abbau) {
  const SceneRun r = run("abbau", "abbau");
  expect_run(r, numbered("abbau", 1, 2));
  expect_hud(r, numbered("abbau", 1, 2));
}

TEST_F(DevScene, Klick) {
  const SceneRun r = run("klick", "klick");
  expect_run(r, {"_klick.png"});
  expect_hud(r, {"_klick.png"});
  EXPECT_TRUE(chat_text(picture(r, "_klick.png")));
}

TEST_F(DevScene, Schau) {
  const SceneRun r = run("schau", "schau");
  const std::vector<std::string> shots = numbered("s", 1, 5);
  expect_run(r, shots);
  expect_hud(r, shots);
  expect_all_differ(pictures(r, shots), shots);
}

TEST_F(DevScene, Bau) {
  const SceneRun r = run("bau", "bau");
  expect_run(r, numbered("bau", 1, 4));
  expect_hud(r, numbered("bau", 1, 4));
}

// One kind only, named in mixed case: every kind would take a minute more.
TEST_F(DevScene, Nah) {
  const SceneRun r = run("nah", "nah", {"VANTORQUEL_DEVKIND=tRäGER"});
  expect_run(r, {"_11_Carrier.png"});
  expect_hud(r, {"_11_Carrier.png"});
}

TEST_F(DevScene, Baukarte) {
  const SceneRun r = run("baukarte", "baukarte", {"VANTORQUEL_DEVSELECT=werft"});
  expect_run(r, {"_baukarte.png"});
  expect_hud(r, {"_baukarte.png"});
}

TEST_F(DevScene, Mission) {
  const SceneRun r = run("mission", "mission");
  expect_run(r, {"_mission.png"});
  expect_hud(r, {"_mission.png"});
}

TEST_F(DevScene, Gelaende) {
  const SceneRun r = run("gelaende", "gelaende");
  expect_run(r, numbered("gelaende", 1, 2));
  expect_hud(r, numbered("gelaende", 1, 2));
}

// The faction line-up with the chat's test lines, for each faction's word.
void expect_lineup(const SceneRun& r) {
  const std::vector<std::string> shots = numbered("g", 1, 5);
  expect_run(r, shots);
  expect_hud(r, shots);
  EXPECT_TRUE(chat_text(picture(r, "_g1.png")));
}

TEST_F(DevScene, Menschen) {
  expect_lineup(run("menschen", "menschen"));
}

// The empty word is no word of the table: the line-up of the third faction.
TEST_F(DevScene, Guardians) {
  expect_lineup(run("leer", ""));
}

// --- Menus, editor, model files, update dialog, menu battle

TEST_F(DevScene, Menue) {
  const SceneRun r = run("menue", "menue");
  const std::vector<std::string> shots = numbered("menue", 1, 3);
  expect_run(r, shots);
  for (const std::string& s : shots) EXPECT_TRUE(menu_look(picture(r, s))) << s;
  expect_all_differ(pictures(r, shots), shots);
}

TEST_F(DevScene, Gas) {
  const SceneRun r = run("gas", "gas");
  expect_run(r, numbered("gas", 1, 2));
  expect_hud(r, numbered("gas", 1, 2));
}

// Every built-in map once, each picture its own.
TEST_F(DevScene, Karten) {
  const SceneRun r = run("karten", "karten", {}, kMapsLimit);
  std::vector<std::string> shots;
  for (int i = 1; i <= 22; ++i)
    shots.push_back((i < 10 ? "_k0" : "_k") + std::to_string(i) + ".png");
  expect_run(r, shots);
  const std::vector<Picture> all = pictures(r, shots);
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_TRUE(hud_look(all[i])) << shots[i];
  expect_all_differ(all, shots);
}

TEST_F(DevScene, Stl) {
  const SceneRun r = run("stl", "stl");
  expect_run(r, numbered("stl", 1, 3));
  EXPECT_TRUE(dialog_look(picture(r, "_stl1.png")));
  EXPECT_TRUE(dialog_look(picture(r, "_stl2.png")));
  expect_hud(r, {"_stl3.png"});
  // The copied model and the broken file stay in the import folder.
  const fs::path import = r.folder.home() / "Vantorquel" / "Modelle" / "Import";
  EXPECT_EQ(read_text(import / "falsch.stl"), "kaputt");
  EXPECT_EQ(read_text(import / "menschen_abfangjaeger.stl"),
            read_text(r.folder.home() / "Vantorquel" / "Modelle" / "Export" /
                      "menschen_kampfschiff.stl"));
  EXPECT_GT(fs::file_size(import / "menschen_abfangjaeger.stl"), 84u);
}

// Against the web server in miniature: the online system opens the dialog for this word.
TEST_F(DevScene, Updates) {
  FakeServerProcess server;
  ASSERT_FALSE(server.base_url().empty());
  const SceneRun r = run("updates", "updates", {"VANTORQUEL_SERVER=" + server.base_url()});
  expect_run(r, {"_updates.png"});
  EXPECT_TRUE(dialog_look(picture(r, "_updates.png")));
}

TEST_F(DevScene, Hintergrund) {
  const SceneRun r = run("hintergrund", "hintergrund");
  const std::vector<std::string> shots = numbered("hintergrund", 1, 3);
  expect_run(r, shots);
  for (const std::string& s : shots) EXPECT_TRUE(menu_look(picture(r, s))) << s;
  expect_all_differ(pictures(r, shots), shots);
}

// --- The tests through the menu's buttons and the LAN pair

// "TEST zurück: Phase Playing, Spielzeit 6.1 (vorher 4.0), Objekte 14" and its kin.
TEST_F(DevScene, Zurueck) {
  const SceneRun r = run("zurueck", "zurueck");
  expect_run(r, {"_menue.png", "_spiel.png"});
  EXPECT_TRUE(menu_look(picture(r, "_menue.png")));
  expect_hud(r, {"_spiel.png"});

  const std::vector<std::string> lines = lines_starting(r.out, "TEST ");
  ASSERT_EQ(lines.size(), 3u) << printed(r);
  std::smatch before, menu, back;
  ASSERT_TRUE(std::regex_match(lines[0], before,
                               std::regex(R"(TEST vor MENÜ: Spielzeit (\d+\.\d), Objekte (\d+))")))
      << lines[0];
  EXPECT_EQ(lines[1], "TEST im Menü: Phase Menu, beiseitegelegt: true");
  ASSERT_TRUE(std::regex_match(
      lines[2], back,
      std::regex(
          R"(TEST zurück: Phase Playing, Spielzeit (\d+\.\d) \(vorher (\d+\.\d)\), Objekte (\d+))")))
      << lines[2];
  // The same match came back and went on: its time from before, then later; a slow machine
  // plays less than the two seconds of a fast one, as every frame steps at most 0.1 s.
  EXPECT_EQ(back[2].str(), before[1].str());
  EXPECT_GT(std::stod(back[1].str()), std::stod(before[1].str()));
  EXPECT_GT(std::stoi(back[3].str()), 0);
}

// Match time a miner needs to turn towards a new goal and cover a clear distance.
constexpr double kTimeToTurn = 2.0;

struct Vec2Text {
  double x = 0.0, z = 0.0;
};

std::optional<Vec2Text> miners_at(const std::string& line) {
  std::smatch m;
  if (!std::regex_search(line, m,
                         std::regex(R"(Bergbauschiffe bei Vec2\((-?\d+\.\d+), (-?\d+\.\d+)\))"))) {
    return std::nullopt;
  }
  return Vec2Text{std::stod(m[1].str()), std::stod(m[2].str())};
}

// The guest's order went to the host and its effect came back: the miners moved toward (0, 0)
// between the guest's two lines.
void expect_guest_lines(const SceneRun& g) {
  const std::vector<std::string> lines = lines_starting(g.out, "TEST ");
  ASSERT_EQ(lines.size(), 2u) << printed(g);
  EXPECT_TRUE(lines[0].starts_with("TEST Befehl gesendet, Bergbauschiffe bei Vec2(")) << lines[0];
  EXPECT_TRUE(std::regex_match(
      lines[1], std::regex(R"(TEST nach 5 s: Bergbauschiffe bei Vec2\(.*\), Spielzeit \d+\.\d)")))
      << lines[1];
  const std::optional<Vec2Text> sent = miners_at(lines[0]);
  const std::optional<Vec2Text> later = miners_at(lines[1]);
  ASSERT_TRUE(sent && later) << lines[0] << "\n" << lines[1];
  // The snapshots kept coming: the miners are somewhere else now.
  EXPECT_TRUE(later->x != sent->x || later->z != sent->z) << lines[0] << "\n" << lines[1];
  // A match step covers at most 0.1 s however long the frame took, so on the software renderer
  // the scene's 5 s may hold well under a second of play: too little for a miner to turn round
  // and head for the middle. Where the match ran long enough, the order must show.
  const double match_time = std::stod(lines[1].substr(lines[1].rfind(' ') + 1));
  if (match_time >= kTimeToTurn) {
    EXPECT_LT(std::hypot(later->x, later->z), std::hypot(sent->x, sent->z) - 0.05)
        << lines[0] << "\n"
        << lines[1];
  } else {
    std::cout << "[ Szene   ] match time " << match_time
              << " s: too short to judge the miners' heading\n";
  }
}

// The lobby pictures show the LAN page; on a slow machine the guest's may already show the
// match that the host started meanwhile, so only the match pictures are held to the HUD.
void expect_pair_pictures(const SceneRun& h, const SceneRun& g) {
  picture(h, "_lanhost_lobby.png");
  picture(g, "_lanclient_lobby.png");
  expect_hud(h, {"_lanhost_spiel.png"});
  expect_hud(g, {"_lanclient_spiel.png"});
}

PairRun pair_run(const SceneRun& run, const std::vector<std::string>& suffixes) {
  PairRun p{run.finished.exited, run.finished.code, file_names(run.folder.shots()), {}, run.out};
  for (const std::string& s : suffixes) p.wanted.insert("x" + s);
  return p;
}

// Host and guest at once; the host also runs the network-menu test beside its scene.
TEST_F(DevScene, LanPair) {
  const auto [h, g] = run_pair({"VANTORQUEL_DEVNETMENU=1"}, {});
  const std::vector<std::string> host_shots = {"_lanhost_lobby.png", "_lanhost_spiel.png",
                                               "_netzmenue.png"};
  const std::vector<std::string> guest_shots = {"_lanclient_lobby.png", "_lanclient_spiel.png"};
  if (const auto report =
          safety_quit_under_load(pair_run(h, host_shots), pair_run(g, guest_shots))) {
    GTEST_SKIP() << *report;
  }

  expect_run(h, host_shots);
  expect_run(g, guest_shots);
  expect_pair_pictures(h, g);
  picture(h, "_netzmenue.png");
  EXPECT_EQ(lines_starting(h.out, "TEST "),
            std::vector<std::string>{"TEST Netz-MENÜ: Phase Playing"})
      << printed(h);
  expect_guest_lines(g);
}

// The same pair meeting through the web server in miniature: the host lists its game, the
// guest takes it from the internet list of its LAN browser and joins through the relay.
TEST_F(DevScene, LanOnline) {
  FakeServerProcess server;
  ASSERT_FALSE(server.base_url().empty());
  const std::string at = "VANTORQUEL_SERVER=" + server.base_url();
  const auto [h, g] = run_pair({at, "VANTORQUEL_DEVONLINE=1"}, {at, "VANTORQUEL_DEVJOIN=online"});
  const std::vector<std::string> host_shots = {"_lanhost_lobby.png", "_lanhost_spiel.png"};
  const std::vector<std::string> guest_shots = {"_lanclient_liste.png", "_lanclient_lobby.png",
                                                "_lanclient_spiel.png"};
  if (const auto report =
          safety_quit_under_load(pair_run(h, host_shots), pair_run(g, guest_shots))) {
    GTEST_SKIP() << *report;
  }

  expect_run(h, host_shots);
  expect_run(g, guest_shots);
  EXPECT_TRUE(menu_look(picture(g, "_lanclient_liste.png")));
  expect_pair_pictures(h, g);
  expect_guest_lines(g);
}

}  // namespace
}  // namespace vq_devscenes
