// Every screen within the window at every interface scale the settings offer: each menu page
// (with and without a parked match, the LAN page with the lobby chat beside it, the host's own
// lobby as it opens and one full of computers, the LAN page's status lines at their longest and
// quoting wide words from outside, games found whose hosts announce such words), the settings
// window on each tab, the HUD with and without a selection and with the selection panel at its
// fullest (production queues, research, a carrier's drones) and the map editor with its texts at
// their longest, laid out in the windows of common displays and in the smallest windows the
// interface room promises to fill at each scale. The scale goes through the settings as the player
// sets it. Every button and picture lies inside the window and inside whatever clips it, and every
// text is drawn whole there and clear of every other text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "campaign/campaign.hpp"
#include "editor/editor.hpp"
#include "editor/panel.hpp"
#include "engine/render/components.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/window_resources.hpp"
#include "hud/hud_world.hpp"
#include "input/hud_strip.hpp"
#include "lobbychat/lobbychat.hpp"
#include "maps/builtin.hpp"
#include "maps/map_files.hpp"
#include "net/session.hpp"
#include "settings/settings.hpp"
#include "settings_ui/settings_ui.hpp"
#include "sim/kinds.hpp"
#include "sim/production.hpp"
#include "sim/setup.hpp"
#include "ui/hud.hpp"
#include "util/unicode.hpp"
#include "world/main_cam.hpp"

namespace {

using engine::Entity;
using engine::ui::Rect;

constexpr float kSlack = 0.5f;

bool inside(const Rect& inner, const Rect& outer) {
  return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack &&
         inner.x + inner.w <= outer.x + outer.w + kSlack &&
         inner.y + inner.h <= outer.y + outer.h + kSlack;
}

bool overlap(const Rect& a, const Rect& b) {
  return a.x + kSlack < b.x + b.w && b.x + kSlack < a.x + a.w && a.y + kSlack < b.y + b.h &&
         b.y + kSlack < a.y + a.h;
}

std::string show(const Rect& r) {
  return "(" + std::to_string(int(r.x)) + ", " + std::to_string(int(r.y)) + ", " +
         std::to_string(int(r.w)) + " × " + std::to_string(int(r.h)) + ")";
}

std::string words(const engine::ui::Text& t) {
  std::string s;
  for (const auto& span : t.spans) s += span.text;
  return s;
}

struct Window {
  float width, height;
};

// The whole interface of the game in one headless world: the menu, the HUD and its layers,
// the lobby chat and the settings window, with the window and the main camera that the
// settings are applied to.
struct Screens : hud_test::HudWorld {
  Screens() {
    w.init_resource<settings::SettingsOpen>();
    w.init_resource<settings::SettingsUi>();
    w.insert_resource(sim::Paused{});
    settings::setup_settings_ui(w);
    lobbychat::setup_lobby_chat(w);
    w.apply_commands();
    w.spawn(engine::Camera{}, world::MainCam{});
    w.insert_resource(engine::PrimaryWindow{});
    w.resource<settings::Settings>().name = "Kommandant";
  }

  // The player's scale in the settings, carried over as the game does it.
  void set(Window win, float scale) {
    engine::PrimaryWindow& pw = w.resource<engine::PrimaryWindow>();
    pw.physical_width = static_cast<std::uint32_t>(win.width);
    pw.physical_height = static_cast<std::uint32_t>(win.height);
    w.resource<engine::ui::UiWindow>() = engine::ui::UiWindow{win.width, win.height, 1.0f, {}};
    w.resource<settings::Settings>().ui_scale = scale;
    settings::apply_settings(w);
    w.apply_commands();
  }

  void show_chat(bool on) {
    for (auto [node, panel] : w.query<engine::ui::Node, const lobbychat::ChatPanel>()) {
      node.display = on ? engine::ui::Display::Flex : engine::ui::Display::None;
    }
  }

