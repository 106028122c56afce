// Flow fields rebuilt from the per-thread search archive must be exactly the fields that the
// plain search from the goal leaves: the same costs, settled cells and open list, in the same
// order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "maps/builtin.hpp"
#include "nav/nav.hpp"
#include "sim/path.hpp"
#include "sim/rng.hpp"
#include "sim/setup.hpp"

namespace {

using util::Vec2;

// The walled map with the largest grid: the longest searches.
maps::MapDef largest_walled_map() {
  maps::MapDef best;
  for (const maps::MapDef& m : maps::builtin_maps()) {
    if (m.walls.empty()) continue;
    if (best.walls.empty() || maps::effective_half_size(m) > maps::effective_half_size(best)) {
      best = m;
    }
  }
  return best;
}

sim::GameRes match_on(const maps::MapDef& map) {
  sim::GameRes game = sim::new_game_state();
  sim::build_nav_grid(game, map);
  return game;
}

// Restores the thread's archive settings when a test ends.
struct ArchiveSettings {
  ~ArchiveSettings() {
    nav::set_search_archive_enabled(true);
    nav::set_search_archive_limit(nav::kSearchArchiveDefault);
  }
};

// One ship's question: from `from` to `to`.
struct Ask {
  Vec2 from;
  Vec2 to;
};

// Questions for more goals than the match caches, asked again and again from near and far, so
// that fields are dropped, asked for anew from closer and from farther than before, and
// continued: every way a field can come out of the archive.
std::vector<Ask> questions(const maps::MapDef& map, std::size_t count) {
  const float h = maps::effective_half_size(map);
  sim::Rng rng;
  sim::rng_seed(rng, 11);
  auto u = [&] { return sim::rng_f32(rng); };
  std::vector<Vec2> goals;
  for (int g = 0; g < 40; ++g)
    goals.push_back({(2 * u() - 1) * (h - 15), (2 * u() - 1) * (h - 15)});
  std::vector<Ask> asks;
  while (asks.size() < count) {
    const Vec2 goal = goals[static_cast<std::size_t>(u() * 100.0f) % goals.size()];
    // Half the ships start close to their goal, half anywhere.
    const float reach = u() < 0.5f ? 60.0f : 2.0f * h;
    Vec2 from{goal.x + reach * (u() - 0.5f), goal.z + reach * (u() - 0.5f)};
    from = {std::clamp(from.x, -h, h), std::clamp(from.z, -h, h)};
    // Only questions that need a search: the straight line meets a wall.
    if (nav::segment_hits_wall(map.walls, from, goal, 1.6f)) asks.push_back({from, goal});
  }
  return asks;
}

TEST(SearchArchive, RebuiltFieldsAreThePlainSearchsFields) {
  const ArchiveSettings restore;
  const maps::MapDef map = largest_walled_map();
  ASSERT_FALSE(map.walls.empty());
  const std::vector<Ask> asks = questions(map, 1500);
  // The default limit keeps every search; the small ones make the archive drop searches and
  // begin them again while the match still holds their fields.
  for (const std::size_t limit :
       {nav::kSearchArchiveDefault, std::size_t{600} << 10, std::size_t{1} << 10}) {
    SCOPED_TRACE(limit);
    nav::set_search_archive_limit(0);  // empty: every search is begun here
    nav::set_search_archive_limit(limit);
    sim::GameRes plain = match_on(map);
    sim::GameRes archived = match_on(map);
    const nav::SearchWork before = nav::search_work();
    for (std::size_t i = 0; i < asks.size(); ++i) {
      sim::SimObject a;
      a.pos = asks[i].from;
      a.radius = 2.0f;
      sim::SimObject b = a;
      nav::set_search_archive_enabled(false);
      const nav::SteerTarget ta = sim::find_path(plain, a, asks[i].to, 1.0f, 0.05f);
      nav::set_search_archive_enabled(true);
      const nav::SteerTarget tb = sim::find_path(archived, b, asks[i].to, 1.0f, 0.05f);
      ASSERT_EQ(ta, tb) << "question " << i;
      ASSERT_TRUE(a == b) << "question " << i;
      ASSERT_TRUE(plain.nav == archived.nav) << "question " << i;
      EXPECT_LE(nav::search_archive_bytes(), limit);
    }
    const nav::SearchWork after = nav::search_work();
    // The questions did make the archive work: fields were rebuilt, and with room enough from
    // far fewer searches than goals asked for.
    EXPECT_GT(after.rebuilt - before.rebuilt, 200u);
    if (limit == nav::kSearchArchiveDefault) {
      EXPECT_LE(after.archive_runs - before.archive_runs, 100u);
    }
  }
}

TEST(SearchArchive, AnotherGridStartsAfresh) {
  const ArchiveSettings restore;
  const maps::MapDef first = largest_walled_map();
  maps::MapDef second = first;
  second.walls.pop_back();  // a grid of the same size with other blocked cells
  const std::vector<Ask> asks = questions(first, 200);
  for (const maps::MapDef* map : std::vector<const maps::MapDef*>{&first, &second, &first}) {
    sim::GameRes plain = match_on(*map);
    sim::GameRes archived = match_on(*map);
    ASSERT_EQ(plain.nav.n, match_on(first).nav.n);
    for (std::size_t i = 0; i < asks.size(); ++i) {
      sim::SimObject a;
      a.pos = asks[i].from;
      a.radius = 2.0f;
      sim::SimObject b = a;
      nav::set_search_archive_enabled(false);
      sim::find_path(plain, a, asks[i].to, 1.0f, 0.05f);
      nav::set_search_archive_enabled(true);
      sim::find_path(archived, b, asks[i].to, 1.0f, 0.05f);
      ASSERT_TRUE(plain.nav == archived.nav) << map->walls.size() << " walls, question " << i;
    }
  }
}

}  // namespace
