/*
 * Draws a SceneFrame with OpenGL. render() turns the items into Prepared records, uploading
 * changed meshes on the way, and then handles the cameras by ascending order. A camera gets its
 * shadow cascades, then opaque batches, transparent batches and lines in a half-float buffer, then
 * the multisample resolve, bloom and tone mapping into the window or an image. The overlay goes
 * over the window last. Renderer::State keeps the programs, the GPU caches and the scratch
 * vectors; batches point into its prepared list and hold for the current frame. The calls need the
 * GL context to be current.
 */
#include "engine/render/renderer.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <initializer_list>
#include <map>
#include <tuple>
#include <unordered_map>

#include "engine/render/camera_math.hpp"
#include "engine/render/shaders.hpp"

namespace engine {

namespace {

// These limits size the arrays that set_view_uniforms fills and uploads, so they have to agree
// with the mesh shader. kMaxCascades is also bound to 4 by the far bounds, which travel as one
// vec4 per light.
constexpr int kMaxDirectional = 4;
constexpr int kMaxShadowed = 2;
constexpr int kMaxCascades = 4;
constexpr int kMaxPoint = 16;
// Three rows of the transform, the colour and the texture rectangle.
constexpr int kFloatsPerInstance = 20;
// Five vec4 attributes carry the 20 floats of an instance. They take locations 4 to 8, behind the
// four per-vertex attributes at 0 to 3.
constexpr GLuint kInstanceAttributes = 5;
constexpr int kVertexFloats = 12;  // position 3, normal 3, uv 2, tangent 4

// Does not return, so callers go on after a failed check without an error path of their own.
[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "Renderer: %s\n%s\n", what, detail.c_str());
  std::abort();
}

// The version string is put in front of the parts because GLSL wants #version before any other
// code. The sources are passed without lengths, so each part has to be null-terminated.
GLuint compile(GLenum type, std::initializer_list<const char*> parts) {
  std::vector<const char*> src = {render_shaders::kVersion};
  src.insert(src.end(), parts.begin(), parts.end());
  GLuint s = glCreateShader(type);
  glShaderSource(s, static_cast<GLsizei>(src.size()), src.data(), nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[4096];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    fail("Shader lässt sich nicht übersetzen", log);
  }
  return s;
}

// A GL program without a destructor: the owner has to call release() while the context is current,
// as ~Renderer does. A failed compile or link aborts, so a program that has been built can be used
// without a check.
class Program {
 public:
  void build(std::initializer_list<const char*> vs, std::initializer_list<const char*> fs) {
    const GLuint v = compile(GL_VERTEX_SHADER, vs);
    const GLuint f = compile(GL_FRAGMENT_SHADER, fs);
    id_ = glCreateProgram();
    glAttachShader(id_, v);
    glAttachShader(id_, f);
    glLinkProgram(id_);
    // The shaders are attached to the program, so GL frees them together with it and not at this
    // call.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (!ok) {
      char log[4096];
      glGetProgramInfoLog(id_, sizeof log, nullptr, log);
      fail("Shader lassen sich nicht binden", log);
    }
  }
  void release() {
    if (id_) glDeleteProgram(id_);
    id_ = 0;
  }
  void use() const { glUseProgram(id_); }
  // Gives -1 for a uniform that the linked program does not use; glUniform calls ignore that
  // location, so callers need no check.
  GLint loc(const char* name) const { return glGetUniformLocation(id_, name); }
  GLuint id() const { return id_; }

 private:
  GLuint id_ = 0;
};

// GPU copy of one mesh. The generation and version tell which state of which asset it holds, and
// the starting generation of UINT32_MAX marks a slot that was not filled yet. A vao of 0 means
// that no GL objects exist.
struct MeshGpu {
  std::uint32_t generation = UINT32_MAX;
  std::uint64_t version = 0;
  GLuint vao = 0, vbo = 0, ebo = 0;
  GLsizei count = 0;
  bool indexed = false;
  GLenum mode = GL_TRIANGLES;
  Bounds bounds;
};

// GPU copy of one image. The fbo exists only for 2D render targets, which is how render() tells
// whether a camera can draw into the image. `drawn` turns true once a camera has done so and false
// again with a new upload.
struct ImageGpu {
  std::uint32_t generation = UINT32_MAX;
  std::uint64_t version = 0;
  GLuint tex = 0;
  GLuint fbo = 0;
  GLenum target = GL_TEXTURE_2D;
  std::uint32_t width = 0, height = 0, levels = 1;
  ImageFormat format = ImageFormat::Rgba8Srgb;
  bool drawn = false;
};

struct BloomMip {
  GLuint tex = 0, fbo = 0;
  std::uint32_t width = 0, height = 0;
};

// Intermediate buffers of one camera size, shared by every camera of that size in turn.
struct ViewTargets {
  std::uint32_t width = 0, height = 0, samples = 1;
  // With more than one sample the scene goes into the msaa buffers and is resolved into `fbo`,
  // which then has no depth buffer. With one sample the scene is drawn into `fbo` directly and the
  // msaa names stay 0.
  GLuint msaa_fbo = 0, msaa_color = 0, msaa_depth = 0;
  GLuint fbo = 0, color = 0, depth = 0;
  std::vector<BloomMip> bloom;
  // Frame number of the last use, by which release_unused decides when the buffers go.
  std::uint64_t last_frame = 0;
};

// One drawable item of the frame with its world-space bounding sphere. The pointers lead into the
// mesh cache, the material store and the SceneFrame, so a record must not outlive the render()
// call that made it.
struct Prepared {
  const MeshGpu* mesh;
  const StandardMaterial* material;
  const DrawItem* item;
  glm::vec3 center;
  float radius;
  std::uint64_t key;  // material index, then mesh index
  AssetId mesh_id;
  AssetId material_id;
  bool adds = false;  // only adds light to what lies behind: its order among such items is free
};

// A run of neighbouring instances in the instance buffer that one draw call covers. `item` points
// into `prepared`, which therefore must not change between building the batches and drawing them.
struct Batch {
  std::uint32_t first = 0;  // in instances
  std::uint32_t count = 0;
  const Prepared* item = nullptr;  // the first item: mesh and material
};

struct CascadeGpu {
  glm::mat4 clip_from_world{1.0f};
  // View depth at which the cascade ends.
  float far_bound = 0.0f;
  // World size of one shadow map texel; -1 marks a cascade that was not drawn.
  float texel = 0.0f;
};

// The shadow maps of one directional light. `light` is the index in the frame's light list, and
// cascade c lives in array layer layer_base + c.
struct ShadowSlot {
  int light = -1;
  int layer_base = 0;
  std::vector<CascadeGpu> cascades;
};

// Uniform locations of the mesh program, looked up once in create() so that drawing does no
// lookups by name.
struct MeshLocs {
  GLint clip_from_world, base_color, emissive, metallic, roughness, reflectance, clearcoat,
      clearcoat_roughness, flags, alpha_mode, camera_pos, camera_forward, dir_count, dir_to_light,
      dir_radiance, dir_shadow, cascade_count, layer_base, cascade_far, cascade_from_world,
      cascade_texel, depth_bias, normal_bias, point_count, point_pos_range, point_color, ambient,
      env_on, env_intensity, env_spec_mips, fog_on, fog_color, fog_range;
};

// Takes the planes from the rows of the clip matrix: a point is inside when -w <= x <= w, so r3 +
// r0 is the left plane and r3 - r0 the right one, and likewise for y and z. glm stores columns,
// hence the swapped indices.
std::array<glm::vec4, 6> frustum_planes(const glm::mat4& m) {
  std::array<glm::vec4, 6> p;
  const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
  const glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
  const glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
  const glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
  p[0] = r3 + r0;
  p[1] = r3 - r0;
  p[2] = r3 + r1;
  p[3] = r3 - r1;
  p[4] = r3 + r2;
  p[5] = r3 - r2;
  // With unit normals the plane equation gives a distance in world units, which sphere_visible
  // compares with a radius.
  for (glm::vec4& q : p) q /= glm::length(glm::vec3(q));
  return p;
}

// Culls a sphere that lies wholly behind one plane: at distance -3 a radius of 2 is out, at
// distance -1 it stays. A sphere outside near a corner can still pass, which costs a draw but
// drops nothing visible.
bool sphere_visible(const std::array<glm::vec4, 6>& planes, glm::vec3 c, float r) {
  for (const glm::vec4& q : planes) {
    if (glm::dot(glm::vec3(q), c) + q.w < -r) return false;
  }
  return true;
}

// Writes 20 floats: the upper three rows of the matrix, the colour and the texture rectangle. The
// fourth row of an affine transform is 0, 0, 0, 1 and is left out. The order has to match the
// attribute offsets in draw_instanced.
void push_instance(std::vector<float>& out, const DrawItem& item) {
  const glm::mat4& m = item.world_from_local;
  for (int row = 0; row < 3; ++row) {
    out.push_back(m[0][row]);
    out.push_back(m[1][row]);
    out.push_back(m[2][row]);
    out.push_back(m[3][row]);
  }
  for (int i = 0; i < 4; ++i) out.push_back(item.color[i]);
  for (int i = 0; i < 4; ++i) out.push_back(item.uv_rect[i]);
}

bool transparent(AlphaMode mode) {
  return mode != AlphaMode::Opaque;
}

// How much a point light lights a view: its strength, reduced by the square of its distance
// from the camera once the camera is outside its range (the share of the view it reaches).
float light_weight(const PointLightView& l, glm::vec3 eye) {
  const glm::vec3 d = l.position - eye;
  // A zero or negative range would make the quotient below 0 / 0 for a light at the camera.
  const float range = std::max(l.range, 1e-3f);
  const float strength = std::max(l.intensity, 0.0f) *
                         (0.2126f * l.color.r + 0.7152f * l.color.g + 0.0722f * l.color.b);
  // With range 10, a camera 5 away gives the full strength, since the larger of 25 and 100 is
  // used; a camera 20 away gives 100 / 400, a quarter.
  return strength * range * range / std::max(glm::dot(d, d), range * range);
}

GLenum internal_format(ImageFormat f) {
  switch (f) {
    case ImageFormat::Rgba8Srgb:
    // Both sRGB orders share a texture format; the swap of red and blue is settled by data_format
    // during the upload.
    case ImageFormat::Bgra8Srgb:
      return GL_SRGB8_ALPHA8;
    case ImageFormat::Rgba8Unorm:
      return GL_RGBA8;
    case ImageFormat::Rgba16Float:
      return GL_RGBA16F;
    case ImageFormat::R8Unorm:
      return GL_R8;
  }
  return GL_RGBA8;
}

