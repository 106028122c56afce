/*
 * Holds the GLSL text for the path from scene to screen. The mesh and line shaders write linear
 * colour, and the mesh shader looks up the depth that the shadow shaders lay down. The bloom
 * shaders shrink and widen a source image, and the tone-mapping shader brings HDR colour into the
 * 0 to 1 range and can encode it as sRGB. The overlay shaders encode their own output instead. The
 * pieces are tied together by name alone: an output such as v_uv must keep its name and type in
 * both stages, and a helper must come before its caller in the joined text.
 */
#include "engine/render/shaders.hpp"

namespace engine::render_shaders {

// GLSL accepts a version directive only ahead of all other code, so this must be the first piece
// of each joined source. The other pieces carry no directive of their own.
const char* const kVersion = "#version 330 core\n";

// Instances carry the first three rows of their affine world transform. Normals go through
// the cofactor matrix (the inverse transpose times the determinant), which needs no inverse
// and stays right under non-uniform and mirroring scales.
const char* const kInstance = R"(
layout(location = 0) in vec3 a_position;
layout(location = 4) in vec4 i_row0;
layout(location = 5) in vec4 i_row1;
layout(location = 6) in vec4 i_row2;
uniform mat4 u_clip_from_world;
mat4 instance_matrix() {
  return transpose(mat4(i_row0, i_row1, i_row2, vec4(0.0, 0.0, 0.0, 1.0)));
}
)";

// Besides its transform an instance carries a colour that multiplies the material's and the
// rectangle of the textures that it shows.
const char* const kMeshVertex = R"(
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_tangent;
layout(location = 7) in vec4 i_color;
layout(location = 8) in vec4 i_uv_rect;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_tangent;
out vec4 v_color;
void main() {
  mat4 m = instance_matrix();
  vec4 world = m * vec4(a_position, 1.0);
  mat3 l = mat3(m);
  mat3 cof = mat3(cross(l[1], l[2]), cross(l[2], l[0]), cross(l[0], l[1]));
  float handed = dot(l[0], cof[0]) < 0.0 ? -1.0 : 1.0;
  v_world = world.xyz;
  v_normal = cof * a_normal * handed;
  v_tangent = vec4(l * a_tangent.xyz, a_tangent.w * handed);
  v_uv = mix(i_uv_rect.xy, i_uv_rect.zw, a_uv);
  v_color = i_color;
  gl_Position = u_clip_from_world * world;
}
)";

// The array sizes cap what one draw can use: 4 directional lights, 16 point lights, 2 shadow slots
// and 8 cascade layers. A slot takes the first cascade whose far bound reaches the fragment's
// depth along the camera's forward axis; past the last one the fragment counts as lit. Roughness
// is held at 0.089 or more, since squaring a smaller value makes the highlight's peak explode. A
// point light fades to zero at its range: at half of it the window is 1 - 1/16 = 0.9375, squared
// about 0.88, on top of the inverse square. Reflectance 0.5 gives a non-metal f0 of 0.04.
const char* const kMeshFragment = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_tangent;
in vec4 v_color;
out vec4 o_color;

const float PI = 3.14159265;
const int F_BASE_TEX = 1, F_MR_TEX = 2, F_NORMAL_TEX = 4, F_EMISSIVE_TEX = 8, F_UNLIT = 16,
          F_DOUBLE_SIDED = 32, F_FOG = 64;

uniform vec4 u_base_color;
uniform vec3 u_emissive;
uniform float u_metallic;
uniform float u_roughness;
uniform float u_reflectance;
uniform float u_clearcoat;
uniform float u_clearcoat_roughness;
uniform int u_flags;
uniform int u_alpha_mode;  // 0 opaque, 1 blend, 2 add, 3 premultiplied
uniform sampler2D u_base_tex;
uniform sampler2D u_mr_tex;
uniform sampler2D u_normal_tex;
uniform sampler2D u_emissive_tex;

uniform vec3 u_camera_pos;
uniform vec3 u_camera_forward;

uniform int u_dir_count;
uniform vec3 u_dir_to_light[4];
uniform vec3 u_dir_radiance[4];
uniform int u_dir_shadow[4];  // shadow slot or -1

uniform sampler2DArrayShadow u_shadow_map;
uniform int u_cascade_count[2];
uniform int u_layer_base[2];
uniform vec4 u_cascade_far[2];
uniform mat4 u_cascade_from_world[8];
uniform float u_cascade_texel[8];
uniform float u_depth_bias[2];
uniform float u_normal_bias[2];

