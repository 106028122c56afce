#pragma once
// The last step of every faction's detail pass: a glowing part (window, light, core, pupil,
// trace, gland) that the parts around it swallow whole can never be seen, so it is brought to
// the surface that hides it. Only glowing parts move, each by a plain translation.
#include "designs/design.hpp"

namespace designs {

// Moves each glowing part that lies wholly inside another part under the same pivot so its
// centre sits on that part's surface: straight away from the hiding part's middle where that
// is about as near as any way out, else sideways out of the flank, else by the nearest way out
// along an axis. Mirrored twins move as mirror images. Glowing parts whose centres lie in a moved
// part's box (a pupil in its eye) travel with it.
void surface_glowing_parts(DesignBuilder& b);

}  // namespace designs
