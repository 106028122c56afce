// vq-scene: looks at the 3D world without the rest of the game.
//
//   vq-scene [--karte NAME] [--spieler N] [--minuten M] [--modellreihe] [--frames K]
//            [--bilder DIR]
//
// Builds a match of N computer players on the map and plays it headless for M simulated minutes
// (or to its end), scoring every 2 s of the match the cameras around its fights, build sites,
// tethers and shots by what they would show: ships, structures, asteroid fields with shards,
// gas geysers, shots, explosions and their smoke, tethers and build sites of each faction. It
// keeps the best view of the match's second half as the battle picture and, for each faction,
// the best close view of one of its build sites from the whole match (the later the better),
// since a view of the battle cannot hold three bases' build sites near enough to tell their
// styles apart. Then it opens a 1280 × 720 window (SDL_VIDEODRIVER=offscreen works),
// builds the scene and, for each picture, puts the match back K steps before the chosen moment
// and plays and mirrors it for K frames of 0.05 s (ships, structures, fields, shots, tethers,
// effects, build sites), so that every effect in the picture comes from the match itself;
// only the picture's last frame is drawn by the main camera. Pictures: DIR/szene.png (the
// battle) and DIR/baustelle_<faction>.png (build sites; left out, and said so, where the battle
// picture is already their best view). --modellreihe puts all 60 models in
// rows in front of the camera and writes DIR/szene.png after K frames instead. At the end it
// writes DIR/thumb_<faction>_<kind>.png for every thumbnail and DIR/himmel.png (the sky
// panorama), and prints what each picture shows, the entity count, the draw calls and the
// distinct (mesh, material) pairs of the last frame and the times of frames 20 to 50, while
// the thumbnail cameras render.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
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
#include "vq-scene/view.hpp"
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

// The picture's frames run on the match's clock, not the wall clock: the software renderer
// takes seconds a frame, and effects would age by that while the match moves 0.05 s.
constexpr float kFrameSeconds = sim::kMaxStep;
// Moments are scored every 2 s of the match.
constexpr std::uint64_t kSampleSteps = 40;

// One picture to take: the match K steps before the chosen moment and the camera.
struct Picture {
  std::string file;
  std::string what;
  sim::GameRes start;
  std::uint64_t step = 0;  // the chosen moment, in steps of the match
  vq_scene::CameraPose cam;
  vq_scene::Sights expected;
};

