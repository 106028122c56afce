/*
 * Checks the lobby's map picture in three stages: the key that stands for a picture, the painted
 * pixels, and the step of the menu's frame that compares keys and repaints. The first tests call
 * the key, paint and colour functions directly, on a small map with fields, gas, a wall and start
 * points. The later ones go through a MenuWorld, where map_preview_with reads the menu state and
 * the NetView and writes to the image store, whose version number shows whether a repaint took
 * place.
 */
#include "ui/preview.hpp"

#include <gtest/gtest.h>

#include "maps/map_text.hpp"
#include "menu_world.hpp"
#include "ui/colors.hpp"
#include "util/hash.hpp"

namespace {

using menus_test::MenuWorld;
using namespace ui;

struct Px {
  int r, g, b, a;
  bool operator==(const Px&) const = default;
};

// The buffer runs row by row, 176 pixels to a row and four bytes to a pixel: column 2 of row 1
// begins at byte (176 + 2) * 4 = 712. The range is not checked, so col and row must lie in 0 to
// 175.
Px pixel(const std::vector<std::uint8_t>& buf, int col, int row) {
  const std::uint8_t* p = buf.data() + (static_cast<std::size_t>(row) * 176 + col) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Pixel of a world point on a map of half-size 300.
int at300(float x) {
  // 170 of the 176 pixels cover the 600 world units, which leaves three at each side: -300 gives
  // 3, 300 gives 173, and -150 gives 45.5, cut to 45. The tests use it for rows too, so a larger y
  // lies further down.
  return static_cast<int>(x * (170.0f / 600.0f) + 88.0f);
}

const Px kBackground{9, 11, 17, 255};
const Px kAsteroid{255, 198, 90, 255};
const Px kFrame{190, 105, 30, 255};

// Only the declared half-size varies, the objects keep their places. at300 therefore finds them
// only when the map is drawn at 300.
maps::MapDef probe_map(float half) {
  maps::MapDef m;
  m.name = "Probe";
  m.half_size = half;
  m.starts = {{-150.0f, -150.0f}, {150.0f, 150.0f}, {150.0f, -150.0f}, {-150.0f, 150.0f}};
  m.fields = {{-220.0f, 40.0f, 16, 10000.0f, true},  // radius capped at 6.5, ring cut
              {220.0f, 40.0f, 4, 1600.0f, true},     // radius 2.4: too small for a ring
              {0.0f, 220.0f, 1, 100.0f, false}};     // 0.3 before the clamp: 1.8
  m.gas = {{40.0f, -220.0f, 1000.0f}};
  m.walls = {{{-50.0f, 60.0f}, {50.0f, 60.0f}, 10.0f}};
  return m;
}

TEST(MapPreview, KeyOfNameSizeHashAndTeams) {
  // Fixed values pin the hash itself: the key test below calls the same function for its expected
  // text and would go along with a changed one.
  EXPECT_EQ(util::fnv1a64(""), 0xCBF29CE484222325ull);
  EXPECT_EQ(util::fnv1a64("a"), 0xAF63DC4C8601EC8Cull);
  const maps::MapDef m = probe_map(1.0f);
  // The half-size of 1 enters the key as 300, while the hash is taken from the map as it is
  // stored.
  EXPECT_EQ(preview_key(&m, {0, 1, 1}),
            "Probe|300|" + std::to_string(util::fnv1a64(maps::write_map_file(m))) + "|0,1,1");
  EXPECT_EQ(preview_key(nullptr, {0, 1}), "-");
  const maps::MapDef big = probe_map(450.5f);
  EXPECT_TRUE(preview_key(&big, {}).starts_with("Probe|450.5|"));
}

TEST(MapPreview, PaintsGridFieldsRingsGeysersStartsAndFrame) {
  const maps::MapDef m = probe_map(300.0f);
  const std::vector<std::uint8_t> buf = paint_map_preview(&m, {0, 1, 1});
  // 176 * 176 pixels of four bytes.
  ASSERT_EQ(buf.size(), 123904u);
  EXPECT_EQ(pixel(buf, 0, 0), kFrame);
  EXPECT_EQ(pixel(buf, 175, 90), kFrame);
  // The grid line through the centre, and the background beside it.
  EXPECT_EQ(pixel(buf, 88, 30), (Px{17, 21, 32, 255}));
  EXPECT_EQ(pixel(buf, 86, 30), kBackground);
  // The big field is a ring, the small ones are discs.
  EXPECT_EQ(pixel(buf, at300(-220.0f), at300(40.0f)), kBackground);
  // Six pixels from the centre still lie on the ring, as its radius is 6.5.
  EXPECT_EQ(pixel(buf, at300(-220.0f) + 6, at300(40.0f)), kAsteroid);
  EXPECT_EQ(pixel(buf, at300(220.0f), at300(40.0f)), kAsteroid);
  EXPECT_EQ(pixel(buf, at300(0.0f), at300(220.0f)), kAsteroid);
  EXPECT_EQ(pixel(buf, at300(40.0f), at300(-220.0f)), (Px{90, 230, 160, 255}));
  EXPECT_EQ(pixel(buf, at300(0.0f), at300(60.0f)), (Px{124, 108, 96, 255}));
  // Start points in the teams' colours, the fourth without a team; each with a dark rim.
  EXPECT_EQ(pixel(buf, at300(-150.0f), at300(-150.0f)), (Px{89, 191, 255, 255}));
  EXPECT_EQ(pixel(buf, at300(150.0f), at300(150.0f)), (Px{255, 81, 76, 255}));
  EXPECT_EQ(pixel(buf, at300(150.0f), at300(-150.0f)), (Px{255, 81, 76, 255}));
  EXPECT_EQ(pixel(buf, at300(-150.0f), at300(150.0f)), (Px{95, 95, 105, 255}));
  EXPECT_EQ(pixel(buf, at300(-150.0f) + 5, at300(-150.0f)), (Px{0, 0, 0, 255}));

  // A half-size of 1 or less is drawn as 300.
  const maps::MapDef small = probe_map(1.0f);
  EXPECT_EQ(paint_map_preview(&small, {0, 1, 1}), buf);
  // No map: the background alone, without a frame.
  const std::vector<std::uint8_t> none = paint_map_preview(nullptr, {});
  // Steps of five reach both 0 and 175, so a frame along an edge would be found.
  for (int i = 0; i < 176; i += 5) {
    for (int j = 0; j < 176; j += 5) ASSERT_EQ(pixel(none, j, i), kBackground);
  }
  EXPECT_EQ(pixel(none, 0, 0), kBackground);
}

TEST(MapPreview, ColoursInTheirEightBitForm) {
  // Channels are cut, not rounded: 0.54 * 255 = 137.7 gives 137.
  EXPECT_EQ(rgba8(faction_colors[0]), (Rgba8{255, 137, 30, 255}));
  EXPECT_EQ(rgba8(faction_colors[2]), (Rgba8{76, 193, 255, 255}));
  // Team numbers wrap round at eight, so 11 has the colour of team 3.
  EXPECT_EQ(rgba8(team_color(8 + 3)), (Rgba8{191, 107, 255, 255}));
  EXPECT_EQ(rgba8(team_colors[7]), (Rgba8{216, 216, 216, 255}));
  EXPECT_EQ(channel_byte(-0.5f), 0);
  EXPECT_EQ(channel_byte(2.0f), 255);
}

TEST(MapPreview, RepaintsOnlyForANewKeyAndOnlyInTheMenu) {
  MenuWorld m;
  auto& images = m.w.resource<engine::Assets<engine::Image>>();
  auto& preview = m.w.resource<MapPreviewImg>();
  auto version = [&] { return images.version(preview.image.id()); };

  map_preview_with(m.w, {});
  const std::uint64_t first = version();
  const std::string key = preview.preview_key;
  EXPECT_TRUE(key.starts_with(m.w.resource<MapList>().maps[0].name + "|"));
  // Only occupied slots give a team: at the start the player in slot 0 and the computer in slot 1.
  EXPECT_TRUE(key.ends_with("|0,1"));
  EXPECT_EQ(images.get(preview.image)->data.size(), 123904u);

  // A faction change, or another frame, paints nothing.
  m.state().lobby_slots[1].faction = 2;
  map_preview_with(m.w, {});
  EXPECT_EQ(version(), first);
  // Outside the menu nothing happens, and coming back with the same choice repaints nothing.
  m.phase(sim::Phase::Playing);
  // In the menu a third participant would add its team to the key. The slot is opened again before
  // the return to the menu, so that the key then matches the old one.
  m.state().lobby_slots[2].kind = net::SlotKind::Computer;
  map_preview_with(m.w, {});
  EXPECT_EQ(preview.preview_key, key);
  m.state().lobby_slots[2].kind = net::SlotKind::Open;
  m.phase(sim::Phase::Menu);
  map_preview_with(m.w, {});
  EXPECT_EQ(version(), first);
  // A team change does.
  m.state().lobby_slots[1].team = 5;
  map_preview_with(m.w, {});
  EXPECT_GT(version(), first);
  EXPECT_TRUE(preview.preview_key.ends_with("|0,5"));
}

TEST(MapPreview, AGuestSeesTheHostsMapAtTheHostsSize) {
  MenuWorld m;
  m.w.resource<MapList>().maps[0].half_size = 300.0f;
  const std::string name = m.w.resource<MapList>().maps[0].name;
  NetView guest;
  guest.role = net::NetRole::GuestLobby;
  guest.my_slot = 1;
  guest.lobby_slots = default_ui_state({}).lobby_slots;
  struct Case {
    std::string lobby_map, key_start;
  } cases[] = {
      {name + "|450", name + "|450|"},
      {name + "|300.3", name + "|300|"},
      {name, name + "|300|"},
      {"Fehlt|300", "-"},
  };
  // One world serves the cases in turn. 300.3 lies within 0.5 of the map's 300 and counts as its
  // own size. The unknown map must stay last, since the picture checked after the loop is the one
  // it leaves behind.
  for (const Case& c : cases) {
    guest.lobby_map = c.lobby_map;
    map_preview_with(m.w, guest);
    EXPECT_TRUE(m.w.resource<MapPreviewImg>().preview_key.starts_with(c.key_start))
        << c.lobby_map << " gave " << m.w.resource<MapPreviewImg>().preview_key;
  }
  // The missing map's picture is the plain background.
  const auto& img =
      *m.w.resource<engine::Assets<engine::Image>>().get(m.w.resource<MapPreviewImg>().image);
  EXPECT_EQ(pixel(img.data, 0, 0), kBackground);
  EXPECT_EQ(pixel(img.data, 88, 88), kBackground);
}

}  // namespace
