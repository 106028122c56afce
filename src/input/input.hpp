#pragma once
// The player's hands on a match: camera, selection, orders, command card and order gizmos.
#include "input/camera.hpp"
#include "input/card.hpp"
#include "input/gizmos.hpp"
#include "input/orders.hpp"
#include "input/readings.hpp"
#include "input/selection.hpp"
#include "input/state.hpp"
