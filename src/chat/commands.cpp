/*
 * Turns a finished chat line into a command that changes the match or the settings at once, or
 * into a message for the other players. submit_chat_line tells the two apart by the leading slash
 * and turns LAN guests' commands away; run_chat_command then splits the rest into words and
 * compares the lower-cased first word with one command name after another. Each command answers
 * with a CommandResult, whose error flag picks the reply's colour and keeps failures from being
 * sent to the peers. The helpers index the player list with local_player unchecked, so they rely
 * on run_chat_command having tested it first.
 */
#include "chat/commands.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "sim/combat.hpp"
#include "sim/fog.hpp"
#include "sim/kinds.hpp"
#include "sim/production.hpp"
#include "sim/setup.hpp"
#include "sim/step.hpp"
#include "util/mathf.hpp"
#include "util/numfmt.hpp"
#include "util/parse.hpp"
#include "util/unicode.hpp"

namespace chat {

namespace {

// The adjacent literals join into one string, so a line ends only where "\n" is written. The words
// are kept by hand: a new command, type or faction has to be added here as well as where it is
// parsed.
constexpr std::string_view kHelp =
    "Befehle (Tab vervollständigt Befehle und Typen):\n"
    "/geld <Menge> · /gas <Menge> · /forschung alle · /bauen (alle Baustellen fertig) · /heilen "
    "· /töten (Auswahl)\n"
    "/spawn <Typ> [Anzahl] [Fraktion] – Schiffe für dich an der Kamera · /gegner <Typ> [Anzahl] "
    "[Fraktion] – für den Gegner\n"
    "/nebel an|aus · /ki passiv|defensiv|normal|aggressiv|aus|an · /tempo <Prozent> · /sieg · "
    "/niederlage · /name <Name>\n"
    "Typen: bergbau, aufklärer, jäger, fregatte, torpedoboot, kampfschiff, bomber, reparatur, "
    "schildkreuzer, schlachtkreuzer, träger, schlachtschiff, drohne\n"
    "Fraktionen: menschen, skarrniden, guardians · auch Eigennamen wie „Mistral“ oder "
    "„Monolith“";

// Money and gas commands take at most this much either way, so no amount makes a stock
// infinite.
constexpr float kAmountLimit = 1.0e9f;

struct TypeWord {
  std::string_view word;
  std::uint8_t kind;
};
// parse_unit_type compares these with a lower-cased word, so an entry with a capital would never
// match. Several words may share a kind ("jäger", "jaeger" and "fighter" all give 2), and the
// first match wins.
constexpr TypeWord kTypeWords[] = {
    {"bergbau", 0},     {"bergbauschiff", 0},    {"arbeiter", 0},        {"worker", 0},
    {"aufklärer", 1},   {"aufklaerer", 1},       {"scout", 1},           {"jäger", 2},
    {"jaeger", 2},      {"abfangjäger", 2},      {"fighter", 2},         {"fregatte", 3},
    {"flak", 3},        {"frigate", 3},          {"kampfschiff", 4},     {"heavy", 4},
    {"bomber", 5},      {"reparatur", 6},        {"reparaturschiff", 6}, {"support", 6},
    {"träger", 7},      {"traeger", 7},          {"carrier", 7},         {"schlachtschiff", 8},
    {"flaggschiff", 8}, {"capital", 8},          {"drohne", 9},          {"drone", 9},
    {"torpedo", 17},    {"torpedoboot", 17},     {"torpedoboote", 17},   {"schildkreuzer", 18},
    {"escort", 18},     {"schlachtkreuzer", 19}, {"kreuzer", 19},        {"cruiser", 19},
};

// Ship kinds whose display names the spawn commands accept.
constexpr std::array<std::uint8_t, 12> kNamedKinds = {0, 1, 2, 3, 4, 5, 6, 7, 8, 17, 18, 19};

// Splits at Unicode white space, not just the blank; a run of it, or some at either end, yields no
// empty words. Text of nothing but white space gives an empty vector.
std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t c = util::next_code_point(text, pos);
    if (util::is_white_space(c)) {
      if (!word.empty()) words.push_back(std::move(word));
      // The moved-from string is left in an unspecified state, so it is cleared before the next
      // word is collected.
      word.clear();
    } else {
      // Copies the source bytes between the two positions instead of encoding the character anew.
      word.append(text.substr(start, pos - start));
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// "{:+.0}": a sign always, no decimals, ties to even.
std::string signed_amount(float amount) {
  if (std::isnan(amount)) return "NaN";
  std::string digits = util::fixed(amount, 0);
  // signbit instead of a comparison with 0, so that negative zero gets no plus sign in front.
  if (!std::signbit(amount)) digits.insert(digits.begin(), '+');
  return digits;
}

CommandResult ok(std::string reply) {
  return {false, std::move(reply)};
}
CommandResult fail(std::string reply) {
  return {true, std::move(reply)};
}

// Infinity ends at the limit, while NaN passes through on purpose: credit turns it into an empty
// stock and signed_amount prints it by name.
float clamp_amount(float amount) {
  if (std::isnan(amount)) return amount;
  return std::clamp(amount, -kAmountLimit, kAmountLimit);
}

// Adds to a stock: never below 0, and 0 for a NaN amount.
void credit(float& stock, float amount) {
  // With 300 in stock, an amount of -500 leaves 0, not -200.
  stock = std::isnan(amount) ? 0.0f : std::max(stock + amount, 0.0f);
}

// Serves both /spawn and /gegner: args[0] is the type, args[1] the count and args[2] the faction,
// the last two optional. Ships are placed directly, without money or gas being charged.
CommandResult spawn_ships(sim::GameRes& game, std::span<const std::string> args, bool enemy,
                          float focus_x, float focus_z) {
  const std::uint64_t me = game.local_player;
  // A missing type takes the same way out as an unknown one, so both get the message with the
  // example.
  const std::uint8_t kind = args.empty() ? kNoKind : parse_unit_type(args[0]);
  if (kind == kNoKind) {
    return fail("Unbekannter Schiffstyp. Beispiel: /spawn träger 2 – Tab zeigt alle Typen.");
  }
  // A drone lives only as long as the carrier that launched it; one made on its own would be
  // gone in the next step, so the command refuses instead of reporting ships that never show.
  if (kind == sim::kKindDrone) {
    return fail("Drohnen startet nur ein Träger – nichts erzeugt. Beispiel: /spawn träger 2");
  }
  std::uint32_t count = util::sat_cast<std::uint32_t>(chat_arg_number(args, 1, 1.0f));
  if (count == 0) count = 1;
  // Together with the line above this keeps the count within 1 to 50: "/spawn jäger 200" makes 50
  // ships, "/spawn jäger 0" makes one.
  count = std::min<std::uint32_t>(count, 50);

  std::uint64_t target = me;
  if (enemy) {
    if (const auto found = next_enemy_player(game, me)) {
      target = *found;
    } else {
      // With no undefeated opponent left, the first player other than the local one gets the
      // ships, whatever their team. If there is nobody else, the target stays the local player and
      // the reply says "dir".
      for (std::uint64_t p = 0; p < game.players.size(); ++p) {
        if (p != me) {
          target = p;
          break;
        }
      }
    }
  }
  std::uint8_t faction = kNoFaction;
  if (args.size() >= 3) faction = parse_faction(args[2]);
  // A faction word that is missing or unknown means the faction of the player who receives the
  // ships, not necessarily that of the one typing.
  if (faction == kNoFaction) faction = game.players[target].faction;

  const sim::KindStats stats = sim::kind_stats(kind);
  // A half size of 1 or less is not used as a map edge; 300 stands in, which also keeps the lower
  // clamp bound below the upper one.
  const float bound = game.half_size > 1.0f ? game.half_size : 300.0f;
  for (std::uint32_t i = 0; i < count; ++i) {
    const float fi = static_cast<float>(i);
    // Lays the ships out in a spiral: each turns about 137.5 degrees (2.399 radians) further, and
    // the square root keeps the density even as the group grows. With a ship radius of 4 the
    // factor is 12, so ship 0 sits on the focus, ship 1 is 12 away and ship 4 is 24 away.
    const float r = std::sqrt(fi) * (stats.radius * 2.5f + 2.0f);
    const float a = 2.399f * fi;
    // Near the map edge the clamp pushes ships onto the border, where they can stand closer
    // together than the spiral intends.
    const float x = std::clamp(focus_x + util::cos_f(a) * r, -bound, bound);
    const float z = std::clamp(focus_z + util::sin_f(a) * r, -bound, bound);
    sim::spawn_ship(game, target, faction, kind, x, z);
    // Books the supply of each ship on its new owner without comparing it with any limit.
    game.players[target].supply_used += stats.supply;
  }
  return ok(std::to_string(count) + "× " + std::string(sim::kind_name(faction, kind)) + " (" +
            std::string(sim::faction_name(faction)) + ") für " +
            (target == me ? "dir" : "dem Gegner") + " erzeugt.");
}

// "an" and "aus" switch a flag of the running match; the attitude words change the settings
// instead. The two are independent: "/ki passiv" after "/ki aus" leaves the computer players
// halted.
CommandResult run_ki(sim::GameRes& game, settings::Settings& settings,
                     std::span<const std::string> args) {
  const std::string word = args.empty() ? std::string() : util::to_lower(args[0]);
  if (word == "an" || word == "on") {
    game.computers_active = true;
    return ok("Computergegner läuft wieder.");
  }
  if (word == "aus" || word == "off") {
    game.computers_active = false;
    return ok("Computergegner angehalten.");
  }
  struct Attitude {
    std::string_view word;
    std::uint8_t value;
    std::string_view label;
  };
  constexpr std::array<Attitude, 4> kAttitudes = {{
      {"passiv", sim::kAggressionPassiv, "Passiv (greift nie an)"},
      {"defensiv", sim::kAggressionDefensiv, "Defensiv"},
      {"normal", sim::kAggressionNormal, "Normal"},
      {"aggressiv", sim::kAggressionAggressiv, "Aggressiv"},
  }};
  for (const Attitude& a : kAttitudes) {
    if (word == a.word) {
      settings.ai.aggression = a.value;
      // Saved right away, so the attitude is meant to last beyond this match, unlike the flag
      // above.
      settings::save_settings(settings);
      return ok("Computergegner: " + std::string(a.label));
    }
  }
  return fail("Erlaubt: passiv, defensiv, normal, aggressiv, aus, an");
}

CommandResult run_name(sim::GameRes& game, settings::Settings& settings,
                       std::span<const std::string> args) {
  // The arguments are joined again with single blanks, so a name may have several words, but wider
  // gaps between them shrink to one.
  std::string joined;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += args[i];
  }
  // Cleaned as the settings file reads a name back, so the file, the lobby and the peers see
  // the same name as this match.
  std::string name = settings::sanitize_player_name(joined);
  // Catches both a missing name and one of which cleaning leaves nothing; settings and match are
  // still untouched here.
  if (name.empty()) return fail("Beispiel: /name Kommandant");
  settings.name = name;
  settings::save_settings(settings);
  // The list of names is checked on its own, as it need not be as long as the list of players.
  if (game.local_player < game.names.size()) game.names[game.local_player] = name;
  return ok("Name geändert: " + name);
}

}  // namespace

std::string_view help_text() {
  return kHelp;
}

// Steps over n code points and cuts at the byte position reached, so a multi-byte character is
// never split: three characters of "Träger" are "Trä", which is four bytes.
std::string take_chars(std::string_view text, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t count = 0; count < n && pos < text.size(); ++count) {
    util::next_code_point(text, pos);
  }
  return std::string(text.substr(0, pos));
}

