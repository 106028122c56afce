/*
 * Checks that a half-size of 1 or less is read as 300 while larger ones pass unchanged, and that a
 * cloned map holds its own start points.
 */
#include "maps/map_def.hpp"

#include <gtest/gtest.h>

#include "maps/probe_map.hpp"

namespace {

TEST(MapDef, EffectiveHalfSizeStandsInForSmallValues) {
  maps::MapDef map;
  EXPECT_EQ(maps::effective_half_size(map), 300.0f);
  map.half_size = 1.0f;
  EXPECT_EQ(maps::effective_half_size(map), 300.0f);
  map.half_size = 1.5f;
  EXPECT_EQ(maps::effective_half_size(map), 1.5f);
  map.half_size = 420.0f;
  EXPECT_EQ(maps::effective_half_size(map), 420.0f);
}

TEST(MapDef, CloneIsADeepEqualCopy) {
  const maps::MapDef map = vq_test::probe_map();
  maps::MapDef copy = maps::clone_map_record(map);
  EXPECT_EQ(copy, map);
  // The write must not reach the source map, whose first start stays at -100.
  copy.starts[0].x = 5;
  EXPECT_EQ(map.starts[0].x, -100.0f);
}

}  // namespace
