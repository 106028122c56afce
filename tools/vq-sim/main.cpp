// vq-sim: plays a match without a window and prints how it went.
//
//   vq-sim --map NAME --player FACTION:TEAM[:PRESET] ... [--seed N] [--minutes M]
//   vq-sim --mission KEY-N [--player PRESET] [--seed N] [--minutes M]
//   vq-sim --list-maps
//
// FACTION is 0, 1 or 2; a PRESET (leicht, normal, schwer) makes the player a computer
// opponent. Every simulated minute one line gives the match time, the object count and a
// digest of the state; the last lines give the result and the match time.
//
// --mission starts a campaign mission (e.g. menschen-1) as the game does, for the player
// "Testpilot", who stands idle unless --player names a preset to play it with; every message
// to that player is printed with its match time.
#include <cinttypes>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/ai.hpp"
#include "ai_match/ai_match.hpp"
#include "campaign/campaign.hpp"
#include "campaign/mission.hpp"
#include "settings/settings.hpp"
#include "sim/digest.hpp"
#include "sim/setup.hpp"
#include "sim/step.hpp"
#include "util/parse.hpp"

namespace {

struct Options {
  std::string map;
  std::string mission;  // KEY-N
  std::vector<sim::PlayerSpec> players;
  std::optional<settings::AiPreset> preset;
  std::uint64_t seed = 1;
  std::uint32_t minutes = 10;
  bool list_maps = false;
};

int usage(const char* why) {
  std::fprintf(stderr, "vq-sim: %s\n", why);
  std::fprintf(stderr,
               "usage: vq-sim --map NAME --player FACTION:TEAM[:leicht|normal|schwer] ... "
               "[--seed N] [--minutes M]\n"
               "       vq-sim --mission KEY-N [--player leicht|normal|schwer] [--seed N] "
               "[--minutes M]\n"
               "       vq-sim --list-maps\n");
  return 1;
}

// FACTION:TEAM[:PRESET]
bool parse_player(std::string_view text, Options& options) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t colon = text.find(':', start);
    parts.push_back(text.substr(start, colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (parts.size() < 2 || parts.size() > 3) return false;
  const auto faction = util::parse_int<std::uint8_t>(parts[0]);
  const auto team = util::parse_int<std::uint8_t>(parts[1]);
  if (!faction || *faction > 2 || !team || *team >= 255) return false;
  sim::PlayerSpec entry;
  entry.faction = *faction;
  entry.team = *team;
  if (parts.size() == 3) {
    const auto preset = ai_match::parse_preset_word(parts[2]);
    // One behaviour block serves every computer of a match.
    if (!preset || (options.preset && *options.preset != *preset)) return false;
    options.preset = preset;
    entry.computer = 1;
  }
  options.players.push_back(entry);
  return true;
}

std::optional<Options> parse_options(int argc, char** argv, const char*& error) {
  Options options;
  std::vector<std::string_view> player_args;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--list-maps") {
      options.list_maps = true;
    } else if (arg == "--map" && has_value) {
      options.map = argv[++i];
    } else if (arg == "--mission" && has_value) {
      options.mission = argv[++i];
    } else if (arg == "--player" && has_value) {
      player_args.push_back(argv[++i]);
    } else if (arg == "--seed" && has_value) {
      const auto seed = util::parse_int<std::uint64_t>(argv[++i]);
      if (!seed) {
        error = "bad --seed";
        return std::nullopt;
      }
      options.seed = *seed;
    } else if (arg == "--minutes" && has_value) {
      const auto minutes = util::parse_int<std::uint32_t>(argv[++i]);
      if (!minutes || *minutes > 24 * 60) {
        error = "bad --minutes (0 to 1440)";
        return std::nullopt;
      }
      options.minutes = *minutes;
    } else {
      error = "unknown or incomplete argument";
      return std::nullopt;
    }
  }
  if (!options.mission.empty()) {
    // A mission brings its own players; --player only names how the human one is played.
    if (!options.map.empty()) {
      error = "--mission and --map exclude each other";
      return std::nullopt;
    }
    if (player_args.size() == 1) options.preset = ai_match::parse_preset_word(player_args[0]);
    if (player_args.size() > 1 || (player_args.size() == 1 && !options.preset)) {
      error = "bad --player for a mission (one of leicht, normal, schwer)";
      return std::nullopt;
    }
    return options;
  }
  for (const std::string_view player : player_args) {
    if (!parse_player(player, options)) {
      error = "bad --player (FACTION 0-2, TEAM 0-254, one preset for all computers)";
      return std::nullopt;
    }
  }
  return options;
}

