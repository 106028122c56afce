#pragma once
// GLSL 3.30 sources of the renderer's programs. A program's source is the version line, the
// shared pieces it needs, then its own part: kInstance before the mesh and shadow vertex
// shaders, kSrgb before the tone-mapping and overlay fragment shaders.

namespace engine::render_shaders {

extern const char* const kVersion;
extern const char* const kInstance;
extern const char* const kSrgb;
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
extern const char* const kLineVertex;
extern const char* const kLineFragment;
extern const char* const kFullscreenVertex;
extern const char* const kTonemapFragment;
extern const char* const kBloomDownFragment;
extern const char* const kBloomUpFragment;
extern const char* const kOverlayVertex;
extern const char* const kOverlayFragment;

}  // namespace engine::render_shaders
