#pragma once
// The navigation grid of a match: which cells a ship may not fly through, and the cache of
// flow fields that ships share when they head for the same goal cell.
#include <cstdint>
#include <vector>

namespace nav {

// One entry of a flow field's open list: a cell waiting to be settled at that cost.
struct OpenEntry {
  // 32 bits are plenty for a grid of at most a few hundred cells per side, and keep an entry at
  // 8 bytes: the heap is what a search spends most of its time in.
  std::uint32_t cell = 0;
  float cost = 0.0f;
  friend bool operator==(const OpenEntry&, const OpenEntry&) = default;
};

// A resumable Dijkstra search from one goal cell. Cells are row-major (z × n + x).
struct FlowField {
  std::vector<float> cost;            // cost to the goal in cells; float max where unknown
  std::vector<std::uint8_t> settled;  // 1 when the cell's cost is final
  std::vector<OpenEntry> open;        // binary min-heap on cost
  std::uint64_t goal = 0;             // goal cell, the cache key
  friend bool operator==(const FlowField&, const FlowField&) = default;
};

struct NavGrid {
  std::vector<std::uint8_t> blocked;   // n × n, row-major, 1 where a ship may not fly
  std::vector<FlowField> flow_fields;  // most recently used first
  // Derived from `blocked`: bit i of a cell is set when the search may step from it in
  // direction i (inside the grid, not blocked, not cutting a wall's corner).
  std::vector<std::uint8_t> moves;
  std::uint64_t n = 0;  // cells per side; 0 on a map without walls
  float cell = 0.0f;    // cell size in world units
  float half = 0.0f;    // the map's half-size
  friend bool operator==(const NavGrid&, const NavGrid&) = default;
};

}  // namespace nav
