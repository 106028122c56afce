/*
 * Builds the three campaigns as plain data and answers which units and research a stage opens.
 * Each campaign function fills a CampaignDef and appends five missions through make_mission, which
 * takes a positional Head row and adds briefing, messages, waves and placements. campaign_table
 * gathers the results into a fresh vector on every call, so no state is shared. A mission's
 * position in its list also decides its id, because mission_id derives the id from it and the
 * progress file stores those ids. The stage in each row runs from 1 to 5, the range the two unlock
 * functions distinguish.
 */
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "campaign/campaign.hpp"

namespace campaign {

namespace {

// Aggression values of the computer players, as the setting `ki.aggression` numbers them.
constexpr std::uint8_t kPassiv = 0;
constexpr std::uint8_t kDefensiv = 1;
constexpr std::uint8_t kNormal = 2;
constexpr std::uint8_t kAggressiv = 3;

// Factions.
constexpr std::uint8_t kMenschen = 0;
constexpr std::uint8_t kSkarrniden = 1;
constexpr std::uint8_t kGuardians = 2;

// Returns the default MissionObjective, so its default values carry the meaning here; changing
// them changes every mission that uses this helper.
MissionObjective destroy_all() {
  return {};
}
// Only the kind is stored, not how many targets exist, so a number named in a briefing has to be
// kept in step with the placements by hand.
MissionObjective destroy_kind(std::uint8_t kind) {
  return {.variant = DestroyKind, .kind = kind};
}
MissionObjective survive(float seconds) {
  return {.variant = Survive, .value = seconds};
}
MissionObjective mine(float amount) {
  return {.variant = Mine, .value = amount};
}
// The count comes first: build(4, 14) asks for four structures of kind 14. The designated
// initialisers must follow the declaration order of MissionObjective, which is why kind is written
// before count.
MissionObjective build(std::uint64_t count, std::uint8_t kind) {
  return {.variant = Build, .kind = kind, .count = count};
}

// The columns every mission fills; placements, waves and messages are added afterwards.
struct Head {
  // Rows fill these fields by position, so their order is the column order. Swapping neighbours of
  // the same type, such as money and gas, or ai_preset, attitude and stage, still compiles and
  // silently changes missions.
  const char* title;
  const char* map_name;
  // Zero keeps the map's own size; another value, such as 220, is the half-size the map is scaled
  // to.
  float half_size;
  // Holds the computer players only. Waves and placements refer to them counting from 1. The
  // second value in an entry is the side, where 0 fights alongside the player.
  std::vector<MissionParty> parties;
  // Has one entry more than parties, for the player: each number from 0 to the party count appears
  // exactly once, as in {0, 2, 1, 3} for three parties.
  std::vector<std::uint64_t> start_order;
  std::vector<UnitGroup> start_units;
  float money;
  float gas;
  MissionObjective objective;
  std::uint8_t ai_preset;
  // Replaces the preset's own aggression, so a harder preset alone does not make the computer
  // players more aggressive.
  std::uint8_t attitude;
  std::uint8_t stage;
};

// Waves precede placements among the defaulted parameters, so a mission with placements but no
// waves must pass an empty wave list.
CampaignMission make_mission(Head head, const char* briefing, std::vector<TimedMessage> messages,
                             std::vector<MissionWave> waves = {},
                             std::vector<MissionPlacement> placements = {}) {
  CampaignMission m;
  m.title = head.title;
  m.briefing = briefing;
  m.map_name = head.map_name;
  m.half_size = head.half_size;
  // head is this function's own copy, so its vectors can be moved out; nothing reads them
  // afterwards.
  m.parties = std::move(head.parties);
  m.start_order = std::move(head.start_order);
  m.start_units = std::move(head.start_units);
  m.money = head.money;
  m.gas = head.gas;
  m.placements = std::move(placements);
  m.waves = std::move(waves);
  m.messages = std::move(messages);
  m.objective = head.objective;
  m.ai_preset = head.ai_preset;
  m.attitude = head.attitude;
  m.stage = head.stage;
  return m;
}

// Append new missions at the end: one inserted in the middle would shift the ids of those after
// it, and saved wins would then count for different missions.
CampaignDef menschen() {
  CampaignDef c;
  c.key = "menschen";
  c.faction = kMenschen;
  c.title = "Die Grenzkolonie";
  c.description =
      "Nova Thule, die äußerste Kolonie der Föderation. Als die ersten Schwärme aus dem Nebel "
      "brechen, bist du der einzige Flottenkommandant im Sektor.";

  c.missions.push_back(make_mission(
      {"Erstkontakt",
       "Trümmerkreuz",
       0.0f,
       {{"Außenposten Nebel-7", 1, kSkarrniden}},
       {0, 1},
       {{2, 4}},
       300.0f,
       0.0f,
       destroy_all(),
       kPresetLeicht,
       kPassiv,
       1},
      "Unsere Sensoren haben einen kleinen Skarrniden-Außenposten jenseits des Trümmerkreuzes "
      "entdeckt. Er wirkt noch schlafend. Baue eine Werft, bilde Jäger aus und vernichte den "
      "Außenposten, bevor er erwacht.",
      {{2.0f, "Nova Thule meldet: Skarrniden-Signale jenseits des Felskreuzes."},
       {12.0f, "Wähle Bergbauschiffe und baue eine Orbitalwerft (B). Dort bildest du Jäger aus."},
       {45.0f,
        "Tipp: F + Klick schickt deine Schiffe im Angriffsmodus los – sie greifen alles auf dem "
        "Weg an."}}));

  // The times belong together: survive(480) is the briefing's eight minutes, the message at 300
  // leaves 180 seconds, its "drei Minuten", and the last wave at 440 still falls before the end.
  // Changing the duration means changing the texts and messages too.
  c.missions.push_back(make_mission(
      {"Gas und Geschütze",
       "Zwillingsringe",
       0.0f,
       {{"Schwarm Kappa", 1, kSkarrniden}},
       {0, 1},
       {{2, 4}, {3, 2}},
       450.0f,
       0.0f,
       survive(480.0f),
       kPresetNormal,
       kPassiv,
       2},
      "Der Schwarm hat Nova Thule entdeckt. Die Heimatflotte braucht acht Minuten bis hierher. "
      "Erschließe die Gasgeysire mit einer Raffinerie, errichte Abwehrbatterien und halte durch.",
      {{2.0f, "Der Schwarm greift an! Halte acht Minuten durch, bis die Heimatflotte eintrifft."},
       {15.0f,
        "Baue eine Gasraffinerie an einem Geysir und Abwehrbatterien (T) rund um die Basis."},
       {300.0f, "Die Heimatflotte meldet: noch drei Minuten!"},
       {470.0f, "Sprungsignaturen! Die Heimatflotte ist da."}},
      {{1, 90.0f, {{2, 5}}},
       {1, 180.0f, {{2, 6}, {3, 2}}},
       {1, 270.0f, {{2, 6}, {3, 3}, {4, 2}}},
       {1, 360.0f, {{2, 8}, {3, 4}, {4, 3}}},
       {1, 440.0f, {{2, 10}, {4, 4}, {7, 1}}}}));

  // The objective covers kind 13, and the two placements at 45, 32 and 45, -32 supply the two
  // docks the briefing names. Both belong to party 1.
  c.missions.push_back(make_mission(
      {"Der Felsenpass",
       "Felsenlabyrinth",
       0.0f,
       {{"Brutnest Sigma", 1, kSkarrniden}},
       {0, 1},
       {{2, 4}, {4, 2}},
       500.0f,
       100.0f,
       destroy_kind(13),
       kPresetNormal,
       kDefensiv,
       3},
      "Hinter dem Felsenlabyrinth brüten die Skarrniden in zwei Brutdocks neue Schwärme aus. "
      "Finde einen Weg durch die Felswände und zerstöre beide Docks. Das neue Forschungslabor "
      "verbessert Waffen, Panzerung und Antriebe.",
      {{2.0f, "Zwei Brutdocks hinter dem Labyrinth – zerstöre sie, bevor sie schlüpfen."},
       {20.0f, "Ein Forschungslabor (L) verbessert Waffen und Panzerung deiner Flotte."}},
      {{1, 300.0f, {{2, 6}, {4, 2}}}, {1, 560.0f, {{2, 8}, {4, 3}, {7, 1}}}},
      {{1, 45.0f, 32.0f, 13}, {1, 45.0f, -32.0f, 13}}));

  // Kepler-Tor has side 0 and is therefore the ally; both swarms share side 1, so they fight
  // together and destroy_all concerns them alone.
  c.missions.push_back(make_mission(
      {"Zwei Fronten",
       "Mauerring",
       0.0f,
       {{"Kepler-Tor", 0, kMenschen},
        {"Schwarm Ost", 1, kSkarrniden},
        {"Schwarm Süd", 1, kSkarrniden}},
       {0, 2, 1, 3},
       {{4, 3}, {3, 2}},
       600.0f,
       150.0f,
       destroy_all(),
       kPresetNormal,
       kNormal,
       4},
      "Die Nachbarkolonie Kepler-Tor kämpft an unserer Seite, doch zwei Schwärme rücken von Osten "
      "und Süden gegen den Mauerring vor. Mit Trägerdock und Bombern kannst du ihre Nester "
      "knacken. Vernichte beide Schwärme.",
      {{2.0f, "Kepler-Tor ist bereit. Zwei Schwärme greifen an – halte zusammen!"},
       {25.0f, "Neu: Trägerdock (N) und Bomber gegen Gebäude (Forschung Belagerung)."}}));

  // Swarm and guardians share side 1, which is what makes them the allies the briefing describes.
  c.missions.push_back(make_mission(
      {"Nova Thule hält",
       "Canyon",
       0.0f,
       {{"Großschwarm", 1, kSkarrniden},
        {"Wächter-Kern", 1, kGuardians},
        {"Schwarm Omega", 1, kSkarrniden}},
       {0, 1, 2, 3},
       {{4, 4}, {7, 1}},
       800.0f,
       300.0f,
       destroy_all(),
       kPresetSchwer,
       kNormal,
       5},
      "Erwachte Guardian-Konstrukte haben sich mit den Skarrniden verbündet. Im großen Canyon "
      "fällt die Entscheidung über den Grenzsektor. Alle Technologien der Föderation stehen dir "
      "zur Verfügung – auch Schlachtschiffe.",
      {{2.0f, "Skarrniden und Guardians greifen gemeinsam an. Das ist die Entscheidungsschlacht."},
       {15.0f,
        "Alle Technologien sind freigegeben – erforsche Flaggschiffe für Schlachtschiffe."}}));
  return c;
}

CampaignDef skarrniden() {
  CampaignDef c;
  c.key = "skarrniden";
  c.faction = kSkarrniden;
  c.title = "Das Erwachen des Schwarms";
  c.description =
      "Tief im Nebel regt sich der Schwarm. Fremde Schiffe dringen in seine Brutgebiete ein und "
      "zapfen die Geysire an. Der Schwarm wird wachsen – und sich holen, was ihm gehört.";

  // The target of 1500 is repeated in the first message, so the two must be changed together.
  c.missions.push_back(make_mission(
      {"Der erste Puls",
       "Nebelsee",
       220.0f,
       {{"Bergbauposten Ceres", 1, kMenschen}},
       {0, 1},
       {{2, 3}},
       200.0f,
       0.0f,
       mine(1500.0f),
       kPresetLeicht,
       kPassiv,
       1},
      "Der Schwarm erwacht hungrig. Sammle Biomasse, um zu wachsen. Ein menschlicher "
      "Bergbauposten liegt in der Nähe, wehrt sich aber kaum.",
      {{2.0f, "Der Schwarm erwacht. Sammle 1500 Biomasse."},
       {20.0f, "Mehr Arbeiter sammeln schneller – die Hauptbasis brütet weitere aus."}}));

  // Three placements of kind 16 match the three refineries in the briefing. The message at 240
  // announces the first wave, which starts at the same second.
  c.missions.push_back(make_mission(
      {"Die Ernte",
       "Inselreich",
       0.0f,
       {{"Kolonie Inselreich", 1, kMenschen}},
       {0, 1},
       {{2, 5}},
       400.0f,
       0.0f,
       destroy_kind(16),
       kPresetNormal,
       kDefensiv,
       2},
      "Die Menschen haben Raffinerien an unseren Geysiren errichtet. Zerstöre alle drei "
      "Raffinerien – der Rest ihres Postens ist unwichtig.",
      {{2.0f, "Drei Raffinerien saugen unsere Geysire aus. Zerstöre sie."},
       {240.0f, "Die Menschen schicken Verstärkung."}},
      {{1, 240.0f, {{2, 5}, {3, 2}}}, {1, 480.0f, {{2, 6}, {3, 3}}}},
      {{1, 55.0f, 40.0f, 16}, {1, 55.0f, -40.0f, 16}, {1, -20.0f, 55.0f, 16}}));

  // Waves alternate between parties 1 and 2, though both are on side 1: the first number of a wave
  // names the party, not the side. The message at 420 leaves 180 of the 600 seconds, its "drei
  // Minuten".
  c.missions.push_back(make_mission(
      {"Gegen den Strom",
       "Festungen",
       0.0f,
       {{"Flotte Aurora", 1, kMenschen}, {"Flotte Boreas", 1, kMenschen}},
       {0, 1, 2},
       {{2, 5}, {4, 2}},
       500.0f,
       100.0f,
       survive(600.0f),
       kPresetNormal,
       kPassiv,
       3},
      "Zwei Menschenflotten wollen unser Nest hinter den Felsbögen ausräuchern. Halte zehn "
      "Minuten stand, dann ist die nächste Brut geschlüpft.",
      {{2.0f, "Zwei Flotten rücken an. Halte zehn Minuten stand."},
       {420.0f, "Die neue Brut regt sich – nur noch drei Minuten!"}},
      {{1, 100.0f, {{2, 5}, {3, 1}}},
       {2, 200.0f, {{2, 6}, {3, 2}}},
       {1, 300.0f, {{2, 6}, {3, 2}, {4, 2}}},
       {2, 400.0f, {{2, 8}, {4, 3}}},
       {1, 500.0f, {{2, 8}, {4, 3}, {6, 1}}},
       {2, 560.0f, {{2, 10}, {4, 4}, {7, 1}}}}));

  // Sides 1 and 2 differ from each other and from the player's 0, which gives the three-way fight
  // the texts promise. Giving both parties the same side would make them allies.
  c.missions.push_back(
      make_mission({"Wächter im Weg",
                    "Engpass",
                    420.0f,
                    {{"Wächter des Engpasses", 1, kGuardians}, {"Expedition Helios", 2, kMenschen}},
                    {0, 1, 2},
                    {{4, 3}, {2, 4}},
                    600.0f,
                    150.0f,
                    destroy_all(),
                    kPresetNormal,
                    kNormal,
                    4},
                   "Uralte Wächter-Konstrukte versperren den Engpass, und die Menschen nutzen die "
                   "Gelegenheit. Beide sind auch untereinander verfeindet – vernichte sie alle.",
                   {{2.0f, "Wächter und Menschen – jeder gegen jeden. Nutze ihr Chaos."},
                    {25.0f, "Neu: Trägerdock (N) für Schwarmträger und Bomber."}}));

  // The two human fleets share side 1 while the guardians stand alone on side 2, so the computer
  // players also fight among themselves.
  c.missions.push_back(make_mission(
      {"Die Flut",
       "Weite Leere",
       560.0f,
       {{"Föderationsflotte", 1, kMenschen},
        {"Imperiale Flotte", 1, kMenschen},
        {"Wächter-Kern", 2, kGuardians}},
       {0, 1, 2, 3},
       {{4, 4}, {7, 1}},
       800.0f,
       300.0f,
       destroy_all(),
       kPresetSchwer,
       kAggressiv,
       5},
      "Die Weite Leere ist das letzte Hindernis. Zwei Menschenflotten und ein Wächter-Kern stehen "
      "zwischen dem Schwarm und den Kernwelten. Entfessle alles, was der Schwarm hervorbringen "
      "kann.",
      {{2.0f, "Die Flut beginnt. Nichts darf den Schwarm aufhalten."}}));
  return c;
}

CampaignDef guardians() {
  CampaignDef c;
  c.key = "guardians";
  c.faction = kGuardians;
  c.title = "Die Rückkehr der Wächter";
  c.description =
      "Seit Jahrtausenden schlafen die Wächter-Konstrukte in ihren Ruinen. Nun wecken die Kämpfe "
      "zwischen Menschen und Skarrniden den Kern. Die alten Siegel müssen gehalten werden.";

  c.missions.push_back(make_mission(
      {"Reaktivierung",
       "Spirale",
       220.0f,
       {{"Spiralnest", 1, kSkarrniden}},
       {0, 1},
       {{2, 3}},
       300.0f,
       0.0f,
       destroy_all(),
       kPresetLeicht,
       kPassiv,
       1},
      "Der Wächter-Kern ist wieder aktiv, aber nur mit einem Bruchteil seiner Kraft. Ein "
      "Skarrniden-Nest hat sich auf der Spirale eingenistet. Baue eine Fertigung auf und lösche "
      "das Nest aus.",
      {{2.0f, "Kern aktiv. Ein Skarrniden-Nest liegt auf der Spirale."},
       {15.0f, "Baue mit den Konstrukteuren eine Fertigung (B) und erzeuge Kampfkonstrukte."}}));

  // The goal is a count, not a time, so the waves are not tied to an end; the last comes at 540.
  // The warning at 140 runs ten seconds ahead of the first wave at 150.
  c.missions.push_back(make_mission(
      {"Die Pylonen",
       "Kreuzweg",
       0.0f,
       {{"Schwarm am Kreuzweg", 1, kSkarrniden}},
       {0, 1},
       {{2, 3}, {3, 2}},
       450.0f,
       0.0f,
       build(4, 14),
       kPresetNormal,
       kPassiv,
       2},
      "Das Archiv auf dem Kreuzweg muss geschützt werden. Errichte vier Abwehr-Pylonen, während "
      "Skarrniden-Schwärme immer wieder angreifen.",
      {{2.0f, "Errichte vier Abwehr-Pylonen (T) um das Archiv."}, {140.0f, "Schwärme im Anflug!"}},
      {{1, 150.0f, {{2, 5}}},
       {1, 300.0f, {{2, 6}, {3, 2}}},
       {1, 420.0f, {{2, 8}, {3, 3}}},
       {1, 540.0f, {{2, 10}, {3, 4}, {4, 2}}}}));

  // This row's start order is {1, 0}, the reverse of the other missions with one party. The single
  // placement adds one structure of kind 10; the second main base in the briefing is not in this
  // list.
  c.missions.push_back(make_mission(
      {"Das Labyrinth",
       "Felsenlabyrinth",
       0.0f,
       {{"Plündererbund", 1, kMenschen}},
       {1, 0},
       {{2, 4}, {4, 2}},
       500.0f,
       100.0f,
       destroy_kind(10),
       kPresetNormal,
       kDefensiv,
       3},
      "Menschliche Plünderer haben sich mit zwei Hauptbasen in den Ruinen des Felsenlabyrinths "
      "festgesetzt. Zerstöre beide Hauptbasen – das Labor schaltet die alten Waffen wieder frei.",
      {{2.0f, "Zwei Hauptbasen der Plünderer – zerstöre beide."},
       {20.0f, "Ein Labor (L) erweckt alte Waffen- und Panzerungstechnik."}},
      {{1, 320.0f, {{2, 6}, {3, 3}}}}, {{1, 140.0f, 70.0f, 10}}));

  // Vega is listed first with side 0 as the ally, and both swarms share side 1.
  c.missions.push_back(make_mission(
      {"Bündnis auf Zeit",
       "Schlachtfeld",
       300.0f,
       {{"Kolonie Vega", 0, kMenschen},
        {"Schwarm Nord", 1, kSkarrniden},
        {"Schwarm West", 1, kSkarrniden}},
       {0, 2, 1, 3},
       {{4, 3}, {3, 2}},
       600.0f,
       150.0f,
       destroy_all(),
       kPresetNormal,
       kNormal,
       4},
      "Ausgerechnet die Menschen bitten um Hilfe: Zwei Skarrniden-Schwärme bedrohen beide Seiten. "
      "Ein Bündnis auf Zeit – vernichte die Schwärme gemeinsam mit der Kolonie Vega.",
      {{2.0f, "Kolonie Vega kämpft an deiner Seite – vorerst."},
       {25.0f, "Neu: Trägerdock (N) und Belagerungskonstrukte."}}));

  // All three parties share side 1, so unlike the swarm's last mission none of them fights
  // another.
  c.missions.push_back(make_mission(
      {"Das letzte Siegel",
       "Mauerring",
       560.0f,
       {{"Großschwarm", 1, kSkarrniden},
        {"Föderation", 1, kMenschen},
        {"Schwarm Omega", 1, kSkarrniden}},
       {0, 1, 2, 3},
       {{4, 4}, {7, 1}},
       800.0f,
       300.0f,
       destroy_all(),
       kPresetSchwer,
       kAggressiv,
       5},
      "Skarrniden und Menschen stürmen gemeinsam das letzte Siegel in der Mitte des Mauerrings. "
      "Der Kern gibt alle Kräfte frei. Wenn das Siegel fällt, fällt der Sektor.",
      {{2.0f, "Alle Kräfte des Kerns sind frei. Verteidige das letzte Siegel!"}}));
  return c;
}

}  // namespace

// The order matches the faction numbers 0, 1 and 2. The caller owns the returned copy and can
// change it without affecting later calls.
std::vector<CampaignDef> campaign_table() {
  std::vector<CampaignDef> table;
  table.reserve(3);
  table.push_back(menschen());
  table.push_back(skarrniden());
  table.push_back(guardians());
  return table;
}

// The index counts from zero and the id from one, so index 0 of "menschen" gives "menschen-1". The
// range is not checked here; mission_unlocked does that before it asks for an id.
std::string mission_id(const CampaignDef& campaign, std::uint64_t index) {
  return campaign.key + "-" + std::to_string(index + 1);
}

// Returns a prefix of one fixed order, so a later stage cannot lose what an earlier one had. Stage
// 2 adds 3, 14 and 16 to the first seven, making it the first stage to hold the kind 14 that
// build(4, 14) asks for.
std::vector<std::uint8_t> campaign_unit_unlocks(std::uint8_t stage) {
  // Stage by stage, each adding to the one before; stage 0 counts as 1, above 5 as 5.
  static constexpr std::array<std::uint8_t, 20> kOrder = {0, 1, 2,  9,  10, 11, 12, 3,  14, 16,
                                                          4, 6, 15, 17, 13, 7,  5,  18, 19, 8};
  // Prefix lengths indexed by stage. They must not fall from one stage to the next nor exceed the
  // size of kOrder, or the copy would run past its end.
  static constexpr std::array<std::size_t, 6> kCount = {7, 7, 10, 14, 19, 20};
  // The explicit type is needed because stage and 5 have different types. Stage 9, for example,
  // reads entry 5 and yields all 20.
  const std::size_t n = kCount[std::min<std::size_t>(stage, 5)];
  return {kOrder.begin(), kOrder.begin() + static_cast<std::ptrdiff_t>(n)};
}

// Works like the unit list, but stages 0 to 2 give an empty result. Stage 3 gives 0, 3 and 6,
// stage 4 adds 1, 4, 7 and 9, and stage 5 gives all 13.
std::vector<std::uint8_t> campaign_research_unlocks(std::uint8_t stage) {
  static constexpr std::array<std::uint8_t, 13> kOrder = {0, 3, 6, 1, 4, 7, 9, 2, 5, 8, 10, 11, 12};
  // A new entry in kOrder stays locked until a length here grows to include it.
  static constexpr std::array<std::size_t, 6> kCount = {0, 0, 0, 3, 7, 13};
  const std::size_t n = kCount[std::min<std::size_t>(stage, 5)];
  return {kOrder.begin(), kOrder.begin() + static_cast<std::ptrdiff_t>(n)};
}

}  // namespace campaign
