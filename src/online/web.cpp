#include "online/web.hpp"

#include "engine/platform/env.hpp"
#include "util/version.hpp"

namespace online {

std::string server_base_url() {
  std::string base = engine::platform::env_var("VANTORQUEL_SERVER").value_or(kDefaultServer);
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

std::string user_agent() {
  return "Vantorquel/" + std::string(util::kProgramVersion);
}

engine::platform::HttpConfig online_http_config() {
  engine::platform::HttpConfig config;
  config.connect_timeout_ms = 5000;
  config.overall_timeout_ms = 30000;
  config.user_agent = user_agent();
  return config;
}

engine::platform::HttpAgent online_http_agent() {
  return engine::platform::HttpAgent(online_http_config());
}

}  // namespace online
