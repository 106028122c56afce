/*
 * Start-up code that fills the world with the things that outlast a single match. The slow images
 * and meshes are computed by jobs that touch none of the asset stores; setup_world collects each
 * result at its numbered step and adds it itself, so the order in the stores does not depend on
 * which job ends first. Values are moved into resources after their last use, which ties down the
 * order of the later steps.
 */
#include "world/scene.hpp"

#include <future>
#include <utility>

#include "engine/render/components.hpp"
#include "icons/icons.hpp"
#include "models/materials.hpp"
#include "models/model_set.hpp"
#include "settings/settings.hpp"
#include "stl/stl.hpp"
#include "textures/fx.hpp"
#include "util/mathf.hpp"
#include "world/fx.hpp"
#include "world/markers.hpp"
#include "world/sky.hpp"

namespace world {

namespace {

constexpr float kTwoPi = 6.28318531f;

// glm's quaternion constructor takes w first, and the half angle is what makes a rotation by the
// full a: a = π gives (0, 1, 0, 0), a half turn about X.
glm::quat about_x(float a) {
  return glm::quat(util::cos_f(a * 0.5f), util::sin_f(a * 0.5f), 0.0f, 0.0f);
}
glm::quat about_y(float a) {
  return glm::quat(util::cos_f(a * 0.5f), 0.0f, util::sin_f(a * 0.5f), 0.0f);
}
glm::quat about_z(float a) {
  return glm::quat(util::cos_f(a * 0.5f), 0.0f, 0.0f, util::sin_f(a * 0.5f));
}

glm::vec3 rgb(glm::vec4 c) {
  return {c.x, c.y, c.z};
}

engine::Transform looking_at_origin(glm::vec3 from) {
  return engine::Transform::from_xyz(from.x, from.y, from.z)
      .looking_at(glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
}

engine::Transform scaled(float s) {
  engine::Transform t;
  t.scale = glm::vec3(s);
  return t;
}

}  // namespace

glm::quat rotation_xyz(float a, float b, float c) {
  return about_x(a) * about_y(b) * about_z(c);
}

// Each draw has a statement of its own, because C++ does not fix the order in which function
// arguments are evaluated. Both branches take three draws, so rock i starts 8 · i draws after the
// first, whichever branch came before.
std::vector<RockPlacement> decoration_rocks(sim::Rng& rng) {
  std::vector<RockPlacement> rocks;
  rocks.reserve(kDecorRockCount);
  const auto draw = [&rng] { return sim::rng_f32(rng); };
  for (std::uint32_t i = 0; i < kDecorRockCount; ++i) {
    RockPlacement rock;
    if (i < kRingRockCount) {
      const float a = kTwoPi * draw();
      // The ring lies 420 to 600 from the centre, at heights from -30 to 10; the other branch
      // fills the space under the ±300 square, from -30 down to -120.
      const float d = 420.0f + 180.0f * draw();
      const float y = -30.0f + 40.0f * draw();
      rock.base = {util::cos_f(a) * d, y, util::sin_f(a) * d};
    } else {
      const float x = (draw() - 0.5f) * 600.0f;
      const float y = -30.0f - 90.0f * draw();
      const float z = (draw() - 0.5f) * 600.0f;
      rock.base = {x, y, z};
    }
    const float t = draw();
    // Cubing favours small rocks: a draw of 0.5 gives 1 + 9 · 0.125 = 2.125, although the scale
    // can come close to 10.
    const float s = 1.0f + 9.0f * (t * t * t);
    const float ra = draw() * 3.0f;
    const float rb = draw() * 3.0f;
    const float rc = draw() * 3.0f;
    rock.rotation = rotation_xyz(ra, rb, rc);
    rock.scale = {s, s * (0.6f + 0.4f * draw()), s};
    rock.mesh = i % 6;
    rocks.push_back(rock);
  }
  return rocks;
}

// Vertices come in pairs, one pair per line: 31 lines along Z and 31 along X, 62 · 2 = 124.
std::vector<glm::vec3> grid_vertices() {
  std::vector<glm::vec3> v;
  v.reserve(124);
  const float h = kDefaultHalfSize;
  for (int k = 0; k <= 30; ++k) {
    // u steps from -300 at k = 0 to 300 at k = 30. The count, the step of 20 and the reserved size
    // belong to a half-size of 300 and have to change with it.
    const float u = -h + 20.0f * static_cast<float>(k);
    v.push_back({u, kGridY, -h});
    v.push_back({u, kGridY, h});
    v.push_back({-h, kGridY, u});
    v.push_back({h, kGridY, u});
  }
  return v;
}

std::vector<glm::vec3> border_vertices() {
  const float h = kDefaultHalfSize;
  const glm::vec3 corners[4] = {{-h, kGridY, -h}, {h, kGridY, -h}, {h, kGridY, h}, {-h, kGridY, h}};
  std::vector<glm::vec3> v;
  for (int i = 0; i < 4; ++i) {
    v.push_back(corners[i]);
    v.push_back(corners[(i + 1) % 4]);
  }
  return v;
}

void setup_world(engine::World& world) {
  engine::Commands cmd = world.commands();
  auto& meshes = world.resource<engine::Assets<engine::Mesh>>();
  auto& materials = world.resource<engine::Assets<engine::StandardMaterial>>();
  auto& images = world.resource<engine::Assets<engine::Image>>();
  const settings::Settings* settings = world.try_resource<settings::Settings>();
  const bool import_models = settings != nullptr && settings->imported_models;

  // The sky's images depend on their formulas alone: they are made side by side while the
  // steps below wait for them in their order.
  constexpr auto kSideBySide = std::launch::async | std::launch::deferred;
  std::future<EnvironmentImages> env_job = std::async(kSideBySide, make_environment_images);
  std::future<engine::Image> panorama_job = std::async(kSideBySide, panorama_image);
  std::future<std::pair<engine::Image, engine::Image>> planet_job =
      std::async(kSideBySide, [] { return std::pair(planet_image(), ring_image()); });
  // So are the model meshes, the longest job: only adding them to the store waits for step 9.
  // The imported models are read first (the status text is the settings screen's, not ours).
  models::ModelImports imports;
  if (import_models) imports.models = stl::import_stl().imports;
  // The job holds a reference to `imports`, so that variable must stay unchanged until
  // models_job.get() returns.
  std::future<models::ModelMeshes> models_job =
      std::async(kSideBySide, [&imports] { return models::make_model_meshes(imports); });

  // 1. Renderer-wide settings.
  cmd.insert_resource(engine::ClearColor{{0.0f, 0.0f, 0.0f, 1.0f}});
  cmd.insert_resource(engine::AmbientLight{rgb(engine::srgb(0.45f, 0.5f, 0.65f)), 70.0f});
  cmd.insert_resource(engine::DirectionalLightShadowMap{4096});

  // 2. Environment light.
  EnvironmentImages env = env_job.get();
  const engine::Handle<engine::Image> diffuse = images.add(std::move(env.diffuse));
  const engine::Handle<engine::Image> specular = images.add(std::move(env.specular));

  // 3. The main camera.
  engine::Camera camera;
  camera.order = 0;
  camera.hdr = true;
  cmd.spawn(camera, engine::Tonemapping::AgX, engine::Bloom{},
            engine::Projection{engine::Perspective{0.87266463f, 0.1f, 9000.0f}},
            engine::EnvironmentMapLight{diffuse, specular, 2600.0f},
            looking_at_origin({0.0f, 200.0f, 200.0f}), MainCam{});

  // 4. Key and fill light; shadows are the settings' business.
  engine::DirectionalLight key;
  key.color = rgb(engine::srgb(1.0f, 0.94f, 0.85f));
  key.illuminance = 11000.0f;
  engine::CascadeShadowConfig cascades;
  cascades.config = engine::CascadeConfig{3, 1.0f, 650.0f, 140.0f, 0.25f};
  // The light comes from the direction in which the sun ball is placed below, so the shading and
  // the visible sun agree.
  cmd.spawn(key, cascades, looking_at_origin(100.0f * kSunDir));
  engine::DirectionalLight fill;
  fill.color = rgb(engine::srgb(0.35f, 0.45f, 1.0f));
  fill.illuminance = 1500.0f;
  cmd.spawn(fill, looking_at_origin({600.0f, -200.0f, 500.0f}));

  // 5. Sky dome: the panorama sphere and the sun, kept on the camera by the camera system.
  engine::StandardMaterial sky;
  sky.base_color_texture = images.add(panorama_job.get());
  sky.unlit = true;
  sky.fog_enabled = false;
  // The camera sits inside this sphere and sees the inner side of its faces, which culling would
  // drop.
  sky.cull_mode = engine::CullMode::None;
  engine::StandardMaterial sun;
  sun.base_color = {10.0f, 8.0f, 5.5f, 1.0f};
  sun.unlit = true;
  const engine::Handle<engine::Mesh> unit_sphere = meshes.add(engine::uv_sphere(1.0f, 48, 24));
  const engine::Entity dome =
      cmd.spawn(engine::Transform{}, engine::Visibility::Visible, SkyDome{});
  const engine::Entity sky_sphere = cmd.spawn(
      engine::Mesh3d{unit_sphere}, engine::MeshMaterial3d{materials.add(sky)}, scaled(4500.0f));
  cmd.set_parent(sky_sphere, dome);
  engine::Transform sun_at = scaled(90.0f);
  // 3800 plus the radius of 90 keeps the ball inside the sky sphere of 4500, in front of the
  // panorama.
  sun_at.translation = 3800.0f * kSunDir;
  const engine::Entity sun_ball =
      cmd.spawn(engine::Mesh3d{unit_sphere}, engine::MeshMaterial3d{materials.add(sun)}, sun_at);
  cmd.set_parent(sun_ball, dome);

  // 6. Planet and ring.
  auto [planet_img, ring_img] = planet_job.get();
  engine::StandardMaterial planet;
  planet.base_color_texture = images.add(std::move(planet_img));
  planet.perceptual_roughness = 1.0f;
  planet.reflectance = 0.1f;
  engine::Transform planet_at;
  planet_at.translation = kPlanetCentre;
  // Spin turns about the pivot's own axis, so the tilt of 0.35 rad is kept while the planet turns;
  // at 0.004 rad/s a full turn takes about 26 minutes.
  planet_at.rotation = about_z(0.35f);
  cmd.spawn(engine::Mesh3d{meshes.add(engine::uv_sphere(kPlanetRadius, 96, 64))},
            engine::MeshMaterial3d{materials.add(planet)}, planet_at,
            Spin{{0.0f, 1.0f, 0.0f}, 0.004f});
  engine::StandardMaterial ring;
  ring.base_color_texture = images.add(std::move(ring_img));
  ring.unlit = true;
  ring.double_sided = true;
  ring.cull_mode = engine::CullMode::None;
  ring.alpha_mode = engine::AlphaMode::Blend;
  engine::Transform ring_at;
  ring_at.translation = kPlanetCentre;
  ring_at.rotation = about_x(-1.32f) * about_y(0.2f);
  // The side of 2100 is twice the 1050 used in ring_pixels, so the radius computed for a texel
  // matches its distance from the planet's centre in world units.
  cmd.spawn(engine::Mesh3d{meshes.add(engine::rectangle(2100.0f, 2100.0f))},
            engine::MeshMaterial3d{materials.add(ring)}, ring_at);

  // 7. Map grid and border.
  engine::StandardMaterial grid;
  grid.base_color = engine::srgb(0.25f, 0.38f, 0.6f, 0.35f);
  grid.unlit = true;
  grid.alpha_mode = engine::AlphaMode::Blend;
  cmd.spawn(engine::Mesh3d{meshes.add(engine::line_list(grid_vertices()))},
            engine::MeshMaterial3d{materials.add(grid)}, engine::Transform{}, MapScaled{});
  engine::StandardMaterial border;
  border.base_color = {0.9f, 0.486f, 0.108f, 1.0f};
  border.unlit = true;
  cmd.spawn(engine::Mesh3d{meshes.add(engine::line_list(border_vertices()))},
            engine::MeshMaterial3d{materials.add(border)}, engine::Transform{}, MapScaled{});

  // 8. Fog of war: a dark image rewritten by the fog system, on a hidden plane.
  FogTex fog;
  // The start value is black at alpha 240, about 94 % opaque. The handle is kept in FogTex so that
  // later writes reach the image the material already shows.
  fog.image = images.add(engine::solid_image(kFogImageSize, kFogImageSize,
                                             engine::ImageFormat::Rgba8Srgb, 0, 0, 0, 240));
  engine::StandardMaterial fog_material;
  fog_material.base_color_texture = fog.image;
  fog_material.unlit = true;
  fog_material.fog_enabled = false;
  fog_material.alpha_mode = engine::AlphaMode::Blend;
  fog.material = materials.add(fog_material);
  engine::Transform fog_at = engine::Transform::from_xyz(0.0f, kFogPlaneY, 0.0f);
  // A turn of -90° about X takes +Z to +Y, laying the upright rectangle flat and facing up. Its
  // side of 600 is twice kDefaultHalfSize.
  fog_at.rotation = glm::quat(0.70710677f, -0.70710677f, 0.0f, 0.0f);
  cmd.spawn(engine::Mesh3d{meshes.add(engine::rectangle(600.0f, 600.0f))},
            engine::MeshMaterial3d{fog.material}, fog_at, engine::Visibility::Hidden, FogPlane{},
            MapScaled{});
  cmd.insert_resource(std::move(fog));

  // 9. Imported models, model meshes.
  models::ModelAssets assets = models::add_model_assets(meshes, models_job.get());
  cmd.insert_resource(std::move(imports));

  // 10. Material palette.
  models::Mats mats = models::build_model_materials(materials, images);

  // 11. Effect sprites and the materials that every effect shares.
  textures::FxTex fx_tex = textures::build_fx_textures(images);
  // Reads fx_tex, so it has to run before that value is moved into its resource.
  cmd.insert_resource(make_fx_materials(materials, fx_tex));
  cmd.insert_resource(std::move(fx_tex));

  // 12. Decoration rocks, drawn from the world's own generator, which is kept as they leave it.
  VisualRng visual;
  // The generator is passed by reference and advances by 600 · 8 = 4800 draws; storing `visual`
  // before this loop would make later effects repeat the rocks' numbers.
  for (const RockPlacement& rock : decoration_rocks(visual.rng)) {
    engine::Transform at;
    at.translation = rock.base;
    at.rotation = rock.rotation;
    at.scale = rock.scale;
    cmd.spawn(DecorRock{rock.base}, engine::Mesh3d{assets.prims.rocks[rock.mesh]},
              engine::MeshMaterial3d{mats.rock}, at);
  }
  cmd.insert_resource(visual);

  // 13 to 15. The asset resources.
  cmd.insert_resource(std::move(assets.set));
  cmd.insert_resource(std::move(assets.prims));
  cmd.insert_resource(std::move(mats));
  cmd.insert_resource(icons::draw_icons(images));
}

}  // namespace world
