// The chat's three costly moments: an overlay frame in which nothing changed, pasting a huge
// clipboard text into the input line, and a spawn command in a crowded match.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/heap.hpp"
#include "chat/editing.hpp"
#include "chat/systems.hpp"
#include "engine/app/app.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/input.hpp"
#include "engine/window/window_resources.hpp"
#include "maps/builtin.hpp"
#include "settings/screen.hpp"
#include "sim/setup.hpp"
#include "util/unicode.hpp"

namespace {

sim::GameRes match_of(std::size_t objects) {
  const std::vector<sim::PlayerSpec> players = {{"Kommandant", 0, 0, 0}, {"", 1, 1, 1}};
  sim::GameRes game = sim::new_game(players, sim::AiSettings{}, 3, maps::builtin_maps().front());
  for (std::size_t i = 0; game.objects.size() < objects; ++i) {
    const float x = static_cast<float>(i % 60) * 8.0f - 240.0f;
    const float z = static_cast<float>(i / 60) * 8.0f - 200.0f;
    sim::spawn_ship(game, i % 2, static_cast<sim::Faction>(i % 2), 2, x, z);
  }
  return game;
}

// The chat's resources in a headless app with the interface; the overlay built and laid out.
struct Scene {
  engine::App app;

  Scene() {
    engine::ui::ui_plugin(app, std::string(VQ_SOURCE_DIR) + "/assets");
    app.insert_resource(engine::Input{});
    app.insert_resource(sim::Phase::Playing);
    app.insert_resource(match_of(0));
    app.insert_resource(settings::Settings{});
    app.init_resource<settings::SettingsOpen>();
    app.init_resource<chat::ChatState>();
    app.init_resource<engine::LocalClipboard>();
    app.add_startup_system("chat::setup_chat", chat::setup_chat);
    app.update(1.0f / 60.0f);
  }
  engine::World& world() { return app.world(); }
  chat::ChatState& chat() { return world().resource<chat::ChatState>(); }
};

// Eight visible lines and an open input line, nothing new since the last frame.
void BM_ChatUiIdleFrame(benchmark::State& state) {
  Scene scene;
  chat::ChatState& chat = scene.chat();
  chat.now = 2.0f;
  for (int i = 0; i < 12; ++i) {
    chat::push_chat_line(chat, "Zeile " + std::to_string(i) + " mit etwas Text darin",
                         chat::kPeerColour);
  }
  chat.now = 5.1f;  // the cursor glyph stays as it is
  chat::open_chat(chat);
  chat::set_input_text(chat, "/spawn jäger 12");
  engine::World& w = scene.world();
  chat::chat_ui(w);
  engine::ui::ui_layout_system(w);
  const vq_bench::HeapMark mark = vq_bench::heap_mark();
  for (auto _ : state) chat::chat_ui(w);
  state.counters["allocs/frame"] = benchmark::Counter(
      static_cast<double>(vq_bench::allocations_since(mark)), benchmark::Counter::kAvgIterations);
  engine::ui::ui_layout_system(w);
  state.counters["reshaped"] =
      static_cast<double>(w.resource<engine::ui::UiContext>().document().shaped_last_update());
}
BENCHMARK(BM_ChatUiIdleFrame);

// Control+V with 1 MB of text into an empty line: 120 characters are kept.
void BM_ChatKeysPasteMegabyte(benchmark::State& state) {
  Scene scene;
  engine::World& w = scene.world();
  std::string big;
  while (big.size() < (1u << 20)) big += "Grüße aus dem Orbit – ";
  w.resource<engine::LocalClipboard>().text = big;
  engine::Input& input = w.resource<engine::Input>();
  input.keys.press(engine::KeyCode::ControlLeft);
  input.key_events = {{engine::KeyCode::KeyV, engine::Key::Character, "v", true, false, "v"}};
  chat::ChatState& chat = scene.chat();
  for (auto _ : state) {
    chat::open_chat(chat);
    chat::chat_keys(w);
    benchmark::DoNotOptimize(chat.input.data());
  }
  if (util::code_point_count(chat.input) != chat::kInputLimit) state.SkipWithError("not 120 kept");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * big.size()));
}
BENCHMARK(BM_ChatKeysPasteMegabyte)->Unit(benchmark::kMicrosecond);

// "/spawn jäger 50" in a match of 3,000 objects.
void BM_SpawnFiftyInCrowdedMatch(benchmark::State& state) {
  const sim::GameRes crowded = match_of(3000);
  settings::Settings prefs;
  sim::GameRes game;
  for (auto _ : state) {
    state.PauseTiming();
    game = crowded;
    state.ResumeTiming();
    const chat::CommandResult r = chat::run_chat_command("spawn jäger 50", game, prefs, 0, 0);
    benchmark::DoNotOptimize(r.reply.data());
  }
  if (game.objects.size() != crowded.objects.size() + 50) state.SkipWithError("not 50 ships");
}
BENCHMARK(BM_SpawnFiftyInCrowdedMatch)->Unit(benchmark::kMicrosecond);

}  // namespace
