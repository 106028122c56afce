#pragma once
// Resolving the run order of one schedule from its registrations. Kept apart from the App so
// the rules can be read, and tested, on their own.
#include <cstddef>
#include <string>
#include <vector>

namespace engine {

// One registration: a single system, or a chain whose members run one after another in the
// listed order. A before/after constraint names one system and binds every member.
struct SystemGroup {
  std::vector<std::string> systems;
  bool chain = false;
  std::vector<std::string> before;
  std::vector<std::string> after;
};

struct ScheduleOrder {
  std::vector<std::size_t> order;  // indices into the systems in registration order
  std::string error;               // empty when the order was found
};

// Among the systems free to run next it always takes the one registered first, so the result
// depends only on the registrations. Unknown or duplicate names and cycles are errors naming
// the systems involved.
ScheduleOrder resolve_order(const std::vector<SystemGroup>& groups);

}  // namespace engine
