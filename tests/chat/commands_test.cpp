/*
 * Feeds lines to the chat's submit function without an app and checks what comes of them: the chat
 * lines shown, the changes to match and settings, and the messages handed to the network. A Table
 * bundles all the state one submission can touch, so each test builds its own and tests do not
 * affect one another. The large command test compares a Table that received the line with a twin
 * that did not. Other tests call the parsers for types, factions and numbers directly, or set up
 * special matches, network roles and the state without a match.
 */
#include "chat/commands.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "chat_fixture.hpp"
#include "sim/kinds.hpp"
#include "sim/setup.hpp"
#include "sim/step.hpp"

namespace chat_test {
namespace {

using chat::ChatColour;

// One message passed to the network callback. It owns copies of both texts, so it stays valid
// after the call, and the defaulted comparison lets a test compare a whole list of messages in
// order.
struct Sent {
  std::string sender, text;
  friend bool operator==(const Sent&, const Sent&) = default;
};

// A match, the settings and a chat, with a network that records what it would send.
struct Table {
  // Declared first, so the temporary data folder is set up before the other members and removed
  // after them.
  settings_test::TempAppData appdata;
  // Built from the same arguments each time, which is what lets the games of two tables be
  // compared for equality.
  sim::GameRes game = two_player_match();
  settings::Settings prefs;
  chat::ChatState chat;
  std::vector<Sent> sent;
  // Read anew on each submit, so a test can set it after constructing the Table.
  std::uint8_t role = sim::kNetNone;

