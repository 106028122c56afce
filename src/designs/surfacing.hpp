#pragma once
// The last step of every faction's detail pass: a glowing part (window, light, core, pupil,
// trace, gland) that the parts around it swallow whole can never be seen, so it is brought to
// the surface that hides it. Only glowing parts move, each by a plain translation.
//
// Finding the buried parts costs more than building the designs does, and the answer only
// changes with the designs, so a build applies the moves from a generated table
// (glow_surfacing_table.cpp, written by tools/vq-glow-table) instead of searching. The search
// itself stays for the generator and for the test that keeps the table in step.
#include <cstdint>
#include <span>
#include <vector>

#include "designs/design.hpp"

namespace designs {

// Whether a detail pass ends by moving the glowing parts as the table says, or leaves them
// where the builders put them (for the generator and its test).
enum class Surfacing : std::uint8_t { baked, none };

// Moves each glowing part that lies wholly inside another part under the same pivot so its
// centre sits on that part's surface: straight away from the hiding part's middle where that
// is about as near as any way out, else sideways out of the flank, else by the nearest way out
// along an axis. Mirrored twins move as mirror images. Glowing parts whose centres lie in a moved
// part's box (a pupil in its eye) travel with it.
void surface_glowing_parts(DesignBuilder& b);

// One part that surface_glowing_parts moves in one design, with its translation before and
// after, to the bit.
struct SurfacedPart {
  std::uint8_t faction = 0;
  std::uint8_t kind = 0;
  std::uint32_t part_count = 0;  // parts of the design the move was found in
  std::uint32_t part = 0;        // index in the design's parts
  Vec3 from;
  Vec3 to;
  friend bool operator==(const SurfacedPart&, const SurfacedPart&) = default;
};

// The generated table, ordered by faction, kind and part.
std::span<const SurfacedPart> surfaced_parts();

// Applies the table's moves of (faction, kind) to the builder that has just made that design.
// A builder holding another number of parts is not that design (a pass run on part of one) and
// is left alone; a moved part that does not start where the table says means the table is
// stale, which stops the program with a request to regenerate it.
void apply_surfaced_parts(DesignBuilder& b, std::uint8_t faction, std::uint8_t kind);

// The moves surface_glowing_parts makes in the design of (faction, kind), built without the
// table into `library`: what the table must hold. Stops the program if the search changes
// anything of the design but translations, which the table could not carry.
std::vector<SurfacedPart> find_surfaced_parts(geom::PrimLibrary& library,
                                              const geom::PrimTable& prims, std::uint8_t faction,
                                              std::uint8_t kind);

// Where the table lives in the source tree, and the command that writes it.
inline constexpr const char* kSurfacingTableFile = "src/designs/glow_surfacing_table.cpp";
inline constexpr const char* kSurfacingTableCommand =
    "vq-glow-table src/designs/glow_surfacing_table.cpp";

}  // namespace designs