uniform int u_point_count;
uniform vec4 u_point_pos_range[16];
uniform vec3 u_point_color[16];

uniform vec3 u_ambient;
uniform int u_env_on;
uniform float u_env_intensity;
uniform float u_env_spec_mips;
uniform samplerCube u_env_diffuse;
uniform samplerCube u_env_specular;

uniform int u_fog_on;
uniform vec4 u_fog_color;
uniform vec2 u_fog_range;

float d_ggx(float noh, float a) {
  float a2 = a * a;
  float f = (noh * a2 - noh) * noh + 1.0;
  return a2 / (PI * f * f);
}

float v_smith(float nov, float nol, float a) {
  float a2 = a * a;
  float gv = nol * sqrt(nov * nov * (1.0 - a2) + a2);
  float gl = nov * sqrt(nol * nol * (1.0 - a2) + a2);
  return 0.5 / max(gv + gl, 1e-5);
}

vec3 f_schlick(vec3 f0, float voh) {
  return f0 + (1.0 - f0) * pow(1.0 - voh, 5.0);
}

// Split-sum scale and bias of the specular environment, fitted analytically.
vec2 env_brdf(float nov, float roughness) {
  const vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
  const vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
  vec4 r = roughness * c0 + c1;
  float a004 = min(r.x * r.x, exp2(-9.28 * nov)) * r.x + r.y;
  return vec2(-1.04, 1.04) * a004 + r.zw;
}

float shadow(int slot, vec3 n, vec3 l) {
  float depth = dot(v_world - u_camera_pos, u_camera_forward);
  int count = u_cascade_count[slot];
  for (int c = 0; c < count; ++c) {
    if (depth > u_cascade_far[slot][c]) continue;
    int layer = u_layer_base[slot] + c;
    if (u_cascade_texel[layer] < 0.0) return 1.0;  // nothing casts into this cascade
    vec3 p = v_world + n * (u_normal_bias[slot] * u_cascade_texel[layer]) + l * u_depth_bias[slot];
    vec4 s = u_cascade_from_world[layer] * vec4(p, 1.0);
    vec3 t = s.xyz * 0.5 + 0.5;
    if (any(lessThan(t.xy, vec2(0.0))) || any(greaterThan(t.xy, vec2(1.0)))) return 1.0;
    return texture(u_shadow_map, vec4(t.xy, float(layer), min(t.z, 1.0)));
  }
  return 1.0;
}

vec3 lobe(vec3 n, vec3 v, vec3 l, vec3 f0, float a, vec3 diffuse, float cc, float cc_a) {
  vec3 h = normalize(l + v);
  float nol = clamp(dot(n, l), 0.0, 1.0);
  float nov = max(dot(n, v), 1e-4);
  float noh = clamp(dot(n, h), 0.0, 1.0);
  float voh = clamp(dot(v, h), 0.0, 1.0);
  vec3 f = f_schlick(f0, voh);
  vec3 specular = d_ggx(noh, a) * v_smith(nov, nol, a) * f;
  vec3 color = diffuse / PI + specular;
  if (cc > 0.0) {
    float fc = 0.04 + 0.96 * pow(1.0 - voh, 5.0);
    fc *= cc;
    float ccs = d_ggx(noh, cc_a) * (0.25 / max(voh * voh, 1e-4)) * fc;
    color = color * (1.0 - fc) + ccs;
  }
  return color * nol;
}

