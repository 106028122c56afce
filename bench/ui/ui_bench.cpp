// Frames of a 500-node interface: everything laid out and drawn anew, one text changed, and
// nothing changed.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/render/components.hpp"
#include "engine/ui/ui.hpp"

namespace {

using namespace engine;
using namespace engine::ui;

// A menu-like tree: a full-screen root, a side panel of entries and a content area of 20
// rows, each with a label, a value and three buttons with labels: 500 nodes.
struct Scene {
  App app;
  std::vector<Entity> values;
  std::size_t nodes = 0;

  Scene() {
    ui_plugin(app, std::string(VQ_SOURCE_DIR) + "/assets");
    World& w = app.world();
    // What the renderer would take: the overlay quads and the glyph atlas image.
    w.insert_resource(Assets<Image>{});
    w.insert_resource(Overlay{});
    auto& ctx = w.resource<UiContext>();
    const FontId regular = ctx.font("fonts/DejaVuSans.ttf").font.value();
    const FontId bold = ctx.font("fonts/DejaVuSans-Bold.ttf").font.value();
    auto spawn = [&](Entity parent, const Style& s) {
      const Entity e = w.spawn(Node(s));
      if (!parent.is_null()) w.set_parent(e, parent);
      ++nodes;
      return e;
    };
    auto text = [&](Entity parent, const std::string& t, FontId f, float size) {
      const Entity e = spawn(parent, Style{});
      w.insert(e, Text(TextBlock{{TextSpan{t, f, size, color(0.91f, 0.89f, 0.84f)}}}));
      return e;
    };
    Style root;
    root.position = PositionType::Absolute;
    root.width = pct(100);
    root.height = pct(100);
    const Entity r = spawn(kNullEntity, root);
    w.insert(r, BackgroundColor{color(0, 0, 0, 0.35f)});
    Style side;
    side.width = px(340);
    side.height = pct(100);
    side.direction = FlexDirection::Column;
    side.row_gap = px(6);
    side.padding = {px(34), px(26), px(40), px(24)};
    const Entity panel = spawn(r, side);
    w.insert(panel, BackgroundColor{color(0.02f, 0.02f, 0.025f, 0.9f)});
    const char* entries[] = {"KAMPAGNE",    "EINZELSPIELER", "LAN-SPIEL",
                             "MODELLSCHAU", "KARTENEDITOR",  "EINSTELLUNGEN",
                             "STEUERUNG",   "UPDATES",       "BEENDEN"};
    Style entry;
    entry.width = pct(100);
    entry.padding = {px(18), px(12), px(12), px(12)};
    entry.border.left = px(4);
    for (const char* e : entries) {
      const Entity b = spawn(panel, entry);
      w.insert(b, Button{}, BackgroundColor{color(1, 1, 1, 0.03f)});
      text(b, e, bold, 18);
    }
    Style content;
    content.grow = 1;
    content.direction = FlexDirection::Column;
    content.row_gap = px(4);
    content.padding = all(px(40));
    content.overflow_x = content.overflow_y = Overflow::Clip;
    const Entity area = spawn(r, content);
    Style row;
    row.column_gap = px(8);
    row.align_items = AlignItems::Center;
    Style button;
    button.padding = xy(px(10), px(5));
    button.border = all(px(1));
    button.width = px(150);
    for (int i = 0; nodes + 10 <= 500; ++i) {
      const Entity line = spawn(area, row);
      text(line, "Spieler " + std::to_string(i + 1), bold, 15);
      values.push_back(text(line, "Größe der Oberfläche: 100 %", regular, 14));
      for (int k = 0; k < 3 && nodes + 2 <= 500; ++k) {
        const Entity b = spawn(line, button);
        w.insert(b, Button{}, BackgroundColor{color(1, 1, 1, 0.04f)},
                 BorderColor(color(1.0f, 0.54f, 0.12f, 0.5f)));
        text(b, k == 0 ? "Computer" : (k == 1 ? "Menschen" : "Team 2"), regular, 14);
      }
    }
    while (nodes < 500) text(area, "·", regular, 10);
    w.resource<UiWindow>() = {1600, 900, 1.0f, {800, 450, true, false, false}};
    frame();
  }
  void frame() {
    app.update(1.0f / 60);
    auto& overlay = app.world().resource<Overlay>().quads;
    benchmark::DoNotOptimize(overlay.data());
    overlay.clear();
  }
};

// Every node laid out and every text shaped again (as after a change of the interface scale),
// then every quad rebuilt.
void BM_Ui500_FullLayoutAndDraw(benchmark::State& state) {
  Scene s;
  float scale = 1.0f;
  for (auto _ : state) {
    scale = scale == 1.0f ? 1.0001f : 1.0f;
    s.app.world().resource<UiScale>().value = scale;
    s.frame();
  }
  state.counters["nodes"] = static_cast<double>(s.nodes);
}
BENCHMARK(BM_Ui500_FullLayoutAndDraw)->Unit(benchmark::kMicrosecond);

// Every node laid out again (the window changed size), texts keep their glyphs.
void BM_Ui500_ResizeLayoutAndDraw(benchmark::State& state) {
  Scene s;
  float width = 1600.0f;
  for (auto _ : state) {
    width = width == 1600.0f ? 1601.0f : 1600.0f;
    s.app.world().resource<UiWindow>().width = width;
    s.frame();
  }
}
BENCHMARK(BM_Ui500_ResizeLayoutAndDraw)->Unit(benchmark::kMicrosecond);

// One text of the tree changes per frame (a clock, a counter).
void BM_Ui500_OneTextChanged(benchmark::State& state) {
  Scene s;
  int n = 0;
  for (auto _ : state) {
    s.app.world().get<Text>(s.values[3])->spans[0].text = std::to_string(n++ % 1000) + " %";
    s.frame();
  }
}
BENCHMARK(BM_Ui500_OneTextChanged)->Unit(benchmark::kMicrosecond);

// Nothing changed: the frame compares the components with the document and reuses its layout
// and quads.
void BM_Ui500_UnchangedFrame(benchmark::State& state) {
  Scene s;
  auto& ctx = s.app.world().resource<UiContext>();
  for (auto _ : state) s.frame();
  state.counters["relayouts"] = static_cast<double>(ctx.document().tree().work_last_compute());
}
BENCHMARK(BM_Ui500_UnchangedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
