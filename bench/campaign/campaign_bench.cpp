/*
 * Times the start of a single campaign mission and, separately, the building of the table that
 * describes the missions. The mission benchmark makes that table once before its loop, so the
 * table's cost stays out of the mission times.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/mission.hpp"

namespace {

// The whole start of one mission as the menu's button runs it, map building included; the
// argument is campaign × 5 + mission index.
void BM_StartCampaignMission(benchmark::State& state) {
  const std::vector<campaign::CampaignDef> table = campaign::campaign_table();
  // Argument 7 means campaign 1, index 2, labelled as mission 3. The registered range 0 to 14
  // needs three campaigns of five missions.
  const auto c = static_cast<std::size_t>(state.range(0) / 5);
  const auto index = static_cast<std::uint64_t>(state.range(0) % 5);
  // Counts up, so each iteration starts from a different seed.
  std::uint64_t seed = 1;
  for (auto _ : state) {
    sim::GameRes game = campaign::start_campaign_mission(table[c], index, "Testpilot", seed++);
    benchmark::DoNotOptimize(game.objects.data());
  }
  state.SetLabel(table[c].key + "-" + std::to_string(index + 1) + " " +
                 table[c].missions[index].map_name);
}
BENCHMARK(BM_StartCampaignMission)->DenseRange(0, 14)->Unit(benchmark::kMillisecond);

void BM_CampaignTable(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<campaign::CampaignDef> table = campaign::campaign_table();
    benchmark::DoNotOptimize(table.data());
  }
}
BENCHMARK(BM_CampaignTable)->Unit(benchmark::kMicrosecond);

}  // namespace
