/*
 * Orders systems by a topological sort. Systems are numbered across the groups as registered,
 * chains and constraints become edges between those numbers, and systems with no unfinished
 * predecessor are taken one by one. If some are left over, the remaining edges are searched for a
 * cycle to put in the error. Errors are returned, with an empty order, and the caller decides what
 * to do.
 */
#include "engine/app/schedule.hpp"

#include <algorithm>
#include <functional>
#include <queue>
#include <unordered_map>

namespace engine {

ScheduleOrder resolve_order(const std::vector<SystemGroup>& groups) {
  std::vector<const std::string*> names;
  std::unordered_map<std::string, std::size_t> by_name;
  for (const SystemGroup& group : groups) {
    for (const std::string& name : group.systems) {
      if (!by_name.emplace(name, names.size()).second) {
        return {{}, "system \"" + name + "\" is registered twice"};
      }
      names.push_back(&name);
    }
  }

  const std::size_t n = names.size();
  std::vector<std::vector<std::size_t>> next(n);
  std::vector<std::size_t> waiting(n, 0);  // unfinished predecessors
  // A repeated edge does no harm: it is counted twice here and released twice when its source is
  // taken.
  auto edge = [&](std::size_t from, std::size_t to) {
    next[from].push_back(to);
    ++waiting[to];
  };

  std::size_t first = 0;
  for (const SystemGroup& group : groups) {
    const std::size_t count = group.systems.size();
    if (count == 0) continue;
    if (group.chain) {
      // A chain of three starting at 2 gives the edges 2 -> 3 and 3 -> 4; a single system gives
      // none.
      for (std::size_t i = first; i + 1 < first + count; ++i) edge(i, i + 1);
    }
    for (const auto* list : {&group.before, &group.after}) {
      for (const std::string& other : *list) {
        const auto found = by_name.find(other);
        if (found == by_name.end()) {
          return {{},
                  "system \"" + group.systems.front() + "\" is ordered against \"" + other +
                      "\", which is not registered in its schedule"};
        }
        for (std::size_t i = first; i < first + count; ++i) {
          if (list == &group.before) {
            edge(i, found->second);
          } else {
            edge(found->second, i);
          }
        }
      }
    }
    first += count;
  }

  ScheduleOrder result;
  // A min-heap, so the lowest number wins. With systems 0, 1, 2 and 0 placed after 2, the order is
  // 1, 2, 0.
  std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> ready;
  for (std::size_t i = 0; i < n; ++i) {
    if (waiting[i] == 0) ready.push(i);
  }
  while (!ready.empty()) {
    const std::size_t i = ready.top();
    ready.pop();
    result.order.push_back(i);
    for (std::size_t j : next[i]) {
      if (--waiting[j] == 0) ready.push(j);
    }
  }
  if (result.order.size() == n) return result;

  // Every system left waits on another one left: walk back along such edges until a system
  // repeats; the walk between its two visits is a cycle.
  std::vector<std::vector<std::size_t>> prev(n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j : next[i]) {
      if (waiting[i] > 0 && waiting[j] > 0) prev[j].push_back(i);
    }
  }
  std::size_t at = 0;
  while (waiting[at] == 0) ++at;
  std::vector<std::size_t> walk;
  std::vector<std::size_t> seen_at(n, n);
  while (seen_at[at] == n) {
    seen_at[at] = walk.size();
    walk.push_back(at);
    // A system still waiting has at least one unfinished predecessor, so this list is not empty.
    at = prev[at].front();
  }
  // Drops the lead-in: a walk 5, 3, 4 that returns to 3 leaves 3, 4. The walk went against the
  // edges, hence the reversal; the rotation starts the message at the earliest registered.
  std::vector<std::size_t> cycle(walk.begin() + static_cast<std::ptrdiff_t>(seen_at[at]),
                                 walk.end());
  std::reverse(cycle.begin(), cycle.end());
  std::rotate(cycle.begin(), std::min_element(cycle.begin(), cycle.end()), cycle.end());
  std::string text = "the system order has a cycle: ";
  for (std::size_t i : cycle) text += "\"" + *names[i] + "\" -> ";
  text += "\"" + *names[cycle.front()] + "\"";
  return {{}, text};
}

}  // namespace engine
