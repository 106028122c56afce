#pragma once
// Marker components of the 3D world that other modules look for.
#include "world/main_cam.hpp"

namespace world {

// Parent of the sky sphere and the sun; kept on the camera's position.
struct SkyDome {};

}  // namespace world
