#pragma once
// GLSL 3.30 sources of the renderer's programs.

namespace engine::render_shaders {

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