GLenum data_format(ImageFormat f) {
  switch (f) {
    case ImageFormat::Bgra8Srgb:
      return GL_BGRA;
    case ImageFormat::R8Unorm:
      return GL_RED;
    default:
      return GL_RGBA;
  }
}

GLenum data_type(ImageFormat f) {
  return f == ImageFormat::Rgba16Float ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE;
}

}  // namespace

// The GL side of the renderer. Names of 0 mean that an object was not created; ~Renderer deletes
// the objects listed here.
struct Renderer::State {
  Program mesh, shadow, line, tonemap, bloom_down, bloom_up, overlay;
  MeshLocs ml{};
  GLuint empty_vao = 0;
  GLuint instance_vbo = 0;
  GLuint line_vao = 0, line_vbo = 0;
  GLuint overlay_vao = 0, overlay_vbo = 0;
  GLuint white_tex = 0, black_cube = 0, shadow_dummy = 0;
  GLuint shadow_tex = 0, shadow_fbo = 0;
  std::uint32_t shadow_size = 0, shadow_layers = 0;
  bool anisotropy = false;
  float max_anisotropy = 1.0f;

  std::deque<MeshGpu> meshes;  // deques keep references stable as they grow
  std::deque<ImageGpu> images;
  // Keyed by width, height and sample count. References into a std::map stay valid when entries
  // are added, so render() can hold on to one while it works.
  std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>, ViewTargets> targets;
  std::uint64_t frame = 0;
  RenderStats stats;

  // Per-frame scratch, kept to avoid reallocating.
  std::vector<Prepared> prepared;
  // Pairs of batch key and index into `prepared`, for sorting.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> sort_keys;
  // Pairs of negated view depth and index into `prepared`, refilled for every camera by render()
  // and read by order_transparent.
  std::vector<std::pair<float, std::uint32_t>> blend_keys;
  std::vector<std::pair<float, std::uint32_t>> light_keys;
  // A group of transparent items with one key that will be drawn together. `adds` holds while all
  // of its items only add light.
  struct RunInfo {
    std::uint64_t key;
    glm::vec4 rect;  // screen rectangle of its items, x0, y0, x1, y1 in device coordinates
    bool adds;
  };
  std::vector<RunInfo> runs;
  std::unordered_map<std::uint64_t, std::uint32_t> last_run;    // by key
  std::vector<std::pair<std::uint32_t, std::uint32_t>> run_of;  // (run, item)
  std::vector<std::uint32_t> order;
  std::vector<float> instance_data;
  std::vector<Batch> opaque, blend;
  std::vector<float> overlay_data;

  const MeshGpu* mesh_gpu(const Assets<Mesh>& store, AssetId id);
  ImageGpu* image_gpu(const Assets<Image>& store, AssetId id);
  void upload_image(ImageGpu& g, const Image& img);
  ViewTargets& view_targets(std::uint32_t w, std::uint32_t h, std::uint32_t samples, bool bloom);
  void ensure_shadow_maps(std::uint32_t size, std::uint32_t layers);
  void release_unused();
  void release_dead_assets(const RenderStores& stores);

  void prepare_items(const SceneFrame& frame, const RenderStores& stores);
  std::vector<ShadowSlot> render_shadows(const SceneFrame& frame, const CameraView& cam,
                                         float aspect);
  void build_batches(const std::vector<std::uint32_t>& idx, std::vector<Batch>& out,
                     bool sort_by_key);
  void order_transparent(const glm::mat4& view, const Perspective& projection, float aspect,
                         std::vector<std::uint32_t>& out);
  void draw_batches(const std::vector<Batch>& batches, const RenderStores& stores,
                    bool transparent_pass);
  void draw_instanced(const Batch& b);
  void bind_material(const StandardMaterial& m, const RenderStores& stores);
  void set_view_uniforms(const SceneFrame& frame, const CameraView& cam, const glm::mat4& vp,
                         const std::vector<ShadowSlot>& slots, const RenderStores& stores);
  void bloom(ViewTargets& t, const Bloom& b);
  void draw_overlay(const std::vector<OverlayQuad>& quads, const RenderStores& stores,
                    glm::uvec2 window);
  void fullscreen() {
    // The core profile refuses draws without a vertex array, so an empty one is bound. It supplies
    // no attributes; the three vertices have to come from the vertex shader itself.
    glBindVertexArray(empty_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
  }
};

Renderer::Renderer() : s_(std::make_unique<State>()) {}

// Needs a current GL context. A version below 3.3 gives nullptr and, if wanted, a reason; a shader
// that does not build aborts instead. It also sets GL state that later calls count on, such as the
// sampler units and the pixel alignment.
std::unique_ptr<Renderer> Renderer::create(std::string* error) {
  if (epoxy_gl_version() < 33) {
    if (error) *error = "OpenGL 3.3 wird benötigt";
    return nullptr;
  }
  std::unique_ptr<Renderer> r(new Renderer());
  State& s = *r->s_;
  namespace sh = render_shaders;
  s.mesh.build({sh::kInstance, sh::kMeshVertex}, {sh::kMeshFragment});
  s.shadow.build({sh::kInstance, sh::kShadowVertex}, {sh::kShadowFragment});
  s.line.build({sh::kLineVertex}, {sh::kLineFragment});
  s.tonemap.build({sh::kFullscreenVertex}, {sh::kSrgb, sh::kTonemapFragment});
  s.bloom_down.build({sh::kFullscreenVertex}, {sh::kBloomDownFragment});
  s.bloom_up.build({sh::kFullscreenVertex}, {sh::kBloomUpFragment});
  s.overlay.build({sh::kOverlayVertex}, {sh::kSrgb, sh::kOverlayFragment});

  const Program& m = s.mesh;
  MeshLocs& l = s.ml;
  l.clip_from_world = m.loc("u_clip_from_world");
  l.base_color = m.loc("u_base_color");
  l.emissive = m.loc("u_emissive");
  l.metallic = m.loc("u_metallic");
  l.roughness = m.loc("u_roughness");
  l.reflectance = m.loc("u_reflectance");
  l.clearcoat = m.loc("u_clearcoat");
  l.clearcoat_roughness = m.loc("u_clearcoat_roughness");
  l.flags = m.loc("u_flags");
  l.alpha_mode = m.loc("u_alpha_mode");
  l.camera_pos = m.loc("u_camera_pos");
  l.camera_forward = m.loc("u_camera_forward");
  l.dir_count = m.loc("u_dir_count");
  l.dir_to_light = m.loc("u_dir_to_light");
  l.dir_radiance = m.loc("u_dir_radiance");
  l.dir_shadow = m.loc("u_dir_shadow");
  l.cascade_count = m.loc("u_cascade_count");
  l.layer_base = m.loc("u_layer_base");
  l.cascade_far = m.loc("u_cascade_far");
  l.cascade_from_world = m.loc("u_cascade_from_world");
  l.cascade_texel = m.loc("u_cascade_texel");
  l.depth_bias = m.loc("u_depth_bias");
  l.normal_bias = m.loc("u_normal_bias");
  l.point_count = m.loc("u_point_count");
  l.point_pos_range = m.loc("u_point_pos_range");
  l.point_color = m.loc("u_point_color");
  l.ambient = m.loc("u_ambient");
  l.env_on = m.loc("u_env_on");
  l.env_intensity = m.loc("u_env_intensity");
  l.env_spec_mips = m.loc("u_env_spec_mips");
  l.fog_on = m.loc("u_fog_on");
  l.fog_color = m.loc("u_fog_color");
  l.fog_range = m.loc("u_fog_range");
  m.use();
  // Fixed texture units: bind_material fills 0 to 3 and set_view_uniforms fills 4 to 6. A sampler
  // uniform is part of the program's state, so setting it once is enough, but the program has to
  // be in use for it.
  glUniform1i(m.loc("u_base_tex"), 0);
  glUniform1i(m.loc("u_mr_tex"), 1);
  glUniform1i(m.loc("u_normal_tex"), 2);
  glUniform1i(m.loc("u_emissive_tex"), 3);
  glUniform1i(m.loc("u_shadow_map"), 4);
  glUniform1i(m.loc("u_env_diffuse"), 5);
  glUniform1i(m.loc("u_env_specular"), 6);

  glGenVertexArrays(1, &s.empty_vao);
  glGenBuffers(1, &s.instance_vbo);

  glGenVertexArrays(1, &s.line_vao);
  glGenBuffers(1, &s.line_vbo);
  glBindVertexArray(s.line_vao);
  glBindBuffer(GL_ARRAY_BUFFER, s.line_vbo);
  glEnableVertexAttribArray(0);
  // A line vertex is 7 floats: position 3, colour 4. render() packs its data in this layout.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float),
                        reinterpret_cast<void*>(3 * sizeof(float)));

  glGenVertexArrays(1, &s.overlay_vao);
  glGenBuffers(1, &s.overlay_vbo);
  glBindVertexArray(s.overlay_vao);
  glBindBuffer(GL_ARRAY_BUFFER, s.overlay_vbo);
  // An overlay vertex is 12 floats: position 2, texture coordinates 2, colour 4, clip rectangle 4.
  // draw_overlay packs its vertices in this order.
  const GLsizei stride = 12 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(4 * sizeof(float)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(8 * sizeof(float)));
  glBindVertexArray(0);

  // Rows are uploaded without padding. The default alignment of 4 would misread an R8Unorm image
  // whose width is not a multiple of 4: with width 5, GL would expect 8 bytes per row.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  const std::uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &s.white_tex);
  glBindTexture(GL_TEXTURE_2D, s.white_tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glGenTextures(1, &s.black_cube);
  glBindTexture(GL_TEXTURE_CUBE_MAP, s.black_cube);
  const float black[4] = {0, 0, 0, 1};
  for (int f = 0; f < 6; ++f) {
    glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA16F, 1, 1, 0, GL_RGBA, GL_FLOAT,
                 black);
  }
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glGenTextures(1, &s.shadow_dummy);
  glBindTexture(GL_TEXTURE_2D_ARRAY, s.shadow_dummy);
  const float one = 1.0f;
  glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_DEPTH_COMPONENT32F, 1, 1, 1, 0, GL_DEPTH_COMPONENT,
               GL_FLOAT, &one);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);

  const auto* gl_renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // The extension alone is not enough: anisotropy_usable also has to accept the driver. A missing
  // renderer string is treated as empty and accepted.
  s.anisotropy = (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                  epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) &&
                 anisotropy_usable(gl_renderer ? gl_renderer : "");
  if (s.anisotropy) glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &s.max_anisotropy);
  return r;
}

