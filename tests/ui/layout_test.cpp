/*
 * Tests the flex layout by building small trees, computing them and comparing rectangles with
 * values worked out by hand. Most of the rules sit in a table: a case builds its nodes, registers
 * them by name and lists the rectangles it expects, and one loop runs them all. Text is replaced
 * by Words, which wraps words of known widths, so no font is involved. The remaining tests keep a
 * tree alive over several compute calls, to check clipping, how little is laid out again after a
 * change, stale sizes and removal. In those, a change to a style or to content shows in the
 * rectangles after the next compute.
 */
#include "engine/ui/layout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine::ui {
namespace {

// Content made of words of given widths, 10 pixels per line, 5 pixels between words.
struct Words : ContentMeasure {
  // Word widths per node. The tree does not see changes made here, so a test that edits them after
  // a compute must also call mark_content_dirty.
  std::map<NodeId, std::vector<float>> words;
  // Fills lines greedily and returns the widest line and the total height. For widths 40, 40, 40,
  // 30 and a maximum of 100, the first line ends at 85 because a third word would reach 130; the
  // second is 40 + 5 + 30 = 75, so the result is 85 x 20.
  Size measure(NodeId node, float max_width) override {
    const auto& ws = words[node];
    // A node without words has no line and measures 0 x 0; otherwise the first line is counted
    // from the start.
    float line = 0, widest = 0, lines = ws.empty() ? 0.0f : 1.0f;
    for (float w : ws) {
      // The check for line > 0 keeps a word that is too wide from leaving an empty line before it.
      // Such a word stands alone and the returned width then exceeds max_width.
      if (line > 0 && line + 5 + w > max_width) {
        widest = std::max(widest, line);
        line = w;
        lines += 1;
      } else {
        line += (line > 0 ? 5.0f : 0.0f) + w;
      }
    }
    // The last line is not closed by a wrap, so its width has to be taken into account here.
    widest = std::max(widest, line);
    return {widest, lines * 10};
  }
};

Style box(Val w, Val h) {
  Style s;
  s.width = w;
  s.height = h;
  return s;
}

// A root that fills the viewport: its percentages resolve against the size given to compute, which
// is 400 x 300 for the table below.
Style screen() {
  Style s;
  s.position = PositionType::Absolute;
  s.width = pct(100);
  s.height = pct(100);
  return s;
}

// The rectangle wanted for one named node, in scaled pixels and in coordinates of the whole tree
// rather than of the parent.
struct Expect {
  std::string node;
  Rect rect;
};

struct Case {
  std::string name;
  float scale;
  // Builds the tree, names the nodes to check.
  std::function<void(LayoutTree&, Words&, std::map<std::string, NodeId>&)> build;
  // Names listed here must have been registered by build. Nodes that need no check can be left
  // out.
  std::vector<Expect> expect;
};

// Creates a node and, unless parent is kNoNode, appends it to the parent. Siblings are laid out in
// the order of these calls.
NodeId add(LayoutTree& t, NodeId parent, const Style& s) {
  const NodeId n = t.create(s);
  if (parent != kNoNode) t.add_child(parent, n);
  return n;
}

// Nearly every case isolates one rule, with numbers small enough to follow by hand.
std::vector<Case> cases() {
  std::vector<Case> c;
  // Border and padding put the first child at 2 + 5 = 7 on both axes; b follows at 7 + 50 + 10 =
  // 67.
  c.push_back({"row with padding, border and gap",
               1.0f,
               [](LayoutTree& t, Words&, auto& n) {
                 Style r = screen();
                 r.padding = all(px(5));
                 r.border = all(px(2));
                 r.column_gap = px(10);
                 r.align_items = AlignItems::Start;
                 n["root"] = add(t, kNoNode, r);
                 n["a"] = add(t, n["root"], box(px(50), px(20)));
                 n["b"] = add(t, n["root"], box(px(30), px(40)));
               },
               {{"root", {0, 0, 400, 300}}, {"a", {7, 7, 50, 20}}, {"b", {67, 7, 30, 40}}}});
  // The bases take 150 of 300 pixels. The other 150 are split 1:2, giving 50 + 50 = 100 and 100 +
  // 100 = 200. The automatic heights stretch to the row's 50.
  c.push_back({"grow shares the free space by factor",
               1.0f,
               [](LayoutTree& t, Words&, auto& n) {
                 n["root"] = add(t, kNoNode, box(px(300), px(50)));
                 Style a = box(px(50), kAuto);
                 a.grow = 1;
                 Style b = box(px(100), kAuto);
                 b.grow = 2;
                 n["a"] = add(t, n["root"], a);
                 n["b"] = add(t, n["root"], b);
               },
               {{"a", {0, 0, 100, 50}}, {"b", {100, 0, 200, 50}}}});
  // The bases add up to 400 in a row of 200. Weighted by base size, m would lose 50 and end at 50,
  // below its minimum, so it is fixed at 90. That leaves 110 pixels of width for a and b, in the
  // ratio 2:1.
  c.push_back({"shrink weighted by base size, clamped by a minimum",
               1.0f,
               [](LayoutTree& t, Words&, auto& n) {
                 n["root"] = add(t, kNoNode, box(px(200), px(10)));
                 Style a = box(px(200), kAuto);
                 Style b = box(px(100), kAuto);
                 Style m = box(px(100), kAuto);
                 m.min_width = px(90);
                 n["a"] = add(t, n["root"], a);
                 n["b"] = add(t, n["root"], b);
                 n["m"] = add(t, n["root"], m);
               },
               // m stops at 90; a and b share the remaining 110 pixels of shrinkage 2:1.
               {{"a", {0, 0, 220.0f / 3, 10}},
                {"b", {220.0f / 3, 0, 110.0f / 3, 10}},
                {"m", {110, 0, 90, 10}}}});
  // An equal split would give 150 each. Since a stops at 60, its unused 90 pixels go to b, which
  // reaches 240.
  c.push_back({"grow stops at a maximum, the rest goes to the others",
               1.0f,
               [](LayoutTree& t, Words&, auto& n) {
                 n["root"] = add(t, kNoNode, box(px(300), px(10)));
                 Style a = box(px(0), kAuto);
                 a.grow = 1;
                 a.max_width = px(60);
                 Style b = box(px(0), kAuto);
                 b.grow = 1;
                 n["a"] = add(t, n["root"], a);
                 n["b"] = add(t, n["root"], b);
               },
               {{"a", {0, 0, 60, 10}}, {"b", {60, 0, 240, 10}}}});
  // Three rows of 100 x 100 are stacked in a column. Centring gives (100 - 20) / 2 = 40 and (100 -
  // 10) / 2 = 45; the end gives 80 and 100 + 90 = 190. In the third row, 40 free pixels make two
  // gaps of 20, so the items start at 0, 40 and 80.
  c.push_back({"justify and align: centre, end, space-between",
               1.0f,
               [](LayoutTree& t, Words&, auto& n) {
                 Style col = box(px(100), px(300));
                 col.direction = FlexDirection::Column;
                 n["col"] = add(t, kNoNode, col);
                 Style r1 = box(kAuto, px(100));
                 r1.justify_content = Justify::Center;
                 r1.align_items = AlignItems::Center;
                 Style r2 = r1;
                 r2.justify_content = Justify::End;
                 r2.align_items = AlignItems::End;
                 Style r3 = r1;
                 r3.justify_content = Justify::SpaceBetween;
                 r3.align_items = AlignItems::Start;
                 const NodeId a = add(t, n["col"], r1), b = add(t, n["col"], r2),
                              d = add(t, n["col"], r3);
                 n["c"] = add(t, a, box(px(20), px(10)));
                 n["e"] = add(t, b, box(px(20), px(10)));
                 n["s1"] = add(t, d, box(px(20), px(10)));
                 n["s2"] = add(t, d, box(px(20), px(10)));
                 n["s3"] = add(t, d, box(px(20), px(10)));
               },
               {{"c", {40, 45, 20, 10}},
                {"e", {80, 190, 20, 10}},
                {"s1", {0, 200, 20, 10}},
                {"s2", {40, 200, 20, 10}},
                {"s3", {80, 200, 20, 10}}}});
  // Three items and two gaps take 3 * 40 + 2 * 5 = 130, exactly the width, so an exact fit must
  // not wrap. The other two form a second line at 20 + 4 = 24, and the automatic height becomes
  // 44.
  c.push_back({"wrap with row and column gaps",
               1.0f,
               [](LayoutTree& t, Words&, auto& n) {
                 Style r = box(px(130), kAuto);
                 r.wrap = FlexWrap::Wrap;
                 r.column_gap = px(5);
                 r.row_gap = px(4);
                 n["root"] = add(t, kNoNode, r);
                 for (int i = 0; i < 5; ++i) {
                   n["i" + std::to_string(i)] = add(t, n["root"], box(px(40), px(20)));
                 }
               },
               {{"root", {0, 0, 130, 44}},
                {"i0", {0, 0, 40, 20}},
                {"i2", {90, 0, 40, 20}},
                {"i3", {0, 24, 40, 20}},
                {"i4", {45, 24, 40, 20}}}});
  // The limits apply after the percentage is resolved: 50% of 400 is 200, cut to 150, and 10% is
  // 40, raised to 50. Heights refer to 300, which gives 30 and 150.
  c.push_back({"percent sizes with minimum and maximum",
               1.0f,
               [](LayoutTree& t, Words&, auto& n) {
                 Style r = screen();
                 r.align_items = AlignItems::Start;
                 n["root"] = add(t, kNoNode, r);
                 Style a = box(pct(50), pct(10));
                 a.max_width = px(150);
                 Style b = box(pct(10), pct(50));
                 b.min_width = px(50);
                 b.shrink = 0;
                 n["a"] = add(t, n["root"], a);
                 n["b"] = add(t, n["root"], b);
               },
               {{"a", {0, 0, 150, 30}}, {"b", {150, 0, 50, 150}}}});
  // With right and bottom set, the position is counted back from the far edge: 400 - 10 - 50 = 340
  // and 300 - 20 - 30 = 250. With both left and right set and no width, the width is what remains:
  // 400 - 40 - 40 = 320.
  c.push_back({"absolute by sides in pixels and percent",
               1.0f,
               [](LayoutTree& t, Words&, auto& n) {
                 n["root"] = add(t, kNoNode, screen());
                 Style a;
                 a.position = PositionType::Absolute;
                 a.inset.right = px(10);
                 a.inset.bottom = px(20);
                 a.width = px(50);
                 a.height = px(30);
                 Style b;
                 b.position = PositionType::Absolute;
                 b.inset.left = pct(10);
                 b.inset.right = pct(10);
                 b.inset.top = pct(40);
                 b.height = px(10);
                 n["a"] = add(t, n["root"], a);
                 n["b"] = add(t, n["root"], b);
               },
               {{"a", {340, 250, 50, 30}}, {"b", {40, 120, 320, 10}}}});
  // An axis without an inset falls back to the parent's alignment: line is centred vertically at
  // (40 - 10) / 2 = 15, group at (40 - 20) / 2 = 10. Absolute children take no room in the flow,
  // so mid is centred as if alone, at (400 - 50) / 2 = 175.
  c.push_back(
      {"absolute with one side free sits where the parent aligns",
       1.0f,
       [](LayoutTree& t, Words&, auto& n) {
         Style bar = box(px(400), px(40));
         bar.align_items = AlignItems::Center;
         bar.justify_content = Justify::Center;
         n["bar"] = add(t, kNoNode, bar);
         Style line = box(px(100), px(10));
         line.position = PositionType::Absolute;
         line.inset.left = px(14);
         Style group = box(px(60), px(20));
         group.position = PositionType::Absolute;
         group.inset.right = px(10);
         n["line"] = add(t, n["bar"], line);
         n["group"] = add(t, n["bar"], group);
         n["mid"] = add(t, n["bar"], box(px(50), px(30)));
       },
       {{"line", {14, 15, 100, 10}}, {"group", {330, 10, 60, 20}}, {"mid", {175, 5, 50, 30}}}});
  // The expected numbers fix the order of the margin values: left 3, right 7, top 11. So a sits at
  // (3, 11) and b at 3 + 20 + 7 = 30, with nothing added for the node between them.
  c.push_back({"display none takes no space, margins per side",
               1.0f,
               [](LayoutTree& t, Words&, auto& n) {
                 Style r = box(px(300), px(100));
                 r.align_items = AlignItems::Start;
                 n["root"] = add(t, kNoNode, r);
                 Style a = box(px(20), px(20));
                 a.margin = {px(3), px(7), px(11), px(0)};
                 Style gone = box(px(50), px(50));
                 gone.display = Display::None;
                 n["a"] = add(t, n["root"], a);
                 n["gone"] = add(t, n["root"], gone);
                 n["b"] = add(t, n["root"], box(px(20), px(20)));
               },
               {{"a", {3, 11, 20, 20}}, {"b", {30, 0, 20, 20}}}});
  // The set width includes padding and border, which leaves 100 - 2 * 12 = 76 for the child. An
  // automatic height adds them to the content instead: 15 + 24 = 39.
  c.push_back({"border box: stretched child gets the content box",
               1.0f,
               [](LayoutTree& t, Words&, auto& n) {
                 Style r = box(px(100), kAuto);
                 r.direction = FlexDirection::Column;
                 r.padding = all(px(10));
                 r.border = all(px(2));
                 n["root"] = add(t, kNoNode, r);
                 n["a"] = add(t, n["root"], box(kAuto, px(15)));
               },
               {{"root", {0, 0, 100, 39}}, {"a", {12, 12, 76, 15}}}});
  // The label is 20 + 5 + 15 = 40 wide, and the chip's padding makes that 48 x 14. On one line
  // para would need 165, so it takes the available 100 and wraps to two lines. It stays 100 wide
  // although its longest line is 85.
  c.push_back({"auto sizes from content, text wraps at the container width",
               1.0f,
               [](LayoutTree& t, Words& w, auto& n) {
                 Style col = box(px(100), kAuto);
                 col.direction = FlexDirection::Column;
                 col.align_items = AlignItems::Start;
                 n["col"] = add(t, kNoNode, col);
                 Style chip;
                 chip.padding = xy(px(4), px(2));
                 n["chip"] = add(t, n["col"], chip);
                 n["label"] = add(t, n["chip"], Style{});
                 // Makes the tree ask the ContentMeasure for this node's size; the words can be
                 // filled in later, as long as it happens before compute.
                 t.set_measured(n["label"], true);
                 w.words[n["label"]] = {20, 15};
                 n["para"] = add(t, n["col"], Style{});
                 t.set_measured(n["para"], true);
                 w.words[n["para"]] = {40, 40, 40, 30};
               },
               {{"chip", {0, 0, 48, 14}},
                {"label", {4, 2, 40, 10}},
                {"para", {0, 14, 100, 20}},
                {"col", {0, 0, 100, 34}}}});
  // Both items want 105 pixels and would shrink to 30 each. The longest word holds a at 50, so b
  // is left with 10, which its explicit minimum of 0 permits. Its words then stick out, one per
  // line, and it is still 20 high.
  c.push_back({"a row item shrinks no narrower than its longest word unless allowed",
               1.0f,
               [](LayoutTree& t, Words& w, auto& n) {
                 n["row"] = add(t, kNoNode, box(px(60), kAuto));
                 n["a"] = add(t, n["row"], Style{});
                 t.set_measured(n["a"], true);
                 w.words[n["a"]] = {50, 50};
                 Style free;
                 free.min_width = px(0);
                 n["b"] = add(t, n["row"], free);
                 t.set_measured(n["b"], true);
                 w.words[n["b"]] = {50, 50};
               },
               {{"a", {0, 0, 50, 20}}, {"b", {50, 0, 10, 20}}}});
  // Padding becomes 15 and the margin 6, so a starts at 21. The percentage height is half of the
  // scaled content box, 50% of 150 - 30 = 120, and is not multiplied by the scale again.
  c.push_back({"the scale multiplies every pixel value",
               1.5f,
               [](LayoutTree& t, Words&, auto& n) {
                 Style r = box(px(100), px(100));
                 r.padding = all(px(10));
                 r.align_items = AlignItems::Start;
                 n["root"] = add(t, kNoNode, r);
                 Style a = box(px(20), pct(50));
                 a.margin.left = px(4);
                 n["a"] = add(t, n["root"], a);
               },
               {{"root", {0, 0, 150, 150}}, {"a", {21, 15, 30, 60}}}});
  // The text fits three words in exactly 100 pixels and puts the fourth on a second line. An equal
  // share would leave 15 for each child; text is held at 20 and empty gives up the difference.
  c.push_back({"a column shrinks set heights down to their content, not below",
               1.0f,
               [](LayoutTree& t, Words& w, auto& n) {
                 Style col = box(px(100), px(30));
                 col.direction = FlexDirection::Column;
                 n["col"] = add(t, kNoNode, col);
                 n["empty"] = add(t, n["col"], box(kAuto, px(40)));
                 Style text = box(kAuto, px(40));
                 n["text"] = add(t, n["col"], text);
                 t.set_measured(n["text"], true);
                 w.words[n["text"]] = {30, 30, 30, 30};
               },
               // 50 pixels too many, shared by height 1:1, but the two lines of text need 20.
               {{"empty", {0, 0, 100, 10}}, {"text", {0, 10, 100, 20}}}});
  // Neither the infinite height nor the invalid grow and shrink factors may reach the results: a
  // collapses to 0 x 0 and b keeps its 20 pixels. A negative margin is a legal value, however, and
  // moves b to -5.
  c.push_back({"values that make no sense: NaN is auto, negative sizes are zero",
               1.0f,
               [](LayoutTree& t, Words&, auto& n) {
                 Style r = box(px(100), px(NAN));
                 r.align_items = AlignItems::Start;
                 n["root"] = add(t, kNoNode, r);
                 Style a = box(px(-10), px(INFINITY));
                 a.grow = NAN;
                 a.shrink = -1;
                 Style b = box(px(20), px(10));
                 b.margin.left = px(-5);
                 b.grow = INFINITY;
                 n["a"] = add(t, n["root"], a);
                 n["b"] = add(t, n["root"], b);
               },
               {{"root", {0, 0, 100, 10}}, {"a", {0, 0, 0, 0}}, {"b", {-5, 0, 20, 10}}}});
  return c;
}

TEST(Layout, TableOfCases) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    // A new tree and new words per case, so that no node id or cached size carries over to the
    // next one.
    LayoutTree tree;
    Words words;
    std::map<std::string, NodeId> names;
    c.build(tree, words, names);
    // The first compute has to report a change. The words object outlives the call because the
    // tree calls back into it while measuring.
    ASSERT_TRUE(tree.compute(400, 300, c.scale, &words));
    for (const Expect& e : c.expect) {
      SCOPED_TRACE(e.node);
      const Rect r = tree.rect(names.at(e.node));
      // The tolerance is needed for sizes such as 220 / 3, which a float cannot hold exactly.
      EXPECT_NEAR(r.x, e.rect.x, 1e-3);
      EXPECT_NEAR(r.y, e.rect.y, 1e-3);
      EXPECT_NEAR(r.w, e.rect.w, 1e-3);
      EXPECT_NEAR(r.h, e.rect.h, 1e-3);
    }
  }
}

