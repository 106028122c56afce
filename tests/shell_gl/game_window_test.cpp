#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "engine/platform/files.hpp"
#include "engine/render/components.hpp"
#include "engine/render/png.hpp"
#include "engine/window/window_resources.hpp"
#include "main/app.hpp"
#include "main/schedule.hpp"
#include "settings/key_bindings.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

// What the test saw of the real window during the frames.
struct Seen {
  std::string title;
  int width = 0;
  int height = 0;
  int frames = 0;
  int icon_frames = 0;
  std::uint64_t first_icon_frame = 0;
};

bool table_holds(std::string_view name) {
  for (const shell::SystemRow& row : shell::system_table()) {
    if (row.name == name) return static_cast<bool>(row.run);
  }
  return false;
}

// The game writes nothing of the player's but the settings file, when the lobby chat gave the
// player an identity in its first frame.
void expect_only_identity_written(const fs::path& appdata) {
  if (!fs::exists(appdata)) return;
  for (const auto& entry : fs::recursive_directory_iterator(appdata)) {
    if (entry.is_directory()) continue;
    EXPECT_EQ(entry.path(), appdata / "Vantorquel" / "einstellungen.txt");
    EXPECT_TRUE(std::regex_search(vq_test::read_text(entry.path()),
                                  std::regex("(^|\n)online\\.id=[0-9a-f]{32}\n")));
  }
}

TEST(GameWindow, OpensRunsThirtyFramesAndEndsOnAnExitRequest) {
  vq_test::TempDir temp;
  ::setenv("APPDATA", (temp.path() / "appdata").c_str(), 1);
  const fs::path shot = fs::path(VQ_BINARY_DIR) / "shell_gl_start.png";
  fs::remove(shot);

  engine::App app;
  shell::build_app(app, {.seed = 11, .window = true});
  app.init_resource<Seen>();
  app.add_system("watch",
                 [&](engine::World& w) {
                   Seen& seen = w.resource<Seen>();
                   ++seen.frames;
                   if (SDL_Window* window = SDL_GL_GetCurrentWindow()) {
                     seen.title = SDL_GetWindowTitle(window);
                     SDL_GetWindowSize(window, &seen.width, &seen.height);
                   }
                   if (w.resource<engine::PrimaryWindow>().icon) {
                     ++seen.icon_frames;
                     seen.first_icon_frame = w.resource<engine::Time>().frame;
                   }
                   if (seen.frames == 29)
                     w.resource<engine::Screenshots>().pending.push_back({shot, {}});
                   if (seen.frames == 30) engine::request_exit(w);
                 })
      .after("set_window_icon");

  EXPECT_EQ(app.run(), 0);
  const Seen& seen = app.world().resource<Seen>();
  EXPECT_EQ(seen.frames, 30);
  EXPECT_EQ(seen.title, "Vantorquel");
  EXPECT_EQ(seen.width, 1600);
  EXPECT_EQ(seen.height, 900);
  EXPECT_EQ(seen.icon_frames, 1);
  EXPECT_EQ(seen.first_icon_frame, 1u);

  const auto& done = app.world().resource<engine::Screenshots>().done;
  ASSERT_EQ(done.size(), 1u);
  EXPECT_FALSE(done[0].error.has_value()) << *done[0].error;
  const auto file = engine::platform::read_file(shot);
  ASSERT_TRUE(file.bytes.has_value());
  const auto png = engine::decode_png(*file.bytes);
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(png->width, 1600u);
  EXPECT_EQ(png->height, 900u);
  if (table_holds("world::setup_world")) {
    // The battlefield is drawn: the picture is more than the clear colour.
    bool varied = false;
    for (std::size_t i = 4; i < png->rgba.size() && !varied; i += 4) {
      varied = !std::equal(png->rgba.begin(), png->rgba.begin() + 3, png->rgba.begin() + i);
    }
    EXPECT_TRUE(varied);
  }
  // Nothing of the player's is written by a start and a close but the lobby chat's identity.
  expect_only_identity_written(temp.path() / "appdata");
  ::unsetenv("APPDATA");
  settings::reset_key_bindings();
}

// Whether the process has a handler of its own for SIGTERM, as the kernel lists it.
bool catches_sigterm(pid_t pid) {
  const std::string status = vq_test::read_text(fs::path("/proc") / std::to_string(pid) / "status");
  const auto at = status.find("SigCgt:");
  if (at == std::string::npos) return false;
  const unsigned long long mask = std::strtoull(status.c_str() + at + 7, nullptr, 16);
  return (mask >> (SIGTERM - 1)) & 1u;
}

TEST(GameProcess, RunsUntilTerminatedThenEndsWithZeroAndWritesNothing) {
  vq_test::TempDir temp;
  const fs::path out = temp.path() / "stdout.txt";
  const fs::path err = temp.path() / "stderr.txt";
  const fs::path appdata = temp.path() / "appdata";
  fs::create_directories(appdata);
  std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "LIBGL_ALWAYS_SOFTWARE=1",
                                  "ASAN_OPTIONS=detect_leaks=0", "APPDATA=" + appdata.string(),
                                  "VANTORQUEL_SERVER=http://127.0.0.1:1"};
  const pid_t pid = vq_test::start_child({VQ_GAME_EXE}, std::move(env), out, err);
  ASSERT_GT(pid, 0);

  // Until the game has taken over the signal it would die of it as any process does; on a busy
  // machine loading the program alone can outlast the wait below.
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 1200 && !ended && !catches_sigterm(pid); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
  }
  ASSERT_FALSE(ended) << vq_test::read_text(err);

  // It keeps running by itself for a while ...
  for (int i = 0; i < 30 && !ended; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
  }
  EXPECT_FALSE(ended) << vq_test::read_text(err);
  // ... and ends when told to.
  if (!ended) {
    ::kill(pid, SIGTERM);
    // The signal is noticed between frames, and a software-drawn frame on a busy machine can
    // take half a minute.
    for (int i = 0; i < 1800 && !ended; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ended = ::waitpid(pid, &status, WNOHANG) == pid;
    }
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
  }
  EXPECT_TRUE(ended);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(vq_test::read_text(out), "");
  expect_only_identity_written(appdata);
}

}  // namespace
