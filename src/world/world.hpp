#pragma once
// The 3D world's systems, for the schedule.
#include "world/animation.hpp"
#include "world/build_site.hpp"
#include "world/deco.hpp"
#include "world/fog.hpp"
#include "world/fx.hpp"
#include "world/main_cam.hpp"
#include "world/markers.hpp"
#include "world/mirror.hpp"
#include "world/scene.hpp"
#include "world/spawn.hpp"
#include "world/terrain.hpp"
