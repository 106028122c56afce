/*
 * Describes orders as plain values: a list of chosen objects plus exactly one payload from a
 * variant. Position in the variant is the encoded number, from 0 for Move to 14 for Patrol, so a
 * new kind belongs at the end; inserting one earlier would renumber those after it. Defaulted
 * equality throughout lets whole records be compared.
 */
#pragma once
// One order of a human player as it travels from input, menus or the network to the match.
// The variant index is the sub-kind number of the network encoding.
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "util/vec.hpp"

namespace sim {

using util::Vec2;

namespace cmd {

struct Move {
  Vec2 point;
  std::uint8_t attack = 0;
  friend bool operator==(const Move&, const Move&) = default;
};
struct Attack {
  std::uint64_t target = 0;
  friend bool operator==(const Attack&, const Attack&) = default;
};
struct Mine {
  std::uint64_t field = 0;
  friend bool operator==(const Mine&, const Mine&) = default;
};
// Carries no data, so two of these compare equal; the choice of field is left to whoever carries
// out the order.
struct MineNearest {
  friend bool operator==(const MineNearest&, const MineNearest&) = default;
};
struct MineNear {
  Vec2 point;
  friend bool operator==(const MineNear&, const MineNear&) = default;
};
struct Stop {
  friend bool operator==(const Stop&, const Stop&) = default;
};
struct Hold {
  friend bool operator==(const Hold&, const Hold&) = default;
};
struct Build {
  Vec2 point;
  std::uint8_t kind = 0;
  friend bool operator==(const Build&, const Build&) = default;
};
struct Produce {
  std::uint8_t kind = 0;
  friend bool operator==(const Produce&, const Produce&) = default;
};
struct CancelLast {
  friend bool operator==(const CancelLast&, const CancelLast&) = default;
};
struct CancelSite {
  friend bool operator==(const CancelSite&, const CancelSite&) = default;
};
// The point is present whether or not a field is named, so readers must test `field` before using
// it.
struct Rally {
  std::optional<std::uint64_t> field;
  Vec2 point;
  friend bool operator==(const Rally&, const Rally&) = default;
};
struct Construct {
  std::uint64_t site = 0;
  friend bool operator==(const Construct&, const Construct&) = default;
};
struct Research {
  std::uint8_t topic = 0;
  friend bool operator==(const Research&, const Research&) = default;
};
struct Patrol {
  Vec2 point;
  friend bool operator==(const Patrol&, const Patrol&) = default;
};

}  // namespace cmd

using CommandPayload =
    std::variant<cmd::Move, cmd::Attack, cmd::Mine, cmd::MineNearest, cmd::MineNear, cmd::Stop,
                 cmd::Hold, cmd::Build, cmd::Produce, cmd::CancelLast, cmd::CancelSite, cmd::Rally,
                 cmd::Construct, cmd::Research, cmd::Patrol>;

// Equality includes the selection's order: {1, 2} and {2, 1} differ. A default-constructed record
// holds a Move, the variant's first alternative.
struct CommandRecord {
  std::vector<std::uint64_t> selection;  // object numbers in the order the player chose them
  CommandPayload payload;
  friend bool operator==(const CommandRecord&, const CommandRecord&) = default;
};

}  // namespace sim
