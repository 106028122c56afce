#pragma once
// Deterministic sine hashes and value noise. Every scattered detail of a design and every
// noisy primitive draws from these instead of a random generator, so the models are the same
// on every run. Single precision throughout, with a correctly rounded sine.

namespace geom {

// fract(sin(x·127.1 + y·311.7 + z·74.7) · 43758.547), in [0, 1); also the lattice hash of the
// value noise.
float hash3(float x, float y, float z);

// Draw j (1 to 6) of the item seed s.
float detail_hash(float s, int j);

// Smooth value noise over the integer lattice of hash3, in [0, 1).
float value_noise(float x, float y, float z);

}  // namespace geom
