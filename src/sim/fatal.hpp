#pragma once
// Broken invariants of the match stop the program loudly instead of corrupting it.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sim {

[[noreturn]] void fatal(std::string_view what);

// Stops the program when an index stored in the match falls outside its list.
inline void check_index(std::uint64_t index, std::size_t size, std::string_view what) {
  if (index >= size) fatal(what);
}

}  // namespace sim
