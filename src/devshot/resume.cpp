// The tests that work through the menu's own buttons instead of setting state: a match left
// through "MENÜ" is set aside and comes back unchanged through "ZURÜCK ZUM SPIEL"; and what
// "MENÜ" does during a network match. The buttons are pressed before the button system runs,
// so it handles them in the same frame exactly as it would a click.
#include <cstdint>
#include <cstdio>
#include <string>

#include "devshot/devshot.hpp"
#include "devshot/ops.hpp"
#include "devshot/scenes.hpp"
#include "engine/app/app.hpp"
#include "sim/game_res.hpp"
#include "ui/markers.hpp"
#include "util/numfmt.hpp"

namespace devshot {

namespace {

using engine::World;

// The system's own values, zero at the start of the run.
struct ResumeLocal {
  float resume_timer = 0.0f;
  std::uint8_t resume_state = 0;
  float time_before_menu = 0.0f;
};

constexpr ui::UiButton kGameMenuButton{ui::ButtonKind::GameMenu};
constexpr ui::UiButton kResumeButton{ui::ButtonKind::ResumeMatch};

void print_line(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::uint64_t living_objects(const sim::MatchState& game) {
  std::uint64_t n = 0;
  for (const sim::SimObject& o : game.objects) n += o.alive ? 1 : 0;
  return n;
}

std::string phase_text(World& world) {
  return std::string(phase_name(world.resource<sim::Phase>()));
}

// Beside a LAN scene: "MENÜ" after two seconds of network play, a picture a second later. The
// clock stands still outside a match, so the lobby's time does not count.
void net_menu_test(World& world, std::string_view prefix, float dt, ResumeLocal& local) {
  if (world.resource<sim::Phase>() == sim::Phase::Playing) local.resume_timer += dt;
  if (local.resume_state == 0 && local.resume_timer > 2.0f) {
    press_ui_buttons(world, kGameMenuButton);
    local.resume_state = 1;
  } else if (local.resume_state == 1 && local.resume_timer > 3.0f) {
    print_line("TEST Netz-MENÜ: Phase " + phase_text(world));
    take_dev_screenshot(world, prefix, "_netzmenue.png");
    local.resume_state = 2;
  }
}

void resume_test(World& world, std::string_view prefix, float dt, ResumeLocal& local) {
  local.resume_timer += dt;
  sim::GameRes& game = world.resource<sim::GameRes>();
  switch (local.resume_state) {
    case 0:
      if (local.resume_timer > 1.0f) {
        sim::GameRes start = two_player_start(world, 0, 1, 9, 0);
        sim::replace_match(game, std::move(static_cast<sim::MatchState&>(start)));
        world.resource<sim::Phase>() = sim::Phase::Playing;
        local.resume_state = 1;
      }
      break;
    case 1:
      if (local.resume_timer > 5.0f) {
        local.time_before_menu = game.time;
        print_line("TEST vor MENÜ: Spielzeit " + util::fixed(game.time, 1) + ", Objekte " +
                   std::to_string(living_objects(game)));
        press_ui_buttons(world, kGameMenuButton);
        local.resume_state = 2;
      }
      break;
    case 2:
      if (local.resume_timer > 6.5f) {
        print_line("TEST im Menü: Phase " + phase_text(world) +
                   ", beiseitegelegt: " + (game.set_aside.has_value() ? "true" : "false"));
        take_dev_screenshot(world, prefix, "_menue.png");
        local.resume_state = 3;
      }
      break;
    case 3:
      if (local.resume_timer > 8.0f) {
        press_ui_buttons(world, kResumeButton);
        local.resume_state = 4;
      }
      break;
    case 4:
      if (local.resume_timer > 10.0f) {
        print_line("TEST zurück: Phase " + phase_text(world) + ", Spielzeit " +
                   util::fixed(game.time, 1) + " (vorher " +
                   util::fixed(local.time_before_menu, 1) + "), Objekte " +
                   std::to_string(living_objects(game)));
        take_dev_screenshot(world, prefix, "_spiel.png");
        local.resume_state = 5;
      }
      break;
    default:
      if (local.resume_timer > 11.0f) dev_quit(world);
      break;
  }
}

}  // namespace

void devshot_resume(World& world) {
  const std::optional<std::string> prefix = dev_env_text("VANTORQUEL_DEVSHOT");
  if (!prefix) return;
  ResumeLocal& local = world.local<ResumeLocal>();
  const engine::Time* time = world.try_resource<engine::Time>();
  const float dt = time != nullptr ? time->delta : 0.0f;
  if (dev_env_set("VANTORQUEL_DEVNETMENU")) {
    net_menu_test(world, *prefix, dt, local);
    return;
  }
  const std::optional<std::string> word = dev_env_text("VANTORQUEL_DEVSCENE");
  if (word && *word == "zurueck") resume_test(world, *prefix, dt, local);
}

}  // namespace devshot