void main() {
  vec4 base = u_base_color * v_color;
  if ((u_flags & F_BASE_TEX) != 0) {
    vec4 tex = texture(u_base_tex, v_uv);
    // A premultiplied colour takes the texture's straight alpha into its colour as well.
    if (u_alpha_mode == 3) base *= vec4(tex.rgb * tex.a, tex.a);
    else base *= tex;
  }
  vec3 color;
  if ((u_flags & F_UNLIT) != 0) {
    color = base.rgb;
  } else {
    float metallic = u_metallic;
    float perceptual = u_roughness;
    if ((u_flags & F_MR_TEX) != 0) {
      vec4 mr = texture(u_mr_tex, v_uv);
      perceptual *= mr.g;
      metallic *= mr.b;
    }
    perceptual = clamp(perceptual, 0.089, 1.0);
    float a = perceptual * perceptual;
    vec3 n = normalize(v_normal);
    if ((u_flags & F_DOUBLE_SIDED) != 0 && !gl_FrontFacing) n = -n;
    vec3 geometric_n = n;
    if ((u_flags & F_NORMAL_TEX) != 0 && dot(v_tangent.xyz, v_tangent.xyz) > 0.0) {
      vec3 t = normalize(v_tangent.xyz - n * dot(n, v_tangent.xyz));
      vec3 b = cross(n, t) * v_tangent.w;
      vec3 m = texture(u_normal_tex, v_uv).xyz * 2.0 - 1.0;
      n = normalize(mat3(t, b, n) * m);
    }
    vec3 v = normalize(u_camera_pos - v_world);
    vec3 diffuse = base.rgb * (1.0 - metallic);
    vec3 f0 = 0.16 * u_reflectance * u_reflectance * (1.0 - metallic) + base.rgb * metallic;
    float cc = u_clearcoat;
    float cc_perceptual = clamp(u_clearcoat_roughness, 0.089, 1.0);
    float cc_a = cc_perceptual * cc_perceptual;

    color = vec3(0.0);
    for (int i = 0; i < u_dir_count; ++i) {
      vec3 l = u_dir_to_light[i];
      float vis = 1.0;
      if (u_dir_shadow[i] >= 0 && dot(geometric_n, l) > 0.0) vis = shadow(u_dir_shadow[i], geometric_n, l);
      if (vis > 0.0) color += u_dir_radiance[i] * vis * lobe(n, v, l, f0, a, diffuse, cc, cc_a);
    }
    for (int i = 0; i < u_point_count; ++i) {
      vec3 d = u_point_pos_range[i].xyz - v_world;
      float dist2 = max(dot(d, d), 1e-4);
      float range = u_point_pos_range[i].w;
      float fall = clamp(1.0 - (dist2 * dist2) / (range * range * range * range), 0.0, 1.0);
      vec3 l = d * inversesqrt(dist2);
      color += u_point_color[i] * (fall * fall / dist2) * lobe(n, v, l, f0, a, diffuse, cc, cc_a);
    }
    float nov = max(dot(n, v), 1e-4);
    vec2 ab = env_brdf(nov, perceptual);
    vec3 spec_scale = f0 * ab.x + ab.y;
    color += u_ambient * (diffuse + spec_scale);
    if (u_env_on != 0) {
      vec3 r = reflect(-v, n);
      vec3 irr = texture(u_env_diffuse, n).rgb;
      vec3 rad = textureLod(u_env_specular, r, perceptual * u_env_spec_mips).rgb;
      color += (irr * diffuse + rad * spec_scale) * u_env_intensity;
    }
    vec3 emissive = u_emissive;
    if ((u_flags & F_EMISSIVE_TEX) != 0) emissive *= texture(u_emissive_tex, v_uv).rgb;
    color += emissive;
  }
  if (u_fog_on != 0 && (u_flags & F_FOG) != 0) {
    float dist = length(v_world - u_camera_pos);
    float f = clamp((dist - u_fog_range.x) / max(u_fog_range.y - u_fog_range.x, 1e-4), 0.0, 1.0);
    // A premultiplied item fades towards the fog's colour at its own coverage: an additive
    // one (alpha 0) fades out.
    vec3 fog = u_alpha_mode == 3 ? u_fog_color.rgb * base.a : u_fog_color.rgb;
    color = mix(color, fog, f * u_fog_color.a);
  }
  if (u_alpha_mode == 3) {
    o_color = vec4(color, base.a);
  } else if (u_alpha_mode == 2) {
    o_color = vec4(color * base.a, 0.0);
  } else if (u_alpha_mode == 1) {
    o_color = vec4(color, base.a);
  } else {
    o_color = vec4(color, 1.0);
  }
}
)";

// Uses the same instance_matrix as the mesh shader, so a caster's depth lies where its surface is
// drawn. Here u_clip_from_world has to hold the light's matrix for the cascade being filled, not
// the camera's. Nothing is passed on, because the fragment stage reads no inputs.
const char* const kShadowVertex = R"(
void main() { gl_Position = u_clip_from_world * (instance_matrix() * vec4(a_position, 1.0)); }
)";

// Empty because the fragment's depth is written without any shader output. No texture is read and
// nothing is discarded, so a see-through part of a caster's texture leaves the same depth as a
// solid part.
const char* const kShadowFragment = R"(
void main() {}
)";

