#include "campaign/progress.hpp"
#include "ui/hud.hpp"

namespace ui {

void phase_system(engine::World& world) {
  sim::Phase& phase = world.resource<sim::Phase>();
  sim::GameRes& game = world.resource<sim::GameRes>();
  if (phase != sim::Phase::Playing || !game.result) return;
  phase = sim::Phase::Over;
  // A match without a winner is lost for everybody, also when a team byte happens to be 255.
  if (!game.mission || !match_won(game)) return;
  if (const auto reason = campaign::record_won_mission(game.mission->id)) {
    sim::push_player_message(game, hud_player(game),
                             "Kampagnenfortschritt konnte nicht gespeichert werden: " + *reason);
  }
}

}  // namespace ui