float chat_arg_number(std::span<const std::string> args, std::size_t index, float fallback) {
  if (index >= args.size()) return fallback;
  // A comma counts as the decimal point, as German players type it.
  std::string text = args[index];
  // Works on a copy, since the arguments are read-only; "2,5" becomes "2.5" before parsing.
  std::replace(text.begin(), text.end(), ',', '.');
  return util::parse_decimal_f32(text).value_or(fallback);
}

std::uint8_t parse_faction(std::string_view word) {
  const std::string w = util::to_lower(word);
  if (w == "human" || w == "mensch" || w == "menschen") return 0;
  if (w == "skarrnid" || w == "skarrniden") return 1;
  if (w == "guardian" || w == "guardians" || w == "wächter") return 2;
  return kNoFaction;
}

// The fixed words come first, so one of them keeps its kind even if some faction shows another
// ship under that name. "drohne" is known here although drones cannot be spawned, which lets
// spawn_ships give its own explanation.
std::uint8_t parse_unit_type(std::string_view word) {
  const std::string w = util::to_lower(word);
  for (const TypeWord& t : kTypeWords) {
    if (t.word == w) return t.kind;
  }
  // Display names are compared kind by kind, then faction by faction; if two kinds shared a name,
  // the one listed earlier would win.
  for (std::uint8_t kind : kNamedKinds) {
    for (sim::Faction f = 0; f < sim::kFactionCount; ++f) {
      if (util::to_lower(sim::kind_name(f, kind)) == w) return kind;
    }
  }
  return kNoKind;
}

