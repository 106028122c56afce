#pragma once
// Number texts as the game writes them into files, messages and network texts.
#include <string>

namespace util {

// Fixed-point with `decimals` digits after the point, of the exact binary value: ties go to
// even and a negative zero stays "-0.0" (printf's "%.Nf").
std::string fixed(double value, int decimals);

// The shortest digits that read back to the same float, never with an exponent.
std::string shortest(float value);
std::string shortest(double value);

}  // namespace util