  bool hidden(Entity e) {
    for (Entity a = e; !a.is_null(); a = w.parent(a)) {
      const auto* vis = w.get<engine::ui::Visibility>(a);
      if (vis && *vis == engine::ui::Visibility::Hidden) return true;
      if (vis && *vis == engine::ui::Visibility::Visible) return false;
    }
    return false;
  }

  // The boxes that cut what `e` draws: the window and every clipping ancestor.
  std::vector<Rect> clips(Entity e, Window win) {
    std::vector<Rect> out{{0.0f, 0.0f, win.width, win.height}};
    for (Entity a = w.parent(e); !a.is_null(); a = w.parent(a)) {
      const auto* node = w.get<engine::ui::Node>(a);
      const auto* c = w.get<engine::ui::ComputedNode>(a);
      if (!node || !c) continue;
      if (node->overflow_x == engine::ui::Overflow::Clip ||
          node->overflow_y == engine::ui::Overflow::Clip) {
        out.push_back(c->rect);
      }
    }
    return out;
  }

  bool under(Entity e, Entity root) {
    for (Entity a = e; !a.is_null(); a = w.parent(a)) {
      if (a == root) return true;
    }
    return false;
  }

  // Checks what is shown now; with `root` only what lies under it (a window over the rest).
  void check(Window win, const std::string& what, Entity root = {}) {
    layout();
    const float scale = w.resource<engine::ui::UiScale>().value;
    engine::ui::FontLibrary& fonts = w.resource<engine::ui::UiContext>().fonts();
    struct Drawn {
      Entity e;
      Rect r;
      std::string text;
    };
    std::vector<Drawn> texts;
    std::size_t buttons = 0;
    for (auto [e, c] : w.query<Entity, const engine::ui::ComputedNode>()) {
      if (!c.displayed || hidden(e) || (!root.is_null() && !under(e, root))) continue;
      if (w.has<engine::ui::Button>(e)) {
        ++buttons;
        for (const Rect& clip : clips(e, win)) {
          EXPECT_TRUE(inside(c.rect, clip))
              << what << ": button " << show(c.rect) << " outside " << show(clip);
        }
      }
      if (w.has<engine::ui::ImageNode>(e)) {
        for (const Rect& clip : clips(e, win)) {
          EXPECT_TRUE(inside(c.rect, clip))
              << what << ": picture " << show(c.rect) << " outside " << show(clip);
        }
      }
      const engine::ui::Text* text = w.get<engine::ui::Text>(e);
      if (text == nullptr || words(*text).empty()) continue;
      const engine::ui::Size size =
          engine::ui::measure_text(engine::ui::shape_text(fonts, *text, scale), c.rect.w);
      const Rect ink{c.rect.x, c.rect.y, size.w, size.h};
      for (const Rect& clip : clips(e, win)) {
        EXPECT_TRUE(inside(ink, clip))
            << what << ": \"" << words(*text) << "\" " << show(ink) << " cut by " << show(clip);
      }
      texts.push_back({e, ink, words(*text)});
    }
    EXPECT_GT(buttons, 0u) << what;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      for (std::size_t j = i + 1; j < texts.size(); ++j) {
        EXPECT_FALSE(overlap(texts[i].r, texts[j].r))
            << what << ": \"" << texts[i].text << "\" " << show(texts[i].r) << " and \""
            << texts[j].text << "\" " << show(texts[j].r);
      }
    }
  }
};

// The mission with the longest briefing, where the campaign page is tallest.
std::pair<std::uint64_t, std::uint64_t> longest_briefing() {
  std::pair<std::uint64_t, std::uint64_t> best{0, 0};
  std::size_t longest = 0;
  const std::vector<campaign::CampaignDef> table = campaign::campaign_table();
  for (std::uint64_t c = 0; c < table.size(); ++c) {
    for (std::uint64_t m = 0; m < table[c].missions.size(); ++m) {
      if (table[c].missions[m].briefing.size() > longest) {
        longest = table[c].missions[m].briefing.size();
        best = {c, m};
      }
    }
  }
  return best;
}

