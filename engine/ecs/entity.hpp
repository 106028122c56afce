#pragma once
// An entity is an index into the world's slots plus the slot's generation at spawn time; a
// handle outlives its entity safely because a despawn bumps the generation.
#include <compare>
#include <cstdint>
#include <functional>

namespace engine {

struct Entity {
  static constexpr std::uint32_t kNoIndex = 0xffffffffu;

  std::uint32_t index = kNoIndex;
  std::uint32_t generation = 0;

  constexpr bool is_null() const { return index == kNoIndex; }
  friend constexpr bool operator==(Entity, Entity) = default;
  friend constexpr auto operator<=>(Entity, Entity) = default;
};

// The default-constructed entity: never alive.
inline constexpr Entity kNullEntity{};

}  // namespace engine

template <>
struct std::hash<engine::Entity> {
  std::size_t operator()(engine::Entity e) const noexcept {
    return std::hash<std::uint64_t>{}(std::uint64_t{e.generation} << 32 | e.index);
  }
};
