// vq-scene: looks at the 3D world without the rest of the game.
//
//   vq-scene [--karte NAME] [--spieler N] [--minuten M] [--modellreihe] [--frames K]
//            [--bilder DIR]
//
// Builds a match of N computer players on the map, plays it headless for M simulated minutes,
// then opens a 1280 × 720 window (SDL_VIDEODRIVER=offscreen works), builds the scene and runs
// the world's systems for K frames while the match is being played and mirrored (ships,
// structures, fields, shots, tethers, effects, build sites). --modellreihe puts all 60
// models in rows in front of the camera. After the last frame it writes DIR/szene.png (the main
// camera), DIR/thumb_<faction>_<kind>.png for every thumbnail and DIR/himmel.png (the sky
// panorama), and prints the entity count,
// the draw calls and the distinct (mesh, material) pairs of the last frame and the times of
// frames 20 to 50, while the thumbnail cameras render.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ai/ai.hpp"
#include "ai_match/ai_match.hpp"
#include "engine/render/png.hpp"
#include "engine/render/render_world.hpp"
#include "engine/render/runner.hpp"
#include "engine/window/window_resources.hpp"
#include "icons/icons.hpp"
#include "models/model_set.hpp"
#include "settings/settings.hpp"
#include "sim/game_res.hpp"
#include "sim/setup.hpp"
#include "sim/step.hpp"
#include "thumbs/thumbs.hpp"
#include "util/parse.hpp"
#include "world/sky.hpp"
#include "world/world.hpp"

namespace {

struct Options {
  std::string map = "Festungen";
  std::uint32_t players = 2;
  std::uint32_t minutes = 2;
  std::uint32_t frames = 60;
  bool model_rows = false;
  std::filesystem::path folder = "bilder";
};

int usage(const char* why) {
  std::fprintf(stderr, "vq-scene: %s\n", why);
  std::fprintf(stderr,
               "Aufruf: vq-scene [--karte NAME] [--spieler N] [--minuten M] [--modellreihe] "
               "[--frames K] [--bilder ORDNER]\n");
  return 1;
}

std::optional<Options> parse(int argc, char** argv, const char*& error) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool value = i + 1 < argc;
    if (arg == "--karte" && value) {
      o.map = argv[++i];
    } else if (arg == "--spieler" && value) {
      const auto n = util::parse_int<std::uint32_t>(argv[++i]);
      if (!n || *n < 1 || *n > 8) {
        error = "--spieler: 1 bis 8";
        return std::nullopt;
      }
      o.players = *n;
    } else if (arg == "--minuten" && value) {
      const auto n = util::parse_int<std::uint32_t>(argv[++i]);
      if (!n || *n > 120) {
        error = "--minuten: 0 bis 120";
        return std::nullopt;
      }
      o.minutes = *n;
    } else if (arg == "--frames" && value) {
      const auto n = util::parse_int<std::uint32_t>(argv[++i]);
      if (!n || *n < 1 || *n > 100000) {
        error = "--frames: 1 bis 100000";
        return std::nullopt;
      }
      o.frames = *n;
    } else if (arg == "--bilder" && value) {
      o.folder = argv[++i];
    } else if (arg == "--modellreihe") {
      o.model_rows = true;
    } else {
      error = "unbekanntes oder unvollständiges Argument";
      return std::nullopt;
    }
  }
  return o;
}

// What the tool keeps between its frames.
struct Run {
  Options options;
  std::uint32_t frame = 0;
  bool rows_spawned = false;
  bool focused = false;
  std::vector<double> frame_ms;  // by frame, from the second on
  std::chrono::steady_clock::time_point last;
  std::vector<std::pair<std::filesystem::path, std::string>> thumbs;  // file, key text
};

// What the settings system does in the game with its defaults: shadows on the bright lights.
void shadows_as_by_default(engine::World& world) {
  for (engine::DirectionalLight& light : world.query<engine::DirectionalLight>()) {
    light.shadows_enabled = light.illuminance > 5000.0f;
  }
}

// What the camera system does in the game: the sky dome stays on the camera.
void sky_on_camera(engine::World& world) {
  std::optional<glm::vec3> at;
  for (const engine::Transform& t :
       world.query<const engine::Transform, engine::With<world::MainCam>>()) {
    at = t.translation;
  }
  if (!at) return;
  for (engine::Transform& t : world.query<engine::Transform, engine::With<world::SkyDome>,
                                          engine::Without<world::MainCam>>()) {
    t.translation = *at;
  }
}

// Plays the match on, as the game's simulation system would.
void play(engine::World& world) {
  sim::GameRes& game = world.resource<sim::GameRes>();
  const float dt = std::min(world.resource<engine::Time>().delta, 0.1f);
  if (dt > 0.0f && !game.result) sim::sim_step(game, std::min(dt, sim::kMaxStep));
  game.messages.clear();
}