// The bias changes z alone, so a line keeps its place on screen. Mixing toward a multiple of w,
// not a constant, gives the same depth after the divide at every distance: with bias -1 it is
// -0.9999 for near and far points alike. With bias -0.5, a point at z 0.8 and w 1 moves to about
// -0.1. Bias 0 takes the second branch and leaves z as it was. The value should stay within -1 to
// 1, since mix extrapolates beyond that and can push points out of the clip volume.
const char* const kLineVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_color;
uniform mat4 u_clip_from_world;
uniform float u_depth_bias;
out vec4 v_color;
void main() {
  vec4 c = u_clip_from_world * vec4(a_position, 1.0);
  // Negative bias pulls toward the near plane (-1 draws in front of everything), positive
  // pushes toward the far plane. The pull stops a hair inside the near plane: on the plane
  // itself the clipper cuts pieces out of the lines, and a point behind the camera stays
  // outside it.
  if (u_depth_bias < 0.0) c.z = mix(c.z, -0.9999 * c.w, -u_depth_bias);
  else c.z = mix(c.z, c.w, u_depth_bias);
  gl_Position = c;
  v_color = a_color;
}
)";

// Writes the interpolated colour as it is, still linear and without lighting or fog. Any tone
// mapping or sRGB encoding is left to a later pass.
const char* const kLineFragment = R"(
in vec4 v_color;
out vec4 o_color;
void main() { o_color = v_color; }
)";

// The clamp comes first because pow is undefined for negative bases. Both curves are computed, and
// step picks one for each channel: the straight part below 0.0031308, the power curve from there
// on. They meet at about 0.0404, so there is no visible jump. A linear 0.5 becomes about 0.735.
// Alpha is not part of the argument, as it must stay linear.
const char* const kSrgb = R"(
vec3 to_srgb(vec3 c) {
  c = clamp(c, 0.0, 1.0);
  return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}
)";

// Needs no vertex buffer: a draw of three vertices makes one triangle that covers the screen. IDs
// 0, 1 and 2 give the uv corners (0,0), (2,0) and (0,2), which land at (-1,-1), (3,-1) and (-1,3)
// in clip space. The part outside the screen is clipped away, and v_uv runs from 0 to 1 over the
// rest. A single triangle also has no diagonal seam, as two would.
const char* const kFullscreenVertex = R"(
out vec2 v_uv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  v_uv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// AgX: the scene's colour goes into a slightly desaturated working space, is encoded on a
// log2 scale of 16.5 stops around middle grey and shaped by a sigmoid, then returned to the
// display primaries. The polynomial is a fit of the sigmoid.
const char* const kTonemapFragment = R"(
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_hdr;
uniform int u_tonemap;  // 0 none, 1 AgX
uniform int u_encode_srgb;
uniform int u_keep_alpha;

vec3 agx(vec3 c) {
  const mat3 inset = mat3(0.856627153315983, 0.137318972929847, 0.11189821299995,
                          0.0951212405381588, 0.761241990602591, 0.0767994186031903,
                          0.0482516061458583, 0.101439036467562, 0.811302368396859);
  const mat3 outset = mat3(1.1271005818144368, -0.1413297634984383, -0.14132976349843826,
                           -0.11060664309660323, 1.157823702216272, -0.11060664309660294,
                           -0.016493938717834573, -0.016493938717834257, 1.2519364065950405);
  const float min_ev = -12.47393;
  const float max_ev = 4.026069;
  c = inset * max(c, vec3(0.0));
  c = clamp(log2(max(c, vec3(1e-10))), min_ev, max_ev);
  c = (c - min_ev) / (max_ev - min_ev);
  vec3 x2 = c * c;
  vec3 x4 = x2 * x2;
  c = 15.5 * x4 * x2 - 40.14 * x4 * c + 31.96 * x4 - 6.868 * x2 * c + 0.4298 * x2 +
      0.1191 * c - 0.00232;
  c = outset * c;
  return pow(clamp(c, 0.0, 1.0), vec3(2.2));
}


void main() {
  vec4 hdr = texture(u_hdr, v_uv);
  vec3 c = u_tonemap == 1 ? agx(hdr.rgb) : clamp(hdr.rgb, 0.0, 1.0);
  if (u_encode_srgb != 0) c = to_srgb(c);
  o_color = vec4(c, u_keep_alpha != 0 ? hdr.a : 1.0);
}
)";

