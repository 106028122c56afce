#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>

#include "engine/render/assets.hpp"
#include "engine/render/components.hpp"
#include "engine/render/image.hpp"
#include "engine/render/png.hpp"
#include "engine/ui/ui.hpp"
#include "main/app.hpp"
#include "settings/key_bindings.hpp"
#include "support/game_screen.hpp"
#include "ui/ui.hpp"

namespace {

namespace fs = std::filesystem;

using vq_test::pixel_at;
using vq_test::Px;

// The game starts into the main menu: the side panel, the single-player page with its eight
// slot rows and the painted map preview are on screen in the first frames.
TEST(MainMenu, FirstFramesShowSidePanelSlotRowsAndMapPreview) {
  vq_test::GameScreen screen("menus_gl_main_menu.png", 5);
  engine::App& app = screen.app;
  int frames = 0;
  app.add_system("watch", [&](engine::World& w) {
    ++frames;
    if (frames == 5) screen.take_shot(w);
    if (frames == 6) engine::request_exit(w);
  });
  ASSERT_EQ(app.run(), 0);
  engine::World& world = app.world();

  const auto png = screen.read_shot();
  ASSERT_TRUE(png.has_value());
  ASSERT_EQ(png->width, 1600u);

  // Eight slot rows laid out on the single-player page.
  int rows = 0;
  for (auto [node, computed] : world.query<const ui::UiNode, const engine::ui::ComputedNode>()) {
    if (node.kind == ui::NodeKind::SlotRow && computed.displayed) ++rows;
  }
  EXPECT_EQ(rows, 8);

  // The side panel's right edge is the accent line at x = 340.
  const Px edge = pixel_at(*png, 339, 450);
  EXPECT_GT(edge.r, 90);
  EXPECT_GT(edge.r, 2 * edge.b);

  // The preview image is painted: its frame is orange, its inside not black.
  const auto& preview = world.resource<ui::MapPreviewImg>();
  EXPECT_NE(preview.preview_key, "");
  engine::ui::Rect rect{};
  for (auto [image, computed] :
       world.query<const engine::ui::ImageNode, const engine::ui::ComputedNode>()) {
    if (image.image == preview.image) rect = computed.rect;
  }
  ASSERT_GT(rect.w, 170.0f);
  const Px frame =
      pixel_at(*png, static_cast<int>(rect.x + rect.w / 2), static_cast<int>(std::ceil(rect.y)));
  EXPECT_GT(frame.r, 150);
  EXPECT_LT(frame.b, 70);
  int lit = 0;
  for (int y = static_cast<int>(rect.y) + 4; y < static_cast<int>(rect.y + rect.h) - 4; ++y) {
    for (int x = static_cast<int>(rect.x) + 4; x < static_cast<int>(rect.x + rect.w) - 4; ++x) {
      const Px p = pixel_at(*png, x, y);
      if (p.r + p.g + p.b > 200) ++lit;
    }
  }
  EXPECT_GT(lit, 30);
  // The picture itself, four times enlarged, for review beside the screenshot.
  if (const engine::Image* img =
          world.resource<engine::Assets<engine::Image>>().get(preview.image)) {
    engine::RgbaPixels big{704, 704, std::vector<std::uint8_t>(704 * 704 * 4)};
    for (std::uint32_t y = 0; y < 704; ++y) {
      for (std::uint32_t x = 0; x < 704; ++x) {
        for (int c = 0; c < 4; ++c) {
          big.rgba[(y * 704 + x) * 4 + c] = img->data[((y / 4) * 176 + x / 4) * 4 + c];
        }
      }
    }
    EXPECT_FALSE(engine::save_png(fs::path(VQ_BINARY_DIR) / "menus_gl_preview.png", big));
  }

  ::unsetenv("APPDATA");
  settings::reset_key_bindings();
}

}  // namespace

namespace {

// The other pages drawn: the campaign cards with the mission box, the LAN browser and the
// controls page. Each screenshot is kept in the build folder for review.
TEST(MainMenu, CampaignLanAndControlsPagesAreLaidOut) {
  vq_test::TempDir temp;
  ::setenv("APPDATA", (temp.path() / "appdata").c_str(), 1);
  const char* names[] = {"menus_gl_campaign.png", "menus_gl_lan.png", "menus_gl_controls.png"};
  const std::uint8_t tabs[] = {0, 2, 3};

  engine::App app;
  shell::build_app(app, {.seed = 5, .window = true});
  int frames = 0;
  struct Seen {
    std::size_t page_height[3] = {};
    int mission_buttons = 0;
  } seen;
  app.add_system("watch", [&](engine::World& w) {
    ++frames;
    const int step = frames / 4;  // frames 4, 8, 12: switch; 7, 11, 15: shoot
    if (frames % 4 == 0 && step >= 1 && step <= 3) {
      ui::UiState& state = w.resource<ui::UiState>();
      state.menu_tab = tabs[step - 1];
      state.net_page = 2;
    }
    if (frames % 4 == 3 && step >= 1 && step <= 3) {
      w.resource<engine::Screenshots>().pending.push_back(
          {fs::path(VQ_BINARY_DIR) / names[step - 1], {}});
      for (auto [node, computed] : w.query<const ui::UiNode, const engine::ui::ComputedNode>()) {
        if (node.kind == ui::NodeKind::TabPage && node.index == tabs[step - 1]) {
          seen.page_height[step - 1] = static_cast<std::size_t>(computed.rect.h);
        }
      }
      if (step == 1) {
        for (auto [b, computed] : w.query<const ui::UiButton, const engine::ui::ComputedNode>()) {
          if (b.kind == ui::ButtonKind::PickMission && computed.displayed) ++seen.mission_buttons;
        }
      }
    }
    if (frames == 16) engine::request_exit(w);
  });
  ASSERT_EQ(app.run(), 0);
  for (std::size_t h : seen.page_height) EXPECT_GT(h, 100u);
  EXPECT_EQ(seen.mission_buttons, 15);
  for (const char* name : names) EXPECT_TRUE(fs::exists(fs::path(VQ_BINARY_DIR) / name));
  ::unsetenv("APPDATA");
  settings::reset_key_bindings();
}

}  // namespace