// The map with the longest description, where the set-up's map options are tallest.
std::uint64_t longest_description(const ui::MapList& list) {
  std::uint64_t best = 0;
  for (std::uint64_t i = 0; i < list.maps.size(); ++i) {
    if (list.maps[i].description.size() > list.maps[best].description.size()) best = i;
  }
  return best;
}

std::vector<net::LobbySlot> full_lobby() {
  std::vector<net::LobbySlot> slots(ui::kLobbySlots);
  slots[0].kind = net::SlotKind::Player;
  for (std::size_t s = 1; s < slots.size(); ++s) {
    slots[s].kind = net::SlotKind::Computer;
    slots[s].team = static_cast<std::uint8_t>(s % 4);
    slots[s].faction = static_cast<std::uint8_t>(s % 3);
  }
  return slots;
}

// The places of a lobby: as the host's own lobby opens (free places waiting for players) or
// every place taken, by computers of every faction and team.
enum class Places : std::uint8_t { AsOpened, Full };

// What the LAN page's status lines say: whatever the page says by itself, or at their longest
// with a system's or web server's words quoted, as they usually read or as a run of wide
// letters without a blank to break at.
enum class Status : std::uint8_t { Usual, Longest, Wide };

struct Page {
  const char* what;
  std::uint8_t tab;
  std::uint8_t net_page;
  bool hosting;
  bool games;  // eight games found
  bool chat;
  Places places = Places::Full;
  Status status = Status::Usual;
};

// The LAN page's status lines at their longest: the game's own words around a system's or the
// web server's text (`words`), quoted as the game quotes it. Where nobody hosts: the port
// advice on the first page; in the browser a join through the web server that failed and an
// unreachable internet lobby; in the host's lobby its address and a relay that does not answer.
void say_the_longest(ui::NetView& net, std::uint8_t net_page, std::string_view words) {
  const std::string outside = util::quoted_text(words);
  if (net.role == net::NetRole::HostLobby) {
    net.status = "Lobby offen – Mitspieler können beitreten.  Deine IP: 255.255.255.255";
    net.online_status = "Webserver antwortet nicht (" + outside + ") – versuche weiter …";
  } else if (net_page != 2) {
    net.status = net::port_taken_text(net::LAN_TCP_PORT, outside);
  } else {
    net.status = "Beitritt über den Webserver fehlgeschlagen: " + outside;
    net.online_status = "Internet-Lobby nicht erreichbar (" + outside + ")";
  }
}

// Games found whose hosts announce `words` as their name and map (and, online, as their
// version): each of the browser's rows quotes them.
void found_hostile(ui::NetView& net, const std::string& words) {
  for (net::FoundGame& game : net.found_lan) game.info = words;
  net.found_lan.pop_back();
  net.found_online.push_back({"raum", words, words, words, 1, 8});
}

// Letters wider than most, with a blank nowhere: such words cannot wrap.
constexpr std::string_view kWideLetters = "WM@";