// False for Mesa's software rasterisers, recognised by their names in the renderer string;
// upload_image then leaves the anisotropy parameter alone.
bool anisotropy_usable(std::string_view gl_renderer) {
  return gl_renderer.find("llvmpipe") == std::string_view::npos &&
         gl_renderer.find("softpipe") == std::string_view::npos;
}

// Needs the context current, since it deletes GL objects. Calls that delete the name 0 are ignored
// by GL, so buffers that were not made need no check.
Renderer::~Renderer() {
  State& s = *s_;
  for (Program* p :
       {&s.mesh, &s.shadow, &s.line, &s.tonemap, &s.bloom_down, &s.bloom_up, &s.overlay}) {
    p->release();
  }
  for (MeshGpu& m : s.meshes) {
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.ebo) glDeleteBuffers(1, &m.ebo);
  }
  for (ImageGpu& g : s.images) {
    if (g.tex) glDeleteTextures(1, &g.tex);
    if (g.fbo) glDeleteFramebuffers(1, &g.fbo);
  }
  // The jump in the frame number exceeds the 120 frames that release_unused grants, so it drops
  // every camera buffer.
  s.frame += 1000000;  // everything counts as unused
  s.release_unused();
  GLuint vaos[] = {s.empty_vao, s.line_vao, s.overlay_vao};
  glDeleteVertexArrays(3, vaos);
  GLuint bufs[] = {s.instance_vbo, s.line_vbo, s.overlay_vbo};
  glDeleteBuffers(3, bufs);
  GLuint texs[] = {s.white_tex, s.black_cube, s.shadow_dummy, s.shadow_tex};
  glDeleteTextures(4, texs);
  if (s.shadow_fbo) glDeleteFramebuffers(1, &s.shadow_fbo);
}

const RenderStats& Renderer::stats() const {
  return s_->stats;
}

namespace {

// The cache entry of a live asset, in the slot of its index. `stale` tells that the entry
// holds another asset or an older version and must be made again.
template <class Gpu, class T>
Gpu* cache_entry(std::deque<Gpu>& cache, const Assets<T>& store, AssetId id, bool& stale) {
  // A dead asset gives nullptr before the cache is touched, so its old id cannot take over a slot.
  if (!store.contains(id)) return nullptr;
  // Growing a deque at its end keeps references to older entries valid. Prepared records rely on
  // this, as they hold pointers to entries while further meshes are added.
  if (id.index >= cache.size()) cache.resize(id.index + 1);
  Gpu& g = cache[id.index];
  const std::uint64_t version = store.version(id);
  // Both are compared: the generation changes when the slot goes to another asset, the version
  // when the same asset is written.
  stale = g.generation != id.generation || g.version != version;
  // The entry is marked current right away, so a caller that sees `stale` has to upload before it
  // returns; the next lookup would report the entry as up to date.
  g.generation = id.generation;
  g.version = version;
  return &g;
}

}  // namespace

// Returns the GPU copy, uploading it when the asset is new or was changed, or nullptr for a dead
// id. The GL objects of a slot are kept and refilled, so the vertex layout is set up once per
// vertex array.
const MeshGpu* Renderer::State::mesh_gpu(const Assets<Mesh>& store, AssetId id) {
  bool stale = false;
  MeshGpu* entry = cache_entry(meshes, store, id, stale);
  if (!entry || !stale) return entry;
  MeshGpu& g = *entry;
  const Mesh* mesh = store.get(id);
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    const GLsizei stride = kVertexFloats * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    // Byte offsets in a vertex of 48 bytes: normal at 12 (3 floats), texture coordinates at 24 (6
    // floats), tangent at 32 (8 floats).
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(24));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(32));
    for (GLuint a = 4; a < 4 + kInstanceAttributes; ++a) {
      glEnableVertexAttribArray(a);
      // A divisor of 1 advances these attributes per instance instead of per vertex. Their
      // pointers are missing here because draw_instanced sets them for each batch.
      glVertexAttribDivisor(a, 1);
    }
  }
  glBindVertexArray(g.vao);
  const std::size_t n = mesh->positions.size();
  std::vector<float> v(n * kVertexFloats);
  for (std::size_t i = 0; i < n; ++i) {
    float* o = &v[i * kVertexFloats];
    const glm::vec3 p = mesh->positions[i];
    // Attributes shorter than the positions are filled up: the normal with +Y, the texture
    // coordinates and the tangent with zeros. So the shader gets a full vertex whatever the mesh
    // provides.
    const glm::vec3 nn = i < mesh->normals.size() ? mesh->normals[i] : glm::vec3(0, 1, 0);
    const glm::vec2 uv = i < mesh->uvs.size() ? mesh->uvs[i] : glm::vec2(0.0f);
    const glm::vec4 t = i < mesh->tangents.size() ? mesh->tangents[i] : glm::vec4(0.0f);
    const float vals[kVertexFloats] = {p.x,  p.y,  p.z, nn.x, nn.y, nn.z,
                                       uv.x, uv.y, t.x, t.y,  t.z,  t.w};
    std::memcpy(o, vals, sizeof vals);
  }
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(),
               GL_STATIC_DRAW);
  g.indexed = !mesh->indices.empty();
  if (g.indexed) {
    if (!g.ebo) glGenBuffers(1, &g.ebo);
    // The element buffer binding is stored in the vertex array, so g.vao has to be bound at this
    // point.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(std::uint32_t)),
                 mesh->indices.data(), GL_STATIC_DRAW);
    g.count = static_cast<GLsizei>(mesh->indices.size());
    // Indices past the vertices would read outside the buffer.
    for (std::uint32_t i : mesh->indices) {
      if (i >= n) fail("Netz mit ungültigem Index", std::to_string(i));
    }
  } else {
    g.count = static_cast<GLsizei>(n);
  }
  g.mode = mesh->topology == Topology::Lines ? GL_LINES : GL_TRIANGLES;
  // Computed once per upload; culling, shadow casting and depth sorting work with this sphere.
  g.bounds = mesh_bounds(*mesh);
  glBindVertexArray(0);
  return &g;
}

// Makes the texture of `g` match `img`, with its levels, sampler and, for a 2D render target, its
// framebuffer. It leaves the texture bound on the active unit, so callers bind what they need
// afterwards.
void Renderer::State::upload_image(ImageGpu& g, const Image& img) {
  const GLenum target = img.cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  // GL ties a texture name to the target of its first binding, so a slot that changes between 2D
  // and cube needs a new name.
  if (g.tex && g.target != target) {
    glDeleteTextures(1, &g.tex);
    g.tex = 0;
  }
  if (!g.tex) glGenTextures(1, &g.tex);
  g.target = target;
  g.width = std::max(1u, img.width);
  g.height = std::max(1u, img.height);
  g.levels = std::max(1u, img.mip_levels);
  g.format = img.format;
  glBindTexture(target, g.tex);
  const GLenum ifmt = internal_format(img.format);
  const GLenum dfmt = data_format(img.format);
  const GLenum dtype = data_type(img.format);
  const int faces = img.cube ? 6 : 1;
  // Bytes of all faces and levels. A 4x4 Rgba8Unorm image with 3 levels needs 64 + 16 + 4 = 84.
  std::size_t need = 0;
  for (int f = 0; f < faces; ++f)
    for (std::uint32_t l = 0; l < g.levels; ++l) need += level_size(img, l);
  // With fewer bytes than needed nothing is read from `data`: the levels are allocated without
  // content instead of reading past the end.
  const bool has_data = img.data.size() >= need;
  std::size_t offset = 0;
  for (int f = 0; f < faces; ++f) {
    for (std::uint32_t l = 0; l < g.levels; ++l) {
      const GLenum face = img.cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + f : GL_TEXTURE_2D;
      const GLsizei w = static_cast<GLsizei>(std::max(1u, g.width >> l));
      const GLsizei h = static_cast<GLsizei>(std::max(1u, g.height >> l));
      glTexImage2D(face, static_cast<GLint>(l), static_cast<GLint>(ifmt), w, h, 0, dfmt, dtype,
                   has_data ? img.data.data() + offset : nullptr);
      // Moves on in the order in which Image stores its data: all levels of one face, then the
      // next face.
      offset += level_size(img, l);
    }
  }
  const GLint wrap = img.sampler.address == AddressMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
  glTexParameteri(target, GL_TEXTURE_WRAP_R, wrap);
  const bool lin = img.sampler.linear;
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, lin ? GL_LINEAR : GL_NEAREST);
  // A mipmap filter on a texture with a single level would sample levels that do not exist, so the
  // filter depends on the level count.
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER,
                  g.levels > 1 ? (lin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST)
                               : (lin ? GL_LINEAR : GL_NEAREST));
  glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
  // Limits sampling to the levels that were uploaded. Without it, a chain that stops before 1x1
  // would leave the texture incomplete.
  glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(g.levels - 1));
  if (anisotropy) {
    // Clamped to at least 1, the lowest value GL accepts, and to what the driver offers.
    glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                    std::clamp(img.sampler.anisotropy, 1.0f, max_anisotropy));
  }
  if (img.format == ImageFormat::R8Unorm) {
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  }
  if (img.render_target && !img.cube) {
    if (!g.fbo) glGenFramebuffers(1, &g.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.tex, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      fail("Bildziel unvollständig", std::to_string(img.width) + "x" + std::to_string(img.height));
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
}

// Like mesh_gpu, but for images. A new upload replaces the content, so `drawn` is reset and
// read_image gives nothing until a camera has drawn into the image again.
ImageGpu* Renderer::State::image_gpu(const Assets<Image>& store, AssetId id) {
  bool stale = false;
  ImageGpu* g = cache_entry(images, store, id, stale);
  if (!g || !stale) return g;
  g->drawn = false;
  upload_image(*g, *store.get(id));
  return g;
}

// Finds or makes the buffers for a size and sample count, and marks them as used in this frame.
// Bloom levels are added the first time that a camera with bloom asks, so views without it do not
// pay for them.
ViewTargets& Renderer::State::view_targets(std::uint32_t w, std::uint32_t h, std::uint32_t samples,
                                           bool want_bloom) {
  ViewTargets& t = targets[{w, h, samples}];
  t.last_frame = frame;
  if (!t.fbo) {
    t.width = w;
    t.height = h;
    t.samples = samples;
    glGenFramebuffers(1, &t.fbo);
    glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0,
                 GL_RGBA, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    // With one sample the scene is drawn here and needs depth. Otherwise depth testing happens in
    // the multisample buffer, and this framebuffer only receives the resolved colour.
    if (samples <= 1) {
      glGenRenderbuffers(1, &t.depth);
      glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, static_cast<GLsizei>(w),
                            static_cast<GLsizei>(h));
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      fail("Bildpuffer unvollständig", "");
    }
    if (samples > 1) {
      glGenFramebuffers(1, &t.msaa_fbo);
      glGenRenderbuffers(1, &t.msaa_color);
      glGenRenderbuffers(1, &t.msaa_depth);
      glBindRenderbuffer(GL_RENDERBUFFER, t.msaa_color);
      // Colour and depth need the same sample count for the framebuffer to be complete, and the
      // colour format matches that of the texture it is resolved into.
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(samples), GL_RGBA16F,
                                       static_cast<GLsizei>(w), static_cast<GLsizei>(h));
      glBindRenderbuffer(GL_RENDERBUFFER, t.msaa_depth);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(samples),
                                       GL_DEPTH_COMPONENT24, static_cast<GLsizei>(w),
                                       static_cast<GLsizei>(h));
      glBindFramebuffer(GL_FRAMEBUFFER, t.msaa_fbo);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                t.msaa_color);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.msaa_depth);
      if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        fail("Mehrfach abgetasteter Bildpuffer unvollständig", "");
      }
    }
  }
  if (want_bloom && t.bloom.empty()) {
    // Starts at half size, or smaller so that the longer side is at most 512: 1920x1080 gives
    // 512x288, while 800x600 gives 400x300.
    const float scale = std::min(0.5f, 512.0f / static_cast<float>(std::max(w, h)));
    std::uint32_t bw = std::max(1u, static_cast<std::uint32_t>(std::lround(w * scale)));
    std::uint32_t bh = std::max(1u, static_cast<std::uint32_t>(std::lround(h * scale)));
    // Halves until there are 8 levels or the shorter side would fall below 2. From 512x288 this
    // gives 8 levels, the last being 4x2. A very small view can end up with none, which bloom()
    // handles.
    while (t.bloom.size() < 8 && std::min(bw, bh) >= 2) {
      BloomMip mip;
      mip.width = bw;
      mip.height = bh;
      glGenTextures(1, &mip.tex);
      glBindTexture(GL_TEXTURE_2D, mip.tex);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, static_cast<GLsizei>(bw), static_cast<GLsizei>(bh),
                   0, GL_RGBA, GL_FLOAT, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glGenFramebuffers(1, &mip.fbo);
      glBindFramebuffer(GL_FRAMEBUFFER, mip.fbo);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mip.tex, 0);
      t.bloom.push_back(mip);
      bw /= 2;
      bh /= 2;
    }
  }
  return t;
}