TEST(Layout, ClippingAndDisplayedOrder) {
  LayoutTree t;
  Style r = box(px(100), px(50));
  r.overflow_x = Overflow::Clip;
  r.border = all(px(1));
  const NodeId root = t.create(r);
  Style wide = box(px(300), px(20));
  // Without this the child would shrink to the parent's content width and nothing would reach past
  // the clip.
  wide.shrink = 0;
  const NodeId big = add(t, root, wide);
  Style none = box(px(5), px(5));
  none.display = Display::None;
  const NodeId hidden = add(t, root, none);
  const NodeId inside = add(t, hidden, box(px(5), px(5)));
  // No node here is marked as measured, so no ContentMeasure has to be passed.
  t.compute(400, 300, 1.0f, nullptr);
  const Rect clip = t.clip(big);
  // The clip runs along the inside of the border: it starts at 1 and is 100 - 2 = 98 wide.
  EXPECT_FLOAT_EQ(clip.x, 1);
  EXPECT_FLOAT_EQ(clip.w, 98);
  EXPECT_LT(clip.y, -1e20f);  // only the horizontal axis clips
  EXPECT_FALSE(t.displayed(hidden));
  // Its own style is displayable; it is left out because its parent is, and for the same reason
  // tree_order lists neither of them.
  EXPECT_FALSE(t.displayed(inside));
  EXPECT_EQ(t.tree_order(), (std::vector<NodeId>{root, big}));
}

