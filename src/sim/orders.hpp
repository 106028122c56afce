#pragma once
// An object's current order. The variant index is the number the network sends.
#include <cstdint>
#include <optional>
#include <variant>

#include "util/vec.hpp"

namespace sim {

using util::Vec2;

namespace order {

struct Idle {
  friend bool operator==(const Idle&, const Idle&) = default;
};
struct Move {
  Vec2 point;
  std::uint8_t flag = 0;
  friend bool operator==(const Move&, const Move&) = default;
};
struct AttackMove {
  Vec2 point;
  std::uint8_t flag = 0;  // 1 when the step turned an idle ship into an attacker
  friend bool operator==(const AttackMove&, const AttackMove&) = default;
};
struct Attack {
  std::uint64_t target = 0;
  friend bool operator==(const Attack&, const Attack&) = default;
};
struct Hold {
  friend bool operator==(const Hold&, const Hold&) = default;
};

// Values of `Mine::state`.
inline constexpr std::uint8_t kMineFlying = 0;
inline constexpr std::uint8_t kMineMining = 1;
inline constexpr std::uint8_t kMineReturning = 2;

struct Mine {
  std::uint64_t field = 0;
  float timer = 0.0f;  // seconds left of the current load
  std::uint8_t state = kMineFlying;
  friend bool operator==(const Mine&, const Mine&) = default;
};
struct PendingBuild {
  std::optional<std::uint64_t> field;  // the field to go back to afterwards
  Vec2 site;
  float paid = 0.0f;
  std::uint8_t kind = 0;  // structure kind
  friend bool operator==(const PendingBuild&, const PendingBuild&) = default;
};
struct Construct {
  std::uint64_t resume = 0;  // 1 when `field` holds a field to go back to
  std::uint64_t field = 0;
  std::uint64_t site = 0;  // object number of the build site
  friend bool operator==(const Construct&, const Construct&) = default;
};
struct Patrol {
  Vec2 a;
  Vec2 b;
  std::uint8_t leg = 1;  // 1 while flying to b, 0 while flying to a
  friend bool operator==(const Patrol&, const Patrol&) = default;
};

}  // namespace order

using Order = std::variant<order::Idle, order::Move, order::AttackMove, order::Attack, order::Hold,
                           order::Mine, order::PendingBuild, order::Construct, order::Patrol>;

}  // namespace sim
