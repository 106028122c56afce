/*
 * Converts colour components between sRGB encoding and linear light, using the straight segment
 * near black and the power curve above it, and leaves alpha alone.
 */
#include "engine/render/material.hpp"

#include <cmath>

namespace engine {

float srgb_to_linear(float c) {
  if (c <= 0.04045f) return c / 12.92f;
  return static_cast<float>(std::pow((static_cast<double>(c) + 0.055) / 1.055, 2.4));
}

float linear_to_srgb(float c) {
  if (c <= 0.0031308f) return c * 12.92f;
  return static_cast<float>(1.055 * std::pow(static_cast<double>(c), 1.0 / 2.4) - 0.055);
}

glm::vec4 srgb(float r, float g, float b, float a) {
  return {srgb_to_linear(r), srgb_to_linear(g), srgb_to_linear(b), a};
}

}  // namespace engine