TEST(Layout, LaysOutAgainOnlyWhatChanged) {
  LayoutTree t;
  Style col = screen();
  col.direction = FlexDirection::Column;
  const NodeId root = t.create(col);
  std::vector<NodeId> rows;
  for (int i = 0; i < 50; ++i) {
    Style rs = box(kAuto, px(20));
    // Fifty rows need 1000 pixels in a height of 600. If they could shrink, the row positions
    // checked at the end would no longer be multiples of 20.
    rs.shrink = 0;
    const NodeId row = add(t, root, rs);
    rows.push_back(row);
    for (int j = 0; j < 5; ++j) add(t, row, box(px(30), kAuto));
  }
  ASSERT_TRUE(t.compute(800, 600, 1.0f, nullptr));
  const std::size_t full = t.work_last_compute();
  // One root, 50 rows and 250 cells make 301 nodes, and a first layout has to work on each at
  // least once.
  EXPECT_GE(full, 301u);

  EXPECT_FALSE(t.compute(800, 600, 1.0f, nullptr));
  EXPECT_EQ(t.work_last_compute(), 0u);

  t.set_style(t.children(rows[7])[2], t.style(t.children(rows[7])[2]));  // same value
  EXPECT_FALSE(t.compute(800, 600, 1.0f, nullptr));

  t.set_style(t.children(rows[7])[2], box(px(45), kAuto));
  ASSERT_TRUE(t.compute(800, 600, 1.0f, nullptr));
  // The bound leaves room for the changed cell, its siblings and its ancestors, but not for a pass
  // over the other rows.
  EXPECT_LT(t.work_last_compute(), 20u);
  // The fourth cell now starts after 30 + 30 + 45 = 105, while the one in the next row stays at 3
  // * 30 = 90.
  EXPECT_FLOAT_EQ(t.rect(t.children(rows[7])[3]).x, 105);
  EXPECT_FLOAT_EQ(t.rect(t.children(rows[8])[3]).x, 90);

  ASSERT_TRUE(t.compute(800, 600, 1.25f, nullptr));  // a new scale changes everything
  // The second row starts one row height down, 20 * 1.25 = 25.
  EXPECT_FLOAT_EQ(t.rect(rows[1]).y, 25);
}

