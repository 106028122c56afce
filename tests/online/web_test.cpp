/*
 * Pins how the server address is read from the environment and which settings the online HTTP
 * agent carries, the latter against a fake web server that records its requests.
 */
#include "online/web.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "support/fake_web_server.hpp"

namespace {

TEST(ServerBaseUrl, VariableWithoutTrailingSlashesElseTheDefault) {
  const std::pair<const char*, std::string> cases[] = {
      {"https://spiel.example///", "https://spiel.example"},
      {"https://spiel.example/pfad/", "https://spiel.example/pfad"},
      {" https://mit-blank.example ", " https://mit-blank.example "},
      {"///", ""},
      {"", ""},
      {"\xff", online::kDefaultServer},  // not UTF-8: as if unset
  };
  // Each pass overwrites the value of the pass before. "///" loses all its slashes and gives an
  // empty address, so an empty result does not fall back to the default.
  for (const auto& [value, want] : cases) {
    ::setenv("VANTORQUEL_SERVER", value, 1);
    EXPECT_EQ(online::server_base_url(), want) << value;
  }
  ::unsetenv("VANTORQUEL_SERVER");
  EXPECT_EQ(online::server_base_url(), online::kDefaultServer);
  // rfind with position 0 can match only at the very start, so this tests a prefix.
  EXPECT_EQ(std::string(online::kDefaultServer).rfind("https://", 0), 0u);
}

TEST(OnlineAgent, SendsTheProgramAsUserAgentWithItsTimeOuts) {
  const engine::platform::HttpConfig config = online::online_http_config();
  EXPECT_EQ(config.connect_timeout_ms, 5000);
  EXPECT_EQ(config.overall_timeout_ms, 30000);
  vq_test::FakeWebServer server;
  server.on("GET", "/updates/latest.txt",
            vq_test::FakeReply{200, "version=0.15", "text/plain", {}, {}});
  auto agent = online::online_http_agent();
  auto r = agent.get(server.base_url() + "/updates/latest.txt");
  ASSERT_TRUE(r.ok()) << r.error().text;
  EXPECT_EQ(server.requests().at(0).header("User-Agent"), "Vantorquel/0.14.2");
}

}  // namespace
