#pragma once
// The renderer in the world: the plugin that registers the asset stores, the scene resources
// and the transform propagation; the extraction of a frame's scene; and the camera operations
// that input and screen overlays use.
#include <glm/glm.hpp>
#include <optional>

#include "engine/app/app.hpp"
#include "engine/ecs/world.hpp"
#include "engine/render/camera_math.hpp"
#include "engine/render/components.hpp"
#include "engine/render/renderer.hpp"

namespace engine {

// Inserts Assets<Mesh>, Assets<Image>, Assets<StandardMaterial>, ClearColor, AmbientLight,
// DirectionalLightShadowMap, ImmediateLines, Overlay, Screenshots and RenderInfo, and runs
// `propagate_transforms` last in PostUpdate.
void render_plugin(App& app);

// Writes GlobalTransform and ComputedVisibility of every entity with a Transform, from the
// roots down through the children.
void propagate_transforms(World& world);

// The scene of the world as the renderer takes it. `window_size` in physical pixels.
SceneFrame extract_scene(World& world);

// Extracts, draws, serves the screenshot requests, empties the immediate lines and the
// overlay, and releases assets without handles. The caller swaps the window's buffers.
void render_frame(World& world, Renderer& renderer, glm::uvec2 window_size);

// Viewport of a camera in logical pixels: its image's size, or the window's logical size.
std::optional<glm::vec2> camera_viewport_size(World& world, Entity camera);

// A ray from the camera through a point of its viewport (logical pixels from the top left).
std::optional<Ray> camera_viewport_to_world(World& world, Entity camera, glm::vec2 point);
// A world point on the camera's viewport; nothing behind the camera.
std::optional<glm::vec2> camera_world_to_viewport(World& world, Entity camera, glm::vec3 point);

}  // namespace engine