// A node's sizes from before its content changed are gone for good: when later only a
// sibling changes and the parent is laid out again, the node answers with its new size.
TEST(Layout, AChangedNodeNeverAnswersWithItsOldSize) {
  LayoutTree t;
  Words words;
  Style col = box(px(200), kAuto);
  col.position = PositionType::Absolute;
  col.direction = FlexDirection::Column;
  const NodeId root = t.create(col);
  const NodeId a = add(t, root, Style{});
  const NodeId b = add(t, root, Style{});
  t.set_measured(a, true);
  t.set_measured(b, true);
  t.compute(800, 600, 1.0f, &words);
  // Laying out the empty node first gives the tree a size of zero that it could wrongly return
  // later.
  EXPECT_FLOAT_EQ(t.rect(a).h, 0);
  words.words[a] = {50, 50, 50, 50, 50};
  t.mark_content_dirty(a);
  t.compute(800, 600, 1.0f, &words);
  // Three words reach 160 and a fourth would reach 215, past the width of 200, so there are two
  // lines.
  EXPECT_FLOAT_EQ(t.rect(a).h, 20);
  // Changing b alone makes the column ask a for its size again without a being dirty. Two rounds
  // with different widths make sure b's own change causes a new layout each time.
  for (float w : {30.0f, 40.0f}) {
    words.words[b] = {w};
    t.mark_content_dirty(b);
    t.compute(800, 600, 1.0f, &words);
    EXPECT_FLOAT_EQ(t.rect(a).h, 20) << w;
    EXPECT_FLOAT_EQ(t.rect(b).y, 20) << w;
  }
}

TEST(Layout, RemovingASubtreeFreesIt) {
  LayoutTree t;
  const NodeId root = t.create(box(px(100), px(100)));
  const NodeId a = add(t, root, box(px(10), px(10)));
  const NodeId b = add(t, a, box(px(10), px(10)));
  const NodeId c = add(t, root, box(px(10), px(10)));
  t.compute(200, 200, 1.0f, nullptr);
  EXPECT_FLOAT_EQ(t.rect(c).x, 10);
  t.remove(a);
  // Removing a node takes its descendants with it, so the id of b is dead as well.
  EXPECT_FALSE(t.alive(b));
  t.compute(200, 200, 1.0f, nullptr);
  // Before the removal c stood behind the 10 pixels of a; now it moves up to the start of the row.
  EXPECT_FLOAT_EQ(t.rect(c).x, 0);
  // The child of the removed node must not turn into a root of its own.
  EXPECT_EQ(t.roots(), std::vector<NodeId>{root});
}

}  // namespace
}  // namespace engine::ui
