/*
 * Prints the message to stderr, flushes it and aborts the process, so callers never continue.
 */
#include "sim/fatal.hpp"

#include <cstdio>
#include <cstdlib>

namespace sim {

void fatal(std::string_view what) {
  std::fprintf(stderr, "Vantorquel: interner Fehler in der Simulation: %.*s\n",
               static_cast<int>(what.size()), what.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace sim
