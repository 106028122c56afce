// vq-design-sheet: renders the twenty designs of each faction from a three-quarter view, five
// to a row, with the game's renderer and palette, and writes one contact sheet per faction.
//
//   vq-design-sheet --ausgabe DIR [--zelle PIXEL] [--nur FRAKTION:ART]
//
// Writes DIR/designs-<faction>.png (faction 0, 1, 2), or with --nur the one design alone as
// DIR/design-<faction>-<kind>.png. Runs with a hidden window; set
// SDL_VIDEODRIVER=offscreen where there is no display.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/render/camera_math.hpp"
#include "engine/render/png.hpp"
#include "engine/render/renderer.hpp"
#include "engine/window/window.hpp"
#include "models/materials.hpp"
#include "models/model_set.hpp"

namespace {

int usage(const char* why) {
  std::fprintf(stderr, "vq-design-sheet: %s\n", why);
  std::fprintf(stderr,
               "Aufruf: vq-design-sheet --ausgabe ORDNER [--zelle PIXEL] [--nur FRAKTION:ART]\n");
  return 1;
}

// The parts of one model at rest, in model space.
std::vector<engine::DrawItem> draw_items(const models::Model& model, const models::Mats& mats,
                                         std::uint8_t faction) {
  std::vector<engine::DrawItem> items;
  for (const models::ModelPart& part : model.parts) {
    glm::mat4 m = part.transform.matrix();
    if (part.pivot && *part.pivot < model.pivots.size()) {
      m = model.pivots[*part.pivot].transform.matrix() * m;
    }
    items.push_back({part.mesh.id(), models::slot_material(mats, faction, part.material).id(), m});
  }
  return items;
}

// Centre and radius of the corners the items place.
void bounds(const std::vector<engine::DrawItem>& items, const engine::Assets<engine::Mesh>& meshes,
            glm::vec3& centre, float& radius) {
  glm::vec3 lo(1e30f), hi(-1e30f);
  for (const engine::DrawItem& item : items) {
    const engine::Mesh* mesh = meshes.get(item.mesh);
    if (mesh == nullptr) continue;
    for (const glm::vec3& p : mesh->positions) {
      const glm::vec3 w(item.world_from_local * glm::vec4(p, 1.0f));
      lo = glm::min(lo, w);
      hi = glm::max(hi, w);
    }
  }
  if (lo.x > hi.x) lo = hi = glm::vec3(0.0f);
  centre = (lo + hi) * 0.5f;
  radius = std::max(0.5f * glm::length(hi - lo), 0.1f);
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path folder;
  int cell = 320;
  int only_faction = -1, only_kind = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--ausgabe" && i + 1 < argc) {
      folder = argv[++i];
    } else if (arg == "--nur" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%d:%d", &only_faction, &only_kind) != 2 || only_faction < 0 ||
          only_faction > 2 || only_kind < 0 || only_kind > 19) {
        return usage("--nur erwartet FRAKTION:ART, etwa 2:10");
      }
    } else if (arg == "--zelle" && i + 1 < argc) {
      cell = std::clamp(std::atoi(argv[++i]), 64, 1024);
    } else {
      return usage("unbekannte Angabe");
    }
  }
  if (folder.empty()) return usage("--ausgabe fehlt");
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);

  engine::WindowSettings ws;
  ws.title = "vq-design-sheet";
  ws.width = cell;
  ws.height = cell;
  ws.visible = false;
  ws.vsync = false;
  std::string error;
  const auto window = engine::Window::open(ws, &error);
  if (!window) return usage(error.c_str());
  const auto renderer = engine::Renderer::create(&error);
  if (!renderer) return usage(error.c_str());

  engine::Assets<engine::Mesh> meshes;
  engine::Assets<engine::Image> images;
  engine::Assets<engine::StandardMaterial> materials;
  const models::Mats mats = models::build_model_materials(materials, images);
  const models::ModelAssets assets = models::build_model_assets(meshes, {});
  const glm::uvec2 size(static_cast<unsigned>(window->physical_width()),
                        static_cast<unsigned>(window->physical_height()));

  const bool single = only_faction >= 0;
  const int kColumns = single ? 1 : 5, kRows = single ? 1 : 4;
  bool failed = false;
  for (std::uint8_t faction = 0; faction < 3; ++faction) {
    if (single && faction != only_faction) continue;
    engine::RgbaPixels sheet{size.x * kColumns, size.y * kRows, {}};
    sheet.rgba.assign(std::size_t(sheet.width) * sheet.height * 4, 0);
    for (std::uint8_t kind = 0; kind < 20; ++kind) {
      if (single && kind != only_kind) continue;
      const models::Model* model = assets.set.find(faction, kind);
      if (model == nullptr) continue;
      engine::SceneFrame frame;
      frame.items = draw_items(*model, mats, faction);
      glm::vec3 centre;
      float radius = 1.0f;
      bounds(frame.items, meshes, centre, radius);
      // A three-quarter view from the front right and above, the whole model in the frame.
      const glm::vec3 eye = centre + glm::normalize(glm::vec3(1.0f, 0.8f, 1.2f)) * radius * 2.2f;
      engine::CameraView camera;
      camera.world_from_view = engine::look_at_transform(eye, centre, {0, 1, 0});
      camera.projection = engine::Perspective{0.8f, 0.05f * radius, 10.0f * radius};
      camera.hdr = true;
      camera.bloom = engine::Bloom{};
      camera.clear = engine::ClearMode::Color;
      camera.clear_color = {0.02f, 0.025f, 0.04f, 1.0f};
      frame.cameras.push_back(camera);
      engine::DirectionalLightView sun;
      sun.illuminance = 9000.0f;
      sun.direction = glm::normalize(glm::vec3(-0.4f, -1.0f, -0.6f));
      frame.directional_lights.push_back(sun);
      frame.ambient.brightness = 400.0f;
      renderer->render(frame, engine::RenderStores{meshes, images, materials}, size, {});
      const engine::RgbaPixels shot = renderer->read_window(size);
      const std::uint32_t slot = single ? 0u : kind;
      const std::uint32_t x0 = (slot % kColumns) * size.x, y0 = (slot / kColumns) * size.y;
      for (std::uint32_t y = 0; y < shot.height && y < size.y; ++y) {
        std::copy_n(shot.rgba.begin() + std::ptrdiff_t(y) * shot.width * 4, size.x * 4,
                    sheet.rgba.begin() + (std::ptrdiff_t(y0 + y) * sheet.width + x0) * 4);
      }
    }
    const auto path = folder / (single ? "design-" + std::to_string(faction) + "-" +
                                             std::to_string(only_kind) + ".png"
                                       : "designs-" + std::to_string(faction) + ".png");
    if (const auto problem = engine::save_png(path, sheet)) {
      std::fprintf(stderr, "%s: %s\n", path.string().c_str(), problem->c_str());
      failed = true;
    } else {
      std::printf("%s\n", path.string().c_str());
    }
  }
  return failed ? 1 : 0;
}