// For teams 0, 0, 1, 1 with nobody defeated, player 0 finds index 2, and a second call from 3
// finds 3. A start beyond the last player finds nothing.
std::optional<std::uint64_t> next_enemy_player(const sim::MatchState& game, std::uint64_t player,
                                               std::uint64_t from) {
  const std::uint8_t team = sim::team_of(game, player);
  for (std::uint64_t p = from; p < game.players.size(); ++p) {
    if (p != player && game.players[p].team != team && !game.players[p].defeated) return p;
  }
  return std::nullopt;
}

// Checks run from the match to the words, then the first matching name decides. Most commands
// ignore surplus arguments.
CommandResult run_chat_command(std::string_view command, sim::GameRes& game,
                               settings::Settings& settings, float focus_x, float focus_z) {
  // args below is a view into this vector, so it has to live until the command has returned.
  const std::vector<std::string> words = split_words(command);
  const std::uint64_t me = game.local_player;
  // The editor's preview is no match: "/sieg" there would end the editor in an end panel.
  if (me >= game.players.size() || game.editor_preview) return fail("Kein laufendes Spiel.");
  if (words.empty()) return fail("Leerer Befehl – /hilfe zeigt alle Befehle.");
  const std::string word = util::to_lower(words.front());
  const std::span<const std::string> args = std::span(words).subspan(1);
  // The reference is taken only now that the index is known to be valid.
  sim::Player& self = game.players[me];
  const sim::FactionTraits& traits = sim::faction_traits(self.faction);

  if (word == "hilfe" || word == "help" || word == "?") return ok(std::string(kHelp));
  if (word == "geld" || word == "money") {
    const float amount = clamp_amount(chat_arg_number(args, 0, 1000.0f));
    credit(self.money, amount);
    return ok(signed_amount(amount) + " " + std::string(traits.money_word) + " gutgeschrieben.");
  }
  if (word == "gas") {
    const float amount = clamp_amount(chat_arg_number(args, 0, 500.0f));
    credit(self.gas, amount);
    return ok(signed_amount(amount) + " " + std::string(traits.gas_word) + " gutgeschrieben.");
  }
  if (word == "forschung" || word == "research") {
    // Grants each research type in turn; the argument is not looked at, so "/forschung" alone does
    // the same as "/forschung alle".
    for (sim::ResearchType r = 0; r < sim::kResearchCount; ++r) sim::grant_research(game, me, r);
    return ok("Alle Forschungen freigeschaltet.");
  }
  if (word == "bauen" || word == "build") {
    std::size_t done = 0;
    for (sim::SimObject& o : game.objects) {
      // Finished structures are passed over, so the reply counts only the sites completed by this
      // command.
      if (!o.alive || o.owner != me || !sim::is_structure(o.kind) || o.finished) continue;
      o.build_progress = 1.0f;
      o.finished = true;
      o.hull = o.max_hull;
      o.shield = o.max_shield;
      ++done;
    }
    return ok(std::to_string(done) + " Baustelle(n) fertiggestellt.");
  }
  if (word == "heilen" || word == "heal") {
    for (sim::SimObject& o : game.objects) {
      // Unfinished structures are healed too, but their build progress stays as it is.
      if (!o.alive || o.owner != me) continue;
      o.hull = o.max_hull;
      o.shield = o.max_shield;
    }
    return ok("Alle eigenen Objekte repariert.");
  }
  if (word == "töten" || word == "toeten" || word == "kill") {
    // Iterates over a copy, so the loop holds even if destroy_object alters the selection in the
    // match.
    const std::vector<std::uint64_t> selection = game.selection;
    std::size_t killed = 0;
    for (std::uint64_t index : selection) {
      // Selected indices may be out of range or point to dead objects. The test is made anew for
      // each one, so an object that died earlier in this loop is not counted again. Ownership
      // plays no part.
      if (index >= game.objects.size() || !game.objects[index].alive) continue;
      sim::destroy_object(game, index, false);
      ++killed;
    }
    if (killed == 0) return fail("Nichts ausgewählt.");
    return ok(std::to_string(killed) + " Objekt(e) zerstört.");
  }
  if (word == "spawn") return spawn_ships(game, args, false, focus_x, focus_z);
  if (word == "gegner") return spawn_ships(game, args, true, focus_x, focus_z);
  if (word == "nebel" || word == "fog") {
    const std::string arg = args.empty() ? std::string() : util::to_lower(args[0]);
    // Only these three words lift the fog; any other word, or none, brings it back.
    game.fog_off = arg == "0" || arg == "aus" || arg == "off";
    // Recomputed at once, so the view matches the new flag without waiting for another update.
    sim::update_fog(game);
    return ok(game.fog_off ? "Nebel des Krieges aus – ganze Karte sichtbar."
                           : "Nebel des Krieges an.");
  }
  if (word == "ki" || word == "ai") return run_ki(game, settings, args);
  if (word == "tempo" || word == "speed") {
    float p = chat_arg_number(args, 0, 100.0f);
    // "/tempo 250" stores a factor of 2.5, and "/tempo 1000" ends at 4. The value is not written
    // to the settings file here.
    p = std::isnan(p) ? 100.0f : std::clamp(p, 10.0f, 400.0f);
    settings.speed = p / 100.0f;
    return ok("Spieltempo " + util::fixed(p, 0) + " % (im LAN-Spiel immer 100 %).");
  }
  if (word == "sieg" || word == "win") {
    // The result holds the number of the winning team, not of a player.
    game.result = sim::team_of(game, me);
    return ok("Sieg erklärt.");
  }
  if (word == "niederlage" || word == "lose") {
    const std::uint8_t mine = sim::team_of(game, me);
    // The win goes to the team of the first player on another side, defeated or not; without one
    // the match ends with no winner.
    game.result = sim::kNoWinner;
    for (const sim::Player& p : game.players) {
      if (p.team != mine) {
        game.result = p.team;
        break;
      }
    }
    return ok("Niederlage erklärt.");
  }
  if (word == "name") return run_name(game, settings, args);
  return fail("Unbekannter Befehl „/" + word + "“ – /hilfe zeigt alle Befehle.");
}

