#pragma once
// Weapon muzzle points of the ship designs. The design builder publishes them once for the
// whole process; from then on they are only read (by `fire_weapon`), so no lock is needed.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "util/vec.hpp"

namespace sim {

struct MuzzlePoint {
  util::Vec3 position;  // model space: +y up, +z forward
  float reach = 0.0f;   // how far ahead of the point a shot starts, toward its target
  friend bool operator==(const MuzzlePoint&, const MuzzlePoint&) = default;
};

// (faction, kind) -> the design's muzzle points, in the order shots cycle through them.
using MuzzleTable = std::map<std::pair<std::uint8_t, std::uint8_t>, std::vector<MuzzlePoint>>;

// Sets the table if no table is set yet and returns true; a later call drops its table and
// returns false. Safe to call from any thread.
bool publish_muzzle_table(MuzzleTable table);

// The published table, or null before the first publish.
const MuzzleTable* muzzle_table();

// The muzzle points of one design; empty when no table is set or it has none for the design.
const std::vector<MuzzlePoint>& muzzle_points(std::uint8_t faction, std::uint8_t kind);

}  // namespace sim