// Deletes the buffers of sizes that no camera used for more than 120 frames, such as those left
// over while a window is being resized.
void Renderer::State::release_unused() {
  for (auto it = targets.begin(); it != targets.end();) {
    ViewTargets& t = it->second;
    if (frame - t.last_frame <= 120) {
      ++it;
      continue;
    }
    GLuint fbos[] = {t.fbo, t.msaa_fbo};
    glDeleteFramebuffers(2, fbos);
    glDeleteTextures(1, &t.color);
    GLuint rbs[] = {t.depth, t.msaa_color, t.msaa_depth};
    glDeleteRenderbuffers(3, rbs);
    for (BloomMip& m : t.bloom) {
      glDeleteTextures(1, &m.tex);
      glDeleteFramebuffers(1, &m.fbo);
    }
    it = targets.erase(it);
  }
}

// GPU copies of assets that the stores released; their slots may wait long for reuse.
void Renderer::State::release_dead_assets(const RenderStores& stores) {
  for (std::uint32_t i = 0; i < meshes.size(); ++i) {
    MeshGpu& g = meshes[i];
    // The check uses the generation the entry was filled with, so a slot that the store has given
    // to another asset counts as dead as well.
    if (!g.vao || stores.meshes.contains(AssetId{i, g.generation})) continue;
    glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(1, &g.vbo);
    if (g.ebo) glDeleteBuffers(1, &g.ebo);
    // Resets the names to 0 and the generation to its unused value, so that the next asset in this
    // slot is uploaded from scratch.
    g = MeshGpu{};
  }
  for (std::uint32_t i = 0; i < images.size(); ++i) {
    ImageGpu& g = images[i];
    if (!g.tex || stores.images.contains(AssetId{i, g.generation})) continue;
    glDeleteTextures(1, &g.tex);
    if (g.fbo) glDeleteFramebuffers(1, &g.fbo);
    g = ImageGpu{};
  }
}

// Keeps the array texture while the size is the same and the layers suffice, so cameras that need
// fewer layers do not cause a reallocation. A new allocation discards the old depths, which is
// fine because each camera draws its cascades anew.
void Renderer::State::ensure_shadow_maps(std::uint32_t size, std::uint32_t layers) {
  if (shadow_tex && shadow_size == size && shadow_layers >= layers) return;
  if (!shadow_tex) glGenTextures(1, &shadow_tex);
  if (!shadow_fbo) glGenFramebuffers(1, &shadow_fbo);
  shadow_size = size;
  shadow_layers = std::max(layers, 1u);
  glBindTexture(GL_TEXTURE_2D_ARRAY, shadow_tex);
  glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_DEPTH_COMPONENT24, static_cast<GLsizei>(size),
               static_cast<GLsizei>(size), static_cast<GLsizei>(shadow_layers), 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // The comparison mode makes the sampler return the result of the depth test instead of the
  // depth; with linear filtering, neighbouring results are blended.
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
}

// Collects the items of the frame once for all cameras. Items whose mesh or material is gone, and
// meshes without vertices, are dropped here, so later steps use the pointers without checks.
void Renderer::State::prepare_items(const SceneFrame& f, const RenderStores& stores) {
  prepared.clear();
  prepared.reserve(f.items.size());
  for (const DrawItem& it : f.items) {
    const MeshGpu* mesh = mesh_gpu(stores.meshes, it.mesh);
    const StandardMaterial* mat = stores.materials.get(it.material);
    if (!mesh || !mat || mesh->count == 0) continue;
    const glm::mat4& m = it.world_from_local;
    const float sx = glm::length(glm::vec3(m[0]));
    const float sy = glm::length(glm::vec3(m[1]));
    const float sz = glm::length(glm::vec3(m[2]));
    Prepared p;
    p.mesh = mesh;
    p.material = mat;
    p.item = &it;
    p.center = glm::vec3(m * glm::vec4(mesh->bounds.center, 1.0f));
    // The longest axis of the matrix scales the radius, so that the sphere still holds the mesh
    // under uneven scale: radius 1 with scale (1, 2, 3) becomes 3.
    p.radius = mesh->bounds.radius * std::max(sx, std::max(sy, sz));
    // Material in the upper half, so sorting by key puts items of one material next to each other:
    // material 2 with mesh 5 sorts before material 3 with mesh 0.
    p.key = (std::uint64_t(it.material.index) << 32) | it.mesh.index;
    p.mesh_id = it.mesh;
    p.material_id = it.material;
    // A premultiplied item adds light when its combined alpha is exactly 0, because then nothing
    // of the background is taken away.
    p.adds = mat->alpha_mode == AlphaMode::Add || (mat->alpha_mode == AlphaMode::Premultiplied &&
                                                   mat->base_color.a * it.color.a == 0.0f);
    // The sum is not finite as soon as one part is infinite or NaN. Such an item would pass the
    // culling tests, as comparisons with NaN are false, and upset the depth sort.
    if (!std::isfinite(p.center.x + p.center.y + p.center.z + p.radius)) continue;
    prepared.push_back(p);
  }
}