// All 60 models in three rows (one per faction) in front of the camera, above the fog.
void spawn_model_rows(engine::World& world, Run& run) {
  if (run.rows_spawned || !run.options.model_rows) return;
  const models::ModelSet* set = world.try_resource<models::ModelSet>();
  const models::Mats* mats = world.try_resource<models::Mats>();
  if (set == nullptr || mats == nullptr) return;
  run.rows_spawned = true;
  sim::Rng& rng = world.init_resource<world::VisualRng>().rng;
  engine::Commands cmd = world.commands();
  for (std::uint8_t faction = 0; faction < 3; ++faction) {
    for (std::uint8_t kind = 0; kind < 20; ++kind) {
      const models::Model* model = set->find(faction, kind);
      if (model == nullptr) continue;
      const world::SpawnedModel m =
          world::spawn_model_entities(cmd, *model, *mats, faction, nullptr, rng);
      const float x = (static_cast<float>(kind) - 9.5f) * 22.0f;
      const float z = (static_cast<float>(faction) - 1.0f) * 45.0f + 20.0f;
      cmd.insert(m.root, engine::Transform::from_xyz(x, 20.0f, z));
    }
  }
}

// The main camera looks at the busiest fight once the match runs: the shot with the most other
// shots within 40 units, seen from the south-east above.
void focus_on_battle(engine::World& world, Run& run) {
  if (run.focused || run.options.model_rows) return;
  const sim::GameRes& game = world.resource<sim::GameRes>();
  if (game.shots.empty()) return;
  std::size_t best = 0;
  std::size_t best_count = 0;
  for (std::size_t i = 0; i < game.shots.size(); ++i) {
    std::size_t n = 0;
    for (const sim::Shot& s : game.shots) {
      const float dx = s.pos.x - game.shots[i].pos.x;
      const float dz = s.pos.z - game.shots[i].pos.z;
      if (dx * dx + dz * dz < 1600.0f) ++n;
    }
    if (n > best_count) {
      best_count = n;
      best = i;
    }
  }
  const glm::vec3 at(game.shots[best].pos.x, 0.0f, game.shots[best].pos.z);
  for (engine::Transform& t : world.query<engine::Transform, engine::With<world::MainCam>>()) {
    t = engine::Transform::from_xyz(at.x + 30.0f, 55.0f, at.z + 60.0f)
            .looking_at(at, {0.0f, 1.0f, 0.0f});
    run.focused = true;  // the camera exists from the second frame on
  }
}

void frame(engine::World& world) {
  Run& run = world.resource<Run>();
  const auto now = std::chrono::steady_clock::now();
  if (run.frame > 0) {
    run.frame_ms.push_back(std::chrono::duration<double, std::milli>(now - run.last).count());
  }
  run.last = now;
  ++run.frame;
  spawn_model_rows(world, run);
  focus_on_battle(world, run);
  if (run.frame < run.options.frames) return;
  auto& shots = world.resource<engine::Screenshots>();
  shots.pending.push_back({run.options.folder / "szene.png", {}});
  if (const icons::Icons* icons = world.try_resource<icons::Icons>()) {
    for (const auto& [faction, kind] : thumbs::thumbnail_sequence()) {
      const engine::Handle<engine::Image> image =
          icons::icon(*icons, icons::IconKey::Thumb(faction, kind));
      if (!image) continue;
      const std::string name = "thumb_" + std::to_string(faction) + "_" + std::to_string(kind);
      shots.pending.push_back({run.options.folder / (name + ".png"), image});
    }
  }
  engine::request_exit(world);
}

}  // namespace

