#pragma once
// A hand-built match for rule tests: players and objects placed exactly where a test wants
// them, with the stats their kind, faction and research give.
#include <cstdint>
#include <string>
#include <vector>

#include "sim/game_res.hpp"
#include "sim/kinds.hpp"

namespace combat_test {

struct SmallMatch {
  sim::GameRes game;

  // Every player hears its messages, as the host keeps those of remote humans.
  std::uint64_t add_player(sim::Faction faction, std::uint8_t team, float money = 100.0f,
                           float gas = 0.0f) {
    const std::uint64_t index = game.players.size();
    sim::Player p;
    p.money = money;
    p.gas = gas;
    p.faction = faction;
    p.team = team;
    game.players.push_back(p);
    game.stats.emplace_back();
    if (index != game.local_player) game.remote_humans.push_back(index);
    return index;
  }

  std::uint64_t add(std::uint64_t owner, sim::ObjectKind kind, float x, float z,
                    bool finished = true) {
    const sim::Player& p = game.players.at(owner);
    const sim::LiveStats s = sim::live_stats(p.faction, kind, p.research);
    sim::SimObject o;
    o.owner = owner;
    o.faction = p.faction;
    o.kind = kind;
    o.pos = {x, z};
    o.max_hull = s.max_hull;
    o.max_shield = s.max_shield;
    o.hull = finished ? s.max_hull : 0.1f * s.max_hull;
    o.shield = finished ? s.max_shield : 0.0f;
    o.speed = s.speed;
    o.damage = s.damage;
    o.range = s.range;
    o.interval = s.interval;
    o.sight = s.sight;
    o.radius = s.radius;
    o.alive = true;
    o.finished = finished;
    o.build_progress = finished ? 1.0f : 0.0f;
    game.objects.push_back(o);
    return game.objects.size() - 1;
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