// Cascade far bounds: the first as given, the others spaced geometrically up to the maximum
// distance; every cascade reaches back into the previous one by the overlap.
std::vector<ShadowSlot> Renderer::State::render_shadows(const SceneFrame& f, const CameraView& cam,
                                                        float aspect) {
  std::vector<ShadowSlot> slots;
  int layers = 0;
  for (int i = 0; i < static_cast<int>(f.directional_lights.size()) && i < kMaxDirectional; ++i) {
    const DirectionalLightView& l = f.directional_lights[i];
    // Lights without shadows, and those after the second shadowed one, get no slot and still light
    // the scene.
    if (!l.shadows || static_cast<int>(slots.size()) == kMaxShadowed) continue;
    ShadowSlot s;
    s.light = i;
    s.layer_base = layers;
    // A light has 1 to 4 cascades whatever its configuration says, and their layers follow those
    // of the lights before it.
    const int n = static_cast<int>(std::clamp<std::uint32_t>(l.cascades.count, 1, kMaxCascades));
    s.cascades.resize(n);
    layers += n;
    slots.push_back(std::move(s));
  }
  if (slots.empty()) return slots;
  ensure_shadow_maps(std::max(f.shadow_map_size, 16u), static_cast<std::uint32_t>(layers));

  // Depths at which this camera sees lit items: a cascade whose slice holds none of them
  // shadows nothing and is skipped (cameras close to one model, the thumbnails, need one).
  std::vector<glm::vec2> receivers;
  {
    const glm::mat4 view = glm::inverse(cam.world_from_view);
    const auto planes = frustum_planes(clip_from_view(cam.projection, aspect) * view);
    for (const Prepared& p : prepared) {
      if (p.material->unlit || !sphere_visible(planes, p.center, p.radius)) continue;
      // The camera looks along -Z, so the negated z is the distance in front of it.
      const float z = -(view * glm::vec4(p.center, 1.0f)).z;
      receivers.emplace_back(z - p.radius, z + p.radius);
    }
  }
  const auto receives = [&](float near_z, float far_z) {
    for (const glm::vec2& r : receivers) {
      // Two depth ranges meet when each starts before the other ends: an item from 8 to 12 counts
      // for a slice from 4 to 10.
      if (r.x <= far_z && r.y >= near_z) return true;
    }
    return false;
  };

  const float tan_half = std::tan(cam.projection.fov_y * 0.5f);
  glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
  // The shadow framebuffer has depth only, so colour drawing and reading are switched off to make
  // it complete.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  glViewport(0, 0, static_cast<GLsizei>(shadow_size), static_cast<GLsizei>(shadow_size));
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glDisable(GL_BLEND);
  // Both sides of a mesh cast shadows, so thin or open meshes do so whichever way they face.
  glDisable(GL_CULL_FACE);
  shadow.use();
  const GLint clip_loc = shadow.loc("u_clip_from_world");

  for (ShadowSlot& slot : slots) {
    const DirectionalLightView& l = f.directional_lights[slot.light];
    const CascadeConfig& cc = l.cascades;
    const int n = static_cast<int>(slot.cascades.size());
    // Keeps minimum < first <= maximum even for an odd configuration, so that the power below has
    // a ratio of at least 1.
    const float far_max = std::max(cc.maximum_distance, cc.minimum_distance + 1e-3f);
    const float first =
        std::clamp(cc.first_cascade_far_bound, cc.minimum_distance + 1e-3f, far_max);
    glm::vec3 dir = glm::length(l.direction) > 0.0f ? glm::normalize(l.direction)
                                                    : glm::vec3(0.0f, -1.0f, 0.0f);
    // lookAt needs an up vector that is not parallel to the view direction, so a light from nearly
    // straight above uses the X axis.
    const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    const glm::mat4 rot = glm::lookAt(glm::vec3(0.0f), dir, up);
    float prev_far = cc.minimum_distance;
    for (int c = 0; c < n; ++c) {
      // With a first bound of 5, a maximum of 320 and 4 cascades, the ratio is 64 and the bounds
      // are 5, 20, 80 and 320. A single cascade covers the whole distance.
      const float far_c = n == 1 ? far_max
                                 : first * std::pow(far_max / first, static_cast<float>(c) /
                                                                         static_cast<float>(n - 1));
      // With an overlap of 0.2 and a previous bound of 5 the next slice starts at 4.
      const float near_c = c == 0 ? cc.minimum_distance : prev_far * (1.0f - cc.overlap_proportion);
      prev_far = far_c;
      // Bounding sphere of the slice, so that the cascade does not change size as the
      // camera turns.
      glm::vec3 corners[8];
      int k = 0;
      glm::vec3 centroid(0.0f);
      for (float z : {near_c, far_c}) {
        const float hh = z * tan_half, hw = hh * aspect;
        for (float sx : {-1.0f, 1.0f})
          for (float sy : {-1.0f, 1.0f}) {
            corners[k] = glm::vec3(cam.world_from_view * glm::vec4(sx * hw, sy * hh, -z, 1.0f));
            centroid += corners[k++];
          }
      }
      centroid /= 8.0f;
      float radius = 0.0f;
      for (const glm::vec3& p : corners) radius = std::max(radius, glm::length(p - centroid));
      // Rounded up to sixteenths, so that tiny rounding differences between frames do not change
      // the texel size: 10.03 becomes 10.0625.
      radius = std::ceil(radius * 16.0f) / 16.0f;
      const float texel = 2.0f * radius / static_cast<float>(shadow_size);
      glm::vec3 cl = glm::vec3(rot * glm::vec4(centroid, 1.0f));
      // Moves the centre in whole texels, so a moving camera shifts the map by full texels and
      // shadow edges do not shimmer. This works because the radius, and with it the texel size,
      // stays constant.
      cl.x = std::floor(cl.x / texel) * texel;
      cl.y = std::floor(cl.y / texel) * texel;
      const float reach = far_max;  // casters between the light and the slice
      const glm::mat4 light_view = glm::translate(glm::mat4(1.0f), -cl) * rot;
      // The light looks along -Z, so casters towards it have larger z. The box begins radius +
      // reach before the centre, to catch casters outside the slice, and ends one radius behind
      // it.
      const glm::mat4 proj =
          glm::ortho(-radius, radius, -radius, radius, -(radius + reach), radius);
      CascadeGpu& g = slot.cascades[c];
      g.clip_from_world = proj * light_view;
      // Stored before the cascade may be skipped, so the far bounds are complete for the shader in
      // either case.
      g.far_bound = far_c;
      g.texel = texel;

      // Casters: opaque items whose sphere touches the box.
      std::vector<std::uint32_t> casters;
      const std::uint32_t candidates = receives(near_c, far_c) ? prepared.size() : 0;
      for (std::uint32_t i = 0; i < candidates; ++i) {
        const Prepared& p = prepared[i];
        // Transparent items and line meshes cast no shadow.
        if (transparent(p.material->alpha_mode) || p.mesh->mode != GL_TRIANGLES) continue;
        const glm::vec3 q = glm::vec3(light_view * glm::vec4(p.center, 1.0f));
        if (std::abs(q.x) > radius + p.radius || std::abs(q.y) > radius + p.radius) continue;
        // The same depth range as the projection above, widened by the radius of the item; the two
        // have to be changed together.
        if (q.z - p.radius > radius + reach || q.z + p.radius < -radius) continue;
        casters.push_back(i);
      }
      // A cascade without casters (or without anything lit to receive them) is neither cleared
      // nor drawn: it shadows nothing.
      if (casters.empty()) {
        // A drawn cascade has a positive texel size, so the negative value is a clear mark. It
        // reaches the shader with the other texel sizes.
        g.texel = -1.0f;
        continue;
      }
      glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, shadow_tex, 0,
                                slot.layer_base + c);
      glClear(GL_DEPTH_BUFFER_BIT);
      std::vector<Batch> batches;
      // Reuses the instance buffer, so the batches have to be drawn before the next cascade builds
      // its own.
      build_batches(casters, batches, true);
      glUniformMatrix4fv(clip_loc, 1, GL_FALSE, glm::value_ptr(g.clip_from_world));
      for (const Batch& b : batches) {
        draw_instanced(b);
        ++stats.shadow_draw_calls;
      }
    }
  }
  return slots;
}

// Groups `idx` (indices into `prepared`) into runs of one (mesh, material), writes their
// transforms into the instance buffer and uploads it.
void Renderer::State::build_batches(const std::vector<std::uint32_t>& idx, std::vector<Batch>& out,
                                    bool sort_by_key) {
  out.clear();
  instance_data.clear();
  order.clear();
  if (sort_by_key) {
    // The index is the second part of the pair, so items with equal keys keep their order.
    sort_keys.clear();
    for (std::uint32_t i : idx) sort_keys.emplace_back(prepared[i].key, i);
    std::sort(sort_keys.begin(), sort_keys.end());
    order.reserve(idx.size());
    for (const auto& k : sort_keys) order.push_back(k.second);
  } else {
    // The caller's order is kept, as transparent items need it; only neighbours with one key are
    // joined.
    order.assign(idx.begin(), idx.end());
  }
  instance_data.reserve(order.size() * kFloatsPerInstance);
  std::uint32_t n = 0;
  for (std::uint32_t i : order) {
    const Prepared& p = prepared[i];
    // A new batch starts where the key changes: keys A, A, B give one batch at 0 with 2 instances
    // and one at 2 with 1.
    if (out.empty() || out.back().item->key != p.key) out.push_back(Batch{n, 0, &p});
    ++out.back().count;
    push_instance(instance_data, *p.item);
    ++n;
  }
  // Replaces the whole buffer, so batches from an earlier call can no longer be drawn. Fresh
  // storage each time also spares waiting for draws that still read the old one.
  glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instance_data.size() * sizeof(float)),
               instance_data.data(), GL_STREAM_DRAW);
}

