#pragma once
// The pieces of the human design passes, one per group of kinds; human.hpp is the interface.
#include <cstdint>

#include "designs/design.hpp"
#include "designs/recipes.hpp"

namespace designs::human {

// Kinds 0 to 9: hulls, pivots, turrets, engines and lights.
void ship_parts(DesignBuilder& b, std::uint8_t kind);
// Kinds 10 to 16: the complete structures.
void structure_parts(DesignBuilder& b, std::uint8_t kind);
// Kinds 0 to 9: surface detail on top of the parts pass.
void ship_details(DesignBuilder& b, std::uint8_t kind);
// Kinds 17 to 19: the whole design.
void late_ship(DesignBuilder& b, std::uint8_t kind);

// A row of n thin chevron plates across the deck, alternately lit and dark.
void add_stripe_row(DesignBuilder& b, float xc, float y, float z, float width, int n, float depth);

}  // namespace designs::human