void check_menu(Screens& s, Window win, const std::string& at, const std::vector<Page>& pages) {
  const auto [campaign, mission] = longest_briefing();
  ui::NetView found;
  for (int i = 0; i < 8; ++i) {
    found.found_lan.push_back(
        {"192.168.178." + std::to_string(20 + i), "Kommandantin Ärger · Zwillingsringe", 0.0f});
  }
  ui::NetView hosting;
  hosting.role = net::NetRole::HostLobby;
  hosting.status = "Lobby offen – Mitspieler können beitreten.";
  s.phase(sim::Phase::Menu);
  for (const bool parked : {false, true}) {
    s.game().set_aside.reset();
    if (parked) s.game().set_aside = sim::SetAside{};
    for (const Page& p : pages) {
      ui::UiState& st = s.state();
      st.menu_tab = p.tab;
      st.net_page = p.net_page;
      st.campaign_index = campaign;
      st.mission_index = mission;
      st.lobby_slots = p.places == Places::Full ? full_lobby() : ui::default_lobby_slots();
      st.map_index = longest_description(s.w.resource<ui::MapList>());
      s.show_chat(p.chat);
      const ui::NetView idle;
      const ui::NetView net = p.hosting ? hosting : p.games ? found : idle;
      // Each page once, a page of wide words once with each of the letters.
      std::vector<std::pair<std::string, ui::NetView>> says;
      if (p.status == Status::Wide) {
        for (const char letter : kWideLetters) {
          ui::NetView wide = net;
          const std::string words(100, letter);
          if (p.games) {
            found_hostile(wide, words);
          } else {
            say_the_longest(wide, p.net_page, words);
          }
          says.emplace_back(std::string(", 100 × ") + letter, wide);
        }
      } else {
        says.emplace_back("", net);
        if (p.status == Status::Longest) {
          say_the_longest(says.back().second, p.net_page,
                          "Failed to connect to vantorquel.example.org port 443 after 5001 ms: "
                          "Couldn't connect to server");
        }
      }
      for (const auto& [what, said] : says) {
        s.frame(said);
        s.check(win, at + " " + p.what + what + (parked ? " mit geparkter Partie" : ""));
      }
    }
  }
  s.show_chat(false);
}

void check_settings(Screens& s, Window win, const std::string& at) {
  s.phase(sim::Phase::Menu);
  s.w.resource<settings::SettingsOpen>().open = true;
  Entity root;
  for (auto [e, n] : s.w.query<Entity, const settings::SNode>()) {
    if (!n.tab) root = e;
  }
  ASSERT_FALSE(root.is_null());
  for (std::uint32_t tab = 0; tab < settings::kSettingsTabCount; ++tab) {
    s.w.resource<settings::SettingsUi>().tab = tab;
    settings::settings_ui_update(s.w);
    s.check(win, at + " EINSTELLUNGEN Reiter " + std::to_string(tab), root);
  }
  s.w.resource<settings::SettingsOpen>().open = false;
  settings::settings_ui_update(s.w);
}

