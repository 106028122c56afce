// Carrying the settings record into the running program.
#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/render/components.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/window_resources.hpp"
#include "net/net.hpp"
#include "settings_ui/settings_ui.hpp"
#include "sim/step.hpp"
#include "world/main_cam.hpp"

namespace settings {

namespace {

// Only lights brighter than this cast shadows: the weak fill lights are not worth their cost.
constexpr float kShadowLux = 5000.0f;

// The record last carried over. The engine has no change detection, so a record that differs
// from it counts as changed; before the first application nothing has been applied.
struct Applied {
  std::optional<Settings> settings;
};

engine::Bloom bloom_setting() {
  engine::Bloom b;
  b.intensity = 0.15f;
  b.low_frequency_boost = 0.7f;
  b.low_frequency_boost_curvature = 0.95f;
  b.high_pass_frequency = 1.0f;
  b.threshold = 0.0f;
  b.threshold_softness = 0.0f;
  b.max_mip_dimension = 512;
  return b;
}

}  // namespace

bool apply_ai_settings(const Settings& s, sim::GameRes& game, std::uint8_t net_role) {
  if (net_role == sim::kNetHostMatch || net_role == sim::kNetGuestMatch) return false;
  if (!game.computers_active || game.players.size() < 2 || game.mission || game.menu_battle) {
    return false;
  }
  game.ai_settings = s.ai;
  const float factor = static_cast<float>(s.ai.income_percent) / 100.0f;
  for (sim::Player& p : game.players) {
    if (p.computer) p.income_factor = factor;
  }
  return true;
}

float applied_ui_scale(float chosen, float width, float height, float scale_factor) {
  const float wanted = engine::ui::clamp_ui_scale(chosen);
  if (!(width > 0.0f && height > 0.0f && scale_factor > 0.0f)) return wanted;
  const float room = std::min(width / kUiRoomWidth, height / kUiRoomHeight) / scale_factor;
  return engine::ui::clamp_used_ui_scale(std::min(wanted, room));
}

void apply_settings(engine::World& world) {
  Applied& applied = world.local<Applied>();
  const Settings* s = world.try_resource<Settings>();
  if (!s) return;
  const bool changed = !applied.settings || !(*applied.settings == *s);

  // Without the window and the one main camera there is nothing to apply to yet; the record
  // stays unapplied until both exist.
  engine::PrimaryWindow* window = world.try_resource<engine::PrimaryWindow>();
  if (!window) return;
  engine::Entity camera;
  std::size_t cameras = 0;
  for (const engine::Entity e : world.query<engine::Entity, engine::With<world::MainCam>>()) {
    camera = e;
    ++cameras;
  }
  if (cameras != 1) return;

  // 6. Interface scale, in every frame: the window's size decides how much of it fits.
  if (auto* scale = world.try_resource<engine::ui::UiScale>()) {
    const auto* ui_window = world.try_resource<engine::ui::UiWindow>();
    const float wanted = ui_window ? applied_ui_scale(s->ui_scale, ui_window->width,
                                                      ui_window->height, ui_window->scale_factor)
                                   : s->ui_scale;
    if (std::fabs(scale->value - wanted) > 0.001f) scale->value = wanted;
  }
  if (!changed) return;

  // 1. and 2. The window; the runner goes borderless on the display the window is on.
  const engine::WindowMode mode =
      s->fullscreen ? engine::WindowMode::Borderless : engine::WindowMode::Windowed;
  if (window->mode != mode) window->mode = mode;
  if (window->vsync != s->vsync) window->vsync = s->vsync;

  // 3. Lights.
  for (engine::DirectionalLight& light : world.query<engine::DirectionalLight>()) {
    const bool shadows = s->shadows && light.illuminance > kShadowLux;
    if (light.shadows_enabled != shadows) light.shadows_enabled = shadows;
  }

  // 4. and 5. The camera.
  engine::Commands commands = world.commands();
  commands.insert(camera, engine::Msaa{s->msaa ? 4u : 1u});
  if (s->bloom) {
    commands.insert(camera, bloom_setting());
  } else {
    commands.remove<engine::Bloom>(camera);
  }

  // 7. A running local match follows the computer block.
  if (auto* game = world.try_resource<sim::GameRes>()) {
    apply_ai_settings(*s, *game, net::net_role(world));
  }

  applied.settings = *s;
}

}  // namespace settings