void submit_chat_line(std::string_view line, ChatState& chat, sim::GameRes& game,
                      settings::Settings& settings, const ChatNet& net, float focus_x,
                      float focus_z) {
  if (line.starts_with('/')) {
    // Refused before the echo and before anything runs, so a guest's command changes nothing in
    // the local match.
    if (net.role == sim::kNetGuestMatch) {
      push_chat_text(chat, "Befehle kann nur der Host ausführen.", kErrorColour);
      return;
    }
    const std::string_view command = line.substr(1);
    // Echoed before the command runs, so that it stands above its reply.
    push_chat_line(chat, "> /" + std::string(command), kTextColour);
    CommandResult result = run_chat_command(command, game, settings, focus_x, focus_z);
    if (result.error) {
      push_chat_line(chat, std::move(result.reply), kErrorColour);
      return;
    }
    // The reply has to be sent before the next line moves it away. Calling an empty std::function
    // would throw, hence the test of send.
    if (net.role == sim::kNetHostMatch && net.send) net.send("Admin", result.reply);
    push_chat_line(chat, std::move(result.reply), kNoticeColour);
    return;
  }
  push_chat_line(chat, settings.name + ": " + std::string(line), kTextColour);
  if (net.role == sim::kNetHostMatch || net.role == sim::kNetGuestMatch) {
    if (net.send) net.send(settings.name, line);
  } else {
    push_chat_text(chat, "(Einzelspieler – Befehle beginnen mit /, z.B. /hilfe)", kNoticeColour);
  }
}

}  // namespace chat
