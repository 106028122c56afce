#pragma once
// Small compile-time facts about the types the world stores: a dense index per type (so that
// storages and resources sit in plain arrays) and a readable name for error messages.
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace engine::detail {

// Prints the message and stops the program: the world was used against its rules.
[[noreturn]] void ecs_fatal(std::string_view message);

std::uint32_t next_type_index();

// Indices start at 1; const and volatile do not make a different type.
template <class T>
std::uint32_t type_index() {
  static_assert(std::is_same_v<T, std::remove_cvref_t<T>>);
  static const std::uint32_t index = next_type_index();
  return index;
}

template <class T>
constexpr std::string_view type_name() {
  const std::string_view text = __PRETTY_FUNCTION__;
  const std::size_t start = text.find("T = ") + 4;
  const std::size_t end = text.find_first_of(";]", start);
  return text.substr(start, end - start);
}

}  // namespace engine::detail
