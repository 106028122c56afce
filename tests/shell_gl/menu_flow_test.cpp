// The game's window driven by clicks on its buttons: from the menu into a single match, out to
// the menu over the background battle, back into the match, and out of the game.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/components.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/window_resources.hpp"
#include "main/app.hpp"
#include "settings/key_bindings.hpp"
#include "sim/game_res.hpp"
#include "support/temp_dir.hpp"
#include "ui/markers.hpp"
#include "ui/state.hpp"

namespace {

namespace fs = std::filesystem;
using ui::ButtonKind;

// One click on a button, then a check of what it did.
struct Step {
  // Compared as a whole value with the markers in the world, so a tab button is told apart by its
  // number as well as its kind.
  ui::UiButton button;
  // Asked again after each repeated click until it returns true, so it has to bear more than one
  // call.
  std::function<bool(engine::World&)> done;
  int settle_frames = 2;  // frames after the release before `done` is asked
};

// The state of the click sequence, kept as a world resource so that it lasts from frame to frame
// and the test can read the result after the run.
struct Drive {
  std::vector<Step> steps;
  std::size_t step = 0;
  int stage = 0;  // 0 aim, 1 press, 2 release, 3.. settle
  int frames = 0;
  // Failed checks of the current step in a row. Each one repeats the whole click, and the fourth
  // ends the run as a failure.
  int stuck = 0;
  std::string failure;
  std::optional<engine::Entity> stand_in;
  std::function<void(engine::World&, std::size_t)> after_step;
};

// Puts the event in SDL's own queue, so the game receives it the way it receives real input.
// Without a current GL window there is no window id to address, and the event is dropped.
void push_mouse(Uint32 type, float x, float y) {
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  if (window == nullptr) return;
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.windowID = SDL_GetWindowID(window);
    e.motion.x = static_cast<Sint32>(x);
    e.motion.y = static_cast<Sint32>(y);
  } else {
    e.button.windowID = SDL_GetWindowID(window);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<Sint32>(x);
    e.button.y = static_cast<Sint32>(y);
  }
  SDL_PushEvent(&e);
}

// The centre of the displayed button with this marker, in window pixels.
std::optional<std::pair<float, float>> centre_of(engine::World& w, const ui::UiButton& marker) {
  for (auto [b, node] : w.query<const ui::UiButton, const engine::ui::ComputedNode>()) {
    // A button that is hidden or has no area yet cannot be hit, so it counts as absent and the
    // caller waits.
    if (b != marker || !node.displayed || node.rect.w <= 0.0f || node.rect.h <= 0.0f) continue;
    return std::pair{node.rect.x + node.rect.w * 0.5f, node.rect.y + node.rect.h * 0.5f};
  }
  return std::nullopt;
}

// The HUD's "MENÜ" button is a box of its own here, in the top right corner over everything.
engine::Entity spawn_game_menu_button(engine::World& w) {
  engine::ui::Style s;
  s.position = engine::ui::PositionType::Absolute;
  s.inset.right = engine::ui::px(8);
  s.inset.top = engine::ui::px(8);
  s.width = engine::ui::px(90);
  s.height = engine::ui::px(30);
  return w.spawn(engine::ui::Node(s), engine::ui::Button{}, engine::ui::ButtonState{},
                 engine::ui::BackgroundColor{{1.0f, 0.54f, 0.12f, 1.0f}},
                 engine::ui::GlobalZIndex{90}, ui::UiButton{ButtonKind::GameMenu});
}

// Runs once a frame and sends at most one mouse event, so motion, press and release reach the game
// in separate frames. A step moves through aim, press, release and settling, then either the next
// step begins or the same click is tried again.
void drive(engine::World& w) {
  Drive& d = w.resource<Drive>();
  ++d.frames;
  if (!d.stand_in) d.stand_in = spawn_game_menu_button(w);
  if (d.frames < 4 || d.step >= d.steps.size()) return;
  // The limit covers the whole run, not one step. It is also what ends a wait for a button that
  // does not appear, since stage 0 does not count towards `stuck`.
  if (d.frames > 900) {
    d.failure = "step " + std::to_string(d.step) + " did not finish";
    engine::request_exit(w);
    return;
  }
  const Step& step = d.steps[d.step];
  const auto at = centre_of(w, step.button);
  switch (d.stage) {
    case 0:
      if (!at) return;  // not laid out yet
      push_mouse(SDL_MOUSEMOTION, at->first, at->second);
      d.stage = 1;
      return;
    case 1:
      // The centre is looked up anew for each event, so a button that moved is still hit. If it is
      // gone, the event is left out but the stage still advances.
      if (at) push_mouse(SDL_MOUSEBUTTONDOWN, at->first, at->second);
      d.stage = 2;
      return;
    case 2:
      if (at) push_mouse(SDL_MOUSEBUTTONUP, at->first, at->second);
      d.stage = 3;
      return;
    default:
      // With settle_frames = 2 the stage goes from 3 to 4 and returns, then to 5, which is no
      // longer below 3 + 2, so `done` is asked in the second frame after the release.
      if (++d.stage < 3 + step.settle_frames) return;
      if (step.done(w)) {
        // Called before the counter moves on, so it receives the index of the step just finished.
        if (d.after_step) d.after_step(w, d.step);
        ++d.step;
        d.stuck = 0;
      } else if (++d.stuck > 3) {
        d.failure = "step " + std::to_string(d.step) + " had no effect";
        engine::request_exit(w);
        return;
      }
      // Reached after a success and after a tolerated failure alike: the next click starts from
      // aiming, on the new step or on the same one.
      d.stage = 0;
  }
}