std::size_t letters(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// One object selected alone, with the faction and research of the local player it belongs to.
struct PanelState {
  std::string what;
  std::uint8_t faction;
  std::uint32_t research;
  std::uint64_t object;
};

// The single selections whose panels say most: each producing structure of each faction with a
// full queue of its longest-named product, waiting for room and in production; each lab at its
// longest-named research with everything else researched; each carrier with all its drones out.
std::vector<PanelState> fullest_panels(sim::GameRes& g) {
  constexpr std::uint32_t kEverything = (1u << sim::kResearchCount) - 1;
  std::vector<PanelState> out;
  float x = -200.0f;
  for (std::uint8_t f = 0; f < sim::kFactionCount; ++f) {
    const std::string faction(sim::faction_name(f));
    for (sim::ObjectKind k = 0; k < sim::kKindCount; ++k) {
      const std::span<const sim::ObjectKind> products = sim::produced_kinds(k);
      if (products.empty()) continue;
      const sim::ObjectKind longest = *std::max_element(
          products.begin(), products.end(), [&](sim::ObjectKind a, sim::ObjectKind b) {
            return letters(sim::kind_name(f, a)) < letters(sim::kind_name(f, b));
          });
      for (const bool producing : {false, true}) {
        const std::uint64_t i = sim::spawn_structure(g, 0, f, k, x += 30.0f, 60, true);
        g.objects[i].queue.assign(sim::kQueueLimit, sim::QueueEntry{longest, 0.0f});
        g.objects[i].producing = producing;
        g.objects[i].work_progress = 1.0f;
        out.push_back({" " + std::string(sim::kind_name(f, k)) + " (" + faction + ") " +
                           (producing ? "produziert " : "wartet auf ") +
                           std::string(sim::kind_name(f, longest)),
                       f, 0, i});
      }
    }
    sim::ResearchType longest = 0;
    for (sim::ResearchType t = 0; t < sim::kResearchCount; ++t) {
      if (sim::research_building(t) == sim::kKindLab &&
          letters(sim::research_name(f, t)) > letters(sim::research_name(f, longest))) {
        longest = t;
      }
    }
    const std::uint64_t lab = sim::spawn_structure(g, 0, f, sim::kKindLab, x += 30.0f, 60, true);
    g.objects[lab].researching = true;
    g.objects[lab].research_type = longest;
    g.objects[lab].work_progress = 1.0f;
    out.push_back({" Forschung (" + faction + ") an " + std::string(sim::research_name(f, longest)),
                   f, kEverything & ~(1u << longest), lab});
    // As many drones as the carrier holds with every research.
    constexpr int kDrones[] = {10, 16, 9};
    const std::uint64_t carrier = sim::spawn_ship(g, 0, f, sim::kKindCarrier, x += 30.0f, 90);
    for (int d = 0; d < kDrones[f]; ++d) {
      const std::uint64_t drone = sim::spawn_ship(g, 0, f, sim::kKindDrone, x, 100);
      g.objects[carrier].drones.push_back(drone);
    }
    out.push_back({" Träger (" + faction + ") mit Drohnen", f, kEverything, carrier});
  }
  return out;
}

void check_hud(Screens& s, Window win, const std::string& at) {
  s.phase(sim::Phase::Playing);
  sim::GameRes& g = s.game();
  g.set_aside.reset();
  g.objects.clear();
  g.selection.clear();
  const std::uint64_t base = sim::spawn_structure(g, 0, 0, sim::kKindMainBase, -60, -60, true);
  const std::uint64_t ship = sim::spawn_ship(g, 0, 0, sim::kKindBattleship, 0, 0);
  std::vector<std::uint64_t> group;
  for (int i = 0; i < 12; ++i) {
    group.push_back(
        sim::spawn_ship(g, 0, 0, i % 2 ? sim::kKindGunship : sim::kKindBomber, float(10 * i), 30));
  }
  const std::pair<const char*, std::vector<std::uint64_t>> selections[] = {
      {" HUD ohne Auswahl", {}},
      {" HUD mit einem Schiff", {ship}},
      {" HUD mit einem Gebäude", {base}},
      {" HUD mit zwölf Schiffen", group},
  };
  for (const auto& [what, selection] : selections) {
    for (auto& o : g.objects) o.selected = false;
    g.selection = selection;
    for (std::uint64_t i : g.selection) g.objects[i].selected = true;
    s.rebuild();
    s.check(win, at + what);
  }
  for (const PanelState& p : fullest_panels(g)) {
    for (auto& o : g.objects) o.selected = false;
    g.players[0].faction = p.faction;
    g.players[0].research = p.research;
    g.selection = {p.object};
    g.objects[p.object].selected = true;
    s.rebuild();
    s.check(win, at + p.what);
  }
  g.players[0].faction = 0;
  g.players[0].research = 0;
}

// A loaded map's name as long as a map file holds, of the widest letters, with every count at
// four digits and the longest reason it cannot be played yet.
maps::MapDef longest_editor_map() {
  maps::MapDef map;
  map.name = std::string(40, 'W');
  for (int i = 0; i < 8; ++i) {
    map.starts.push_back({-280.0f + 80.0f * static_cast<float>(i), 0.0f});
  }
  map.fields.assign(4096, {200.0f, 200.0f, 8, 1300.0f, false});
  map.gas.assign(4096, {200.0f, -200.0f, 2400.0f});
  map.walls.assign(4096, {{-280.0f, 0.0f}, {-280.0f, 0.0f}, 10.0f});  // on the first start
  return map;
}

// The longest status lines the editor sets: a map of that name loaded and saved under its
// last free file name, the save refused because every file name of it holds another map, each
// shown whole, and a maps folder that cannot be made, deep down in a path of wide letters,
// shown cut.
struct EditorStatus {
  std::string text;
  bool whole;
};

std::vector<EditorStatus> longest_editor_statuses(const std::string& name) {
  const std::string stem = maps::map_file_stem(name);
  std::string folder;
  for (int i = 0; i < 20; ++i) folder += "/" + std::string(10, 'W');
  return {
      {"Geladen: " + name, true},
      {"Gespeichert: " + stem + "_100.vqmap", true},
      {"Speichern fehlgeschlagen: " + stem + ".vqmap bis " + stem +
           "_100.vqmap halten schon andere Karten.",
       true},
      {"Ordner " + folder + "/maps: Permission denied", false},
  };
}

engine::ui::Rect ink_of(Screens& s, const engine::ui::Text& text, const Rect& box) {
  engine::ui::FontLibrary& fonts = s.w.resource<engine::ui::UiContext>().fonts();
  const float scale = s.w.resource<engine::ui::UiScale>().value;
  const engine::ui::Size size =
      engine::ui::measure_text(engine::ui::shape_text(fonts, text, scale), box.w);
  return {box.x, box.y, size.w, size.h};
}

// The map editor over the preview of its map, its texts at their longest: besides what every
// screen keeps, its column holds its buttons and texts and lies clear of the HUD's bars where
// they are drawn.
void check_editor(Screens& s, Window win, const std::string& at) {
  const sim::GameRes match = s.game();
  s.phase(sim::Phase::Playing);
  Entity root;
  for (auto [e, marker] : s.w.query<Entity, const editor::ERoot>()) root = e;
  if (root.is_null()) {
    editor::setup_editor_ui(s.w);
    s.w.apply_commands();
    for (auto [e, marker] : s.w.query<Entity, const editor::ERoot>()) root = e;
  }
  editor::EditorState& state = s.w.insert_resource(editor::EditorState{});
  editor::open_in_editor(state, s.game(), maps::builtin_maps().front());
  state.map = longest_editor_map();
  state.name_editing = true;
  for (const EditorStatus& status : longest_editor_statuses(state.map.name)) {
    state.status = status.text;
    editor::editor_ui(s.w);
    s.rebuild();
    const std::string what = at + " KARTENEDITOR mit \"" + status.text.substr(0, 24) + "…\"";
    s.check(win, what);
    for (auto [text, slot] : s.w.query<const engine::ui::Text, const editor::EText>()) {
      if (slot.slot != 4) continue;
      const std::string shown = words(text);
      EXPECT_EQ(shown == status.text, status.whole) << what << ": \"" << shown << "\"";
      EXPECT_EQ(shown.ends_with("…"), !status.whole) << what << ": \"" << shown << "\"";
    }
    const auto* column = s.w.get<engine::ui::ComputedNode>(root);
    ASSERT_TRUE(column != nullptr && column->displayed) << what;
    const Rect panel = column->rect;
    for (auto [e, c] : s.w.query<Entity, const engine::ui::ComputedNode>()) {
      if (!c.displayed || e == root || !s.under(e, root)) continue;
      if (s.w.has<engine::ui::Button>(e)) {
        EXPECT_TRUE(inside(c.rect, panel))
            << what << ": button " << show(c.rect) << " outside the column " << show(panel);
      }
      if (const auto* text = s.w.get<engine::ui::Text>(e)) {
        const Rect ink = ink_of(s, *text, c.rect);
        EXPECT_TRUE(inside(ink, panel)) << what << ": \"" << words(*text) << "\" " << show(ink)
                                        << " outside the column " << show(panel);
      }
    }
    for (auto [bar, c] : s.w.query<const input::HudBar, const engine::ui::ComputedNode>()) {
      EXPECT_TRUE(c.displayed) << what;
      EXPECT_FALSE(overlap(panel, c.rect))
          << what << ": the column " << show(panel) << " on the HUD's bar " << show(c.rect);
    }
  }
  s.game() = match;
  editor::editor_ui(s.w);
  s.w.remove_resource<editor::EditorState>();
}

// The pages as a new player meets them; the lobby chat stands beside the LAN page, except in a
// lobby, whose set-up takes the whole page.
const std::vector<Page> kPages = {
    {"KAMPAGNE", 0, 0, false, false, false},
    {"EINZELSPIELER", 1, 0, false, false, false},
    {"LAN-SPIEL", 2, 0, false, false, true},
    {"LAN-SPIEL, SPIEL SUCHEN", 2, 2, false, false, true},
    {"LAN-SPIEL, acht Spiele gefunden", 2, 2, false, true, true},
    {"LAN-SPIEL, eigene Lobby wie sie öffnet", 2, 1, true, false, false, Places::AsOpened},
    {"LAN-SPIEL, eigene Lobby voller Computer", 2, 1, true, false, false},
    {"LAN-SPIEL, Port belegt", 2, 0, false, false, true, Places::Full, Status::Longest},
    {"LAN-SPIEL, SPIEL SUCHEN, Verbindung gescheitert", 2, 2, false, false, true, Places::Full,
     Status::Longest},
    {"LAN-SPIEL, eigene Lobby voller Computer, Webserver stumm", 2, 1, true, false, false,
     Places::Full, Status::Longest},
    {"LAN-SPIEL, Port belegt", 2, 0, false, false, true, Places::Full, Status::Wide},
    {"LAN-SPIEL, SPIEL SUCHEN, Verbindung gescheitert", 2, 2, false, false, true, Places::Full,
     Status::Wide},
    {"LAN-SPIEL, acht Spiele gefunden, Hosts mit breiten Namen", 2, 2, false, true, true,
     Places::Full, Status::Wide},
    {"LAN-SPIEL, eigene Lobby voller Computer, Webserver stumm", 2, 1, true, false, false,
     Places::Full, Status::Wide},
    {"STEUERUNG", 3, 0, false, false, false},
};

void check_everything(const std::vector<Window>& windows) {
  for (const Window win : windows) {
    Screens s;
    for (const float scale : settings::kUiScaleSteps) {
      s.set(win, scale);
      const std::string at = std::to_string(int(win.width)) + " × " +
                             std::to_string(int(win.height)) + " bei " +
                             std::to_string(int(scale * 100.0f + 0.5f)) + " %:";
      check_menu(s, win, at, kPages);
      check_settings(s, win, at);
      check_hud(s, win, at);
      check_editor(s, win, at);
    }
  }
}

// Windows and full screens of common displays, 16:9, 16:10 and 5:4, and the small displays
// narrower or lower than the room at the smallest scale.
TEST(ScreenFit, EveryScreenFitsTheWindowsOfCommonDisplaysAtEveryOfferedScale) {
  check_everything({{1280.0f, 720.0f},
                    {1280.0f, 800.0f},
                    {1366.0f, 768.0f},
                    {1440.0f, 900.0f},
                    {1600.0f, 900.0f},
                    {1680.0f, 1050.0f},
                    {1920.0f, 1080.0f},
                    {1920.0f, 1200.0f},
                    {2560.0f, 1080.0f},
                    {2560.0f, 1440.0f},
                    {2560.0f, 1600.0f},
                    {1280.0f, 1024.0f},
                    {1024.0f, 768.0f},
                    {1024.0f, 600.0f}});
}

// The interface room at each offered scale is the smallest window that scale is used in
// whole, and the smallest window the game lets the player shrink it to is the room at the
// smallest scale: each holds every screen, at every scale the player may have chosen.
TEST(ScreenFit, EveryScreenFitsTheInterfaceRoomAtEachOfferedScale) {
  std::vector<Window> windows;
  for (const float scale : settings::kUiScaleSteps) {
    windows.push_back(
        {std::ceil(settings::kUiRoomWidth * scale), std::ceil(settings::kUiRoomHeight * scale)});
  }
  EXPECT_EQ(settings::kMinWindowWidth, static_cast<int>(windows.front().width));
  EXPECT_EQ(settings::kMinWindowHeight, static_cast<int>(windows.front().height));
  check_everything(windows);
}

}  // namespace
