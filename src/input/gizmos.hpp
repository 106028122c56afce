#pragma once
// Selection feedback drawn as the frame's lines: rings under selected objects and the selected
// resource field, the current order of every own selected ship, rally points and the placement
// circle of an armed structure.
#include "engine/ecs/world.hpp"
#include "engine/gizmo/gizmo.hpp"
#include "input/state.hpp"
#include "sim/game_res.hpp"

namespace input {

void draw_order_gizmos(const sim::MatchState& game, const InputState& state, sim::Phase phase,
                       engine::gizmo::Gizmos& gizmos);

void gizmo_system(engine::World& world);

}  // namespace input
