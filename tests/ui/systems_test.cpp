/*
 * Drives the interface through whole app updates and checks what these leave in the world: node
 * rectangles, button states, picking results and overlay quads. Each test builds its own UiApp,
 * spawns entities with Node components and links them with set_parent. It then calls frame() and
 * reads the results, because an edit to a component or resource shows up in the layout only after
 * the next update. Window size and pointer are written into the UiWindow resource by hand, so
 * positions can be worked out in advance.
 */
#include <gtest/gtest.h>

#include "engine/render/components.hpp"
#include "engine/ui/ui.hpp"

namespace engine::ui {
namespace {

struct UiApp {
  App app;
  FontId regular = 0, bold = 0;
  // The plugin has to run first, since it provides the UiContext and UiWindow used below; value()
  // throws if a font fails to load, which ends the test early.
  UiApp() {
    ui_plugin(app, std::string(VQ_SOURCE_DIR) + "/assets");
    auto& ctx = app.world().resource<UiContext>();
    regular = ctx.font("fonts/DejaVuSans.ttf").font.value();
    bold = ctx.font("fonts/DejaVuSans-Bold.ttf").font.value();
    app.world().resource<UiWindow>() = {800, 600, 1.0f, {}};
  }
  World& w() { return app.world(); }
  // The pointer is overwritten on each call, so frame() without an argument also resets whatever
  // pointer an earlier call set.
  void frame(PointerState p = {}) {
    w().resource<UiWindow>().pointer = p;
    app.update(1.0f / 60);
  }
  // Dereferences without a check: the entity must be alive and have a ComputedNode.
  Rect rect(Entity e) { return w().get<ComputedNode>(e)->rect; }
};

// A root that fills the window and stacks its children from the top. AlignItems::Start keeps
// children at their own width instead of stretching them, which the width checks on labels and
// images rely on.
Style column_screen() {
  Style s;
  s.position = PositionType::Absolute;
  s.width = pct(100);
  s.height = pct(100);
  s.direction = FlexDirection::Column;
  s.align_items = AlignItems::Start;
  return s;
}

TEST(UiSystems, NodesFollowTheirComponentsAndHierarchy) {
  UiApp u;
  World& w = u.w();
  // Asking for a path again yields the same id, and a file that does not exist yields no font.
  EXPECT_EQ(u.w().resource<UiContext>().font("fonts/DejaVuSans.ttf").font, u.regular);
  EXPECT_FALSE(u.w().resource<UiContext>().font("fonts/fehlt.ttf").font);

  const Entity root = w.spawn(Node(column_screen()));
  Style bar;
  bar.width = px(120);
  bar.height = px(30);
  const Entity a = w.spawn(Node(bar), BackgroundColor{color(1, 0, 0)});
  const Entity b = w.spawn(Node(bar));
  const Entity label = w.spawn(Node{}, Text(TextBlock{{TextSpan{"Zeit", u.regular, 13, kWhite}}}));
  w.set_parent(a, root);
  w.set_parent(b, root);
  w.set_parent(label, root);
  u.frame();
  // The first bar is 30 high, so the second starts at y = 30.
  EXPECT_EQ(u.rect(b).y, 30);
  EXPECT_NEAR(u.rect(label).h, 13 * 1.2f, 1e-4);
  EXPECT_TRUE(w.get<ComputedNode>(label)->displayed);

  // Display none takes the node out; hiding keeps its space.
  w.get<Node>(a)->display = Display::None;
  u.frame();
  EXPECT_EQ(u.rect(b).y, 0);
  EXPECT_FALSE(w.get<ComputedNode>(a)->displayed);
  // Display is restored before hiding, so the 30 below can only come from the hidden node keeping
  // its space.
  w.get<Node>(a)->display = Display::Flex;
  w.insert(a, Visibility::Hidden);
  u.frame();
  EXPECT_EQ(u.rect(b).y, 30);

  // A longer text grows its node; the scale grows everything.
  w.get<Text>(label)->spans[0].text = "Zeit bis zum Angriff";
  u.frame();
  EXPECT_GT(u.rect(label).w, 100);
  w.resource<UiScale>().value = 1.5f;
  u.frame();
  // 30 * 1.5 = 45 for the position and 120 * 1.5 = 180 for the width.
  EXPECT_EQ(u.rect(b).y, 45);
  EXPECT_EQ(u.rect(b).w, 180);
  w.resource<UiScale>().value = 9.0f;  // beyond the range: 1.5
  u.frame();
  EXPECT_EQ(u.rect(b).w, 180);
  // Below the player's range where a small window needs it, down to the smallest scale in use.
  w.resource<UiScale>().value = 0.75f;
  u.frame();
  EXPECT_EQ(u.rect(b).w, 90);
  w.resource<UiScale>().value = 0.1f;
  u.frame();
  EXPECT_EQ(u.rect(b).w, 120 * kSmallestUiScale);
  w.resource<UiScale>().value = 1.0f;

  // Despawning a node lays out its siblings again; moving a child moves its node.
  w.despawn(a);
  u.frame();
  EXPECT_EQ(u.rect(b).y, 0);
  const Entity other = w.spawn(Node(column_screen()));
  // The label leaves root before root is despawned with its children, so it keeps its node while b
  // loses its own.
  w.set_parent(label, other);
  u.frame();
  EXPECT_EQ(u.rect(label).y, 0);
  w.despawn_recursive(root);
  u.frame();
  EXPECT_EQ(w.resource<UiContext>().node_of(b), kNoNode);
  EXPECT_NE(w.resource<UiContext>().node_of(label), kNoNode);
}

TEST(UiSystems, ButtonsReportChangesAndPickingHonoursOptOut) {
  UiApp u;
  World& w = u.w();
  const Entity root = w.spawn(Node(column_screen()));
  Style bs;
  bs.padding = all(px(8));
  const Entity button = w.spawn(Node(bs), Button{}, BackgroundColor{color(1.0f, 0.54f, 0.12f)});
  const Entity text = w.spawn(Node{}, Text(TextBlock{{TextSpan{"VERBINDEN", u.bold, 17, kWhite}}}));
  w.set_parent(button, root);
  w.set_parent(text, button);
  // A chat-like layer above everything that the pointer ignores.
  Style cover = column_screen();
  const Entity chat = w.spawn(Node(cover), GlobalZIndex{20}, Pickable{false, false},
                              BackgroundColor{color(0, 0, 0, 0.3f)});
  u.frame();
  ASSERT_NE(w.get<ButtonState>(button), nullptr);
  EXPECT_EQ(w.get<ButtonState>(button)->state, Interaction::None);

  // The pointer is placed 4 pixels inside the label, yet the pick must name the button, its
  // parent.
  const Rect r = u.rect(text);
  const PointerState over{r.x + 4, r.y + 4, true, false, false};
  u.frame(over);
  EXPECT_EQ(w.get<ButtonState>(button)->state, Interaction::Hovered);
  EXPECT_TRUE(w.resource<InteractionChanges>().contains(button));
  EXPECT_EQ(picked_entity(w), button);
  EXPECT_TRUE(pointer_over_ui(w));
  // The same pointer again: the button stays hovered, so this frame reports no change.
  u.frame(over);
  EXPECT_TRUE(w.resource<InteractionChanges>().entities.empty());
  u.frame({over.x, over.y, true, true, true});
  EXPECT_EQ(w.get<ButtonState>(button)->state, Interaction::Pressed);
  EXPECT_TRUE(w.resource<InteractionChanges>().contains(button));

  // Without the opt-out the layer takes the pointer.
  w.insert(chat, Pickable{});
  u.frame(over);
  u.frame(over);
  EXPECT_EQ(w.get<ButtonState>(button)->state, Interaction::None);
  EXPECT_EQ(picked_entity(w), chat);
  // Outside the button but inside the 800 by 600 layer. Once the layer opts out again nothing is
  // picked, although root spans this point too: a bare Node does not count as a target.
  const PointerState away{700, 500, true, false, false};
  u.frame(away);
  EXPECT_TRUE(pointer_over_ui(w));
  w.insert(chat, Pickable{false, false});
  u.frame(away);
  EXPECT_FALSE(pointer_over_ui(w));
  EXPECT_EQ(picked_entity(w), kNullEntity);
}

}  // namespace
}  // namespace engine::ui