// The transparent items in drawing order. Back to front is what blending needs, but only between
// items that overlap on the screen and do not both merely add light: so an item joins the last
// run of its (mesh, material) when nothing drawn after that run overlaps it (or everything
// that does only adds, as it does). Runs become draws; their number follows the kinds of
// transparent things rather than how they interleave in depth.
void Renderer::State::order_transparent(const glm::mat4& view, const Perspective& projection,
                                        float aspect, std::vector<std::uint32_t>& out) {
  constexpr std::size_t kLookBack = 64;  // runs an item may pass
  const float ty = std::tan(projection.fov_y * 0.5f);
  const float tx = ty * aspect;
  const glm::vec4 whole(-1e30f, -1e30f, 1e30f, 1e30f);
  auto rect_of = [&](const Prepared& p) {
    const glm::vec3 c = glm::vec3(view * glm::vec4(p.center, 1.0f));
    const float d = -c.z;
    const float r = p.radius;
    // A sphere that reaches the near plane or lies around the camera has no usable projection, so
    // it is taken to cover the whole screen and overlaps everything.
    if (d - r <= projection.near) return whole;
    // Every point of the sphere has its coordinate within c ± r and its depth within d ± r.
    const auto hi = [&](float n) { return n >= 0.0f ? n / (d - r) : n / (d + r); };
    // The side of the sphere nearest to the screen centre shrinks most at the far depth. With x
    // from 1 to 5, d = 10 and r = 2, the rectangle runs from 1 / 12 to 5 / 8, before the division
    // by tx.
    const auto lo = [&](float n) { return n <= 0.0f ? n / (d - r) : n / (d + r); };
    return glm::vec4(lo(c.x - r) / tx, lo(c.y - r) / ty, hi(c.x + r) / tx, hi(c.y + r) / ty);
  };
  const auto overlap = [](const glm::vec4& a, const glm::vec4& b) {
    return a.x <= b.z && b.x <= a.z && a.y <= b.w && b.y <= a.w;
  };
  runs.clear();
  last_run.clear();
  run_of.clear();
  // blend_keys has to be sorted back to front already; the items are walked from the farthest to
  // the nearest.
  for (const auto& k : blend_keys) {
    const Prepared& p = prepared[k.second];
    const glm::vec4 rect = rect_of(p);
    std::uint32_t run = UINT32_MAX;
    if (const auto it = last_run.find(p.key); it != last_run.end()) {
      // Number of runs drawn after the candidate. The limit bounds the work per item; beyond it
      // the item just opens a new run.
      const std::size_t after = runs.size() - it->second - 1;
      bool free = after <= kLookBack;
      for (std::size_t r = it->second + 1; free && r < runs.size(); ++r) {
        // Joining an older run means being drawn before the runs after it, so each of those has to
        // be independent of the item. For keys A, B, A the last item joins the first run if it
        // does not overlap B, which gives two draws instead of three.
        free = (p.adds && runs[r].adds) || !overlap(rect, runs[r].rect);
      }
      if (free) run = it->second;
    }
    if (run == UINT32_MAX) {
      run = static_cast<std::uint32_t>(runs.size());
      runs.push_back({p.key, rect, p.adds});
      // Only the latest run of a key is remembered, so an item is not compared with older runs of
      // the same kind.
      last_run[p.key] = run;
    } else {
      RunInfo& r = runs[run];
      // The rectangle grows to hold the new item, and may then cover screen area that no item
      // touches. That can prevent a merge but cannot cause a wrong one.
      r.rect = {std::min(r.rect.x, rect.x), std::min(r.rect.y, rect.y), std::max(r.rect.z, rect.z),
                std::max(r.rect.w, rect.w)};
      r.adds = r.adds && p.adds;
    }
    run_of.emplace_back(run, k.second);
  }
  // Must be stable: within a run the items keep their order from back to front.
  std::stable_sort(run_of.begin(), run_of.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  out.clear();
  out.reserve(run_of.size());
  for (const auto& [run, item] : run_of) out.push_back(item);
}

// Uniforms, textures, culling and blending of a material.
void Renderer::State::bind_material(const StandardMaterial& m, const RenderStores& stores) {
  // Bits for the shader: 1, 2, 4 and 8 for the textures that are present, 16 unlit, 32
  // double-sided, 64 fog. A lit material with a base colour texture and fog has 1 + 64 = 65.
  int flags = 0;
  auto bind = [&](int unit, const Handle<Image>& h, int flag) {
    glActiveTexture(GL_TEXTURE0 + unit);
    const ImageGpu* g = h ? image_gpu(stores.images, h.id()) : nullptr;
    // A missing image, or a cube map, which does not fit a 2D sampler, is replaced by the white
    // texture, and its flag stays off.
    if (g && g->target == GL_TEXTURE_2D) {
      glBindTexture(GL_TEXTURE_2D, g->tex);
      flags |= flag;
    } else {
      glBindTexture(GL_TEXTURE_2D, white_tex);
    }
  };
  bind(0, m.base_color_texture, 1);
  bind(1, m.metallic_roughness_texture, 2);
  bind(2, m.normal_map_texture, 4);
  bind(3, m.emissive_texture, 8);
  if (m.unlit) flags |= 16;
  if (m.double_sided) flags |= 32;
  if (m.fog_enabled) flags |= 64;
  glUniform4fv(ml.base_color, 1, glm::value_ptr(m.base_color));
  glUniform3fv(ml.emissive, 1, glm::value_ptr(glm::vec3(m.emissive)));
  glUniform1f(ml.metallic, m.metallic);
  glUniform1f(ml.roughness, m.perceptual_roughness);
  glUniform1f(ml.reflectance, m.reflectance);
  glUniform1f(ml.clearcoat, m.clearcoat);
  glUniform1f(ml.clearcoat_roughness, m.clearcoat_perceptual_roughness);
  glUniform1i(ml.flags, flags);
  glUniform1i(ml.alpha_mode, static_cast<GLint>(m.alpha_mode));
  switch (m.alpha_mode) {
    case AlphaMode::Opaque:
      glDisable(GL_BLEND);
      break;
    case AlphaMode::Blend:
      glEnable(GL_BLEND);
      // Colour is mixed by alpha, while the alpha channel gathers coverage: 0.5 over 0.5 gives 0.5
      // + 0.5 * 0.5 = 0.75.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case AlphaMode::Add:
      glEnable(GL_BLEND);
      // The target's alpha is left as it is, since added light covers nothing.
      glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
      break;
    case AlphaMode::Premultiplied:
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
  }
  // Double-sided materials are drawn from both sides even if their cull mode says Back.
  if (m.cull_mode == CullMode::Back && !m.double_sided) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
  } else {
    glDisable(GL_CULL_FACE);
  }
}

// One draw of a batch: the mesh's vertices, with the batch's run of the instance buffer as
// the per-instance transforms.
void Renderer::State::draw_instanced(const Batch& b) {
  const MeshGpu& m = *b.item->mesh;
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
  // OpenGL 3.3 has no base instance for draws, so the attribute pointers are moved to the start of
  // the batch instead: first = 3 gives 3 * 20 * 4 = 240 bytes. As the vertex array stores them,
  // they are set again for each draw.
  const auto base = static_cast<std::size_t>(b.first) * kFloatsPerInstance * sizeof(float);
  for (GLuint a = 0; a < kInstanceAttributes; ++a) {
    glVertexAttribPointer(4 + a, 4, GL_FLOAT, GL_FALSE, kFloatsPerInstance * sizeof(float),
                          reinterpret_cast<void*>(base + a * 4 * sizeof(float)));
  }
  if (m.indexed) {
    glDrawElementsInstanced(m.mode, m.count, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(b.count));
  } else {
    glDrawArraysInstanced(m.mode, 0, m.count, static_cast<GLsizei>(b.count));
  }
}

void Renderer::State::draw_batches(const std::vector<Batch>& batches, const RenderStores& stores,
                                   bool transparent_pass) {
  // Starts without a material, so the first batch binds its own. With batches sorted by key, a
  // material is then bound once and shared by its meshes.
  AssetId bound_material;
  for (const Batch& b : batches) {
    if (b.item->material_id != bound_material) {
      bind_material(*b.item->material, stores);
      bound_material = b.item->material_id;
    }
    draw_instanced(b);
    ++stats.draw_calls;
    if (transparent_pass) ++stats.transparent_draw_calls;
    stats.instances += b.count;
  }
}

// Sets what the mesh shader needs for one camera: matrices, lights, shadows, environment and fog.
// It has to run before draw_batches, which then changes nothing but the material, and after
// render_shadows, which used another program.
void Renderer::State::set_view_uniforms(const SceneFrame& f, const CameraView& cam,
                                        const glm::mat4& vp, const std::vector<ShadowSlot>& slots,
                                        const RenderStores& stores) {
  mesh.use();
  glUniformMatrix4fv(ml.clip_from_world, 1, GL_FALSE, glm::value_ptr(vp));
  const glm::vec3 cam_pos = glm::vec3(cam.world_from_view[3]);
  const glm::vec3 forward = -glm::normalize(glm::vec3(cam.world_from_view[2]));
  glUniform3fv(ml.camera_pos, 1, glm::value_ptr(cam_pos));
  glUniform3fv(ml.camera_forward, 1, glm::value_ptr(forward));

  const int dir_count =
      std::min<int>(kMaxDirectional, static_cast<int>(f.directional_lights.size()));
  glm::vec3 to_light[kMaxDirectional], radiance[kMaxDirectional];
  GLint shadow_slot[kMaxDirectional];
  for (int i = 0; i < dir_count; ++i) {
    const DirectionalLightView& l = f.directional_lights[i];
    const float len = glm::length(l.direction);
    // A light without a direction is taken to shine straight down, the same fallback as in
    // render_shadows.
    to_light[i] = len > 0.0f ? -l.direction / len : glm::vec3(0, 1, 0);
    radiance[i] = l.color * (l.illuminance * kExposure);
    // -1 tells the shader that this light has no shadow maps.
    shadow_slot[i] = -1;
    for (std::size_t s = 0; s < slots.size(); ++s) {
      if (slots[s].light == i) shadow_slot[i] = static_cast<GLint>(s);
    }
  }
  glUniform1i(ml.dir_count, dir_count);
  // With no lights the arrays are uninitialised, so nothing is uploaded and the count of 0 stands
  // for itself.
  if (dir_count > 0) {
    glUniform3fv(ml.dir_to_light, dir_count, glm::value_ptr(to_light[0]));
    glUniform3fv(ml.dir_radiance, dir_count, glm::value_ptr(radiance[0]));
    glUniform1iv(ml.dir_shadow, dir_count, shadow_slot);
  }
  GLint counts[kMaxShadowed] = {0, 0}, bases[kMaxShadowed] = {0, 0};
  glm::vec4 fars[kMaxShadowed] = {glm::vec4(0.0f), glm::vec4(0.0f)};
  float depth_bias[kMaxShadowed] = {0, 0}, normal_bias[kMaxShadowed] = {0, 0};
  glm::mat4 mats[kMaxShadowed * kMaxCascades];
  float texels[kMaxShadowed * kMaxCascades] = {};
  for (std::size_t s = 0; s < slots.size(); ++s) {
    const ShadowSlot& slot = slots[s];
    const DirectionalLightView& l = f.directional_lights[slot.light];
    counts[s] = static_cast<GLint>(slot.cascades.size());
    bases[s] = slot.layer_base;
    depth_bias[s] = l.shadow_depth_bias;
    normal_bias[s] = l.shadow_normal_bias;
    for (std::size_t c = 0; c < slot.cascades.size(); ++c) {
      fars[s][static_cast<int>(c)] = slot.cascades[c].far_bound;
      // Indexed by layer, so the shader finds matrix and texel size under the same number as the
      // layer in the shadow map.
      mats[slot.layer_base + c] = slot.cascades[c].clip_from_world;
      texels[slot.layer_base + c] = slot.cascades[c].texel;
    }
  }
  glUniform1iv(ml.cascade_count, kMaxShadowed, counts);
  glUniform1iv(ml.layer_base, kMaxShadowed, bases);
  glUniform4fv(ml.cascade_far, kMaxShadowed, glm::value_ptr(fars[0]));
  glUniformMatrix4fv(ml.cascade_from_world, kMaxShadowed * kMaxCascades, GL_FALSE,
                     glm::value_ptr(mats[0]));
  glUniform1fv(ml.cascade_texel, kMaxShadowed * kMaxCascades, texels);
  glUniform1fv(ml.depth_bias, kMaxShadowed, depth_bias);
  glUniform1fv(ml.normal_bias, kMaxShadowed, normal_bias);
  glActiveTexture(GL_TEXTURE4);
  // The sampler needs a depth array with comparison behind it even if no light casts shadows.
  glBindTexture(GL_TEXTURE_2D_ARRAY, slots.empty() ? shadow_dummy : shadow_tex);

  // Lights that reach into the view; when more of them exist than the shader takes, those that
  // light the view most.
  const auto planes = frustum_planes(vp);
  light_keys.clear();
  for (std::uint32_t i = 0; i < f.point_lights.size(); ++i) {
    const PointLightView& p = f.point_lights[i];
    if (!std::isfinite(p.position.x + p.position.y + p.position.z + p.range)) continue;
    if (!sphere_visible(planes, p.position, std::max(p.range, 1e-3f))) continue;
    // The weight is negated so that ascending order puts the strongest light first; equal weights
    // fall back to the lower index.
    light_keys.emplace_back(-light_weight(p, cam_pos), i);
  }
  if (light_keys.size() > static_cast<std::size_t>(kMaxPoint)) {
    // Only the first 16 places need to be in order, which is cheaper than sorting all lights.
    std::partial_sort(light_keys.begin(), light_keys.begin() + kMaxPoint, light_keys.end());
    light_keys.resize(kMaxPoint);
  }
  const int point_count = static_cast<int>(light_keys.size());
  // Adds up over the cameras of a frame, as the other counters do.
  stats.point_lights += static_cast<std::uint32_t>(point_count);
  glm::vec4 pos_range[kMaxPoint];
  glm::vec3 pcolor[kMaxPoint];
  for (int i = 0; i < point_count; ++i) {
    const PointLightView& p = f.point_lights[light_keys[static_cast<std::size_t>(i)].second];
    pos_range[i] = glm::vec4(p.position, std::max(p.range, 1e-3f));
    // Lumen to candela over the full sphere.
    pcolor[i] = p.color * (p.intensity / (4.0f * 3.14159265f) * kExposure);
  }
  glUniform1i(ml.point_count, point_count);
  if (point_count > 0) {
    glUniform4fv(ml.point_pos_range, point_count, glm::value_ptr(pos_range[0]));
    glUniform3fv(ml.point_color, point_count, glm::value_ptr(pcolor[0]));
  }
  const glm::vec3 ambient = f.ambient.color * (f.ambient.brightness * kExposure);
  glUniform3fv(ml.ambient, 1, glm::value_ptr(ambient));

  const ImageGpu* diffuse = nullptr;
  const ImageGpu* specular = nullptr;
  if (cam.environment) {
    diffuse = image_gpu(stores.images, cam.environment->diffuse_map);
    specular = image_gpu(stores.images, cam.environment->specular_map);
    // The environment is used only when both maps are cube maps in the store; with one missing,
    // both are replaced by the black cube.
    if (diffuse && diffuse->target != GL_TEXTURE_CUBE_MAP) diffuse = nullptr;
    if (specular && specular->target != GL_TEXTURE_CUBE_MAP) specular = nullptr;
  }
  const bool env = diffuse && specular;
  glUniform1i(ml.env_on, env ? 1 : 0);
  glUniform1f(ml.env_intensity, env ? cam.environment->intensity * kExposure : 0.0f);
  // The index of the smallest level: a map with 6 levels gives 5.
  glUniform1f(ml.env_spec_mips, env ? static_cast<float>(specular->levels - 1) : 0.0f);
  glActiveTexture(GL_TEXTURE5);
  glBindTexture(GL_TEXTURE_CUBE_MAP, env ? diffuse->tex : black_cube);
  glActiveTexture(GL_TEXTURE6);
  glBindTexture(GL_TEXTURE_CUBE_MAP, env ? specular->tex : black_cube);

  glUniform1i(ml.fog_on, cam.fog ? 1 : 0);
  if (cam.fog) {
    glUniform4fv(ml.fog_color, 1, glm::value_ptr(cam.fog->color));
    glUniform2f(ml.fog_range, cam.fog->start, cam.fog->end);
  }
}

