#pragma once
// The built game started as its own process in developer mode, in a folder of its own: the
// pictures go to "shots", the data folder and the home folders to "home", the asset root is a
// fresh folder that only links the repository's fonts (so no map of a developer's maps folder
// shows up), and standard output and error go to files.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vq_devscenes {

struct GameFolder {
  std::filesystem::path root;
  std::filesystem::path shots() const { return root / "shots"; }
  std::filesystem::path home() const { return root / "home"; }
  std::filesystem::path asset_root() const { return root / "root"; }
  std::filesystem::path out() const { return root / "out.txt"; }
  std::filesystem::path err() const { return root / "err.txt"; }
  // The prefix of every picture's name: "shots/x".
  std::filesystem::path prefix() const { return shots() / "x"; }
};

// Creates the folders; `root` must not exist yet or be empty.
GameFolder make_game_folder(const std::filesystem::path& root);

struct Finished {
  bool exited = false;  // ended by itself, not stopped at the time limit
  int code = -1;        // its exit code when it exited, else -1
  double seconds = 0.0;
};

class GameProcess {
 public:
  // Starts the game with the scene word (none: the default scene) and further variables
  // "NAME=value". Every other developer variable and VANTORQUEL_SERVER are removed.
  GameProcess(const GameFolder& folder, const std::optional<std::string>& scene,
              const std::vector<std::string>& extra_env);
  ~GameProcess();  // stops a process that still runs
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  // Waits until the game ends or `limit` after its start has passed; then it is stopped.
  Finished wait(std::chrono::seconds limit);

 private:
  pid_t pid_ = -1;
  std::chrono::steady_clock::time_point started_;
  bool done_ = false;
  Finished finished_;
};

// The game's web server in miniature (tools/vq-fake-server) on loopback, for the scenes that go
// online. It runs until its standard input closes, which the destructor does.
class FakeServerProcess {
 public:
  FakeServerProcess();
  ~FakeServerProcess();
  FakeServerProcess(const FakeServerProcess&) = delete;
  FakeServerProcess& operator=(const FakeServerProcess&) = delete;

  // "http://127.0.0.1:PORT", or empty when the server did not start.
  const std::string& base_url() const { return base_url_; }

 private:
  pid_t pid_ = -1;
  int to_server_ = -1;
  std::string base_url_;
};

// The names of the files in the folder.
std::set<std::string> file_names(const std::filesystem::path& folder);
std::string read_text(const std::filesystem::path& file);
// The lines of the text that begin with `start`, in order.
std::vector<std::string> lines_starting(const std::string& text, std::string_view start);

}  // namespace vq_devscenes
