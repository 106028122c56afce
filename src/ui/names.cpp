/*
 * Turns the kinds and research topics of a campaign stage into display names for a faction,
 * leaving out those the previous stage already had and keeping the stage's order.
 */
#include "ui/names.hpp"

#include <algorithm>

#include "sim/kinds.hpp"

namespace ui {

namespace {
// A linear search, meant for short lists.
bool contains(const std::vector<std::uint8_t>& list, std::uint8_t v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}
}  // namespace

std::vector<std::string> new_unit_names(const std::vector<std::uint8_t>& stage_kinds,
                                        const std::vector<std::uint8_t>& previous_kinds,
                                        std::uint8_t faction) {
  std::vector<std::string> names;
  for (const std::uint8_t kind : stage_kinds) {
    // The drone is dropped even when it is new, so a stage that adds nothing else yields an empty
    // list.
    if (kind == sim::kKindDrone || contains(previous_kinds, kind)) continue;
    names.emplace_back(sim::kind_name(faction, kind));
  }
  return names;
}

std::vector<std::string> new_research_names(const std::vector<std::uint8_t>& stage_topics,
                                            const std::vector<std::uint8_t>& previous_topics,
                                            std::uint8_t faction) {
  std::vector<std::string> names;
  for (const std::uint8_t topic : stage_topics) {
    if (contains(previous_topics, topic)) continue;
    names.emplace_back(sim::research_name(faction, topic));
  }
  return names;
}

}  // namespace ui