// What the tool keeps between its frames.
struct Run {
  Options options;
  std::uint32_t frame = 0;
  bool rows_spawned = false;
  std::vector<double> frame_ms;  // by frame, from the second on
  std::chrono::steady_clock::time_point last;
  std::vector<std::pair<std::filesystem::path, std::string>> thumbs;  // file, key text
  double clock = 0.0;
  std::vector<Picture> pictures;  // none with --modellreihe
  std::size_t current = 0;
  std::uint32_t picture_frame = 0;  // frames of the current picture so far
  std::uint64_t match_step = 0;     // steps of the shown match
  std::vector<vq_scene::Blast> blasts;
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

void match_clock(engine::World& world) {
  Run& run = world.resource<Run>();
  if (run.pictures.empty()) return;
  run.clock += kFrameSeconds;
  engine::Time& time = world.resource<engine::Time>();
  time.delta = kFrameSeconds;
  time.elapsed_exact = run.clock;
  time.elapsed = static_cast<float>(run.clock);
}

// At the first frame of a picture the match is put back to the picture's start (the mirror
// starts afresh, as with any replaced match); the camera keeps the picture's place and draws
// only its last frame.
void stage(engine::World& world) {
  Run& run = world.resource<Run>();
  if (run.current >= run.pictures.size()) return;
  Picture& p = run.pictures[run.current];
  if (run.picture_frame == 0) {
    sim::replace_match(world.resource<sim::GameRes>(),
                       std::move(static_cast<sim::MatchState&>(p.start)));
    run.match_step = p.step - run.options.frames;
    run.blasts.clear();
  }
  ++run.picture_frame;
  const bool last = run.picture_frame >= run.options.frames;
  for (auto [t, cam] :
       world.query<engine::Transform, engine::Camera, engine::With<world::MainCam>>()) {
    t = engine::Transform::from_xyz(p.cam.eye.x, p.cam.eye.y, p.cam.eye.z)
            .looking_at(p.cam.at, {0.0f, 1.0f, 0.0f});
    cam.active = last;
  }
}

// Plays the match on, as the game's simulation system would.
void play(engine::World& world) {
  Run& run = world.resource<Run>();
  sim::GameRes& game = world.resource<sim::GameRes>();
  const float dt = std::min(world.resource<engine::Time>().delta, 0.1f);
  if (dt > 0.0f && !game.result) {
    sim::sim_step(game, std::min(dt, sim::kMaxStep));
    ++run.match_step;
    vq_scene::collect_blasts(game, run.match_step, run.blasts);
  }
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

void request_thumbnails(engine::World& world, const Run& run) {
  auto& shots = world.resource<engine::Screenshots>();
  if (const icons::Icons* icons = world.try_resource<icons::Icons>()) {
    for (const auto& [faction, kind] : thumbs::thumbnail_sequence()) {
      const engine::Handle<engine::Image> image =
          icons::icon(*icons, icons::IconKey::Thumb(faction, kind));
      if (!image) continue;
      const std::string name = "thumb_" + std::to_string(faction) + "_" + std::to_string(kind);
      shots.pending.push_back({run.options.folder / (name + ".png"), image});
    }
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
  auto& shots = world.resource<engine::Screenshots>();
  if (run.pictures.empty()) {
    if (run.frame < run.options.frames) return;
    shots.pending.push_back({run.options.folder / "szene.png", {}});
    request_thumbnails(world, run);
    engine::request_exit(world);
    return;
  }
  if (run.current >= run.pictures.size() || run.picture_frame < run.options.frames) return;
  const Picture& p = run.pictures[run.current];
  // What the drawn frame holds, counted from the match being shown: the same as chosen unless
  // the replayed match went another way.
  const sim::GameRes& game = world.resource<sim::GameRes>();
  std::vector<vq_scene::Mark> marks;
  const vq_scene::Sights seen = vq_scene::sights(
      game, run.blasts, run.match_step - run.options.frames, run.match_step, p.cam, &marks);
  std::printf("%s (%s): %.1f s, camera (%.0f, %.0f, %.0f) looking at (%.0f, %.0f, %.0f)\n  %s\n",
              p.file.c_str(), p.what.c_str(), static_cast<double>(game.time),
              static_cast<double>(p.cam.eye.x), static_cast<double>(p.cam.eye.y),
              static_cast<double>(p.cam.eye.z), static_cast<double>(p.cam.at.x),
              static_cast<double>(p.cam.at.y), static_cast<double>(p.cam.at.z),
              seen.text().c_str());
  // Where the rarer sights are, at most four of each kind.
  std::string where;
  std::map<std::string_view, int> shown;
  for (const vq_scene::Mark& m : marks) {
    if (++shown[m.what] > 4) continue;
    where += std::string(where.empty() ? "" : ", ") + m.what + " (" + std::to_string(m.x) + ", " +
             std::to_string(m.y) + ")";
  }
  if (!where.empty()) std::printf("  at pixels: %s\n", where.c_str());
  if (run.match_step != p.step || seen.text() != p.expected.text()) {
    std::printf("  (chosen for: step %" PRIu64 ", %s)\n", p.step, p.expected.text().c_str());
  }
  shots.pending.push_back({run.options.folder / p.file, {}});
  ++run.current;
  run.picture_frame = 0;
  if (run.current < run.pictures.size()) return;
  request_thumbnails(world, run);
  engine::request_exit(world);
}

// The best (moment, camera) found so far for one picture.
struct Best {
  float score = -1.0f;
  std::optional<sim::GameRes> start;
  std::uint64_t step = 0;
  vq_scene::CameraPose cam;
  vq_scene::Sights seen;
};

// Replays the match (already played once to learn its `end`) and picks the pictures: every
// kSampleSteps the cameras around the life of the match are scored by what they show, the
// battle picture from the second half, a build-site picture per faction from the whole match
// (the later the better). `game` ends at the match's end.
std::vector<Picture> choose_pictures(sim::GameRes& game, std::uint64_t end, std::uint32_t frames) {
  const std::uint64_t lead = frames;
  Best battle;
  std::array<Best, 3> sites;
  std::deque<std::pair<std::uint64_t, sim::GameRes>> starts;
  std::vector<vq_scene::Blast> blasts;
  for (std::uint64_t s = 0; s <= end; ++s) {
    if ((s + lead) % kSampleSteps == 0) starts.emplace_back(s, game);
    if (s % kSampleSteps == 0 && s >= lead) {
      while (!starts.empty() && starts.front().first < s - lead) starts.pop_front();
      std::erase_if(blasts, [&](const vq_scene::Blast& b) { return b.step + lead <= s; });
      if (!starts.empty() && starts.front().first == s - lead) {
        const bool late = 2 * s >= end;
        const auto consider = [&](Best& best, const vq_scene::CameraPose& cam,
                                  const vq_scene::Sights& seen, float score) {
          if (score <= best.score) return;
          best.score = score;
          best.cam = cam;
          best.seen = seen;
          if (best.step != s || !best.start) best.start = starts.front().second;
          best.step = s;
        };
        if (late) {
          for (const vq_scene::CameraPose& cam : vq_scene::camera_candidates(game, blasts, s)) {
            const vq_scene::Sights seen = vq_scene::sights(game, blasts, s - lead, s, cam);
            // The build sites have pictures of their own: here the fight counts most.
            consider(battle, cam, seen, seen.score(20.0f));
          }
        }
        for (int f = 0; f < 3; ++f) {
          for (const vq_scene::CameraPose& cam : vq_scene::camera_candidates(game, blasts, s, f)) {
            const vq_scene::Sights seen = vq_scene::sights(game, blasts, s - lead, s, cam);
            if (seen.sites[f] == 0) continue;
            // More sites show more of the style; builders at work bring weld sparks and, for
            // faction 0, parts flying in.
            consider(sites[f], cam, seen,
                     seen.score() + (late ? 300.0f : 0.0f) +
                         30.0f * static_cast<float>(std::min<std::size_t>(seen.sites[f], 3)) +
                         25.0f * static_cast<float>(std::min<std::size_t>(seen.builders[f], 3)));
          }
        }
      }
    }
    if (s == end) break;
    sim::sim_step(game, sim::kMaxStep);
    vq_scene::collect_blasts(game, s + 1, blasts);
    game.effects.clear();
    game.messages.clear();
  }
  std::vector<Picture> pictures;
  const auto add = [&](Best& best, std::string file, std::string what) {
    pictures.push_back(
        {std::move(file), std::move(what), std::move(*best.start), best.step, best.cam, best.seen});
  };
  if (battle.start) add(battle, "szene.png", "the battle");
  // A view of the battle cannot hold the build sites of three factions' bases close enough to
  // tell their styles apart, so each style has a picture of its own.
  for (std::size_t f = 0; f < 3; ++f) {
    if (!sites[f].start) {
      std::printf("faction %zu: no build site seen in the whole match\n", f);
      continue;
    }
    if (battle.start && sites[f].step == battle.step && sites[f].cam.eye == battle.cam.eye &&
        sites[f].cam.at == battle.cam.at) {
      std::printf("baustelle_%zu.png: the battle picture is the best view of these build sites\n",
                  f);
      continue;
    }
    add(sites[f], "baustelle_" + std::to_string(f) + ".png",
        "build sites of faction " + std::to_string(f));
  }
  if (!pictures.empty() && pictures.front().file != "szene.png") {
    std::printf("no battle picture: the match ends before the picture's frames\n");
  }
  return pictures;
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
  // The tool shows the whole match, not what player 1 happens to see; set before the first
  // step, so that the replays of the pictures go exactly as the match that was scored.
  game.fog_off = true;
  const std::uint64_t steps = std::uint64_t{options->minutes} * 1200;
  // The match is played once to learn where it ends (a match decided before the time is up
  // shows no fight any more), then again, the same, up to its end while the pictures are
  // chosen.
  std::uint64_t end = 0;
  {
    sim::GameRes probe = game;
    while (end < steps && !probe.result) {
      sim::sim_step(probe, sim::kMaxStep);
      probe.effects.clear();
      probe.messages.clear();
      ++end;
    }
    if (options->model_rows) game = std::move(probe);
  }
  std::vector<Picture> pictures;
  if (!options->model_rows) {
    pictures = choose_pictures(game, end, options->frames);
    if (pictures.empty()) {
      std::fprintf(stderr, "vq-scene: the match is too short for a picture of %u frames\n",
                   options->frames);
      return 1;
    }
    // The first picture's match is put in place by its first frame.
    game = pictures.front().start;
  }
  game.match_counter = 1;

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
  start.pictures = std::move(pictures);
  app.insert_resource(std::move(start));
  app.add_startup_system("world::setup_world", world::setup_world);
  app.add_chain({{"vq_scene::match_clock", match_clock},
                 {"vq_scene::stage", stage},
                 {"vq_scene::shadows", shadows_as_by_default},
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
