#pragma once
// The forward renderer on OpenGL 3.3 core. Per camera, in order: cascaded shadow maps of the
// shadow-casting directional lights, the opaque pass, then the transparent pass (alpha-blended,
// additive and premultiplied items together, back to front where they overlap) into a
// floating-point buffer (4x multisampled on request), the immediate lines, bloom, tone mapping
// into the camera's target. After every camera the overlay (the user interface's quads) is
// drawn over the window. Draws are instanced by (mesh, material), with each item's colour and
// texture rectangle in its instance data, so their number follows the number of distinct pairs,
// not the number of objects. Of more than 16 point lights, those that light the camera's view
// most are shaded.
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/assets.hpp"
#include "engine/render/image.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/png.hpp"
#include "engine/render/scene.hpp"

namespace engine {

// A textured, coloured rectangle in window pixels (origin top left), drawn in list order.
struct OverlayQuad {
  glm::vec4 rect{0.0f};                  // x0, y0, x1, y1
  glm::vec4 uv{0.0f, 0.0f, 1.0f, 1.0f};  // u0, v0, u1, v1 (v0 at the top edge)
  glm::vec4 color{1.0f};                 // linear RGBA, multiplies the texture
  AssetId image;                         // none: the colour alone
  // Pixels outside x0, y0, x1, y1 are not drawn.
  glm::vec4 clip{-1e9f, -1e9f, 1e9f, 1e9f};
};

struct RenderStores {
  const Assets<Mesh>& meshes;
  const Assets<Image>& images;
  const Assets<StandardMaterial>& materials;
};

struct RenderStats {
  std::uint32_t cameras = 0;
  std::uint32_t draw_calls = 0;              // main passes, lines and overlay
  std::uint32_t transparent_draw_calls = 0;  // of them: the transparent pass
  std::uint32_t shadow_draw_calls = 0;       // shadow passes
  std::uint32_t instances = 0;               // items drawn in the main passes
  std::uint32_t culled = 0;                  // items outside every camera's frustum
  std::uint32_t point_lights = 0;            // lights shaded, summed over the cameras
};

// Whether textures may be filtered anisotropically on the named OpenGL renderer (GL_RENDERER).
// Mesa's software rasterisers filter anisotropically with an elliptical average whose footprint
// grows with the texture-coordinate derivatives without bound: a single grazing or degenerate
// fragment has kept one rasteriser thread busy for minutes. They filter trilinearly.
bool anisotropy_usable(std::string_view gl_renderer);

class Renderer {
 public:
  // Needs a current OpenGL 3.3 core context (the window's). Nothing on failure, with the
  // reason in `error`.
  static std::unique_ptr<Renderer> create(std::string* error);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  void render(const SceneFrame& frame, const RenderStores& stores, glm::uvec2 window_size,
              const std::vector<OverlayQuad>& overlay);

  const RenderStats& stats() const;

  // The window's pixels as they were last drawn (before the buffers are swapped).
  RgbaPixels read_window(glm::uvec2 window_size);
  // The pixels of an image that a camera renders into; nothing if it was never drawn.
  std::optional<RgbaPixels> read_image(AssetId image);

 private:
  Renderer();
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace engine
