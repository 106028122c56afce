#pragma once
// The game's fifty systems as data: one row per system with its place and its order
// constraints, and the registration that turns the rows into the engine's schedules.
//
// A row whose module has not landed yet has no function. When a registered system orders
// itself against such a row of chain B or C, the row is registered as an empty anchor in its
// chain, so every order the table implies among the landed systems holds exactly and the engine
// never sees an unknown name. Rows nobody names stay out of the schedule.
#include <string_view>
#include <vector>

#include "engine/app/app.hpp"

namespace shell {

enum class Place : unsigned char {
  GroupA,   // per-frame, registered early with individual constraints
  Startup,  // once before the first frame, in no particular order
  ChainB,   // the screens' per-frame chain
  ChainC,   // the main per-frame chain
};

struct SystemRow {
  std::string_view name;  // as the engine knows it: "input::camera_system", "sim_system"
  Place place = Place::GroupA;
  // Position in chain B or C (1-based); in group A the registration the row belongs to, rows
  // of one registration forming a chain in table order; 0 for start-up rows.
  int index = 0;
  std::string_view before;  // every member of the row's registration runs before this system
  std::string_view after;   // ... and after this one
  engine::SystemFn run;     // empty while the system's module has not landed
};

// Every system of the game in registration order: group A, the start-up systems, chain B,
// chain C.
std::vector<SystemRow> system_table();

// Group A (registered between the match resources and the others).
void register_group_a(engine::App& app, const std::vector<SystemRow>& table);
// The start-up systems, chain B and chain C (registered after every resource).
void register_startup_and_chains(engine::App& app, const std::vector<SystemRow>& table);

}  // namespace shell
