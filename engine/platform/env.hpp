#pragma once
#include <optional>
#include <string>

namespace engine::platform {

// The environment variable's value, or nothing when it is unset or not valid UTF-8.
std::optional<std::string> env_var(const char* name);

}  // namespace engine::platform
