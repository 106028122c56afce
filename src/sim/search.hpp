#pragma once
// How the step finds the objects near another one.
namespace sim {

// By looking at every object (or pair), or only at the neighbours that a uniform grid files
// near it. Both give bit for bit the same match; the plain search is the reference for the
// grid.
enum class PairSearch { Plain, Grid };

}  // namespace sim
