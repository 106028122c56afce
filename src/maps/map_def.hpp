#pragma once
// The map record: a square battlefield centred on (0, 0) with start points, asteroid fields,
// gas geysers and rock walls. New matches, the menus, the editor, the campaign and the network
// all speak of maps through these records.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "util/vec.hpp"

namespace maps {

using util::Vec2;

// A rock wall: every point within `radius` of the segment a–b. a == b is a round rock.
struct WallSegment {
  Vec2 a;
  Vec2 b;
  float radius = 0.0f;
  friend bool operator==(const WallSegment&, const WallSegment&) = default;
};

// An asteroid field of `count` asteroids holding `amount` each, on a ring around (x, z) or on
// an arc.
struct MapField {
  float x = 0.0f;
  float z = 0.0f;
  std::uint64_t count = 0;
  float amount = 0.0f;
  bool ring = false;
  friend bool operator==(const MapField&, const MapField&) = default;
};

struct MapGas {
  float x = 0.0f;
  float z = 0.0f;
  float amount = 0.0f;
  friend bool operator==(const MapGas&, const MapGas&) = default;
};

struct MapDef {
  std::string name;
  std::string description;   // one line, may be empty
  std::vector<Vec2> starts;  // player i starts at starts[i]
  std::vector<MapField> fields;
  std::vector<MapGas> gas;
  std::vector<WallSegment> walls;
  float half_size = 0.0f;  // at most 1 (a new map holds 0) stands for 300
  friend bool operator==(const MapDef&, const MapDef&) = default;
};

inline constexpr std::size_t kMinStarts = 2;
inline constexpr std::size_t kMaxStarts = 8;
inline constexpr float kDefaultHalfSize = 300.0f;

// The half-size every consumer of a map uses: the map spans -h … +h on both axes.
inline float effective_half_size(const MapDef& map) {
  return map.half_size > 1.0f ? map.half_size : kDefaultHalfSize;
}

// A deep copy; the record owns all of its lists and texts, so a copy is one.
inline MapDef clone_map_record(const MapDef& map) {
  return map;
}

}  // namespace maps