  // The callback captures this, so the returned object must not outlive the Table; submit uses it
  // only for the length of one call.
  chat::ChatNet net() {
    return {role, [this](std::string_view s, std::string_view t) {
              sent.push_back({std::string(s), std::string(t)});
            }};
  }
  // The last two arguments are the camera focus, x 10 and z -20, around which spawned ships are
  // expected.
  void submit(std::string_view line) {
    chat::submit_chat_line(line, chat, game, prefs, net(), 10.0f, -20.0f);
  }
  // Counts living objects only, because a destroyed one can stay in the list with alive set to
  // false.
  std::size_t ships(std::uint64_t owner, std::uint8_t kind, std::uint8_t faction) const {
    std::size_t n = 0;
    for (const sim::SimObject& o : game.objects) {
      n += o.alive && o.owner == owner && o.kind == kind && o.faction == faction;
    }
    return n;
  }
};

// One line with its expected reply. The error flag stands for more than the colour: such a line
// must also leave match and settings as they were. The effect may be null when the reply says
// enough.
struct Case {
  const char* line;
  const char* reply;
  bool error;
  // Gets the untouched table first, then the one that received the line. Neither is const, because
  // an effect may advance both matches.
  std::function<void(Table& before, Table& after)> effect;
};

TEST(ChatCommands, TableOfLinesRepliesAndEffects) {
  const auto money = [](Table& t) -> float& { return t.game.players[0].money; };
  const char* const kNoDrones =
      "Drohnen startet nur ein Träger – nichts erzeugt. Beispiel: /spawn träger 2";
  // Looks at the matches right after the command and again one step later. The size comparison
  // also sees objects that are no longer alive, so a drone that was made and died in the step
  // would show up.
  const auto same_objects_after_a_step = [](Table& b, Table& a) {
    const auto alive = [](const sim::GameRes& g) {
      return std::count_if(g.objects.begin(), g.objects.end(),
                           [](const sim::SimObject& o) { return o.alive; });
    };
    EXPECT_EQ(alive(a.game), alive(b.game));
    // Both matches must take the same step: the caller compares the two games for equality after
    // the effect has run, and stepping just one would break that.
    sim::sim_step(a.game, sim::kMaxStep);
    sim::sim_step(b.game, sim::kMaxStep);
    EXPECT_EQ(a.game.objects.size(), b.game.objects.size());
    EXPECT_EQ(alive(a.game), alive(b.game));
  };
  // The cases pin down how arguments are bent into range. Money never falls below 0, an infinite
  // amount counts as 1000000000, and NaN leaves 0. "2,5" takes the comma as decimal point and adds
  // 2.5 while the reply shows +2. A tempo of 5 becomes 10 % and 1000 becomes 400 %. A spawn count
  // of 0 makes one ship and 200 makes 50.
  const Case cases[] = {
      {"/GELD 250", "+250 Credits gutgeschrieben.", false,
       [&](Table& b, Table& a) { EXPECT_EQ(money(a), money(b) + 250.0f); }},
      {"/geld", "+1000 Credits gutgeschrieben.", false,
       [&](Table& b, Table& a) { EXPECT_EQ(money(a), money(b) + 1000.0f); }},
      {"/geld -99999", "-99999 Credits gutgeschrieben.", false,
       [&](Table&, Table& a) { EXPECT_EQ(money(a), 0.0f); }},
      {"/geld 2,5", "+2 Credits gutgeschrieben.", false,
       [&](Table& b, Table& a) { EXPECT_EQ(money(a), money(b) + 2.5f); }},
      {"/geld inf", "+1000000000 Credits gutgeschrieben.", false,
       [&](Table& b, Table& a) { EXPECT_EQ(money(a), money(b) + 1.0e9f); }},
      {"/geld -INF", "-1000000000 Credits gutgeschrieben.", false,
       [&](Table&, Table& a) { EXPECT_EQ(money(a), 0.0f); }},
      {"/geld nan", "NaN Credits gutgeschrieben.", false,
       [&](Table&, Table& a) { EXPECT_EQ(money(a), 0.0f); }},
      {"/money 1e3", "+1000 Credits gutgeschrieben.", false,
       [&](Table& b, Table& a) { EXPECT_EQ(money(a), money(b) + 1000.0f); }},
      {"/gas abc", "+500 Tritium gutgeschrieben.", false,
       [](Table& b, Table& a) { EXPECT_EQ(a.game.players[0].gas, b.game.players[0].gas + 500); }},
      {"/tempo 5", "Spieltempo 10 % (im LAN-Spiel immer 100 %).", false,
       [](Table&, Table& a) { EXPECT_EQ(a.prefs.speed, 0.1f); }},
      {"/tempo 1000", "Spieltempo 400 % (im LAN-Spiel immer 100 %).", false,
       [](Table&, Table& a) { EXPECT_EQ(a.prefs.speed, 4.0f); }},
      {"/speed", "Spieltempo 100 % (im LAN-Spiel immer 100 %).", false,
       [](Table&, Table& a) { EXPECT_EQ(a.prefs.speed, 1.0f); }},
      {"/spawn jäger 0", "1× Mistral (Menschen) für dir erzeugt.", false,
       [](Table& b, Table& a) { EXPECT_EQ(a.ships(0, 2, 0), b.ships(0, 2, 0) + 1); }},
      {"/spawn jäger 200", "50× Mistral (Menschen) für dir erzeugt.", false,
       [](Table& b, Table& a) {
         EXPECT_EQ(a.ships(0, 2, 0), b.ships(0, 2, 0) + 50);
         // The supply grows at once, without a simulation step in between.
         EXPECT_EQ(a.game.players[0].supply_used,
                   b.game.players[0].supply_used + 50 * sim::kind_stats(2).supply);
       }},
      {"/spawn wespe", "Unbekannter Schiffstyp. Beispiel: /spawn träger 2 – Tab zeigt alle Typen.",
       true, [](Table& b, Table& a) { EXPECT_EQ(a.game.objects.size(), b.game.objects.size()); }},
      // A drone dies in the first step without its carrier: nothing is made, and a step later
      // the match holds as many objects as one that never heard the command.
      {"/gegner drohne 6", kNoDrones, true, same_objects_after_a_step},
      {"/spawn drohne", kNoDrones, true, same_objects_after_a_step},
      {"/spawn", "Unbekannter Schiffstyp. Beispiel: /spawn träger 2 – Tab zeigt alle Typen.", true,
       nullptr},
      {"/gegner bomber 2", "2× Säurekeim (Skarrniden) für dem Gegner erzeugt.", false,
       [](Table& b, Table& a) { EXPECT_EQ(a.ships(1, 5, 1), b.ships(1, 5, 1) + 2); }},
      {"/nebel", "Nebel des Krieges an.", false,
       [](Table&, Table& a) { EXPECT_FALSE(a.game.fog_off); }},
      {"/nebel an", "Nebel des Krieges an.", false,
       [](Table&, Table& a) { EXPECT_FALSE(a.game.fog_off); }},
      {"/nebel 0", "Nebel des Krieges aus – ganze Karte sichtbar.", false,
       [](Table&, Table& a) {
         // The cells have to be visible right after the command, before any step could recompute
         // them. The assertion stops at the first wrong cell but leaves only this lambda, so the
         // caller's checks still run.
         EXPECT_TRUE(a.game.fog_off);
         for (std::uint8_t c : a.game.fog.cells) ASSERT_EQ(c, sim::kFogVisible);
       }},
      {"/FOG Off", "Nebel des Krieges aus – ganze Karte sichtbar.", false,
       [](Table&, Table& a) { EXPECT_TRUE(a.game.fog_off); }},
      {"/ki", "Erlaubt: passiv, defensiv, normal, aggressiv, aus, an", true, nullptr},
      {"/ki schnell", "Erlaubt: passiv, defensiv, normal, aggressiv, aus, an", true, nullptr},
      {"/ki aus", "Computergegner angehalten.", false,
       [](Table&, Table& a) {
         // Stopping the computers concerns the match alone, so no settings file appears. Choosing
         // an aggression, as in the next case, changes a setting and saves it.
         EXPECT_FALSE(a.game.computers_active);
         EXPECT_FALSE(std::filesystem::exists(a.appdata.file()));
       }},
      {"/ki passiv", "Computergegner: Passiv (greift nie an)", false,
       [](Table&, Table& a) {
         EXPECT_EQ(a.prefs.ai.aggression, sim::kAggressionPassiv);
         EXPECT_TRUE(std::filesystem::exists(a.appdata.file()));
       }},
      {"/name ABCDEFGHIJKLMNOPQRSTUVWXY", "Name geändert: ABCDEFGHIJKLMNOPQRST", false,
       [](Table&, Table& a) {
         // The 25 letters are cut to 20. The name has to reach the settings, the running match and
         // the saved file alike.
         EXPECT_EQ(a.prefs.name, "ABCDEFGHIJKLMNOPQRST");
         EXPECT_EQ(a.game.names[0], "ABCDEFGHIJKLMNOPQRST");
         EXPECT_TRUE(std::filesystem::exists(a.appdata.file()));
       }},
      // A tab splits like a blank; "§" is no name character and goes, as the file would drop it.
      {"/name Ada\tvon §Lovelace", "Name geändert: Ada von Lovelace", false,
       [](Table&, Table& a) { EXPECT_EQ(a.prefs.name, "Ada von Lovelace"); }},
      {"/name §§", "Beispiel: /name Kommandant", true,
       [](Table&, Table& a) { EXPECT_EQ(a.prefs.name, "Kommandant"); }},
      {"/", "Leerer Befehl – /hilfe zeigt alle Befehle.", true, nullptr},
      {"/xyz", "Unbekannter Befehl „/xyz“ – /hilfe zeigt alle Befehle.", true, nullptr},
      {"/ÜBER", "Unbekannter Befehl „/über“ – /hilfe zeigt alle Befehle.", true, nullptr},
      {"/sieg", "Sieg erklärt.", false, [](Table&, Table& a) { EXPECT_EQ(a.game.result, 0u); }},
      {"/niederlage", "Niederlage erklärt.", false,
       [](Table&, Table& a) { EXPECT_EQ(a.game.result, 1u); }},
      {"/töten", "Nichts ausgewählt.", true, nullptr},
      {"/forschung alle", "Alle Forschungen freigeschaltet.", false,
       [](Table&, Table& a) { EXPECT_EQ(a.game.players[0].research, 0x1FFFu); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A fresh pair for each case, so money, fog or names changed by one line cannot leak into the
    // next.
    Table before, after;
    after.submit(c.line);
    // The echo keeps the line as typed, so "/GELD 250" appears as "> /GELD 250" although commands
    // ignore case. A lone "/" leaves an empty command and is echoed as "> /".
    const std::string command = std::string(c.line).substr(1);
    // Exactly one echo and one reply; the lines read below depend on both being there.
    ASSERT_EQ(after.chat.lines.size(), 2u);
    EXPECT_EQ(after.chat.lines[0].text, "> /" + command);
    EXPECT_EQ(after.chat.lines[0].colour, chat::kTextColour);
    EXPECT_EQ(after.chat.lines[1].text, c.reply);
    EXPECT_EQ(after.chat.lines[1].colour, c.error ? chat::kErrorColour : chat::kNoticeColour);
    EXPECT_TRUE(after.sent.empty());
    if (c.effect) c.effect(before, after);
    // Comes after the effect, so it also covers anything the effect did to the two tables.
    if (c.error) {
      EXPECT_TRUE(after.game == before.game);
      EXPECT_EQ(after.prefs, before.prefs);
    }
  }
}

TEST(ChatCommands, HelpIsFiveLinesAndTheTypeList) {
  Table t;
  t.submit("/?");
  const std::string& help = t.chat.lines.back().text;
  // The help is a single chat line holding five line feeds, which makes six rows of text including
  // the heading.
  EXPECT_EQ(std::count(help.begin(), help.end(), '\n'), 5);
  EXPECT_TRUE(help.starts_with("Befehle (Tab vervollständigt Befehle und Typen):\n"));
  EXPECT_NE(help.find("\nTypen: bergbau, aufklärer, jäger, "), std::string::npos);
  EXPECT_TRUE(
      help.ends_with("Fraktionen: menschen, skarrniden, guardians · auch Eigennamen wie "
                     "„Mistral“ oder „Monolith“"));
}

// The ship's name and the faction are independent: "mistral" only selects kind 2, and the third
// argument decides whose version is built, so the reply names the Guardians' "Klinge".
TEST(ChatCommands, SpawnByOwnNameWithAnotherFactionRoundTheCamera) {
  Table t;
  const std::size_t before = t.game.objects.size();
  t.submit("/spawn mistral 3 guardians");
  EXPECT_EQ(t.chat.lines.back().text, "3× Klinge (Guardians) für dir erzeugt.");
  // New objects are appended, so the three ships sit at the indexes from before to before + 2.
  ASSERT_EQ(t.game.objects.size(), before + 3);
  for (std::size_t i = before; i < before + 3; ++i) {
    const sim::SimObject& o = t.game.objects[i];
    EXPECT_EQ(o.owner, 0u);
    EXPECT_EQ(o.kind, 2u);
    EXPECT_EQ(o.faction, 2u);
    // Distance from the focus on the ground plane; adding 20 to z subtracts the focus at -20.
    EXPECT_LT(std::hypot(o.pos.x - 10.0f, o.pos.z + 20.0f), 20.0f);
  }
  // The first ship stands on the focus; the rest spread around it.
  EXPECT_EQ(t.game.objects[before].pos.x, 10.0f);
  EXPECT_NE(t.game.objects[before + 1].pos.x, t.game.objects[before + 2].pos.x);
}

// Words match regardless of case, and "ae" may stand for "ä". An unknown or empty word gives 255.
TEST(ChatCommands, UnitTypesByWordAndDisplayName) {
  const std::pair<const char*, std::uint8_t> cases[] = {
      {"bergbau", 0},   {"Worker", 0},        {"AUFKLAERER", 1}, {"abfangjäger", 2}, {"mistral", 2},
      {"monolith", 19}, {"torpedoboote", 17}, {"escort", 18},    {"drohne", 9},      {"wespe", 255},
      {"", 255},
  };
  for (const auto& [word, kind] : cases) EXPECT_EQ(chat::parse_unit_type(word), kind) << word;
  // Drones and structures answer only to the fixed words, never by their display names.
  for (sim::Faction f = 0; f < 3; ++f) {
    for (sim::ObjectKind k : {9, 10, 11, 12, 13, 14, 15, 16}) {
      const std::uint8_t parsed = chat::parse_unit_type(sim::kind_name(f, k));
      // The display name of a drone or structure may still happen to be a word for some other
      // kind; what must not happen is that it yields its own.
      EXPECT_TRUE(parsed == 255 || parsed != k) << sim::kind_name(f, k);
    }
  }
  EXPECT_EQ(chat::parse_faction("WÄCHTER"), 2);
  EXPECT_EQ(chat::parse_faction("Mensch"), 0);
  EXPECT_EQ(chat::parse_faction("orks"), 255);
}

// The third parameter is the fallback, here 7, for text that is no complete number ("1e", "-") and
// for an index past the end, as 13 is with 13 arguments. Text that overflows is not a failure:
// "1e99" becomes infinity. "0x10" and "nan(1)" are refused although the C library's float parser
// would accept them.
TEST(ChatCommands, ArgumentNumbers) {
  const std::vector<std::string> args = {"2,5", "-1e2", "abc",  "InFiNiTy", "1e99",   ".5", "5.",
                                         "+3",  "1e",   "0x10", "nan(1)",   "1,5e-1", "-"};
  const std::pair<std::size_t, float> cases[] = {
      {0, 2.5f}, {1, -100.0f}, {2, 7.0f}, {3, INFINITY}, {4, INFINITY}, {5, 0.5f},  {6, 5.0f},
      {7, 3.0f}, {8, 7.0f},    {9, 7.0f}, {10, 7.0f},    {11, 0.15f},   {12, 7.0f}, {13, 7.0f},
  };
  for (const auto& [index, value] : cases) {
    EXPECT_EQ(chat::chat_arg_number(args, index, 7.0f), value) << index;
  }
  // Checked apart from the table because NaN is not equal to itself.
  EXPECT_TRUE(std::isnan(chat::chat_arg_number(std::vector<std::string>{"NaN"}, 0, 7.0f)));
}

// The last value of a player is the team: players 0 and 1 are allies against 2 and 3.
TEST(ChatCommands, EnemyOfAMatchWithAnAllyAndADefeatedOpponent) {
  Table t;
  const std::vector<sim::PlayerSpec> players = {
      {"Kommandant", 0, 0, 0}, {"", 1, 1, 0}, {"", 1, 2, 1}, {"", 1, 0, 1}};
  t.game = sim::new_game(players, sim::AiSettings{}, 5, maps::builtin_maps().front());
  EXPECT_EQ(chat::next_enemy_player(t.game, 0), 2u);
  // The optional third argument is the player the search starts at, itself included. It does not
  // wrap around, so starting at 4, behind the last player, finds nobody.
  EXPECT_EQ(chat::next_enemy_player(t.game, 0, 3), 3u);
  EXPECT_EQ(chat::next_enemy_player(t.game, 0, 4), std::nullopt);
  t.game.players[2].defeated = true;
  t.game.players[3].defeated = true;
  // With every opponent defeated, the opponent's ships go to the first other player, an ally.
  t.submit("/gegner bomber");
  EXPECT_EQ(t.ships(1, 5, 1), 1u);
  EXPECT_EQ(t.chat.lines.back().text, "1× Säurekeim (Skarrniden) für dem Gegner erzeugt.");
  // Defeat of a player whose every other player is on its team: nobody wins.
  t.game.players[2].team = 0;
  t.game.players[3].team = 0;
  t.submit("/niederlage");
  // The match does end: in the two-player match the same command names player 1 as winner, here
  // the result is set to kNoWinner.
  EXPECT_EQ(t.game.result, sim::kNoWinner);
}

// The steps build on each other in one match: the site is finished, then the damaged ship
// repaired, then the same ship destroyed through the selection.
TEST(ChatCommands, BuildHealAndKillActOnOwnObjectsAndTheSelection) {
  Table t;
  const float x = t.game.starts[0].x, z = t.game.starts[0].z;
  // The last argument leaves the structure unfinished. The spawn functions return the object's
  // index in the list, which the checks below use.
  const std::uint64_t site = sim::spawn_structure(t.game, 0, 0, 11, x + 40, z, false);
  const std::uint64_t other = sim::spawn_structure(t.game, 1, 1, 11, x - 40, z, false);
  const std::uint64_t a = sim::spawn_ship(t.game, 0, 0, 2, x, z + 30);
  const std::uint64_t b = sim::spawn_ship(t.game, 0, 0, 2, x, z + 35);
  t.game.objects[a].hull = 1.0f;
  t.submit("/bauen");
  EXPECT_EQ(t.chat.lines.back().text, "1 Baustelle(n) fertiggestellt.");
  EXPECT_TRUE(t.game.objects[site].finished);
  EXPECT_EQ(t.game.objects[site].build_progress, 1.0f);
  EXPECT_EQ(t.game.objects[site].hull, t.game.objects[site].max_hull);
  // The opponent's site stays as it was, which also explains why the reply counts one.
  EXPECT_FALSE(t.game.objects[other].finished);
  t.submit("/heilen");
  EXPECT_EQ(t.chat.lines.back().text, "Alle eigenen Objekte repariert.");
  EXPECT_EQ(t.game.objects[a].hull, t.game.objects[a].max_hull);
  t.game.objects[b].alive = false;
  // Three entries, of which one counts: b is already dead and 999999 is no valid index, so both
  // must be skipped and the reply says 1.
  t.game.selection = {a, b, 999999};
  t.submit("/kill");
  EXPECT_EQ(t.chat.lines.back().text, "1 Objekt(e) zerstört.");
  EXPECT_FALSE(t.game.objects[a].alive);
}

// An empty game and an editor preview are refused alike, although the preview here still holds a
// full match.
TEST(ChatCommands, NoMatchAndTheEditorPreview) {
  for (bool preview : {false, true}) {
    Table t;
    if (preview) {
      t.game.editor_preview = true;
    } else {
      t.game = sim::GameRes{};
    }
    // The refusal comes before the command is looked at: even the help and the empty command,
    // which have their own replies in a match, get this one.
    for (const char* line : {"/hilfe", "/", "/sieg", "/geld"}) {
      t.submit(line);
      EXPECT_EQ(t.chat.lines.back().text, "Kein laufendes Spiel.") << line;
      EXPECT_EQ(t.chat.lines.back().colour, chat::kErrorColour);
    }
    EXPECT_FALSE(t.game.result.has_value());
  }
}

// The same kinds of line under three network roles, each with its own Table.
TEST(ChatSubmit, RolesDecideWhatIsSentAndShown) {
  {
    Table guest;
    guest.role = sim::kNetGuestMatch;
    const float money = guest.game.players[0].money;
    guest.submit("/geld");
    // The guest's refused command is not even echoed, so there is one line here where an executed
    // command leaves two.
    ASSERT_EQ(guest.chat.lines.size(), 1u);
    EXPECT_EQ(guest.chat.lines[0].text, "Befehle kann nur der Host ausführen.");
    EXPECT_EQ(guest.chat.lines[0].colour, chat::kErrorColour);
    EXPECT_EQ(guest.game.players[0].money, money);
    EXPECT_TRUE(guest.sent.empty());
    guest.submit("hallo");
    // Plain text goes out under the player's name and is also shown locally, since the sender adds
    // its own line.
    EXPECT_EQ(guest.sent, (std::vector<Sent>{{"Kommandant", "hallo"}}));
    EXPECT_EQ(guest.chat.lines.back().text, "Kommandant: hallo");
  }
  {
    Table host;
    host.role = sim::kNetHostMatch;
    host.submit("/sieg");
    host.submit("/xyz");
    host.submit("gg");
    // The reply to a successful command is sent under the name "Admin". The unknown command's
    // error stays on the host's screen.
    EXPECT_EQ(host.sent, (std::vector<Sent>{{"Admin", "Sieg erklärt."}, {"Kommandant", "gg"}}));
    // Two lines for each command, echo and reply, and one for the plain text.
    EXPECT_EQ(host.chat.lines.size(), 5u);
  }
  {
    Table lobby;
    // A host still in the lobby is treated like a single player: nothing is sent, and plain text
    // is followed by a hint about commands.
    lobby.role = sim::kNetHostLobby;
    lobby.submit("/sieg");
    lobby.submit("hallo");
    EXPECT_TRUE(lobby.sent.empty());
    EXPECT_EQ(lobby.chat.lines.back().text,
              "(Einzelspieler – Befehle beginnen mit /, z.B. /hilfe)");
    EXPECT_EQ(lobby.chat.lines.back().colour, chat::kNoticeColour);
    // The line before the hint is the typed text itself, in the normal colour.
    EXPECT_EQ(lobby.chat.lines[lobby.chat.lines.size() - 2].colour, chat::kTextColour);
  }
}

}  // namespace
}  // namespace chat_test
