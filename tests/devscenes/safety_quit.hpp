#pragma once
// A LAN pair's scene gives up 40 s after its last step (its safety quit) and then ends by itself
// with exit code 0 and fewer pictures than it takes. The scene's steps are timed in seconds of
// frame time, the shortest one second apart, so on a machine so busy that a frame takes about a
// second or more they cannot be served, and such an end says nothing about the game. These
// tell that case from a fault.
#include <optional>
#include <set>
#include <string>

namespace vq_devscenes {

// What the check knows of one game of the pair.
struct PairRun {
  bool exited = false;  // ended by itself
  int code = -1;
  std::set<std::string> shots;   // the pictures written
  std::set<std::string> wanted;  // the pictures of a whole run
  std::string out;               // its standard output, with the frame-rate lines
};

// Ended by itself with code 0, having written some of its pictures and nothing else, but not
// all of them.
bool quit_early(const PairRun& run);

// The slowest frame rate of the frame-rate lines ("FPS n  schlechtestes Bild …") after the
// first two (the first frame alone, then the start-up with its building of models); none when
// the log holds no later line.
std::optional<int> slowest_fps_after_start(const std::string& out);

// The report for a pair in which a game quit early while the log of either game shows frames
// of about a second or more (fewer than two frames a second over a line's five seconds); none
// when that is not so, and every other check of the pair then applies.
std::optional<std::string> safety_quit_under_load(const PairRun& host, const PairRun& guest);

}  // namespace vq_devscenes