int main(int argc, char** argv) {
  const char* error = nullptr;
  const std::optional<Options> options = parse(argc, argv, error);
  if (!options) return usage(error);
  const maps::MapDef* map = ai_match::find_builtin_map(options->map);
  if (map == nullptr) return usage("unbekannte Karte");
  std::error_code ec;
  std::filesystem::create_directories(options->folder, ec);
  if (ec) return usage("Ordner für die Bilder kann nicht angelegt werden");

  std::vector<sim::PlayerSpec> players;
  for (std::uint32_t i = 0; i < options->players; ++i) {
    sim::PlayerSpec p;
    p.computer = 1;
    p.faction = static_cast<std::uint8_t>(i % 3);
    p.team = static_cast<std::uint8_t>(i);
    players.push_back(p);
  }
  ai::install_ai();
  sim::GameRes game =
      sim::new_game(players, settings::ai_preset(settings::AiPreset::Normal), 1, *map);
  const std::uint64_t steps = std::uint64_t{options->minutes} * 1200;
  // A match decided before the time is up shows no fight any more: then the picture is taken
  // from the busiest moment of the second half (most shots in flight, sampled every 30 s).
  std::optional<sim::GameRes> busiest;
  for (std::uint64_t s = 0; s < steps && !game.result; ++s) {
    if (s % 600 == 0 && 2 * s >= steps &&
        (!busiest || game.shots.size() >= busiest->shots.size())) {
      busiest = game;
    }
    sim::sim_step(game, sim::kMaxStep);
    game.effects.clear();
    game.messages.clear();
  }
  if (game.result && busiest) game = std::move(*busiest);
  game.match_counter = 1;
  // The tool shows the whole battle, not what player 1 happens to see.
  game.fog_off = true;

  engine::App app;
  app.add_plugin(engine::render_plugin);
  engine::WindowSettings window;
  window.title = "vq-scene";
  window.width = 1280;
  window.height = 720;
  window.vsync = false;
  engine::use_window_runner(app, window);
  app.insert_resource(std::move(game));
  app.insert_resource(sim::Phase::Playing);
  app.init_resource<sim::Paused>();
  settings::Settings s;
  s.imported_models = false;
  app.insert_resource(std::move(s));
  Run start;
  start.options = *options;
  app.insert_resource(std::move(start));
  app.add_startup_system("world::setup_world", world::setup_world);
  app.add_chain({{"vq_scene::shadows", shadows_as_by_default},
                 {"vq_scene::sky_on_camera", sky_on_camera},
                 {"vq_scene::play", play},
                 {"world::sync_world", world::sync_world},
                 {"world::build_site_system", world::build_site_system},
                 {"world::assemble_system", world::assemble_system},
                 {"world::build_deco_system", world::build_deco_system},
                 {"world::spin_system", world::spin_system},
                 {"world::sway_system", world::sway_system},
                 {"world::partfx_system", world::partfx_system},
                 {"world::fx_system", world::fx_system},
                 {"world::fog_system", world::fog_system},
                 {"world::terrain_system", world::terrain_system},
                 {"thumbs::thumbnail_system", thumbs::thumbnail_system},
                 {"vq_scene::frame", frame}});
  const int code = app.run();
  if (code != 0) return code;

  engine::World& world = app.world();
  bool failed = false;
  for (const engine::ScreenshotResult& r : world.resource<engine::Screenshots>().done) {
    if (r.error) {
      std::fprintf(stderr, "%s: %s\n", r.path.string().c_str(), r.error->c_str());
      failed = true;
    }
  }
  std::set<std::pair<engine::AssetId, engine::AssetId>> pairs;
  for (auto [mesh, material, vis] : world.query<const engine::Mesh3d, const engine::MeshMaterial3d,
                                                engine::Opt<const engine::ComputedVisibility>>()) {
    if (vis == nullptr || vis->visible) pairs.emplace(mesh.mesh.id(), material.material.id());
  }
  const engine::RenderStats& stats = world.resource<engine::RenderInfo>().stats;
  const sim::GameRes& game_end = world.resource<sim::GameRes>();
  std::size_t alive = 0;
  for (const sim::SimObject& o : game_end.objects) alive += o.alive ? 1 : 0;
  std::size_t effects = 0;
  for ([[maybe_unused]] engine::Entity e :
       world.query<engine::Entity, engine::With<world::FxLife>>()) {
    ++effects;
  }
  std::printf("match: %zu objects alive, %zu shots, %s; %zu effects live\n", alive,
              game_end.shots.size(), game_end.result ? "decided" : "running", effects);
  std::printf("entities %zu\ndraw calls %u (shadow %u)\nmesh-material pairs %zu\n",
              world.entity_count(), stats.draw_calls, stats.shadow_draw_calls, pairs.size());
  const Run& run = world.resource<Run>();
  // frame_ms[i] is the time from the start of frame i + 1 to the start of frame i + 2.
  for (std::size_t f = 20; f <= 50 && f - 1 < run.frame_ms.size(); ++f) {
    std::printf("frame %zu %.2f ms\n", f, run.frame_ms[f - 1]);
  }
  // For comparison, the frames without thumbnail cameras.
  std::vector<double> others;
  for (std::size_t f = 2; f <= run.frame_ms.size(); ++f) {
    if (f < 20 || f > 50) others.push_back(run.frame_ms[f - 1]);
  }
  if (!others.empty()) {
    std::sort(others.begin(), others.end());
    std::printf("other frames: median %.2f ms\n", others[others.size() / 2]);
  }
  // The sky panorama itself, for review: the scene shows only a corner of it.
  const engine::Image sky = world::panorama_image();
  if (const auto error =
          engine::save_png(options->folder / "himmel.png", {sky.width, sky.height, sky.data})) {
    std::fprintf(stderr, "himmel.png: %s\n", error->c_str());
    failed = true;
  }
  return failed ? 1 : 0;
}
