// Every cleaner of text that reaches the screen from another machine or a file drops the
// characters that turn around the direction in which text is shown, as it drops the other
// control characters, and keeps the text around them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "chat/chat.hpp"
#include "chat/editing.hpp"
#include "maps/map_text.hpp"
#include "net/session.hpp"
#include "online/web.hpp"
#include "settings/settings.hpp"
#include "ui/state.hpp"
#include "util/unicode.hpp"

namespace {

// The name line a map file gets for a map of that name.
std::string written_map_name(std::string_view name) {
  maps::MapDef map;
  map.name = std::string(name);
  const std::string text = maps::write_map_file(map);
  const std::size_t at = text.find("name=") + 5;
  return text.substr(at, text.find('\n', at) - at);
}

TEST(OutsideText, EveryCleanerDropsTheTextDirectionControls) {
  using Cleaner = std::function<std::string(std::string_view)>;
  const std::pair<const char*, Cleaner> cleaners[] = {
      {"util::screen_text", [](std::string_view t) { return util::screen_text(t); }},
      {"ui::screen_text", [](std::string_view t) { return ui::screen_text(t); }},
      {"online::shown_text", [](std::string_view t) { return online::shown_text(t, 64); }},
      {"net::clean_peer_text", [](std::string_view t) { return net::clean_peer_text(t, 64); }},
      {"settings::sanitize_player_name",
       [](std::string_view t) { return settings::sanitize_player_name(t); }},
      {"chat::insert_text",
       [](std::string_view t) {
         chat::ChatState chat;
         chat::insert_text(chat, t);
         return chat.input;
       }},
      {"maps::write_map_file", written_map_name},
  };
  for (char32_t bidi : {0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069}) {
    std::string text = "Ab";
    util::append_utf8(text, bidi);
    text += "Cd";
    for (const auto& [name, clean] : cleaners) {
      const std::string out = clean(text);
      std::string shown;
      for (std::size_t pos = 0; pos < out.size();) {
        const char32_t cp = util::next_code_point(out, pos);
        EXPECT_FALSE((cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069))
            << name << " U+" << std::hex << static_cast<std::uint32_t>(bidi);
        if (cp != U' ') util::append_utf8(shown, cp);
      }
      EXPECT_NE(shown.find("AbCd"), std::string::npos)
          << name << " U+" << std::hex << static_cast<std::uint32_t>(bidi) << ": " << out;
    }
  }
}

}  // namespace
