#include "engine/ui/document.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace engine::ui {
namespace {

struct Env {
  FontLibrary fonts;
  GlyphAtlas atlas;
  FontId regular = 0;
  Env() {
    auto r = fonts.load_file(std::string(VQ_SOURCE_DIR) + "/assets/fonts/DejaVuSans.ttf");
    if (!r.font) std::abort();
    regular = *r.font;
  }
};

Style abs_box(float l, float t, float w, float h) {
  Style s;
  s.position = PositionType::Absolute;
  s.inset.left = px(l);
  s.inset.top = px(t);
  s.width = px(w);
  s.height = px(h);
  return s;
}

NodeLook filled(Color c) {
  NodeLook l;
  l.background = c;
  return l;
}

// A screen with a panel holding a labelled button, an overlay of higher z spawned before it,
// and a full-screen layer that opts out of picking.
struct Scene {
  Env env;
  Document doc{env.fonts, env.atlas};
  NodeId overlay, root, panel, button, label, ghost, hidden;

  Scene() {
    overlay = doc.create(abs_box(300, 0, 100, 100));
    NodeLook ol = filled(color(0, 0, 0, 0.5f));
    ol.global_z = 10;
    doc.set_look(overlay, ol);

    Style screen;
    screen.position = PositionType::Absolute;
    screen.width = pct(100);
    screen.height = pct(100);
    root = doc.create(screen);
    Style ps = abs_box(0, 0, 400, 200);
    ps.align_items = AlignItems::Start;
    panel = doc.create(ps);
    doc.set_look(panel, filled(color(0.03f, 0.03f, 0.035f, 0.88f)));
    doc.add_child(root, panel);
    Style b;
    b.padding = all(px(10));
    b.border = all(px(1));
    button = doc.create(b);
    NodeLook bl = filled(color(1.0f, 0.54f, 0.12f));
    bl.border = border_all(color(1, 1, 1, 0.6f));
    bl.button = true;
    doc.set_look(button, bl);
    doc.add_child(panel, button);
    label = doc.create();
    doc.set_text(label, {{TextSpan{"SPIEL STARTEN", env.regular, 18.0f, kWhite}}});
    doc.add_child(button, label);
    hidden = doc.create(Style{});
    NodeLook hl = filled(kWhite);
    hl.visibility = Visibility::Hidden;
    hl.button = true;
    doc.set_look(hidden, hl);
    doc.add_child(panel, hidden);
    doc.set_text(hidden, {{TextSpan{"UNSICHTBAR", env.regular, 18.0f, kWhite}}});

    ghost = doc.create(screen);
    NodeLook gl = filled(color(1, 0, 0, 0.2f));
    gl.pickable = {false, false};
    gl.global_z = 20;
    doc.set_look(ghost, gl);
    doc.update_layout(800, 600, 1.0f);
  }
};

TEST(Document, PicksTheTopmostNodeAndHonoursOptOut) {
  Scene s;
  const Rect br = s.doc.tree().rect(s.button);
  EXPECT_EQ(br.x, 0);
  EXPECT_NEAR(br.h, 22 + 21.6, 1e-3);
  const Rect lr = s.doc.tree().rect(s.label);
  // The label is no surface: the button under it is hit; the ghost layer is invisible to the
  // pointer.
  EXPECT_EQ(s.doc.pick(lr.x + 2, lr.y + 2), s.button);
  EXPECT_EQ(s.doc.pick(br.x + 3, br.y + 3), s.button);
  EXPECT_EQ(s.doc.pick(250, 190), s.panel);
  // The overlay was created first but its z puts it on top.
  EXPECT_EQ(s.doc.pick(350, 50), s.overlay);
  // Nothing is hit where only transparent containers or the opted-out layer lie.
  EXPECT_EQ(s.doc.pick(600, 400), std::nullopt);
  EXPECT_FALSE(s.doc.blocks_pointer(600, 400));
  EXPECT_TRUE(s.doc.blocks_pointer(250, 190));
  // A hidden node keeps its place but is never hit.
  const Rect hr = s.doc.tree().rect(s.hidden);
  EXPECT_GT(hr.x, br.x + br.w - 1);
  EXPECT_EQ(s.doc.pick(hr.x + 2, hr.y + 2), s.panel);
  // A full-width line of text on top covers nothing.
  Style line;
  line.position = PositionType::Absolute;
  line.inset.top = px(180);
  line.width = pct(100);
  const NodeId message = s.doc.create(line);
  NodeLook ml;
  ml.global_z = 30;
  s.doc.set_look(message, ml);
  s.doc.set_text(message, {{TextSpan{"Nicht genug Credits", s.env.regular, 16.0f, kWhite}}});
  s.doc.update_layout(800, 600, 1.0f);
  EXPECT_EQ(s.doc.tree().rect(message).w, 800);
  EXPECT_EQ(s.doc.pick(250, 190), s.panel);
  EXPECT_FALSE(s.doc.blocks_pointer(600, 190));
  // A panel that lets the pointer through.
  NodeLook pass = s.doc.look(s.panel);
  pass.pickable.blocks = false;
  s.doc.set_look(s.panel, pass);
  EXPECT_FALSE(s.doc.blocks_pointer(250, 190));
  EXPECT_EQ(s.doc.pick(250, 190), s.panel);
  // Display none: neither laid out nor hit.
  Style gone = s.doc.tree().style(s.panel);
  gone.display = Display::None;
  s.doc.set_style(s.panel, gone);
  s.doc.update_layout(800, 600, 1.0f);
  EXPECT_EQ(s.doc.pick(lr.x + 2, lr.y + 2), std::nullopt);
}

TEST(Document, ButtonInteractionChanges) {
  Scene s;
  const Rect lr = s.doc.tree().rect(s.label);
  const float x = lr.x + 3, y = lr.y + 3;
  struct Step {
    PointerState pointer;
    Interaction expect;
    bool changed;
  };
  const std::vector<Step> steps = {
      {{x, y, true, false, false}, Interaction::Hovered, true},
      {{x, y, true, false, false}, Interaction::Hovered, false},
      {{x, y, true, true, true}, Interaction::Pressed, true},  // acts on mouse-down
      {{x, y, true, true, false}, Interaction::Pressed, false},
      {{x, y, true, false, false}, Interaction::Hovered, true},
      {{600, 400, true, false, false}, Interaction::None, true},
      {{600, 400, true, true, true}, Interaction::None, false},
      {{x, y, true, true, false}, Interaction::Hovered, true},  // pressed elsewhere, then moved in
      {{x, y, false, false, false}, Interaction::None, true},   // left the window
      {{350, 50, true, true, true}, Interaction::None, false},  // the overlay covers nothing here
  };
  int i = 0;
  for (const Step& st : steps) {
    SCOPED_TRACE(i++);
    const std::vector<NodeId> changed = s.doc.update_interaction(st.pointer);
    EXPECT_EQ(s.doc.interaction(s.button), st.expect);
    EXPECT_EQ(changed.size(), st.changed ? 1u : 0u);
    EXPECT_EQ(s.doc.interaction(s.hidden), Interaction::None);
  }
}

TEST(Document, DrawsInPaintOrderAndReusesUnchangedFrames) {
  Scene s;
  const std::vector<Quad> first = s.doc.draw();
  ASSERT_FALSE(first.empty());
  // Background of the overlay comes after the panel's but before the ghost's.
  auto index_of = [&](Color c) {
    for (std::size_t i = 0; i < first.size(); ++i) {
      if (first[i].texture == QuadTexture::Solid && first[i].color == c) return static_cast<int>(i);
    }
    return -1;
  };
  const int panel = index_of(color(0.03f, 0.03f, 0.035f, 0.88f));
  const int overlay = index_of(color(0, 0, 0, 0.5f));
  const int ghost = index_of(color(1, 0, 0, 0.2f));
  EXPECT_LT(panel, overlay);
  EXPECT_LT(overlay, ghost);
  std::size_t glyphs = 0;
  for (const Quad& q : first) glyphs += q.texture == QuadTexture::Glyphs;
  EXPECT_EQ(glyphs, 12u);  // "SPIEL STARTEN" without the blank; the hidden text is not drawn

  const std::size_t rasterised = s.env.atlas.rasterised();
  s.doc.set_text(s.label, {{TextSpan{"SPIEL STARTEN", s.env.regular, 18.0f, kWhite}}});
  s.doc.update_layout(800, 600, 1.0f);
  EXPECT_EQ(s.doc.shaped_last_update(), 0u);
  EXPECT_EQ(s.doc.tree().work_last_compute(), 0u);
  const std::vector<Quad>& again = s.doc.draw();
  EXPECT_EQ(again.size(), first.size());
  EXPECT_EQ(s.env.atlas.rasterised(), rasterised);

  // A new colour is drawn without a new layout or new glyphs.
  s.doc.set_text(s.label, {{TextSpan{"SPIEL STARTEN", s.env.regular, 18.0f, color(0, 0, 0)}}});
  s.doc.update_layout(800, 600, 1.0f);
  EXPECT_EQ(s.doc.tree().work_last_compute(), 0u);
  bool black = false;
  for (const Quad& q : s.doc.draw())
    black |= q.texture == QuadTexture::Glyphs && q.color == color(0, 0, 0);
  EXPECT_TRUE(black);
  EXPECT_EQ(s.env.atlas.rasterised(), rasterised);

  // The scale grows everything, text included.
  s.doc.update_layout(800, 600, 1.5f);
  EXPECT_NEAR(s.doc.tree().rect(s.button).h, 1.5f * (22 + 21.6f), 1e-3);
  EXPECT_GT(s.doc.shaped_last_update(), 0u);
}

TEST(Document, ClipsQuadsToAClippingAncestor) {
  Env env;
  Document doc(env.fonts, env.atlas);
  Style box = abs_box(10, 10, 50, 30);
  box.overflow_x = Overflow::Clip;
  box.overflow_y = Overflow::Clip;
  const NodeId clip = doc.create(box);
  Style wide;
  wide.width = px(200);
  wide.height = px(100);
  wide.shrink = 0;
  const NodeId inner = doc.create(wide);
  doc.set_look(inner, filled(kWhite));
  doc.add_child(clip, inner);
  const NodeId text = doc.create();
  doc.set_text(text,
               {{TextSpan{"Noch keine Nachrichten – sag hallo!", env.regular, 14.0f, kWhite}}});
  doc.add_child(clip, text);
  doc.update_layout(800, 600, 1.0f);
  for (const Quad& q : doc.draw()) {
    EXPECT_GE(q.x0, 10);
    EXPECT_LE(q.x1, 60);
    EXPECT_GE(q.y0, 10);
    EXPECT_LE(q.y1, 40);
  }
  EXPECT_EQ(doc.pick(100, 20), std::nullopt);  // outside the clip the child is not there
  EXPECT_EQ(doc.pick(20, 20), inner);
}

// A quote that gives way is cut to the width its node gets in the same layout: the line keeps
// the height of one and its glyphs stay inside the node, at every scale.
TEST(Document, AQuoteGivesWayToTheWidthItsNodeIsLaidOutAt) {
  for (const float scale : {1.0f, 1.5f}) {
    SCOPED_TRACE(scale);
    Env env;
    Document doc(env.fonts, env.atlas);
    Style column = abs_box(10, 10, 300, 200);
    column.direction = FlexDirection::Column;
    const NodeId root = doc.create(column);
    const NodeId line = doc.create();
    doc.add_child(root, line);
    doc.set_text(line, {{TextSpan{"Lobby nicht erreichbar (", env.regular, 14.0f, kWhite},
                         TextSpan{std::string(100, 'W'), env.regular, 14.0f, kWhite, true},
                         TextSpan{")", env.regular, 14.0f, kWhite}}});
    doc.update_layout(800, 600, scale);
    const Rect r = doc.tree().rect(line);
    EXPECT_FLOAT_EQ(r.w, 300.0f * scale);
    EXPECT_FLOAT_EQ(r.h, 14.0f * kLineHeightFactor * scale);
    std::size_t glyphs = 0;
    for (const Quad& q : doc.draw()) {
      if (q.texture != QuadTexture::Glyphs) continue;
      ++glyphs;
      EXPECT_LE(q.x1, r.x + r.w);
      EXPECT_LE(q.y1, r.y + r.h + 4.0f * scale);  // a descender may reach below the line
    }
    EXPECT_GT(glyphs, 25u);
  }
}

// A text that does not wrap, on a clipping node of its own or in a clipping parent, is cut at
// the edge inside the border, at every scale; what fits is still drawn.
TEST(Document, ClipsALongLineToItsOwnClippingBox) {
  for (const bool on_the_box : {true, false}) {
    for (const float scale : {1.0f, 1.5f}) {
      SCOPED_TRACE(std::string(on_the_box ? "own text" : "child text") + " at " +
                   std::to_string(scale));
      Env env;
      Document doc(env.fonts, env.atlas);
      Style box = abs_box(10, 10, 120, 40);
      box.border = all(px(2));
      box.overflow_x = Overflow::Clip;
      box.overflow_y = Overflow::Clip;
      const NodeId clip = doc.create(box);
      TextBlock line{{TextSpan{"(Chat nicht erreichbar: Failed to connect to 127.0.0.1 port 9)",
                               env.regular, 14.0f, kWhite}}};
      line.wrap = false;
      if (on_the_box) {
        doc.set_text(clip, line);
      } else {
        const NodeId text = doc.create();
        doc.set_text(text, line);
        doc.add_child(clip, text);
      }
      doc.update_layout(800, 600, scale);
      const Rect r = doc.tree().rect(clip);
      const Rect inside{r.x + 2 * scale, r.y + 2 * scale, r.w - 4 * scale, r.h - 4 * scale};
      std::size_t glyphs = 0;
      for (const Quad& q : doc.draw()) {
        if (q.texture != QuadTexture::Glyphs) continue;
        ++glyphs;
        EXPECT_GE(q.x0, inside.x);
        EXPECT_LE(q.x1, inside.x + inside.w);
      }
      EXPECT_GT(glyphs, 5u);
    }
  }
}

// Glyph quads of one text on a node of its own, with or without clipping its overflow.
std::vector<Quad> text_quads(Env& env, const TextBlock& text, float width, float scale, bool clip) {
  Document doc(env.fonts, env.atlas);
  Style box = abs_box(10.3f, 10.6f, width, 50);
  if (clip) box.overflow_x = box.overflow_y = Overflow::Clip;
  const NodeId node = doc.create(box);
  doc.set_text(node, text);
  doc.update_layout(800, 600, scale);
  std::vector<Quad> glyphs;
  for (const Quad& q : doc.draw()) {
    if (q.texture == QuadTexture::Glyphs) glyphs.push_back(q);
  }
  return glyphs;
}

bool same_quad(const Quad& a, const Quad& b) {
  return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1 && a.u0 == b.u0 &&
         a.v0 == b.v0 && a.u1 == b.u1 && a.v1 == b.v1;
}

// The ink of a glyph may lie outside its line's box: dots above the first line, a letter that
// reaches left of its pen. On a clipping node, a text that fits is drawn as without the clip;
// a line longer than the box is still cut at the box's right edge.
TEST(Document, ClippingNodeDrawsTheWholeInkOfALineThatFits) {
  Env env;
  for (const float scale : {0.8f, 0.9f, 1.0f, 1.125f, 1.35f, 1.5f}) {
    SCOPED_TRACE(scale);
    TextBlock fits{
        {TextSpan{"Jörg: Öl Über Äpfel\nJa, gern – Quiz, Gäste", env.regular, 13.0f, kWhite}}};
    fits.wrap = false;
    const std::vector<Quad> whole = text_quads(env, fits, 300, scale, false);
    const std::vector<Quad> clipped = text_quads(env, fits, 300, scale, true);
    ASSERT_EQ(clipped.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
      EXPECT_TRUE(same_quad(clipped[i], whole[i]))
          << "glyph " << i << " cut to " << clipped[i].x0 << "," << clipped[i].y0 << " - "
          << clipped[i].x1 << "," << clipped[i].y1 << ", whole " << whole[i].x0 << ","
          << whole[i].y0 << " - " << whole[i].x1 << "," << whole[i].y1;
    }
    // The same first line, too long for the box: its left is whole, its right cut at the edge.
    const float right = 10.3f * scale + 90.0f * scale;
    const std::vector<Quad> cut = text_quads(env, fits, 90, scale, true);
    ASSERT_FALSE(cut.empty());
    EXPECT_TRUE(same_quad(cut.front(), whole.front()));
    for (const Quad& q : cut) EXPECT_LE(q.x1, right);
    EXPECT_LT(cut.size(), whole.size());
  }
}

TEST(Document, UiScaleStaysInItsRange) {
  EXPECT_EQ(clamp_ui_scale(0.5f), 0.8f);
  EXPECT_EQ(clamp_ui_scale(1.25f), 1.25f);
  EXPECT_EQ(clamp_ui_scale(3.0f), 1.5f);
  EXPECT_EQ(clamp_ui_scale(NAN), 1.0f);
}

}  // namespace
}  // namespace engine::ui