// Four bilinear taps one texel off centre: a 4 x 4 box of the larger level. The first step
// weights each tap by 1 / (1 + luminance) so that single very bright pixels do not flicker,
// and applies the soft threshold.
const char* const kBloomDownFragment = R"(
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_src;
uniform vec2 u_texel;
uniform int u_first;
uniform vec4 u_threshold;  // threshold, knee, 2 knee, 0.25 / knee
vec3 tap(vec2 o) {
  vec3 c = texture(u_src, v_uv + o * u_texel).rgb;
  return c;
}
float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }
void main() {
  vec3 a = tap(vec2(-1.0, -1.0)), b = tap(vec2(1.0, -1.0));
  vec3 c = tap(vec2(-1.0, 1.0)), d = tap(vec2(1.0, 1.0));
  vec3 sum;
  if (u_first != 0) {
    float wa = 1.0 / (1.0 + luma(a)), wb = 1.0 / (1.0 + luma(b));
    float wc = 1.0 / (1.0 + luma(c)), wd = 1.0 / (1.0 + luma(d));
    sum = (a * wa + b * wb + c * wc + d * wd) / (wa + wb + wc + wd);
    if (u_threshold.x > 0.0) {
      float br = max(sum.r, max(sum.g, sum.b));
      float soft = clamp(br - u_threshold.x + u_threshold.y, 0.0, u_threshold.z);
      soft = soft * soft * u_threshold.w;
      float contribution = max(soft, br - u_threshold.x) / max(br, 1e-5);
      sum *= contribution;
    }
  } else {
    sum = (a + b + c + d) * 0.25;
  }
  o_color = vec4(sum, 1.0);
}
)";

// Relies on linear filtering of u_src: each tap half a texel off already averages four texels.
// With u_texel set to one source texel and v_uv on a texel's centre, the four taps add up to a 3 x
// 3 tent with weights 1/4 in the middle, 1/8 at the sides and 1/16 at the corners. This hides the
// blocks of the smaller level. Alpha is written as 1, so it carries no blend factor.
const char* const kBloomUpFragment = R"(
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D u_src;
uniform vec2 u_texel;
void main() {
  vec3 s = texture(u_src, v_uv + vec2(-0.5, -0.5) * u_texel).rgb;
  s += texture(u_src, v_uv + vec2(0.5, -0.5) * u_texel).rgb;
  s += texture(u_src, v_uv + vec2(-0.5, 0.5) * u_texel).rgb;
  s += texture(u_src, v_uv + vec2(0.5, 0.5) * u_texel).rgb;
  o_color = vec4(s * 0.25, 1.0);
}
)";

// Positions are in window pixels from the top left with y down, so y is flipped on the way to clip
// space. In an 800 x 600 window the point (200, 150) lands at (-0.5, 0.5). The pixel position is
// also passed on so that the fragment stage can compare it with a_clip in the same units. The clip
// rectangle is interpolated like any other output, so all corners of a quad must carry the same
// one. u_window must not be zero.
const char* const kOverlayVertex = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_clip;
uniform vec2 u_window;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_clip;
out vec2 v_pixel;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_clip = a_clip;
  v_pixel = a_position;
  gl_Position = vec4(a_position.x / u_window.x * 2.0 - 1.0, 1.0 - a_position.y / u_window.y * 2.0,
                     0.0, 1.0);
}
)";

// The clip test is half open: with edges at 10 and 20, pixel centres from 10.5 to 19.5 pass, and
// rectangles that share an edge do not both draw a pixel. Vertex colour and texture are multiplied
// before the encoding, since to_srgb expects linear input. Alpha is left straight and the colour
// is not multiplied by it, so the blend has to do that.
const char* const kOverlayFragment = R"(
in vec2 v_uv;
in vec4 v_color;
in vec4 v_clip;
in vec2 v_pixel;
out vec4 o_color;
uniform sampler2D u_tex;
void main() {
  if (v_pixel.x < v_clip.x || v_pixel.y < v_clip.y || v_pixel.x >= v_clip.z ||
      v_pixel.y >= v_clip.w) discard;
  vec4 c = v_color * texture(u_tex, v_uv);
  o_color = vec4(to_srgb(c.rgb), c.a);
}
)";

}  // namespace engine::render_shaders
