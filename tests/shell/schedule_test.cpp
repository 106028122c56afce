/*
 * Checks the game's system table against lists and orders written out by hand. One test compares
 * the rows' names and sequence and looks up the names used in their constraints. The other
 * replaces the systems with stubs that record their names, runs a single update for several sets
 * of missing systems, and compares the recorded calls with the closed set of orders. A change to
 * the table's rows or constraints therefore has to be repeated in the lists or in the order
 * function here.
 */
#include "main/schedule.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The game's systems and their order, written out here on their own so that the table is
// checked against them rather than against itself.
const std::vector<std::string> kGroupA = {
    "menu_bg::menu_bg_system",      "ui::map_preview_system",   "online::online_system",
    "thumbs::thumbnail_system",     "devshot::devshot_resume",  "lobbychat::lobby_chat_input",
    "lobbychat::lobby_chat_system", "world::model_io_system",   "world::build_site_system",
    "world::assemble_system",       "world::build_deco_system",
};
// The sequence counts only for the table's rows; the calls at start-up are compared without regard
// to order.
const std::vector<std::string> kStartup = {
    "world::setup_world",          "ui::setup_ui",
    "settings::setup_settings_ui", "chat::setup_chat",
    "editor::setup_editor_ui",     "updater::setup_update_ui",
    "lobbychat::setup_lobby_chat", "setup_gizmos",
};
// Each entry must run before the next one, as in chain C below; group A above has no such order of
// its own.
const std::vector<std::string> kChainB = {
    "settings::settings_keys",
    "settings::settings_buttons",
    "settings::settings_ui_update",
    "settings::apply_settings",
    "chat::chat_keys",
    "chat::chat_ui",
    "editor::editor_keys",
    "editor::editor_buttons",
    "editor::editor_mouse",
    "editor::editor_ui",
    "updater::update_ui_system",
};
const std::vector<std::string> kChainC = {
    "set_window_icon",      "devshot::devshot_system",
    "ui::ip_typing",        "ui::ui_buttons",
    "input::camera_system", "input::input_system",
    "sim_system",           "net::net_system",
    "ui::phase_system",     "world::sync_world",
    "world::spin_system",   "world::sway_system",
    "world::partfx_system", "world::fx_system",
    "world::fog_system",    "world::terrain_system",
    "input::gizmo_system",  "ui::bars_system",
    "ui::ui_update",        "ui::minimap_system",
};

// Every "runs before" of the per-frame systems, transitively closed.
std::set<std::pair<std::string, std::string>> per_frame_orders() {
  std::vector<std::pair<std::string, std::string>> direct;
  for (const auto* chain : {&kChainB, &kChainC}) {
    for (std::size_t i = 0; i + 1 < chain->size(); ++i) {
      direct.emplace_back((*chain)[i], (*chain)[i + 1]);
    }
  }
  // Chain B has to be through before the typing system, but it has no order against the two
  // systems that come before that one in chain C.
  for (const std::string& b : kChainB) direct.emplace_back(b, "ui::ip_typing");
  direct.emplace_back("lobbychat::lobby_chat_input", "lobbychat::lobby_chat_system");
  direct.emplace_back("lobbychat::lobby_chat_input", "ui::ip_typing");
  direct.emplace_back("lobbychat::lobby_chat_system", "ui::ip_typing");
  direct.emplace_back("devshot::devshot_resume", "ui::ui_buttons");
  direct.emplace_back("menu_bg::menu_bg_system", "input::camera_system");
  direct.emplace_back("settings::settings_buttons", "world::model_io_system");
  direct.emplace_back("world::model_io_system", "world::sync_world");
  const std::vector<std::string> trio = {"world::build_site_system", "world::assemble_system",
                                         "world::build_deco_system"};
  direct.emplace_back(trio[0], trio[1]);
  direct.emplace_back(trio[1], trio[2]);
  // The three run one after another between sync_world and partfx_system. Their place among the
  // chain C systems in that gap, such as spin_system, is left open.
  for (const std::string& t : trio) {
    direct.emplace_back("world::sync_world", t);
    direct.emplace_back(t, "world::partfx_system");
  }
  direct.emplace_back("online::online_system", "ui::ui_update");
  direct.emplace_back("ui::ui_update", "ui::map_preview_system");

  std::set<std::pair<std::string, std::string>> closed(direct.begin(), direct.end());
  // Passes repeat until one adds no new pair. From settings_buttons before model_io_system and
  // model_io_system before sync_world follows settings_buttons before sync_world, which must hold
  // even when model_io_system is missing. The loops walk copies because the set grows meanwhile. A
  // cycle in the orders would yield a pair of a system with itself, which the position check could
  // not meet.
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [a, b] : std::vector(closed.begin(), closed.end())) {
      for (const auto& [c, d] : std::vector(closed.begin(), closed.end())) {
        if (b == c) grew |= closed.emplace(a, d).second;
      }
    }
  }
  return closed;
}

// Kept as a resource in the world, so that the stubs can reach it and the result can be copied out
// after the update.
struct Calls {
  std::vector<std::string> startup;
  std::vector<std::string> frame;
};