// Energy-conserving bloom: each level is blended over the next larger one, and the largest
// over the scene, by a factor that starts at the intensity for the finest level and is raised
// toward 1 for coarser levels by the low-frequency boost.
void Renderer::State::bloom(ViewTargets& t, const Bloom& b) {
  const int n = static_cast<int>(t.bloom.size());
  // Views too small for a single level skip bloom.
  if (n == 0) return;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDepthMask(GL_FALSE);
  bloom_down.use();
  glUniform1i(bloom_down.loc("u_src"), 0);
  glActiveTexture(GL_TEXTURE0);
  // The threshold and its soft knee are prepared here as four constants; the lower limit in the
  // last one avoids a division by zero when the knee is 0.
  const float knee = b.threshold * b.threshold_softness;
  glUniform4f(bloom_down.loc("u_threshold"), b.threshold, knee, 2.0f * knee,
              0.25f / std::max(knee, 1e-5f));
  GLuint src = t.color;
  std::uint32_t sw = t.width, shh = t.height;
  // Walks down from the scene through the levels, each reading the one before it. `u_first` marks
  // the step that reads the scene itself.
  for (int i = 0; i < n; ++i) {
    glBindFramebuffer(GL_FRAMEBUFFER, t.bloom[i].fbo);
    glViewport(0, 0, static_cast<GLsizei>(t.bloom[i].width),
               static_cast<GLsizei>(t.bloom[i].height));
    glBindTexture(GL_TEXTURE_2D, src);
    glUniform2f(bloom_down.loc("u_texel"), 1.0f / static_cast<float>(sw),
                1.0f / static_cast<float>(shh));
    glUniform1i(bloom_down.loc("u_first"), i == 0 ? 1 : 0);
    fullscreen();
    src = t.bloom[i].tex;
    sw = t.bloom[i].width;
    shh = t.bloom[i].height;
  }
  auto factor = [&](int mip) {
    const float max_mip = static_cast<float>(std::max(n - 1, 1));
    // 0 for the finest level and 1 for the coarsest; a single level counts as the finest.
    const float m = static_cast<float>(mip) / max_mip;
    const float curve = 1.0f / std::max(1.0f - b.low_frequency_boost_curvature, 1e-3f);
    // Zero for the finest level, so its factor is the plain intensity, and the full boost for the
    // coarsest.
    const float lf = (1.0f - std::pow(1.0f - m, curve)) * b.low_frequency_boost;
    const float high_pass =
        1.0f - std::clamp((m - b.high_pass_frequency) / std::max(b.high_pass_frequency, 1e-3f),
                          0.0f, 1.0f);
    return std::clamp((b.intensity + lf * (1.0f - b.intensity)) * high_pass, 0.0f, 1.0f);
  };
  bloom_up.use();
  glUniform1i(bloom_up.loc("u_src"), 0);
  glEnable(GL_BLEND);
  // Mixes by the blend colour: result = level * f + target * (1 - f), so brightness is spread and
  // not piled up.
  glBlendFunc(GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_COLOR);
  // Goes from the coarsest level to the finest, so what a level passes on already contains the
  // coarser ones.
  for (int i = n - 1; i >= 0; --i) {
    const float f = factor(i);
    // The 0 in the alpha keeps the target's alpha unchanged, which the tone mapping still needs.
    glBlendColor(f, f, f, 0.0f);
    if (i > 0) {
      glBindFramebuffer(GL_FRAMEBUFFER, t.bloom[i - 1].fbo);
      glViewport(0, 0, static_cast<GLsizei>(t.bloom[i - 1].width),
                 static_cast<GLsizei>(t.bloom[i - 1].height));
    } else {
      glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
      glViewport(0, 0, static_cast<GLsizei>(t.width), static_cast<GLsizei>(t.height));
    }
    glBindTexture(GL_TEXTURE_2D, t.bloom[i].tex);
    glUniform2f(bloom_up.loc("u_texel"), 1.0f / static_cast<float>(t.bloom[i].width),
                1.0f / static_cast<float>(t.bloom[i].height));
    fullscreen();
  }
  glDisable(GL_BLEND);
}

