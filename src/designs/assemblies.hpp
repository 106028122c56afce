#pragma once
// Recurring assemblies of the faction designs: engines, cockpits, turrets, masts, drive
// blocks, emitters, gems, wings, eyes and fins. Each appends a fixed set of parts (and for some
// a pivot or a muzzle point) at transforms computed from a few sizes. Model space: y up, the bow
// toward +z, mirrored pairs on either side of x = 0.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "designs/design.hpp"
#include "util/vec.hpp"

namespace designs {

using util::Vec2;

// Nozzle, exhaust disc and plume behind it (toward -z): 3 parts.
void add_engine(DesignBuilder& b, Vec3 p, float s);
// A lofted canopy of three chamfered sections with two ribs and a spine: 1 mesh, 4 parts.
void add_cockpit(DesignBuilder& b, Vec3 p, float width, float height, float length);
// A gun turret. Without a current group it gets a turret pivot of its own and a muzzle point;
// `underside` hangs it below its mount.
void add_turret(DesignBuilder& b, Vec3 p, float s, bool twin, bool underside);
// A thin mast with a blinking beacon on top: 2 parts.
void add_mast_light(DesignBuilder& b, Vec3 p, float height);
// A housing with a flickering drive light in front of it: 2 parts.
void add_drive_block(DesignBuilder& b, Vec3 p, float width, float height);
// An emitter bell opening toward +z with a glowing core; a muzzle point when ungrouped.
void add_emitter(DesignBuilder& b, Vec3 p, float s);
// A faceted gem of the (x, z) outline, made on the spot: 1 mesh, 1 part.
void add_gem(DesignBuilder& b, std::span<const Vec2> outline, float height, std::uint8_t material,
             Vec3 translation, Quat rotation);

struct WingShape {
  std::vector<Vec2> outline;
  float thickness = 0.0f;
  std::uint8_t material = 0;
  float height = 0.0f;
};
// A mirrored pair of swaying crystal wings, one pivot per side, one gem per shape and side.
void add_crystal_wings(DesignBuilder& b, std::span<const WingShape> shapes, float amplitude,
                       float frequency);

// Two eyes with highlights, the -x eye first: 4 parts.
void add_eye_pair(DesignBuilder& b, float x, float y, float z, float size);
// A mirrored pair of swaying extruded fins hinged at depth hinge_z, one pivot per side.
void add_fin_pair(DesignBuilder& b, const std::array<Vec2, 4>& outline, float thickness,
                  float offset, float hinge_z, float amplitude, float speed);

// A local frame of a detail pass: parts are placed relative to it with one mesh.
struct Frame {
  Vec3 position;
  Quat rotation;
  float size = 1.0f;
  MeshIndex mesh = 0;
};
// One part of the frame's mesh at the frame's offset o (scaled, then rotated) and size v.
void place_in_frame(const Frame& frame, DesignBuilder& b, std::uint8_t material, Vec3 offset,
                    Vec3 size);

}  // namespace designs
