// Started once as the "old program": notes its start, reads its path as the game's entry does,
// opens the update dialog, presses "INSTALLIEREN" on the first package found and lets the
// restart countdown run. The dialog installs into the probe's own folder and starts the
// program found there. A second start of the probe itself (the old program restarted) only
// notes its start, so a wrong restart cannot loop.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "engine/app/app.hpp"
#include "engine/platform/process.hpp"
#include "engine/ui/ui.hpp"
#include "sim/game_res.hpp"
#include "updater/dialog.hpp"

namespace ui = engine::ui;

int main() {
  const auto& exe = engine::platform::startup_exe();
  if (!exe) return 2;
  const std::filesystem::path log = exe->parent_path() / "gestartet.txt";
  const bool again = std::filesystem::exists(log);
  std::ofstream(log, std::ios::app) << exe->string() << '\n';
  if (again) return 3;

  engine::App app;
  ui::ui_plugin(app, std::string(VQ_SOURCE_DIR) + "/assets");
  app.world().resource<ui::UiWindow>() = {1600, 900, 1.0f, {}};
  app.insert_resource(sim::Phase::Menu);
  app.init_resource<updater::UpdateUi>();
  app.init_resource<online::OnlineState>();
  app.add_startup_system("setup_update_ui", updater::setup_update_ui);
  app.add_system("update_ui_system", updater::update_ui_system);
  app.update(1.0f / 60);
  updater::open_update_dialog(app.world());
  app.update(1.0f / 60);

  engine::Entity install{};
  for (auto [e, b] : app.world().query<engine::Entity, const updater::UBtn>()) {
    if (b.kind == updater::UBtn::Kind::Install && b.index == 0) install = e;
  }
  const ui::Rect r = app.world().get<ui::ComputedNode>(install)->rect;
  ui::PointerState pointer{r.x + r.w / 2, r.y + r.h / 2, true, true, true};
  app.world().resource<ui::UiWindow>().pointer = pointer;
  app.update(1.0f / 60);
  pointer.left_down = pointer.left_pressed = false;
  app.world().resource<ui::UiWindow>().pointer = pointer;
  for (int i = 0; i < 8 && !app.exit_requested(); ++i) app.update(0.5f);

  std::cout << app.world().resource<updater::UpdateUi>().status << '\n';
  return app.exit_requested() ? 0 : 1;
}