sim::Phase phase(engine::World& w) {
  return w.resource<sim::Phase>();
}

TEST(MenuFlow, StartParkResumeAndQuitByClicks) {
  vq_test::TempDir temp;
  ::setenv("APPDATA", (temp.path() / "appdata").c_str(), 1);
  const fs::path shot = fs::path(VQ_BINARY_DIR) / "shell_gl_parked.png";
  // A picture left by an earlier run would satisfy the exists check at the end.
  fs::remove(shot);

  engine::App app;
  shell::build_app(app, {.seed = 11, .window = true});

  // Filled in by the checks of earlier steps and compared in later ones. The lambdas hold
  // references to these locals, so they must outlive app.run().
  std::string chosen_map;
  float parked_time = -1.0f;
  std::uint32_t battles = 0;
  Drive d;
  d.steps = {
      {{ButtonKind::Tab, 1},
       [&](engine::World& w) {
         chosen_map = ui::selected_map(w.resource<ui::UiState>(), w.resource<ui::MapList>()).name;
         return w.resource<ui::UiState>().menu_tab == 1;
       }},
      {{ButtonKind::StartGame},
       [&](engine::World& w) {
         const sim::GameRes& g = w.resource<sim::GameRes>();
         return phase(w) == sim::Phase::Playing && !g.menu_battle && g.map_name == chosen_map &&
                g.players.size() == 2 && g.time > 0.0f;
       },
       20},
      {{ButtonKind::GameMenu},
       [&](engine::World& w) {
         const sim::GameRes& g = w.resource<sim::GameRes>();
         if (phase(w) != sim::Phase::Menu || !g.menu_battle || !g.set_aside) return false;
         parked_time = g.set_aside->match.time;
         // Remembered so that the resume step can show that going back to the match raised the
         // counter again.
         battles = g.match_counter;
         return parked_time > 0.0f && g.set_aside->match.map_name == chosen_map;
       }},
      // The background battle runs while the match waits.
      {{ButtonKind::Tab, 1},
       [&](engine::World& w) {
         const sim::GameRes& g = w.resource<sim::GameRes>();
         return g.menu_battle && g.time > 0.5f && g.set_aside &&
                g.set_aside->match.time == parked_time;
       },
       30},
      {{ButtonKind::ResumeMatch},
       [&](engine::World& w) {
         const sim::GameRes& g = w.resource<sim::GameRes>();
         // Where it stood, give or take the frames since the click.
         return phase(w) == sim::Phase::Playing && !g.menu_battle && !g.set_aside &&
                g.map_name == chosen_map && g.time >= parked_time && g.time < parked_time + 0.5f &&
                g.match_counter > battles;
       }},
      {{ButtonKind::GameMenu}, [&](engine::World& w) { return phase(w) == sim::Phase::Menu; }},
      {{ButtonKind::Quit}, [&](engine::World&) { return false; }},
  };
  d.after_step = [&](engine::World& w, std::size_t step) {
    // Index 3 is the second click on the tab, when the background battle is running and the match
    // is set aside.
    if (step == 3) w.resource<engine::Screenshots>().pending.push_back({shot, {}});
  };
  // The local is moved from here on; the systems and the checks below use the resource in the
  // world.
  app.insert_resource(std::move(d));
  app.add_system("drive", drive).after("ui::ui_update");

  EXPECT_EQ(app.run(), 0);
  const Drive& end = app.world().resource<Drive>();
  EXPECT_EQ(end.failure, "");
  // The check of the quit step returns false, so the counter stays on the last index: 6 with seven
  // steps. A smaller number means the game ended before the quit was reached.
  EXPECT_EQ(end.step, end.steps.size() - 1) << "the quit ended the game";
  EXPECT_TRUE(fs::exists(shot));
  ::unsetenv("APPDATA");
  settings::reset_key_bindings();
}

}  // namespace
