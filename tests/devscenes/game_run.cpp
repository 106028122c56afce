/*
 * Runs the built game and a small web server as child processes and gathers what they leave
 * behind. A test first calls make_game_folder, since GameProcess points the game's home, asset
 * root, pictures and output into that folder. The GameProcess constructor starts the game at once;
 * wait() polls until it ends or its time is up and keeps the result, and the destructor stops a
 * game nobody waited for. The helpers at the end then read the picture names and the log lines
 * from the folder.
 */
#include "devscenes/game_run.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "support/child_process.hpp"

extern char** environ;

namespace vq_devscenes {

namespace fs = std::filesystem;

namespace {

// Variables that a developer's or the CI's shell may hold and that would change what a scene
// does or where it writes.
bool replaced(std::string_view entry) {
  // These are prefixes. The first has no "=" and so drops a whole family of names; the others end
  // in "=" so that "HOME=" leaves "HOMEDRIVE=C:" alone.
  for (std::string_view name : {"VANTORQUEL_", "APPDATA=", "HOME=", "USERPROFILE=",
                                "SDL_VIDEODRIVER=", "LIBGL_ALWAYS_SOFTWARE=", "ASAN_OPTIONS="}) {
    if (entry.starts_with(name)) return true;
  }
  return false;
}

// The steady clock keeps a change of the system time from shortening or stretching a limit.
double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// The link comes last because its parent folder must exist. A second call on the same root throws
// there, as the link is already present.
GameFolder make_game_folder(const fs::path& root) {
  GameFolder folder{root};
  fs::create_directories(folder.shots());
  fs::create_directories(folder.home());
  fs::create_directories(folder.asset_root());
  fs::create_directory_symlink(fs::path(VQ_SOURCE_DIR) / "assets", folder.asset_root() / "assets");
  return folder;
}

GameProcess::GameProcess(const GameFolder& folder, const std::optional<std::string>& scene,
                         const std::vector<std::string>& extra_env) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!replaced(*e)) env.emplace_back(*e);
  }
  const std::string home = folder.home().string();
  env.push_back("APPDATA=" + home);
  env.push_back("HOME=" + home);
  env.push_back("USERPROFILE=" + home);
  env.push_back("VANTORQUEL_ASSET_ROOT=" + folder.asset_root().string());
  env.push_back("VANTORQUEL_DEVSHOT=" + folder.prefix().string());
  env.push_back("VANTORQUEL_FPSLOG=1");
  // Without a scene the variable is absent altogether, since replaced() has dropped an inherited
  // one.
  if (scene) env.push_back("VANTORQUEL_DEVSCENE=" + *scene);
  // Mesa's software renderer behind SDL's offscreen driver; Mesa keeps some allocations for
  // the life of the process, which is no leak of the game's.
  env.push_back("SDL_VIDEODRIVER=offscreen");
  env.push_back("LIBGL_ALWAYS_SOFTWARE=1");
  env.push_back("ASAN_OPTIONS=detect_leaks=0");
  // Added unfiltered, so names that replaced() drops from the shell can be set here on purpose.
  for (const std::string& e : extra_env) env.push_back(e);

  // Taken before the start, so the limit in wait() includes the game's start-up.
  started_ = std::chrono::steady_clock::now();
  pid_ =
      vq_test::start_child({VQ_GAME_EXE}, std::move(env), folder.out(), folder.err(), folder.root);
}

// done_ means the child has been reaped; its pid may then belong to another process and must not
// be signalled.
GameProcess::~GameProcess() {
  if (pid_ > 0 && !done_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

// The limit counts from the start, not from this call: with 60 s, a call made 20 s in leaves 40 s.
// Later calls return the stored result whatever their limit. A game killed by a signal reports
// exited = false and code -1, just like one stopped at the limit.
Finished GameProcess::wait(std::chrono::seconds limit) {
  if (done_ || pid_ <= 0) return finished_;
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      finished_.exited = WIFEXITED(status);
      finished_.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    // Checked after waitpid, so a game that has ended by this poll counts as exited even when the
    // limit has just passed. An error from waitpid also ends the loop here.
    if (r < 0 || seconds_since(started_) > static_cast<double>(limit.count())) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  finished_.seconds = seconds_since(started_);
  done_ = true;
  return finished_;
}

FakeServerProcess::FakeServerProcess() {
  int in_pipe[2];
  int out_pipe[2];
  if (::pipe(in_pipe) != 0) return;
  if (::pipe(out_pipe) != 0) {
    ::close(in_pipe[0]);
    ::close(in_pipe[1]);
    return;
  }
  std::string exe = VQ_FAKE_SERVER_EXE;
  char* argv[] = {exe.data(), nullptr};
  // The child must close its copy of in_pipe[1], or its standard input would never reach the end.
  // The parent closes out_pipe[1] for the same reason: if the server fails to start, the read
  // below then ends instead of blocking.
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(in_pipe[0], 0);
    ::dup2(out_pipe[1], 1);
    ::close(in_pipe[1]);
    ::close(out_pipe[0]);
    ::execv(argv[0], argv);
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  // Holding this end open is what keeps the server running.
  to_server_ = in_pipe[1];
  // The first line is the address; the request log after it is not needed.
  std::string line;
  // Blocks until the server has printed its address, so it can be used once the constructor
  // returns.
  char c = 0;
  while (::read(out_pipe[0], &c, 1) == 1 && c != '\n') line += c;
  base_url_ = line;
  // Keep draining the log so that the server never blocks on a full pipe.
  std::thread([fd = out_pipe[0]] {
    // The thread owns a copy of the descriptor and touches no member, so it may outlive the
    // object. It ends when the server's output closes.
    char buffer[4096];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
    ::close(fd);
  }).detach();
}

FakeServerProcess::~FakeServerProcess() {
  // Has to come before the waiting, because the end of its input tells the server to quit.
  if (to_server_ >= 0) ::close(to_server_);
  if (pid_ > 0) {
    int status = 0;
    // Grants up to 50 × 100 ms = 5 s to quit.
    for (int i = 0; i < 50 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // If the loop has already reaped the child, this returns -1, not 0, and the kill is skipped.
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
  }
}

std::set<std::string> file_names(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  // With the error code a missing folder yields an empty set instead of an exception.
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    names.insert(e.path().filename().string());
  }
  return names;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> lines_starting(const std::string& text, std::string_view start) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(start)) lines.push_back(line);
  }
  return lines;
}

}  // namespace vq_devscenes
