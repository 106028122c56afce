#pragma once
#include "maps/map_def.hpp"

namespace vq_test {

// Two starts, a ring field, a geyser, one wall and a half-size of 220.
inline maps::MapDef probe_map() {
  return {"Probe",
          "",
          {{-100, -100}, {100, 100}},
          {{0, 0, 10, 1800, true}},
          {{-60, 40, 2400}},
          {{{0, -50}, {0, 50}, 10}},
          220};
}

}  // namespace vq_test