// The campaign and mission index of "KEY-N".
std::optional<std::pair<campaign::CampaignDef, std::uint64_t>> find_mission(std::string_view id) {
  const std::size_t dash = id.rfind('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto number = util::parse_int<std::uint64_t>(id.substr(dash + 1));
  for (campaign::CampaignDef& c : campaign::campaign_table()) {
    if (c.key != id.substr(0, dash)) continue;
    if (!number || *number < 1 || *number > c.missions.size()) return std::nullopt;
    return std::pair{std::move(c), *number - 1};
  }
  return std::nullopt;
}

std::size_t alive_objects(const sim::GameRes& game) {
  std::size_t n = 0;
  for (const sim::SimObject& o : game.objects) n += o.alive ? 1 : 0;
  return n;
}

// The messages to the human player since the last call, with the match time.
void print_messages(const sim::GameRes& game) {
  for (const sim::PlayerMessage& m : game.messages) {
    if (m.player != game.local_player) continue;
    std::printf("message  time %9.2f  %s\n", static_cast<double>(game.time), m.text.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* error = nullptr;
  const std::optional<Options> options = parse_options(argc, argv, error);
  if (!options) return usage(error);

  if (options->list_maps) {
    for (const maps::MapDef& m : ai_match::all_builtin_maps()) std::printf("%s\n", m.name.c_str());
    return 0;
  }
  sim::GameRes game;
  // By player, when a player's computer plays with a preset of its own.
  std::vector<sim::AiSettings> presets;
  const bool mission = !options->mission.empty();
  if (mission) {
    const auto found = find_mission(options->mission);
    if (!found) return usage("unknown mission (KEY-N, KEY one of menschen, skarrniden, guardians)");
    const auto& [def, index] = *found;
    game = campaign::start_campaign_mission(def, index, "Testpilot", options->seed);
    std::printf("mission %s  %s  map %s\n", game.mission->id.c_str(), game.mission->title.c_str(),
                game.map_name.c_str());
    if (options->preset) {
      presets.assign(game.players.size(), game.ai_settings);
      presets[0] = settings::ai_preset(*options->preset);
      game.players[0].computer = true;
      // Set by the first think that may attack, from the player's own aggression.
      game.ai[0].attack_threshold = std::numeric_limits<std::uint32_t>::max();
    }
  } else {
    const maps::MapDef* map = ai_match::find_builtin_map(options->map);
    if (map == nullptr) return usage("unknown map (see --list-maps)");
    if (options->players.empty()) return usage("at least one --player is needed");
    const sim::AiSettings ai =
        settings::ai_preset(options->preset.value_or(settings::AiPreset::Normal));
    game = sim::new_game(options->players, ai, options->seed, *map);
  }
  ai::install_ai();
  std::optional<ai_match::PresetScope> own_presets;
  if (!presets.empty()) own_presets.emplace(presets);

  if (mission) print_messages(game);
  game.messages.clear();
  // Steps of 0.05 s: twenty per second, 1200 per minute.
  constexpr std::uint32_t kStepsPerMinute = 1200;
  const std::uint64_t total = std::uint64_t{options->minutes} * kStepsPerMinute;
  for (std::uint64_t step = 1; step <= total && !game.result; ++step) {
    sim::sim_step(game, sim::kMaxStep);
    if (mission) print_messages(game);
    // Nobody watches: effects and messages would only pile up.
    game.effects.clear();
    game.messages.clear();
    if (step % kStepsPerMinute == 0) {
      std::printf("minute %3" PRIu64 "  time %9.2f  objects %6zu  alive %5zu  digest %016" PRIx64
                  "\n",
                  step / kStepsPerMinute, static_cast<double>(game.time), game.objects.size(),
                  alive_objects(game), sim::match_digest(game));
    }
  }

  if (game.result) {
    if (*game.result == sim::kNoWinner) {
      std::printf("result: nobody won\n");
    } else {
      std::printf("result: team %" PRIu64 " won\n", *game.result);
    }
  } else {
    std::printf("result: undecided\n");
  }
  std::printf("time: %.2f s\ndigest: %016" PRIx64 "\n", static_cast<double>(game.time),
              sim::match_digest(game));
  return 0;
}
