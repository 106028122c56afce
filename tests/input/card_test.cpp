/*
 * Builds command cards for small scenes and presses their entries. A card is derived from the
 * selection, the player's locks, research and structures, and the armed modes in the input state.
 * It is a plain list that doesn't follow later changes, so the tests build it anew after touching
 * the scene. Pressing an entry queues a command, arms a mode or shows a message. Key bindings are
 * shared by the whole process and have to be reset by a test that changes them.
 */
#include "input/card.hpp"

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "sim/kinds.hpp"
#include "sim/production.hpp"

namespace {

using input::CardEntry;
using input::Ids;
using input_test::kEnemy;
using input_test::kMe;
using input_test::Scene;
using sim::CommandRecord;
namespace cmd = sim::cmd;

// The card's shape: "" for a blank, else action and parameter, e.g. "5:10".
std::vector<std::string> shape(const std::vector<CardEntry>& card) {
  // Actions as the tests below use them: 0 attack, 1 stop, 2 hold, 3 mine, 4 patrol, 5 build, 6
  // produce, 7 give up a building site, 8 cancel the last order, 9 research. The parameter is a
  // kind for 5 and 6 and a topic for 9.
  std::vector<std::string> out;
  for (const CardEntry& e : card) {
    out.push_back(e.blank ? "" : std::to_string(e.action) + ":" + std::to_string(e.param));
  }
  return out;
}

// Returns a reference into the caller's vector, so the result dangles once that card is
// reassigned. Fetch the entry again after building a new card, or take a copy.
const CardEntry& entry(const std::vector<CardEntry>& card, std::uint8_t action,
                       std::uint8_t param) {
  for (const CardEntry& e : card) {
    if (!e.blank && e.action == action && e.param == param) return e;
  }
  // ADD_FAILURE records the failure without leaving the function, so something must still be
  // returned. The static entry outlives the call and lets the test run on.
  ADD_FAILURE() << "no entry " << int(action) << ":" << int(param);
  static const CardEntry none;
  return none;
}

using Shape = std::vector<std::string>;

TEST(Card, ShipCardRowsWithAndWithoutLockedKinds) {
  const Shape orders = {"0:0", "1:0", "2:0", "4:0", "3:0"};
  // Puts the five orders in front of the build entries; patrol (4) comes before mine (3).
  auto with = [&](Shape rest) {
    Shape all = orders;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
  };
  // Build entries stand in rows of five filled up with blanks, but the last row isn't padded.
  // Locking 5:11 turns its place into a blank and shifts nothing. If the whole last row is locked
  // it disappears, while the row before it keeps its blanks.
  const struct {
    const char* what;
    std::uint32_t locked;
    Shape expected;
  } cases[] = {
      {"nothing locked", 0,
       with({"5:10", "5:16", "5:11", "", "", "5:12", "5:13", "", "", "", "5:14", "5:15"})},
      {"depot locked", 1u << 11,
       with({"5:10", "5:16", "", "", "", "5:12", "5:13", "", "", "", "5:14", "5:15"})},
      {"last row locked", (1u << 14) | (1u << 15),
       with({"5:10", "5:16", "5:11", "", "", "5:12", "5:13", "", "", ""})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    // Bit k locks kind k, so 1 << 11 takes out entry 5:11.
    s.game.players[kMe].locked_kinds = c.locked;
    const auto miner = s.add(kMe, 0, 0.0f, 0.0f);
    input::set_selection(s.game, {miner});
    const std::vector<CardEntry> card = input::command_card(s.game, s.state);
    EXPECT_EQ(shape(card), c.expected);
  }
}

TEST(Card, OrderEntriesAndBuildEntriesInDetail) {
  Scene s;
  const auto miner = s.add(kMe, 0, 0.0f, 0.0f);
  const auto fighter = s.add(kMe, 2, 5.0f, 0.0f);
  // The miner stands in the scene unselected, and 3:0 is absent: the mine order depends on the
  // selection, not on what the player owns.
  input::set_selection(s.game, {fighter});
  std::vector<CardEntry> card = input::command_card(s.game, s.state);
  ASSERT_EQ(shape(card), (Shape{"0:0", "1:0", "2:0", "4:0"}));
  const struct {
    const char* label;
    const char* tooltip;
    char32_t key;
    std::uint16_t icon;
  } orders[] = {
      {"Angriff", "Angriffsbewegung: greift alles auf dem Weg an.", U'F', 4},
      {"Stopp", "Alle Befehle abbrechen.", U'X', 5},
      {"Halten", "Position halten, nur in Reichweite feuern.", U'H', 6},
      {"Patrouille",
       "Zwischen Standort und Zielpunkt pendeln und Feinde unterwegs angreifen. Danach "
       "Zielpunkt anklicken.",
       U'P', 11},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(card[i].label, orders[i].label);
    EXPECT_EQ(card[i].tooltip, orders[i].tooltip);
    EXPECT_EQ(card[i].hotkey, orders[i].key);
    EXPECT_EQ(card[i].icon, orders[i].icon);
    EXPECT_FALSE(card[i].disabled);
    EXPECT_EQ(card[i].money_cost, 0.0f);
  }

  // Rebound keys, the active flags, and the build entries of a miner.
  settings::set_key_binding({settings::KeyTag::Attack}, U'Q');
  settings::set_key_binding(settings::KeyAction::build(16), U'Z');
  // The modes have to be set before the card is built, because it stores the active flags. Kind 16
  // is the one being placed, so its entry must come out active.
  s.state.attack_armed = true;
  s.state.build_kind = 16;
  input::set_selection(s.game, {fighter, miner});
  card = input::command_card(s.game, s.state);
  // The card already holds its hotkeys, so the bindings can go back to their defaults before the
  // checks read them.
  settings::reset_key_bindings();
  EXPECT_EQ(card[0].hotkey, U'Q');
  EXPECT_TRUE(card[0].active);
  EXPECT_FALSE(card[3].active);
  EXPECT_EQ(card[4].label, "Abbauen");
  EXPECT_EQ(card[4].tooltip, "Zum nächsten Asteroiden schicken.");
  EXPECT_EQ(card[4].hotkey, U'M');
  EXPECT_EQ(card[4].icon, 7);

  const CardEntry& refinery = entry(card, 5, 16);
  EXPECT_EQ(refinery.label, sim::kind_name(0, 16));
  EXPECT_EQ(refinery.hotkey, U'Z');
  EXPECT_TRUE(refinery.active);
  // Icons of kinds are coded as faction + 256 · kind, here 0 + 4096.
  EXPECT_EQ(refinery.icon, 0 + 256 * 16);
  EXPECT_EQ(refinery.money_cost, 75.0f);
  // Without a main base everything but the base itself waits for one.
  EXPECT_TRUE(refinery.disabled);
  EXPECT_EQ(refinery.tooltip, "Benötigt: Meridian-Station");
  const CardEntry& base = entry(card, 5, 10);
  EXPECT_FALSE(base.disabled);
  EXPECT_EQ(base.tooltip, "Produziert Bergbauschiffe, nimmt Rohstoffe an, +10 Kapazität.");
  EXPECT_EQ(base.hotkey, U'C');
  // Kind 13 names a different structure than the refinery does: the tooltip gives the entry's own
  // requirement.
  EXPECT_EQ(entry(card, 5, 13).tooltip, "Benötigt: Orbitalwerft");

  // An unfinished base does not count; a finished one opens the first tier.
  const auto site = s.add(kMe, 10, -60.0f, 0.0f, false);
  // This assignment invalidates the references refinery and base from above; the checks below
  // fetch their entries afresh.
  card = input::command_card(s.game, s.state);
  EXPECT_TRUE(entry(card, 5, 12).disabled);
  s.game.objects[site].finished = true;
  card = input::command_card(s.game, s.state);
  EXPECT_FALSE(entry(card, 5, 12).disabled);
  // The base alone opens kind 12 but not kind 15, which stays disabled.
  EXPECT_TRUE(entry(card, 5, 15).disabled);
  const CardEntry& large = entry(card, 5, 13);
  EXPECT_EQ(large.money_cost, 250.0f);
  EXPECT_EQ(large.gas_cost, 100.0f);
  EXPECT_EQ(large.supply_cost, 0u);
}

TEST(Card, MixedSelectionsAndStructureCards) {
  Scene s;
  const auto miner = s.add(kMe, 0, 0.0f, 0.0f);
  const auto yard = s.add(kMe, 12, 40.0f, 0.0f);
  const auto yard2 = s.add(kMe, 12, 40.0f, 40.0f);
  const auto lab = s.add(kMe, 15, -40.0f, 0.0f);
  const auto enemy_yard = s.add(kEnemy, 12, -40.0f, -40.0f);

  // With a ship in the selection the yard adds nothing: 5 orders and 12 build places, blanks
  // included, make 17.
  input::set_selection(s.game, {yard, miner});
  EXPECT_EQ(input::command_card(s.game, s.state).size(), 17u);

  // Two structures of one kind share a card, and the enemy's yard neither adds entries nor blocks
  // it.
  input::set_selection(s.game, {yard, yard2, enemy_yard});
  const std::vector<CardEntry> card = input::command_card(s.game, s.state);
  EXPECT_EQ(shape(card), (Shape{"6:1", "6:2", "6:3", "6:17", "6:4", "6:5"}));

  // Own structures of different kinds get no common card.
  input::set_selection(s.game, {yard, lab});
  EXPECT_TRUE(input::command_card(s.game, s.state).empty());
  input::set_selection(s.game, {enemy_yard});
  EXPECT_TRUE(input::command_card(s.game, s.state).empty());
  // Ownership is judged against local_player. The yard still belongs to kMe, so it no longer
  // yields a card.
  s.game.local_player = 9;
  input::set_selection(s.game, {yard});
  EXPECT_TRUE(input::command_card(s.game, s.state).empty());
}

TEST(Card, ProductionNeedsItsResearchButNeverMoney) {
  Scene s;
  // With no money at all, a price test during card building would show up as disabled entries. A
  // locked kind, here 17, loses its entry, whereas missing research leaves the entry visible but
  // disabled.
  s.game.players[kMe].money = 0.0f;
  s.game.players[kMe].locked_kinds = 1u << 17;
  const auto yard = s.add(kMe, 12, 40.0f, 0.0f);
  input::set_selection(s.game, {yard});
  std::vector<CardEntry> card = input::command_card(s.game, s.state);
  EXPECT_EQ(shape(card), (Shape{"6:1", "6:2", "6:3", "6:4", "6:5"}));
  // Of the entries offered, kind 5 alone may be disabled.
  for (const CardEntry& e : card) EXPECT_EQ(e.disabled, e.param == 5) << int(e.param);
  const CardEntry& bomber = entry(card, 6, 5);
  EXPECT_EQ(bomber.tooltip, "Benötigt Forschung „Belagerungstechnik“ im Forschungslabor.");
  EXPECT_EQ(bomber.supply_cost, 3u);
  EXPECT_EQ(bomber.hotkey, U'B');
  // Research is a set of bits by topic, and bit 7 is the topic that kind 5 waits for. The
  // reference bomber must not be used after the card is reassigned below.
  s.game.players[kMe].research |= 1u << 7;
  card = input::command_card(s.game, s.state);
  EXPECT_FALSE(entry(card, 6, 5).disabled);

  const auto dock = s.add(kMe, 13, -40.0f, 0.0f);
  input::set_selection(s.game, {dock});
  card = input::command_card(s.game, s.state);
  // Topic 7 is done by now and doesn't help here: kind 8 waits for another topic.
  const CardEntry& battleship = entry(card, 6, 8);
  EXPECT_TRUE(battleship.disabled);
  EXPECT_EQ(battleship.tooltip, "Benötigt Forschung „Flaggschiff-Baupläne“ im Forschungslabor.");
  EXPECT_EQ(battleship.supply_cost, 10u);
}

TEST(Card, CostsAreTheSimulationsAndNameTheFaction) {
  Scene s;
  // A faction other than the 0 used above, so a card that ignored the faction would show wrong
  // prices and icons.
  s.game.players[kMe].faction = 2;
  const auto yard = s.add(kMe, 12, 40.0f, 0.0f);
  input::set_selection(s.game, {yard});
  const std::vector<CardEntry> card = input::command_card(s.game, s.state);
  EXPECT_EQ(entry(card, 6, 2).money_cost, 100.0f);
  EXPECT_EQ(entry(card, 6, 3).money_cost, 165.0f);
  EXPECT_EQ(entry(card, 6, 5).money_cost, 225.0f);
  // The fixed prices above pin down numbers; this loop ties the card to the simulation's own
  // functions. The icon of kind 5, for example, is 2 + 256 · 5 = 1282.
  for (const CardEntry& e : card) {
    EXPECT_EQ(e.money_cost, sim::kind_money_cost(2, e.param));
    EXPECT_EQ(e.gas_cost, sim::kind_gas_cost(2, e.param));
    EXPECT_EQ(e.icon, 2 + 256 * e.param);
  }
}

TEST(Card, ResearchEntries) {
  Scene s;
  s.add(kMe, 12, 40.0f, 0.0f);
  const auto lab = s.add(kMe, 15, -40.0f, 0.0f);
  input::set_selection(s.game, {lab});
  sim::Player& me = s.game.players[kMe];

  std::vector<CardEntry> card = input::command_card(s.game, s.state);
  // Of a research line with several levels just the next one is offered, so topics 1, 2, 4 and 5
  // are absent until the level before them is done.
  EXPECT_EQ(shape(card), (Shape{"9:0", "9:3", "9:6", "9:7", "9:8", "9:9", "9:10"}));
  // Research icons are coded as 10 + 256 · group. Topics 7 and 8 belong to the same group and
  // share 10 + 768 = 778.
  const struct {
    std::uint8_t topic;
    char32_t key;
    std::uint16_t icon;
    float money, gas;
  } fixed[] = {{0, U'J', 10, 100, 50},         {3, U'K', 10 + 256, 100, 50},
               {6, U'U', 10 + 512, 150, 75},   {7, U'B', 10 + 768, 150, 50},
               {8, U'O', 10 + 768, 300, 150},  {9, U'R', 10 + 1024, 200, 100},
               {10, U'G', 10 + 1024, 225, 150}};
  for (const auto& f : fixed) {
    const CardEntry& e = entry(card, 9, f.topic);
    EXPECT_EQ(e.hotkey, f.key);
    EXPECT_EQ(e.icon, f.icon);
    EXPECT_EQ(e.money_cost, f.money);
    EXPECT_EQ(e.gas_cost, f.gas);
    EXPECT_EQ(e.label, sim::research_name(0, f.topic));
  }
  // A disabled topic keeps its description and appends the reason after a dash. An open one, such
  // as topic 9 below, shows the description alone.
  const CardEntry& plans = entry(card, 9, 8);
  EXPECT_TRUE(plans.disabled);
  EXPECT_EQ(plans.tooltip,
            "Schaltet den Bau von Schlachtschiffen frei. – Benötigt: Belagerungstechnik");
  EXPECT_FALSE(entry(card, 9, 7).disabled);
  EXPECT_EQ(entry(card, 9, 9).tooltip,
            "Schilde laden schon nach 2 s statt 6 s und dreimal so schnell nach.");

  // Bits 0 and 1 mark the first two weapon levels as done, so the line moves on to topic 2.
  me.research = (1u << 0) | (1u << 1);
  card = input::command_card(s.game, s.state);
  EXPECT_EQ(entry(card, 9, 2).label, "Waffen III");
  EXPECT_EQ(entry(card, 9, 2).money_cost, 250.0f);
  // Bit 2 completes the weapon line, which then leaves the card. Locking topic 3 removes the
  // shield line as a whole; topics 4 and 5 don't step in for it.
  me.research |= 1u << 2;
  me.locked_research = 1u << 3;
  card = input::command_card(s.game, s.state);
  EXPECT_EQ(shape(card), (Shape{"9:6", "9:7", "9:8", "9:9", "9:10"}));

  // A lab at work: the other topics wait, and "Abbrechen" comes last.
  s.game.objects[lab].researching = true;
  // The busy lab is described by two fields, the flag and the topic. The topic at work gets a
  // different reason from the ones that merely wait for the lab.
  s.game.objects[lab].research_type = 6;
  card = input::command_card(s.game, s.state);
  EXPECT_EQ(entry(card, 9, 6).tooltip, "+15 % Tempo für alle Schiffe. – Wird bereits erforscht");
  EXPECT_EQ(entry(card, 9, 7).tooltip,
            "Schaltet den Bau von Bombern frei. – Forschungsbau ist beschäftigt.");
  // Guards the calls of back() below, which is undefined on an empty vector.
  ASSERT_FALSE(card.empty());
  EXPECT_EQ(card.back().label, "Abbrechen");
  EXPECT_EQ(card.back().tooltip, "Letzten Auftrag abbrechen (volle Erstattung).");
  EXPECT_EQ(card.back().action, 8);
  EXPECT_EQ(card.back().icon, 8);
  // Of two labs one is free: the second topic is open.
  const auto lab2 = s.add(kMe, 15, -40.0f, 40.0f);
  // A busy lab closes a topic as long as no other selected lab is free to take it.
  input::set_selection(s.game, {lab, lab2});
  card = input::command_card(s.game, s.state);
  EXPECT_FALSE(entry(card, 9, 7).disabled);

  // Faction texts and the large shipyard's two topics.
  me.faction = 1;
  // G and J are also hotkeys on the lab's card, for topics 10 and 0. They don't clash, because a
  // dock and a lab selected together get no card.
  const auto dock = s.add(kMe, 13, 80.0f, 0.0f);
  input::set_selection(s.game, {dock});
  card = input::command_card(s.game, s.state);
  EXPECT_EQ(shape(card), (Shape{"6:6", "6:18", "6:19", "6:7", "6:8", "9:11", "9:12"}));
  EXPECT_EQ(entry(card, 9, 11).hotkey, U'G');
  EXPECT_EQ(entry(card, 9, 12).hotkey, U'J');
  EXPECT_EQ(entry(card, 9, 12).icon, 10);
}

TEST(Card, BuildingSiteAndBusyStructures) {
  Scene s;
  const auto site = s.add(kMe, 12, 40.0f, 0.0f, false);
  // An unfinished yard offers none of its production, just the entry for giving it up.
  input::set_selection(s.game, {site});
  std::vector<CardEntry> card = input::command_card(s.game, s.state);
  ASSERT_EQ(card.size(), 1u);
  EXPECT_EQ(card[0].label, "Bau abbrechen");
  EXPECT_EQ(card[0].tooltip, "75 % der Kosten werden erstattet.");
  EXPECT_EQ(card[0].hotkey, U'X');
  EXPECT_EQ(card[0].action, 7);
  EXPECT_EQ(card[0].icon, 8);

  const auto base = s.add(kMe, 10, -40.0f, 0.0f);
  input::set_selection(s.game, {base});
  EXPECT_EQ(shape(input::command_card(s.game, s.state)), Shape{"6:0"});
  // One order in the queue is enough to bring up the cancel entry, which follows the production
  // entries.
  s.game.objects[base].queue.push_back({0, 50.0f});
  EXPECT_EQ(shape(input::command_card(s.game, s.state)), (Shape{"6:0", "8:0"}));
}

TEST(Card, PressingEntries) {
  Scene s;
  const auto miner = s.add(kMe, 0, 0.0f, 0.0f);
  const auto fighter = s.add(kMe, 2, 5.0f, 0.0f);
  const auto yard = s.add(kMe, 12, 40.0f, 0.0f);
  // A finished base, because without one the build entry 5:11 pressed further down would be
  // disabled.
  s.add(kMe, 10, -40.0f, 0.0f);
  input::set_selection(s.game, {fighter, miner, yard});
  std::vector<CardEntry> card = input::command_card(s.game, s.state);

  input::press_card_button(s.game, s.state, entry(card, 1, 0));
  input::press_card_button(s.game, s.state, entry(card, 2, 0));
  input::press_card_button(s.game, s.state, entry(card, 3, 0));
  // The orders name the selected ships in the order of selection and leave out the yard.
  // MineNearest is addressed to the fighter as well as the miner; the card doesn't filter by kind.
  EXPECT_EQ(s.state.queue, (std::vector<CommandRecord>{{{fighter, miner}, cmd::Stop{}},
                                                       {{fighter, miner}, cmd::Hold{}},
                                                       {{fighter, miner}, cmd::MineNearest{}}}));
  s.state.queue.clear();

  // The modes exclude one another, so each press from here on has to clear what the one before it
  // armed. Arming queues no command and shows no message, which the last two checks of this block
  // confirm.
  input::press_card_button(s.game, s.state, entry(card, 5, 11));
  EXPECT_EQ(s.state.build_kind, 11);
  input::press_card_button(s.game, s.state, entry(card, 4, 0));
  EXPECT_TRUE(s.state.patrol_armed);
  EXPECT_EQ(s.state.build_kind, input::kNoBuild);
  input::press_card_button(s.game, s.state, entry(card, 0, 0));
  EXPECT_TRUE(s.state.attack_armed);
  EXPECT_FALSE(s.state.patrol_armed);
  input::press_card_button(s.game, s.state, entry(card, 5, 11));
  EXPECT_FALSE(s.state.attack_armed);
  EXPECT_TRUE(s.state.queue.empty());
  EXPECT_TRUE(s.game.effects.empty());

  input::set_selection(s.game, {yard});
  // The old card still describes the ships, so it is built again for the yard.
  card = input::command_card(s.game, s.state);
  input::press_card_button(s.game, s.state, entry(card, 6, 2));
  EXPECT_EQ(s.state.queue, (std::vector<CommandRecord>{{{yard}, cmd::Produce{2}}}));
  s.state.queue.clear();

  // A disabled entry only shows its reason.
  const CardEntry bomber = entry(card, 6, 5);
  ASSERT_TRUE(bomber.disabled);
  // The tooltip doubles as the message: the player reads the same text on hovering and on
  // pressing.
  input::press_card_button(s.game, s.state, bomber);
  EXPECT_TRUE(s.state.queue.empty());
  EXPECT_EQ(s.messages(), std::vector<std::string>{bomber.tooltip});

  // A placement entry stored for a ship kind arms nothing.
  CardEntry odd = entry(card, 6, 2);
  odd.action = input::kCardArmPlacement;
  s.state.build_kind = input::kNoBuild;
  input::press_card_button(s.game, s.state, odd);
  EXPECT_EQ(s.state.build_kind, input::kNoBuild);

  // Arming needs own ships.
  s.state = {};
  // The temporary card lives until the end of this statement, so the reference returned by entry
  // stays valid during the call.
  input::press_card_button(s.game, s.state, entry(input::command_card(s.game, s.state), 6, 1));
  // Made by hand, because a yard's card has no attack entry to press.
  CardEntry attack;
  attack.blank = false;
  attack.action = input::kCardArmAttack;
  input::press_card_button(s.game, s.state, attack);
  EXPECT_FALSE(s.state.attack_armed);
}

TEST(Card, MoneyAndGasAreTestedOnlyWhenPressed) {
  // The message names the missing resource in the faction's own words. For factions 0, 1 and 2
  // money is Credits, Biomasse and Energie, and gas is Tritium, Sporengas and Plasma.
  const struct {
    sim::Faction faction;
    float money, gas;
    std::uint8_t action, param;
    const char* message;
  } cases[] = {
      {1, 0.0f, 500.0f, 6, 2, "Nicht genug Biomasse"},
      {0, 1000.0f, 0.0f, 6, 3, "Nicht genug Tritium"},
      {2, 1000.0f, 0.0f, 6, 3, "Nicht genug Plasma"},
      {0, 0.0f, 0.0f, 5, 11, "Nicht genug Credits"},
      {1, 1000.0f, 0.0f, 9, 0, "Nicht genug Sporengas"},
      {2, 10.0f, 500.0f, 9, 0, "Nicht genug Energie"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Scene s;
    sim::Player& me = s.game.players[kMe];
    me.faction = c.faction;
    me.money = c.money;
    me.gas = c.gas;
    // Just action and parameter are filled in. The cost fields keep their defaults, so the press
    // has to look up the price itself rather than take it from the entry.
    CardEntry e;
    e.blank = false;
    e.action = c.action;
    e.param = c.param;
    const auto yard = s.add(kMe, 12, 40.0f, 0.0f);
    input::set_selection(s.game, {yard});
    input::press_card_button(s.game, s.state, e);
    EXPECT_EQ(s.messages(), std::vector<std::string>{c.message});
    // A refused press leaves nothing behind, neither a queued command nor an armed placement.
    EXPECT_TRUE(s.state.queue.empty());
    EXPECT_EQ(s.state.build_kind, input::kNoBuild);
  }
}

TEST(Card, KindDescriptions) {
  EXPECT_EQ(input::kind_description(0), "Baut Asteroiden ab und errichtet Strukturen.");
  EXPECT_EQ(input::kind_description(19),
            "Großkampfschiff mit drei schweren Geschütztürmen – eine Nummer kleiner, schneller "
            "und günstiger als das Schlachtschiff.");
  // Kinds run from 0 to 19, so 20 is the first number past the end; the function accepts it and
  // has no description to give.
  EXPECT_EQ(input::kind_description(20), "");
}

}  // namespace
