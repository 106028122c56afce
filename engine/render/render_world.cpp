/*
 * Connects the ECS world with the renderer. propagate_transforms turns local transforms and
 * visibility into world matrices and visible flags; extract_scene copies these with the cameras,
 * lights and items into a SceneFrame; render_frame draws that frame, serves screenshots and clears
 * the per-frame lists. The camera functions at the end read the same propagated matrices, so they
 * see a moved camera after the next propagation.
 */
#include "engine/render/render_world.hpp"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/window/window_resources.hpp"

namespace engine {

Transform Transform::looking_at(glm::vec3 target, glm::vec3 up) const {
  Transform t = *this;
  const glm::vec3 d = target - translation;
  const float len = glm::length(d);
  // A target at the own position, or a distance that is not finite, gives no direction, so the
  // transform comes back unchanged. The negated comparison also catches NaN.
  if (!(len > 0.0f) || !std::isfinite(len)) return t;
  const glm::vec3 forward = d / len;
  glm::vec3 u = up;
  if (glm::length(glm::cross(forward, u)) < 1e-6f) {
    // Looking along the up axis: any perpendicular will do.
    u = std::abs(forward.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1);
  }
  const glm::vec3 right = glm::normalize(glm::cross(forward, u));
  const glm::vec3 new_up = glm::cross(right, forward);
  // The columns are the images of +X, +Y and +Z, so the third one is -forward: the object looks
  // along its -Z axis.
  t.rotation = glm::normalize(glm::quat_cast(glm::mat3(right, new_up, -forward)));
  return t;
}

// Scaling the columns of the rotation equals rotation * scale, and setting the last column puts
// the translation in front, without two full matrix products.
glm::mat4 Transform::matrix() const {
  glm::mat4 m = glm::mat4_cast(rotation);
  m[0] *= scale.x;
  m[1] *= scale.y;
  m[2] *= scale.z;
  m[3] = glm::vec4(translation, 1.0f);
  return m;
}

void render_plugin(App& app) {
  World& w = app.world();
  w.init_resource<Assets<Mesh>>();
  w.init_resource<Assets<Image>>();
  w.init_resource<Assets<StandardMaterial>>();
  w.init_resource<ClearColor>();
  w.init_resource<AmbientLight>();
  w.init_resource<DirectionalLightShadowMap>();
  w.init_resource<ImmediateLines>();
  w.init_resource<Overlay>();
  w.init_resource<Screenshots>();
  w.init_resource<RenderInfo>();
  app.add_system(Schedule::PostUpdate, "propagate_transforms", propagate_transforms);
}

void propagate_transforms(World& world) {
  // Entities that got a Transform since the last frame get the derived components too.
  std::vector<Entity> missing;
  // The entities are collected first and changed after the loop, so that no component is inserted
  // while the query is still iterating.
  for (Entity e : world.query<Entity, With<Transform>, Without<GlobalTransform>>()) {
    missing.push_back(e);
  }
  for (Entity e : missing) world.insert(e, GlobalTransform{});
  missing.clear();
  for (Entity e : world.query<Entity, With<Transform>, Without<ComputedVisibility>>()) {
    missing.push_back(e);
  }
  for (Entity e : missing) world.insert(e, ComputedVisibility{});

  struct Pending {
    Entity entity;
    glm::mat4 parent;
    bool parent_visible;
  };
  std::vector<Pending> stack;
  auto visit = [&](Entity e, const glm::mat4& parent, bool parent_visible) {
    const Transform* t = world.get<Transform>(e);
    // An entity without a Transform passes its parent's matrix on, so its children still follow
    // the grandparent.
    const glm::mat4 m = t ? parent * t->matrix() : parent;
    const Visibility* v = world.get<Visibility>(e);
    const Visibility vis = v ? *v : Visibility::Inherited;
    // Visible wins over a hidden parent, and the result is handed down: below a Hidden entity, a
    // Visible child is shown together with its Inherited children.
    const bool visible =
        vis == Visibility::Visible || (vis == Visibility::Inherited && parent_visible);
    if (GlobalTransform* g = world.get<GlobalTransform>(e)) g->matrix = m;
    if (ComputedVisibility* c = world.get<ComputedVisibility>(e)) c->visible = visible;
    for (Entity child : world.children(e)) stack.push_back({child, m, visible});
  };
  // A walk starts at entities with a Transform and no Parent; descendants are reached through
  // their parents, which therefore have their matrix first.
  for (auto [e, t] : world.query<Entity, const Transform, Without<Parent>>()) {
    (void)t;
    visit(e, glm::mat4(1.0f), true);
    while (!stack.empty()) {
      // This has to be a copy: visit pushes the children onto the same stack, which may reallocate
      // while the parent matrix is still in use.
      const Pending p = stack.back();
      stack.pop_back();
      visit(p.entity, p.parent, p.parent_visible);
    }
  }
}

// A resource that is absent leaves the default of the SceneFrame in place.
SceneFrame extract_scene(World& world) {
  SceneFrame f;
  if (const ClearColor* c = world.try_resource<ClearColor>()) f.clear_color = c->color;
  if (const AmbientLight* a = world.try_resource<AmbientLight>()) {
    f.ambient = AmbientLightView{a->color, a->brightness};
  }
  if (const auto* s = world.try_resource<DirectionalLightShadowMap>()) f.shadow_map_size = s->size;
  if (ImmediateLines* l = world.try_resource<ImmediateLines>()) {
    f.lines = l->vertices;
    f.line_depth_bias = l->depth_bias;
  }
  // Entities without ComputedVisibility count as shown.
  auto shown = [](const ComputedVisibility* v) { return !v || v->visible; };

  for (auto [cam, g, proj, tone, bloom, msaa, env, fog, vis] :
       world.query<const Camera, const GlobalTransform, Opt<const Projection>,
                   Opt<const Tonemapping>, Opt<const Bloom>, Opt<const Msaa>,
                   Opt<const EnvironmentMapLight>, Opt<const DistanceFog>,
                   Opt<const ComputedVisibility>>()) {
    (void)vis;
    // Cameras are switched by `active` alone; their visibility is queried but not used.
    if (!cam.active) continue;
    CameraView v;
    v.world_from_view = g.matrix;
    if (proj) v.projection = proj->perspective;
    v.order = cam.order;
    v.target = cam.target.id();
    v.clear = cam.clear;
    v.clear_color = cam.clear_color;
    v.hdr = cam.hdr;
    v.tonemapping = tone ? *tone : Tonemapping::AgX;
    if (bloom) v.bloom = *bloom;
    v.msaa_samples = msaa ? msaa->samples : 4;
    if (env) {
      v.environment =
          EnvironmentLight{env->diffuse_map.id(), env->specular_map.id(), env->intensity};
    }
    if (fog) v.fog = *fog;
    f.cameras.push_back(v);
  }
  for (auto [light, g, cascades, vis] :
       world.query<const DirectionalLight, const GlobalTransform, Opt<const CascadeShadowConfig>,
                   Opt<const ComputedVisibility>>()) {
    if (!shown(vis)) continue;
    DirectionalLightView d;
    d.color = light.color;
    d.illuminance = light.illuminance;
    // A light shines along its -Z axis. The vector keeps the scale of the matrix, and the renderer
    // normalises it where it needs a unit length.
    d.direction = -glm::vec3(g.matrix[2]);
    d.shadows = light.shadows_enabled;
    d.shadow_depth_bias = light.shadow_depth_bias;
    d.shadow_normal_bias = light.shadow_normal_bias;
    if (cascades) d.cascades = cascades->config;
    f.directional_lights.push_back(d);
  }
  for (auto [light, g, vis] :
       world.query<const PointLight, const GlobalTransform, Opt<const ComputedVisibility>>()) {
    if (!shown(vis)) continue;
    f.point_lights.push_back({light.color, light.intensity, light.range, g.translation()});
  }
  for (auto [mesh, mat, g, vis, color, uv] :
       world.query<const Mesh3d, const MeshMaterial3d, const GlobalTransform,
                   Opt<const ComputedVisibility>, Opt<const InstanceColor>,
                   Opt<const InstanceUvRect>>()) {
    if (!shown(vis)) continue;
    DrawItem item{mesh.mesh.id(), mat.material.id(), g.matrix};
    if (color) item.color = color->color;
    if (uv) item.uv_rect = uv->rect;
    f.items.push_back(item);
  }
  return f;
}

// The order matters: the screenshots read what was just drawn and so must come before the caller
// swaps the buffers, and the lists are emptied after the renderer has used them.
void render_frame(World& world, Renderer& renderer, glm::uvec2 window_size) {
  const SceneFrame frame = extract_scene(world);
  Assets<Mesh>& meshes = world.init_resource<Assets<Mesh>>();
  Assets<Image>& images = world.init_resource<Assets<Image>>();
  Assets<StandardMaterial>& materials = world.init_resource<Assets<StandardMaterial>>();
  Overlay& overlay = world.init_resource<Overlay>();
  renderer.render(frame, RenderStores{meshes, images, materials}, window_size, overlay.quads);
  world.init_resource<RenderInfo>().stats = renderer.stats();

  Screenshots& shots = world.init_resource<Screenshots>();
  for (ScreenshotRequest& r : shots.pending) {
    ScreenshotResult result{r.path, std::nullopt};
    std::optional<RgbaPixels> px;
    if (r.image) {
      // An image gives pixels only if a camera has drawn into it since its last upload; otherwise
      // the request ends with an error text.
      px = renderer.read_image(r.image.id());
    } else if (window_size.x > 0 && window_size.y > 0) {
      px = renderer.read_window(window_size);
    }
    if (!px) {
      result.error = "Kein Bild zum Speichern";
    } else {
      result.error = save_png(r.path, *px);
    }
    shots.done.push_back(std::move(result));
  }
  shots.pending.clear();

  overlay.quads.clear();
  // The vertices go, but depth_bias keeps its value for the next frame.
  world.init_resource<ImmediateLines>().vertices.clear();
  // Materials first: they hold the last handles of their images.
  materials.collect();
  meshes.collect();
  images.collect();
}

// Gives nothing when the entity has no Camera, when its target image is no longer in the store, or
// when there is no window with a positive physical size.
std::optional<glm::vec2> camera_viewport_size(World& world, Entity camera) {
  const Camera* cam = world.get<Camera>(camera);
  if (!cam) return std::nullopt;
  if (cam->target) {
    const Image* img = world.resource<Assets<Image>>().get(cam->target);
    if (!img) return std::nullopt;
    return glm::vec2(static_cast<float>(img->width), static_cast<float>(img->height));
  }
  const PrimaryWindow* w = world.try_resource<PrimaryWindow>();
  if (!w || w->physical_width <= 0 || w->physical_height <= 0) return std::nullopt;
  return glm::vec2(w->logical_width(), w->logical_height());
}

namespace {
// The matrix comes from the last propagation. A camera without a Projection gets the same default
// perspective here as when it is drawn, so picking matches the picture.
std::optional<std::pair<glm::mat4, Perspective>> camera_pose(World& world, Entity camera) {
  const GlobalTransform* g = world.get<GlobalTransform>(camera);
  if (!g) return std::nullopt;
  const Projection* p = world.get<Projection>(camera);
  return std::make_pair(g->matrix, p ? p->perspective : Perspective{});
}
}  // namespace

std::optional<Ray> camera_viewport_to_world(World& world, Entity camera, glm::vec2 point) {
  const auto size = camera_viewport_size(world, camera);
  const auto pose = camera_pose(world, camera);
  if (!size || !pose) return std::nullopt;
  return viewport_to_world(pose->first, pose->second, *size, point);
}

std::optional<glm::vec2> camera_world_to_viewport(World& world, Entity camera, glm::vec3 point) {
  const auto size = camera_viewport_size(world, camera);
  const auto pose = camera_pose(world, camera);
  if (!size || !pose) return std::nullopt;
  return world_to_viewport(pose->first, pose->second, *size, point);
}

}  // namespace engine
