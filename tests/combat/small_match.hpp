#pragma once
// A hand-built match for rule tests: players and objects placed exactly where a test wants
// them, spawned as the match spawns them.
#include <cstdint>
#include <string>
#include <vector>

#include "sim/game_res.hpp"
#include "sim/kinds.hpp"
#include "sim/setup.hpp"
#include "support/hand_match.hpp"

namespace combat_test {

struct SmallMatch {
  sim::GameRes game;

  // Every player hears its messages, as the host keeps those of remote humans.
  std::uint64_t add_player(sim::Faction faction, std::uint8_t team, float money = 100.0f,
                           float gas = 0.0f) {
    const std::uint64_t index = vq_test::add_player(game, faction, team, money, gas);
    if (index != game.local_player) game.remote_humans.push_back(index);
    return index;
  }

  // Ships come level, facing +z, without bob and ready to fire and to launch drones, so that
  // tests can name the exact points their shots start from and what happens in the first pass.
  std::uint64_t add(std::uint64_t owner, sim::ObjectKind kind, float x, float z,
                    bool finished = true) {
    const std::uint64_t i = vq_test::add_level_object(game, owner, kind, x, z, finished);
    if (!sim::is_structure(kind)) {
      sim::SimObject& o = game.objects[i];
      o.heading = o.cooldown = o.drone_timer = 0.0f;
    }
    return i;
  }

  sim::SimObject& obj(std::uint64_t i) { return game.objects.at(i); }
  sim::Player& player(std::uint64_t i) { return game.players.at(i); }

  std::vector<std::string> texts_for(std::uint64_t player) const {
    std::vector<std::string> out;
    for (const sim::PlayerMessage& m : game.messages) {
      if (m.player == player) out.push_back(m.text);
    }
    return out;
  }
};

}  // namespace combat_test
