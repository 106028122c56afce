#pragma once
// Small helpers that the think and the placement share.
#include <bit>
#include <cstdint>
#include <variant>

#include "sim/game_res.hpp"

namespace ai {

// The total order of floats (IEEE 754 totalOrder): -NaN < -inf < … < -0 < +0 < … < +inf < NaN.
// Scores and distances are compared in it so that equal and odd values still sort one way.
constexpr bool total_less(float a, float b) {
  auto key = [](float v) {
    const auto bits = std::bit_cast<std::int32_t>(v);
    return bits < 0 ? bits ^ 0x7fffffff : bits;
  };
  return key(a) < key(b);
}

// A miner on its way to place a structure of the kind.
inline bool pending_build_of(const sim::SimObject& o, sim::ObjectKind kind) {
  const auto* pending = std::get_if<sim::order::PendingBuild>(&o.order);
  return pending != nullptr && pending->kind == kind;
}

}  // namespace ai
