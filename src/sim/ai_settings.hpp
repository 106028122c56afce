#pragma once
// Behaviour of all computer players of a match. The settings file holds one block and copies
// it whole into a running match, so both sides share this record.
#include <cstdint>

namespace sim {

// Values of `AiSettings::aggression`.
enum Aggression : std::uint8_t {
  kAggressionPassiv = 0,
  kAggressionDefensiv = 1,
  kAggressionNormal = 2,
  kAggressionAggressiv = 3,
};

struct AiSettings {
  std::uint64_t reaction = 2;  // 0 … 3
  std::uint32_t first_attack_minutes = 5;
  std::uint32_t income_percent = 100;
  std::uint32_t army_max = 200;
  std::uint8_t aggression = kAggressionNormal;
  bool expand = true;
  bool defend = true;
  friend bool operator==(const AiSettings&, const AiSettings&) = default;
};

}  // namespace sim
