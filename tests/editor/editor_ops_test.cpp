// The editor's map operations: placing with and without mirror, walls, erasing, and the
// preview match.
#include <gtest/gtest.h>

#include "editor/editor.hpp"
#include "sim/kinds.hpp"

namespace {

using editor::EditorState;
using editor::EditorTool;

EditorState with_tool(EditorTool tool, bool mirror) {
  EditorState s;
  s.tool = tool;
  s.mirror = mirror;
  return s;
}

TEST(EditorPlace, FieldsAndGeysersMirrorOnlyBeyondSix) {
  struct Case {
    EditorTool tool;
    float x, z;
    std::size_t fields, geysers;
  };
  const Case cases[] = {
      {EditorTool::Field, 3, 4, 1, 0},      // distance 5
      {EditorTool::Field, 0, 6, 1, 0},      // exactly 6
      {EditorTool::Field, 0, 6.01f, 2, 0},  // beyond
      {EditorTool::SmallField, -50, 20, 2, 0}, {EditorTool::RichRing, 100, 0, 2, 0},
      {EditorTool::Geyser, 0, 6, 0, 1},        {EditorTool::Geyser, 40, 40, 0, 2},
  };
  for (const Case& c : cases) {
    EditorState s = with_tool(c.tool, true);
    editor::editor_place(s, c.x, c.z);
    EXPECT_EQ(s.map.fields.size(), c.fields) << c.x << "," << c.z;
    EXPECT_EQ(s.map.gas.size(), c.geysers) << c.x << "," << c.z;
  }
  EditorState ring = with_tool(EditorTool::RichRing, true);
  editor::editor_place(ring, 100, -20);
  ASSERT_EQ(ring.map.fields.size(), 2u);
  EXPECT_EQ(ring.map.fields[1].x, -100.0f);
  EXPECT_EQ(ring.map.fields[1].z, 20.0f);
  EXPECT_EQ(ring.map.fields[1].count, 10u);
  EXPECT_EQ(ring.map.fields[1].amount, 1800.0f);
  EXPECT_TRUE(ring.map.fields[1].ring);
  EditorState off = with_tool(EditorTool::Field, false);
  editor::editor_place(off, 100, 100);
  EXPECT_EQ(off.map.fields.size(), 1u);
  EXPECT_EQ(off.map.fields[0].count, 8u);
  EXPECT_FALSE(off.map.fields[0].ring);
}

TEST(EditorPlace, StartPointsKeepPairsAndAtMostEight) {
  // Mirror on: a centre click adds a pair at the centre.
  EditorState s = with_tool(EditorTool::StartPoint, true);
  editor::editor_place(s, 0, 0);
  ASSERT_EQ(s.map.starts.size(), 2u);
  EXPECT_EQ(s.map.starts[1], (util::Vec2{-0.0f, -0.0f}));

  // Three points and a far click: the unpaired third goes, a new pair comes.
  s.map.starts = {{100, 0}, {-100, 0}, {0, 100}};
  editor::editor_place(s, 200, 200);
  EXPECT_EQ(s.map.starts, (std::vector<util::Vec2>{{100, 0}, {-100, 0}, {200, 200}, {-200, -200}}));
  // Near the second of a pair: the pair moves together, the click on its first place.
  editor::editor_place(s, -110, 5);
  EXPECT_EQ(s.map.starts[0], (util::Vec2{-110, 5}));
  EXPECT_EQ(s.map.starts[1], (util::Vec2{110, -5}));

  // Mirror off: eight points and a far click move the nearest one.
  EditorState off = with_tool(EditorTool::StartPoint, false);
  for (int i = 0; i < 8; ++i) off.map.starts.push_back({static_cast<float>(i * 50), 0});
  editor::editor_place(off, 360, 200);
  EXPECT_EQ(off.map.starts.size(), 8u);
  EXPECT_EQ(off.map.starts[7], (util::Vec2{360, 200}));
  // Fewer than eight: 39.9 away moves, exactly 40 away adds.
  off.map.starts = {{0, 0}};
  editor::editor_place(off, 39.9f, 0);
  EXPECT_EQ(off.map.starts, (std::vector<util::Vec2>{{39.9f, 0}}));
  off.map.starts = {{0, 0}};
  editor::editor_place(off, 40, 0);
  EXPECT_EQ(off.map.starts.size(), 2u);
}

TEST(EditorPlace, WallsTakeTwoClicksAndMirrorWhenAnEndIsOutside) {
  EditorState s = with_tool(EditorTool::Wall, true);
  editor::editor_place(s, 0, 0);
  EXPECT_TRUE(s.map.walls.empty());
  ASSERT_TRUE(s.wall_start.has_value());
  editor::editor_place(s, 3, 4);  // both ends within 6
  ASSERT_EQ(s.map.walls.size(), 1u);
  EXPECT_FALSE(s.wall_start.has_value());
  EXPECT_EQ(s.map.walls[0].radius, 10.0f);

  editor::editor_place(s, 0, 0);
  editor::editor_place(s, 50, 10);  // one end outside: mirrored
  ASSERT_EQ(s.map.walls.size(), 3u);
  EXPECT_EQ(s.map.walls[2].b, (util::Vec2{-50, -10}));
}

TEST(EditorErase, NearestWithinThirtyInListOrder) {
  EditorState s = with_tool(EditorTool::Erase, true);
  // A wall whose segment passes 35 away with radius 10: distance 25, erased.
  s.map.walls = {{{-100, 35}, {100, 35}, 10}};
  EXPECT_TRUE(editor::editor_erase_nearest(s, 0, 0));
  EXPECT_TRUE(s.map.walls.empty());

  // A start point at 24 beats that wall.
  s.map.walls = {{{-100, 35}, {100, 35}, 10}};
  s.map.starts = {{0, -24}};
  EXPECT_TRUE(editor::editor_erase_nearest(s, 0, 0));
  EXPECT_TRUE(s.map.starts.empty());
  EXPECT_EQ(s.map.walls.size(), 1u);

  // Equal distances: the start point, visited first, wins over the field.
  s.map.starts = {{10, 0}};
  s.map.fields = {{-10, 0, 8, 1300, false}};
  EXPECT_TRUE(editor::editor_erase_nearest(s, 0, 0));
  EXPECT_TRUE(s.map.starts.empty());
  EXPECT_EQ(s.map.fields.size(), 1u);

  // Nothing within 30: the mirror point is not tried although a geyser lies there.
  s.map = {};
  s.map.gas = {{-100, -100, 2400}};
  editor::editor_place(s, 100, 100);
  EXPECT_EQ(s.map.gas.size(), 1u);
  // Something removed beyond 6: the mirror point is erased too.
  s.map.gas = {{100, 100, 2400}, {-101, -99, 2400}, {5, 5, 2400}};
  EXPECT_TRUE(editor::editor_erase_mirrored(s, 100, 100));
  EXPECT_EQ(s.map.gas.size(), 1u);
}

TEST(EditorPreview, HaltedMatchWithBasesAndStablePlacement) {
  EditorState s;
  s.map.name = "Probe";
  s.map.starts = {{-150, -150}};
  s.map.fields = {{0, 0, 8, 1300, false}};
  s.map.gas = {{50, 0, 2400}};
  sim::GameRes game;
  game.match_counter = 4;
  editor::open_in_editor(s, game, s.map);
  EXPECT_TRUE(s.mirror);
  EXPECT_EQ(s.status, "Linksklick setzt, Rechtsklick entfernt.");
  EXPECT_EQ(game.match_counter, 5u);
  EXPECT_TRUE(game.editor_preview);
  EXPECT_TRUE(game.fog_off);
  EXPECT_FALSE(game.computers_active);
  EXPECT_EQ(game.map_name, "Probe");
  EXPECT_EQ(game.names, (std::vector<std::string>{"Karteneditor", "–"}));
  ASSERT_EQ(game.players.size(), 2u);  // one start point still gives two players
  EXPECT_EQ(game.stats.size(), 2u);
  EXPECT_EQ(game.players[0].money, 0.0f);
  EXPECT_EQ(game.players[1].faction, 1);
  ASSERT_EQ(game.objects.size(), 1u);
  EXPECT_EQ(game.objects[0].kind, sim::kKindMainBase);
  EXPECT_TRUE(game.objects[0].finished);

  const sim::GameRes first = game;
  editor::rebuild_editor_preview(s, game);
  EXPECT_EQ(game.fields, first.fields);  // same text, same deposits
  EXPECT_EQ(game.match_counter, 6u);

  s.map.starts = {{-200, 0}, {200, 0}, {0, 200}, {0, -200}, {100, 100}};
  editor::rebuild_editor_preview(s, game);
  ASSERT_EQ(game.players.size(), 5u);
  EXPECT_EQ(game.objects.size(), 5u);
  EXPECT_EQ(game.players[2].faction, 1);
  EXPECT_EQ(game.players[3].faction, 2);
  EXPECT_EQ(game.players[4].faction, 0);
  EXPECT_EQ(game.players[4].team, 4);
  EXPECT_EQ(game.objects[4].owner, 4u);
}

}  // namespace