void Renderer::State::draw_overlay(const std::vector<OverlayQuad>& quads,
                                   const RenderStores& stores, glm::uvec2 window) {
  if (quads.empty()) return;
  overlay_data.clear();
  overlay_data.reserve(quads.size() * 6 * 12);
  for (const OverlayQuad& q : quads) {
    // Corners of two triangles: top left, top right, bottom right, then top left, bottom right,
    // bottom left. The four arrays have to use the same order.
    const float xs[6] = {q.rect.x, q.rect.z, q.rect.z, q.rect.x, q.rect.z, q.rect.x};
    const float ys[6] = {q.rect.y, q.rect.y, q.rect.w, q.rect.y, q.rect.w, q.rect.w};
    const float us[6] = {q.uv.x, q.uv.z, q.uv.z, q.uv.x, q.uv.z, q.uv.x};
    const float vs[6] = {q.uv.y, q.uv.y, q.uv.w, q.uv.y, q.uv.w, q.uv.w};
    for (int k = 0; k < 6; ++k) {
      const float v[12] = {xs[k],     ys[k],     us[k],    vs[k],    q.color.r, q.color.g,
                           q.color.b, q.color.a, q.clip.x, q.clip.y, q.clip.z,  q.clip.w};
      overlay_data.insert(overlay_data.end(), v, v + 12);
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, static_cast<GLsizei>(window.x), static_cast<GLsizei>(window.y));
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  // The colours go into the window without conversion by GL.
  glDisable(GL_FRAMEBUFFER_SRGB);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  overlay.use();
  glUniform2f(overlay.loc("u_window"), static_cast<float>(window.x), static_cast<float>(window.y));
  glUniform1i(overlay.loc("u_tex"), 0);
  glBindVertexArray(overlay_vao);
  glBindBuffer(GL_ARRAY_BUFFER, overlay_vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(overlay_data.size() * sizeof(float)),
               overlay_data.data(), GL_STREAM_DRAW);
  glActiveTexture(GL_TEXTURE0);
  std::size_t start = 0;
  // Joins neighbours with one image and leaves the list order alone, since later quads cover
  // earlier ones. Images A, A, B, A give three draws with 12, 6 and 6 vertices.
  while (start < quads.size()) {
    std::size_t end = start + 1;
    while (end < quads.size() && quads[end].image == quads[start].image) ++end;
    const ImageGpu* g =
        quads[start].image.valid() ? image_gpu(stores.images, quads[start].image) : nullptr;
    // Quads without a usable 2D image are drawn with the white texture and so show their plain
    // colour.
    glBindTexture(GL_TEXTURE_2D, g && g->target == GL_TEXTURE_2D ? g->tex : white_tex);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(start * 6),
                 static_cast<GLsizei>((end - start) * 6));
    ++stats.draw_calls;
    start = end;
  }
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

// Draws one frame. The caller's scene and stores must stay unchanged until it returns, since the
// prepared items point into them.
void Renderer::render(const SceneFrame& f, const RenderStores& stores, glm::uvec2 window_size,
                      const std::vector<OverlayQuad>& overlay) {
  State& s = *s_;
  ++s.frame;
  s.stats = {};
  s.prepare_items(f, stores);

  // Uploaded once, as the vertices are in world space and serve every camera that draws lines.
  if (!f.lines.empty()) {
    std::vector<float> lv;
    lv.reserve(f.lines.size() * 7);
    for (const LineVertex& v : f.lines) {
      const float a[7] = {v.position.x, v.position.y, v.position.z, v.color.r,
                          v.color.g,    v.color.b,    v.color.a};
      lv.insert(lv.end(), a, a + 7);
    }
    glBindBuffer(GL_ARRAY_BUFFER, s.line_vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lv.size() * sizeof(float)), lv.data(),
                 GL_STREAM_DRAW);
  }

  std::vector<const CameraView*> cams;
  for (const CameraView& c : f.cameras) cams.push_back(&c);
  // Stable, so cameras with the same order are drawn in the order of the scene's list.
  std::stable_sort(cams.begin(), cams.end(),
                   [](const CameraView* a, const CameraView* b) { return a->order < b->order; });

  bool window_drawn = false;
  for (const CameraView* cp : cams) {
    const CameraView& cam = *cp;
    ImageGpu* target = nullptr;
    glm::uvec2 size = window_size;
    if (cam.target.valid()) {
      target = s.image_gpu(stores.images, cam.target);
      // A target that is gone, or an image that was not made as a render target, skips the camera.
      if (!target || !target->fbo) continue;
      size = {target->width, target->height};
    }
    if (size.x == 0 || size.y == 0) continue;
    ++s.stats.cameras;
    const float aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
    // Any count above 1 becomes 4, so 2 or 8 samples are drawn with 4.
    const std::uint32_t samples = cam.msaa_samples > 1 ? 4u : 1u;
    const bool do_bloom = cam.hdr && cam.bloom.has_value();
    ViewTargets& vt = s.view_targets(size.x, size.y, samples, do_bloom);

    // Comes before the scene's framebuffer is bound, because it changes framebuffer, viewport,
    // culling and program.
    std::vector<ShadowSlot> slots = s.render_shadows(f, cam, aspect);

    const glm::mat4 view = glm::inverse(cam.world_from_view);
    const glm::mat4 vp_world = clip_from_view(cam.projection, aspect) * view;
    const auto planes = frustum_planes(vp_world);
    // Images are stored top row first, GL renders bottom row first: draw image targets upside
    // down so that they sample like every other image.
    const bool flip = target != nullptr;
    const glm::mat4 vp =
        flip ? glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, -1.0f, 1.0f)) * vp_world : vp_world;
    // Mirroring y reverses the winding of the triangles on screen, so the front face changes with
    // it; otherwise culling would remove the wrong sides.
    glFrontFace(flip ? GL_CW : GL_CCW);
    std::vector<std::uint32_t> opaque_idx;
    s.blend_keys.clear();
    for (std::uint32_t i = 0; i < s.prepared.size(); ++i) {
      const Prepared& p = s.prepared[i];
      if (!sphere_visible(planes, p.center, p.radius)) {
        ++s.stats.culled;
        continue;
      }
      switch (p.material->alpha_mode) {
        case AlphaMode::Opaque:
          opaque_idx.push_back(i);
          break;
        case AlphaMode::Add:
        case AlphaMode::Blend:
        case AlphaMode::Premultiplied: {
          const float depth = -(view * glm::vec4(p.center, 1.0f)).z;
          // Negated, so that ascending order starts with the farthest item.
          s.blend_keys.emplace_back(-depth, i);
          break;
        }
      }
    }
    std::stable_sort(s.blend_keys.begin(), s.blend_keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    // Clear and draw into the floating-point buffer.
    glBindFramebuffer(GL_FRAMEBUFFER, samples > 1 ? vt.msaa_fbo : vt.fbo);
    glViewport(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y));
    glDisable(GL_FRAMEBUFFER_SRGB);
    // The depth mask also applies to glClear. The bloom of an earlier camera leaves it off, and
    // then the depth buffer would keep its old content.
    glDepthMask(GL_TRUE);
    glm::vec4 clear = cam.clear == ClearMode::Color ? cam.clear_color : f.clear_color;
    // The scene has its own buffer, so ClearMode::None cannot keep the earlier picture here. It
    // starts transparent, and the tone mapping pass blends the result over what the target holds.
    if (cam.clear == ClearMode::None) clear = glm::vec4(0.0f);
    glClearColor(clear.r, clear.g, clear.b, clear.a);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);

    s.set_view_uniforms(f, cam, vp, slots, stores);
    // Building the transparent batches overwrites the instance buffer, so the opaque ones are
    // drawn first.
    s.build_batches(opaque_idx, s.opaque, true);
    s.draw_batches(s.opaque, stores, false);

    // Blended and additive items together, back to front; neighbours of one (mesh, material)
    // still share a draw.
    glDepthMask(GL_FALSE);
    std::vector<std::uint32_t> blend_idx;
    s.order_transparent(view, cam.projection, aspect, blend_idx);
    // Not sorted by key, since order_transparent has already settled the order.
    s.build_batches(blend_idx, s.blend, false);
    s.draw_batches(s.blend, stores, true);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    if (cam.draw_lines && f.lines.size() >= 2) {
      glDisable(GL_CULL_FACE);
      s.line.use();
      glUniformMatrix4fv(s.line.loc("u_clip_from_world"), 1, GL_FALSE, glm::value_ptr(vp));
      glUniform1f(s.line.loc("u_depth_bias"), std::clamp(f.line_depth_bias, -1.0f, 1.0f));
      // Lets lines show that lie at the same depth as a surface. The next camera sets GL_LESS
      // again.
      glDepthFunc(GL_LEQUAL);
      glBindVertexArray(s.line_vao);
      // An odd last vertex has no partner and is left out: 5 vertices draw 2 lines.
      glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(f.lines.size() / 2 * 2));
      ++s.stats.draw_calls;
    }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    // The shadow pass and the full-screen passes that follow expect the usual winding.
    glFrontFace(GL_CCW);

    if (samples > 1) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, vt.msaa_fbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, vt.fbo);
      // A multisample resolve needs source and destination of equal size. Only colour is copied,
      // since the later passes do not test depth.
      glBlitFramebuffer(0, 0, static_cast<GLint>(size.x), static_cast<GLint>(size.y), 0, 0,
                        static_cast<GLint>(size.x), static_cast<GLint>(size.y), GL_COLOR_BUFFER_BIT,
                        GL_NEAREST);
    }
    if (do_bloom) s.bloom(vt, *cam.bloom);

    // Tone map into the target.
    glBindFramebuffer(GL_FRAMEBUFFER, target ? target->fbo : 0);
    glViewport(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    const bool srgb_target = target && (target->format == ImageFormat::Rgba8Srgb ||
                                        target->format == ImageFormat::Bgra8Srgb);
    // For sRGB images GL encodes on writing, and the textures decode again when sampled. The
    // window is encoded by the shader instead, through u_encode_srgb; other image formats stay
    // linear.
    if (srgb_target) glEnable(GL_FRAMEBUFFER_SRGB);
    if (cam.clear == ClearMode::None) {
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
      glDisable(GL_BLEND);
    }
    s.tonemap.use();
    glUniform1i(s.tonemap.loc("u_hdr"), 0);
    glUniform1i(s.tonemap.loc("u_tonemap"), cam.tonemapping == Tonemapping::AgX ? 1 : 0);
    glUniform1i(s.tonemap.loc("u_encode_srgb"), target ? 0 : 1);
    glUniform1i(s.tonemap.loc("u_keep_alpha"), 1);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, vt.color);
    s.fullscreen();
    glDisable(GL_FRAMEBUFFER_SRGB);
    glDisable(GL_BLEND);
    if (target) {
      // From here on read_image can deliver the picture.
      target->drawn = true;
    } else {
      window_drawn = true;
    }
  }

  if (!window_drawn && window_size.x > 0 && window_size.y > 0) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, static_cast<GLsizei>(window_size.x), static_cast<GLsizei>(window_size.y));
    // No shader runs for a plain clear, so the colour is encoded to sRGB here to match what a
    // camera would leave.
    const float r = linear_to_srgb(f.clear_color.r), g = linear_to_srgb(f.clear_color.g),
                b = linear_to_srgb(f.clear_color.b);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  if (window_size.x > 0 && window_size.y > 0) s.draw_overlay(overlay, stores, window_size);
  glBindVertexArray(0);
  s.release_unused();
  // Once in 60 frames is enough, as dead copies cost memory but are not drawn.
  if (s.frame % 60 == 0) s.release_dead_assets(stores);
}

// Reads the back buffer, so it has to be called after drawing and before the buffers are swapped.
RgbaPixels Renderer::read_window(glm::uvec2 size) {
  RgbaPixels px;
  px.width = size.x;
  px.height = size.y;
  px.rgba.resize(std::size_t(size.x) * size.y * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y), GL_RGBA,
               GL_UNSIGNED_BYTE, px.rgba.data());
  // GL rows run from the bottom.
  const std::size_t row = std::size_t(size.x) * 4;
  std::vector<std::uint8_t> tmp(row);
  // Swaps rows from the outside in; with an odd height the middle row stays in place.
  for (std::uint32_t y = 0; y < size.y / 2; ++y) {
    std::uint8_t* a = px.rgba.data() + y * row;
    std::uint8_t* b = px.rgba.data() + (size.y - 1 - y) * row;
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  return px;
}

std::optional<RgbaPixels> Renderer::read_image(AssetId image) {
  State& s = *s_;
  if (image.index >= s.images.size()) return std::nullopt;
  const ImageGpu& g = s.images[image.index];
  // Refuses images whose slot now holds another asset, that are no render targets, or into which
  // nothing was drawn since their upload.
  if (g.generation != image.generation || !g.fbo || !g.drawn) return std::nullopt;
  RgbaPixels px;
  px.width = g.width;
  px.height = g.height;
  px.rgba.resize(std::size_t(g.width) * g.height * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, g.fbo);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  if (g.format == ImageFormat::Rgba16Float) {
    std::vector<float> f(px.rgba.size());
    glReadPixels(0, 0, static_cast<GLsizei>(g.width), static_cast<GLsizei>(g.height), GL_RGBA,
                 GL_FLOAT, f.data());
    for (std::size_t i = 0; i < f.size(); ++i) {
      // Half-float targets are linear, so colours are clamped to 0..1 and encoded to sRGB for the
      // 8-bit result; every fourth value is alpha and stays linear.
      const float c = i % 4 == 3 ? f[i] : linear_to_srgb(std::clamp(f[i], 0.0f, 1.0f));
      px.rgba[i] = static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f));
    }
  } else {
    glReadPixels(0, 0, static_cast<GLsizei>(g.width), static_cast<GLsizei>(g.height), GL_RGBA,
                 GL_UNSIGNED_BYTE, px.rgba.data());
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // Image targets are drawn top row first already.
  return px;
}

}  // namespace engine
