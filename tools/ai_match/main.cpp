// vq-ai-match: plays computer opponents of different presets against each other.
//
//   vq-ai-match [--map NAME | --largest-map] --player FACTION:TEAM:PRESET ... [--seed N]
//               [--minutes M] [--check] [--through]
//
// PRESET is leicht, normal or schwer. Prints one line per simulated minute (with --check the
// match records are checked there and a broken one ends the run with code 2; with --through
// the match goes on to the time limit after a result) and a last line
//   result <team|none|undecided> time <seconds> digest <hex> objects <n>
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai_match/ai_match.hpp"
#include "maps/builtin.hpp"
#include "util/parse.hpp"

namespace {

// The map pointer leads into the list of built-in maps, which lasts as long as the program, so
// nothing here owns it.
struct Options {
  const maps::MapDef* map = &ai_match::builtin_map(0);
  std::vector<ai_match::Contender> players;
  std::uint64_t seed = 1;
  std::uint32_t minutes = 60;
  bool check = false;
  bool through = false;
};

// Splits at the first two colons. In "1:0:schwer" they stand at 1 and 3, which leaves "1", "0" and
// "schwer". A third colon would end up in the preset word, which then matches nothing.
std::optional<ai_match::Contender> parse_player(std::string_view text) {
  const std::size_t a = text.find(':');
  // A missing first colon makes `b` npos as well, so one test below covers both. Without this
  // guard, a + 1 would wrap to 0 and the search would start again at the front.
  const std::size_t b = a == std::string_view::npos ? a : text.find(':', a + 1);
  if (b == std::string_view::npos) return std::nullopt;
  const auto faction = util::parse_int<std::uint8_t>(text.substr(0, a));
  const auto team = util::parse_int<std::uint8_t>(text.substr(a + 1, b - a - 1));
  const auto preset = ai_match::parse_preset_word(text.substr(b + 1));
  if (!faction || *faction > 2 || !team || *team >= 255 || !preset) return std::nullopt;
  return ai_match::Contender{*faction, *team, *preset};
}

int usage(const char* why) {
  std::fprintf(stderr, "vq-ai-match: %s\n", why);
  std::fprintf(stderr,
               "usage: vq-ai-match [--map NAME | --largest-map] --player FACTION:TEAM:PRESET ... "
               "[--seed N] [--minutes M] [--check] [--through]\n");
  return 1;
}

// Travels through play as the `user` pointer and brings the first broken record back to main, so
// it must live until play returns.
struct Watch {
  bool check = false;
  std::optional<std::string> broken;
};

// Called by play after each simulated minute. The line is printed before the check, so the minute
// in which a record breaks still shows up.
bool every_minute(const sim::GameRes& game, std::uint32_t minute, void* user) {
  Watch& watch = *static_cast<Watch*>(user);
  std::size_t alive = 0;
  for (const sim::SimObject& o : game.objects) alive += o.alive ? 1 : 0;
  std::printf("minute %3u  alive %5zu  money", minute, alive);
  for (const sim::Player& p : game.players) std::printf(" %7.0f", static_cast<double>(p.money));
  std::printf("  supply");
  for (const sim::Player& p : game.players) std::printf(" %3u", p.supply_used);
  std::printf("\n");
  if (watch.check) watch.broken = ai_match::broken_invariant(game);
  // Without the check `broken` stays empty, and the match is never stopped from here.
  return !watch.broken;
}

}  // namespace

// Returns 0 for a finished run, 1 for bad arguments and 2 for a broken match record.
int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Guards each `argv[++i]` below. An option that lacks its value matches no branch with a value
    // and ends in the last one, as incomplete.
    const bool has_value = i + 1 < argc;
    if (arg == "--map" && has_value) {
      options.map = ai_match::find_builtin_map(argv[++i]);
      if (options.map == nullptr) return usage("unknown map");
    } else if (arg == "--largest-map") {
      // Whichever map option comes last on the command line wins.
      options.map = &ai_match::largest_builtin_map();
    } else if (arg == "--player" && has_value) {
      const auto player = parse_player(argv[++i]);
      if (!player) return usage("bad --player (FACTION 0-2, TEAM 0-254, leicht|normal|schwer)");
      options.players.push_back(*player);
    } else if (arg == "--seed" && has_value) {
      const auto seed = util::parse_int<std::uint64_t>(argv[++i]);
      if (!seed) return usage("bad --seed");
      options.seed = *seed;
    } else if (arg == "--minutes" && has_value) {
      const auto minutes = util::parse_int<std::uint32_t>(argv[++i]);
      // The limit of one day means at most 1440 * 1200 = 1728000 steps. Zero is allowed and plays
      // no step.
      if (!minutes || *minutes > 24 * 60) return usage("bad --minutes (0 to 1440)");
      options.minutes = *minutes;
    } else if (arg == "--check") {
      options.check = true;
    } else if (arg == "--through") {
      options.through = true;
    } else {
      return usage("unknown or incomplete argument");
    }
  }
  // Must come before the match is built, which reads the first player's preset.
  if (options.players.empty()) return usage("at least one --player is needed");

  std::printf("map %s\n", options.map->name.c_str());
  ai_match::AiMatch match = ai_match::new_ai_match(options.players, options.seed, *options.map);
  Watch watch{options.check, std::nullopt};
  const ai_match::Outcome outcome =
      ai_match::play(match, options.minutes, &every_minute, &watch, options.through);
  // Tested before the result, so a broken match prints no result line.
  if (watch.broken) {
    std::printf("broken invariant: %s\n", watch.broken->c_str());
    return 2;
  }
  std::string result = "undecided";
  // No value means the time ran out or the match was stopped; a value can still say that nobody
  // won, and otherwise it is the team number.
  if (outcome.result) {
    result = *outcome.result == sim::kNoWinner ? "none" : std::to_string(*outcome.result);
  }
  // The digest is padded to 16 digits, so that two runs can be compared as text. The PRIx64 macro
  // supplies the right format for a 64-bit number on each platform.
  std::printf("result %s time %.2f digest %016" PRIx64 " objects %zu\n", result.c_str(),
              static_cast<double>(outcome.time), outcome.digest, match.game.objects.size());
  return 0;
}
