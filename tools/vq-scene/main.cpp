// vq-scene: looks at the 3D world without the rest of the game.
//
//   vq-scene [--karte NAME] [--spieler N] [--minuten M] [--modellreihe] [--frames K]
//            [--bilder DIR]
//
// Builds a match of N computer players on the map, plays it headless for M simulated minutes
// (keeping the liveliest moment of the second half: shots, build sites, tethers and gas geysers
// close together), then opens a 1280 × 720 window (SDL_VIDEODRIVER=offscreen works), builds the
// scene and runs the world's systems for K frames while the match is being played and mirrored
// (ships, structures, fields, shots, tethers, effects, build sites), the camera on the liveliest
// place. --modellreihe puts all 60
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
#include <variant>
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
#include "sim/kinds.hpp"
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

// What a view around (x, z) would show of the match's life: ships fighting (with a target),
// shots, build sites, tethers (mining and constructing ships) and gas geysers, each counted
// within 40 units.
struct Sights {
  std::size_t fighters = 0;
  std::size_t shots = 0;
  std::size_t sites = 0;
  std::size_t tethers = 0;
  std::size_t geysers = 0;
  // Every kind seen counts most; then how much of each.
  float score() const {
    const auto seen = [](std::size_t n) { return n > 0 ? 10.0f : 0.0f; };
    return seen(fighters) + seen(shots) + seen(sites) + seen(tethers) + seen(geysers) +
           static_cast<float>(std::min<std::size_t>(fighters, 30)) * 0.5f +
           static_cast<float>(std::min<std::size_t>(shots, 40)) * 0.25f +
           2.0f * static_cast<float>(std::min<std::size_t>(sites, 4)) +
           static_cast<float>(std::min<std::size_t>(tethers, 6)) +
           2.0f * static_cast<float>(std::min<std::size_t>(geysers, 3));
  }
};

Sights sights_around(const sim::GameRes& game, float x, float z) {
  constexpr float kReach2 = 40.0f * 40.0f;
  const auto near = [&](float px, float pz) {
    return (px - x) * (px - x) + (pz - z) * (pz - z) < kReach2;
  };
  Sights s;
  for (const sim::Shot& shot : game.shots) s.shots += near(shot.pos.x, shot.pos.z) ? 1 : 0;
  for (const sim::SimObject& o : game.objects) {
    if (!o.alive || !near(o.pos.x, o.pos.z)) continue;
    if (sim::is_structure(o.kind) && !o.finished) ++s.sites;
    if (sim::is_ship(o.kind) && o.target) ++s.fighters;
    if (const auto* mine = std::get_if<sim::order::Mine>(&o.order)) {
      s.tethers += mine->state == sim::order::kMineMining ? 1 : 0;
    } else if (std::holds_alternative<sim::order::Construct>(o.order)) {
      ++s.tethers;
    }
  }
  for (const sim::ResourceField& f : game.fields) {
    s.geysers += f.active && f.gas && near(f.pos.x, f.pos.z) ? 1 : 0;
  }
  return s;
}

// The best place to look at: among the fighting ships, the shots, the build sites and the
// geysers, the one whose surroundings show the most kinds of life.
std::optional<glm::vec3> liveliest_place(const sim::GameRes& game) {
  std::vector<glm::vec2> candidates;
  for (const sim::Shot& shot : game.shots) candidates.emplace_back(shot.pos.x, shot.pos.z);
  for (const sim::SimObject& o : game.objects) {
    if (o.alive &&
        ((sim::is_structure(o.kind) && !o.finished) || (sim::is_ship(o.kind) && o.target))) {
      candidates.emplace_back(o.pos.x, o.pos.z);
    }
  }
  for (const sim::ResourceField& f : game.fields) {
    if (f.active && f.gas) candidates.emplace_back(f.pos.x, f.pos.z);
  }
  std::optional<glm::vec3> best;
  float best_score = -1.0f;
  for (const glm::vec2 c : candidates) {
    const float score = sights_around(game, c.x, c.y).score();
    if (score > best_score) {
      best_score = score;
      best = glm::vec3(c.x, 0.0f, c.y);
    }
  }
  return best;
}

// The main camera looks at the liveliest place once the match runs, seen from the south-east
// above.
void focus_on_battle(engine::World& world, Run& run) {
  if (run.focused || run.options.model_rows) return;
  const std::optional<glm::vec3> at = liveliest_place(world.resource<sim::GameRes>());
  if (!at) return;
  for (engine::Transform& t : world.query<engine::Transform, engine::With<world::MainCam>>()) {
    t = engine::Transform::from_xyz(at->x + 30.0f, 55.0f, at->z + 60.0f)
            .looking_at(*at, {0.0f, 1.0f, 0.0f});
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
  // The picture is taken from the liveliest moment of the match's second half, sampled every
  // 5 s: the match is played once to learn where it ends (a match decided before the time is
  // up shows no fight any more), then again, the same, up to its end.
  const auto step = [](sim::GameRes& g) {
    sim::sim_step(g, sim::kMaxStep);
    g.effects.clear();
    g.messages.clear();
  };
  std::uint64_t end = 0;
  {
    sim::GameRes probe = game;
    while (end < steps && !probe.result) {
      step(probe);
      ++end;
    }
  }
  std::optional<sim::GameRes> liveliest;
  float best_score = -1.0f;
  Sights best_sights;
  for (std::uint64_t s = 0; s <= end; ++s) {
    if ((s % 100 == 0 && 2 * s >= end) || s == end) {
      const std::optional<glm::vec3> at = liveliest_place(game);
      const Sights seen = at ? sights_around(game, at->x, at->z) : Sights{};
      if (seen.score() >= best_score) {
        best_score = seen.score();
        best_sights = seen;
        liveliest = game;
      }
    }
    if (s < end) step(game);
  }
  if (liveliest) {
    game = std::move(*liveliest);
    std::printf(
        "moment %.0f s: %zu ships fighting, %zu shots, %zu build sites, %zu tethers, %zu gas "
        "geysers in view\n",
        game.time, best_sights.fighters, best_sights.shots, best_sights.sites, best_sights.tethers,
        best_sights.geysers);
  }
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