namespace engine::ui {
namespace {

TEST(UiSystems, ImagesAndTextReachTheOverlay) {
  UiApp u;
  World& w = u.w();
  // The other tests run without these two resources; here they are added so that images and quads
  // can be inspected.
  auto& images = w.insert_resource(Assets<Image>{});
  w.insert_resource(Overlay{});
  const Handle<Image> img = images.add(solid_image(40, 30, ImageFormat::Rgba8Srgb, 9, 9, 9, 255));
  const Entity root = w.spawn(Node(column_screen()));
  const Entity pic = w.spawn(Node{}, ImageNode{img, color(1, 1, 1, 0.5f)});
  const Entity label = w.spawn(Node{}, Text(TextBlock{{TextSpan{"Größe", u.regular, 12, kWhite}}}));
  w.set_parent(pic, root);
  w.set_parent(label, root);
  u.frame();
  EXPECT_EQ(u.rect(pic).w, 40);
  EXPECT_EQ(u.rect(pic).h, 30);
  const auto& quads = w.resource<Overlay>().quads;
  // One quad for the picture and at least one for each of the five letters of "Größe".
  ASSERT_GE(quads.size(), 1u + 5u);
  EXPECT_EQ(quads[0].image, img.id());
  EXPECT_FLOAT_EQ(quads[0].color.a, 0.5f);
  EXPECT_EQ(quads[0].rect, glm::vec4(0, 0, 40, 30));
  // The label is the last child, so the last quad is a glyph and its image is the glyph atlas.
  const AssetId atlas = quads.back().image;
  ASSERT_TRUE(atlas.valid());
  EXPECT_EQ(images.get(atlas)->format, ImageFormat::R8Unorm);
  EXPECT_LE(quads.back().uv.z, 1.0f);
  // No new glyphs, no new upload.
  const auto version = images.version(atlas);
  // Emptied by hand so that only the next frame's quads are counted.
  w.resource<Overlay>().quads.clear();
  u.frame();
  EXPECT_EQ(images.version(atlas), version);
  EXPECT_EQ(w.resource<Overlay>().quads.size(), quads.size());
  // A new colour reaches the overlay.
  const std::size_t count = w.resource<Overlay>().quads.size();
  // Only the colour changes, so the number of quads must stay the same; color() without a fourth
  // argument gives alpha 1.
  w.get<Text>(label)->spans[0].color = color(0, 0, 0);
  w.resource<Overlay>().quads.clear();
  u.frame();
  ASSERT_EQ(w.resource<Overlay>().quads.size(), count);
  EXPECT_EQ(w.resource<Overlay>().quads.back().color, glm::vec4(0, 0, 0, 1));
}

}  // namespace
}  // namespace engine::ui