// The real table with a recording stub in every row but the `missing` ones, registered the
// way the game registers it; returns the calls of the start-up and the first frame.
Calls run_table(const std::set<std::string>& missing) {
  std::vector<shell::SystemRow> table = shell::system_table();
  for (shell::SystemRow& row : table) {
    const std::string name(row.name);
    // A row without a function stands for a system that has not landed; its name and constraints
    // stay in the table.
    row.run = nullptr;
    if (missing.count(name)) continue;
    // The stub holds its own copy of the name, since it runs after this loop has ended. Frame
    // number 0 marks the calls of the start-up schedule.
    row.run = [name](engine::World& w) {
      Calls& calls = w.resource<Calls>();
      (w.resource<engine::Time>().frame == 0 ? calls.startup : calls.frame).push_back(name);
    };
  }
  engine::App app;
  app.init_resource<Calls>();
  shell::register_group_a(app, table);
  shell::register_startup_and_chains(app, table);
  // One update covers both the start-up and the first frame.
  app.update(0.02f);
  return app.world().resource<Calls>();
}

TEST(SystemTable, FiftySystemsInRegistrationOrder) {
  std::vector<std::string> expected;
  for (const auto* part : {&kGroupA, &kStartup, &kChainB, &kChainC}) {
    expected.insert(expected.end(), part->begin(), part->end());
  }
  std::vector<std::string> names;
  for (const shell::SystemRow& row : shell::system_table()) names.emplace_back(row.name);
  EXPECT_EQ(names, expected);
  // The set drops duplicates, so a size of 50 also shows that no name occurs twice.
  const std::set<std::string> known(names.begin(), names.end());
  ASSERT_EQ(known.size(), 50u);
  // A misspelt constraint would only show once its system lands.
  for (const shell::SystemRow& row : shell::system_table()) {
    // An empty name means that the row has no constraint on that side.
    for (std::string_view other : {row.before, row.after}) {
      if (!other.empty()) {
        EXPECT_TRUE(known.count(std::string(other))) << row.name << ": " << other;
      }
    }
  }
}

TEST(SystemTable, ResolvesAndKeepsEveryImpliedOrderWhateverHasLanded) {
  const auto orders = per_frame_orders();
  std::vector<std::string> everything;
  for (const auto* part : {&kGroupA, &kStartup, &kChainB, &kChainC}) {
    everything.insert(everything.end(), part->begin(), part->end());
  }
  std::set<std::string> all_but_shell(everything.begin(), everything.end());
  // Taking these three out of the missing set leaves them as the rows that run: two per frame and
  // one at start-up.
  for (const char* own : {"set_window_icon", "sim_system", "setup_gizmos"}) {
    all_but_shell.erase(own);
  }
  // Takes the even positions, so 25 of the 50 systems are missing and many chain neighbours lose
  // their direct link.
  std::set<std::string> every_other;
  for (std::size_t i = 0; i < everything.size(); i += 2) every_other.insert(everything[i]);
  std::set<std::string> chain_c(kChainC.begin(), kChainC.end());

  // Each set names the systems left out, not the ones that run. Without sync_world, for instance,
  // model_io_system must still come before build_site_system, though the two are linked only
  // through the missing one.
  const std::vector<std::pair<const char*, std::set<std::string>>> cases = {
      {"all fifty", {}},
      {"without IP typing and world mirroring", {"ui::ip_typing", "world::sync_world"}},
      {"without the ends of constraints",
       {"settings::settings_buttons", "world::partfx_system", "ui::ui_update",
        "input::camera_system", "ui::ui_buttons"}},
      {"only the shell's own systems", all_but_shell},
      {"every other row", every_other},
      {"without chain C", chain_c},
  };
  for (const auto& [label, missing] : cases) {
    SCOPED_TRACE(label);
    const Calls calls = run_table(missing);

    std::vector<std::string> startup_expected;
    for (const std::string& s : kStartup) {
      if (!missing.count(s)) startup_expected.push_back(s);
    }
    std::vector<std::string> startup = calls.startup;
    // Both lists are sorted because only the set of start-up calls matters here, including how
    // often each occurs.
    std::sort(startup.begin(), startup.end());
    std::sort(startup_expected.begin(), startup_expected.end());
    EXPECT_EQ(startup, startup_expected);

    std::map<std::string, std::size_t> position;
    for (std::size_t i = 0; i < calls.frame.size(); ++i) {
      EXPECT_TRUE(position.emplace(calls.frame[i], i).second) << calls.frame[i] << " ran twice";
    }
    std::size_t landed = 0;
    for (const auto* part : {&kGroupA, &kChainB, &kChainC}) {
      for (const std::string& s : *part) {
        if (missing.count(s)) continue;
        ++landed;
        EXPECT_TRUE(position.count(s)) << s << " did not run";
      }
    }
    // With no repeats and every expected name found, an equal count rules out extra calls, such as
    // one from a missing system. With nothing missing it is 11 + 11 + 20 = 42.
    EXPECT_EQ(calls.frame.size(), landed);
    for (const auto& [first, second] : orders) {
      // Pairs with a missing side are skipped before the lookup below, where operator[] would
      // insert an absent name at position 0.
      if (!position.count(first) || !position.count(second)) continue;
      EXPECT_LT(position[first], position[second]) << first << " before " << second;
    }
  }
}

}  // namespace
