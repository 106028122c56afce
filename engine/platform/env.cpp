/*
 * Reads environment variables as optional strings; a set but empty variable yields an empty
 * string, not nothing.
 */
#include "engine/platform/env.hpp"

#include <cstdlib>

#include "engine/platform/text.hpp"

namespace engine::platform {

std::optional<std::string> env_var(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  std::string text(value);
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

}  // namespace engine::platform
