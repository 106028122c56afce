// The panel as the game builds it, laid out in the 1600 × 900 window: what the web library
// says about a failed request is drawn inside the panel like the players' lines.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/ui.hpp"
#include "lobbychat/lan_page_chat.hpp"
#include "lobbychat/lobbychat.hpp"
#include "settings/test_env.hpp"

namespace {

using namespace engine::ui;
using engine::Entity;
using lobbychat::LobbyChat;
using lobbychat::LobbyMsg;

struct PanelApp {
  settings_test::TempAppData appdata;
  settings_test::ScopedEnv devshot{"VANTORQUEL_DEVSHOT", std::nullopt};
  settings_test::ScopedEnv devchat{"VANTORQUEL_DEVCHAT", std::nullopt};
  engine::App app;

  explicit PanelApp(float scale) {
    ui_plugin(app, std::string(VQ_SOURCE_DIR) + "/assets");
    lobbychat_test::add_lan_page_chat(app, lobbychat_test::silent_chat());
    engine::World& w = app.world();
    w.resource<UiWindow>() = UiWindow{1600.0f, 900.0f, 1.0f, {}};
    w.resource<UiScale>().value = scale;
  }

  void fail_with(const std::string& text) {
    lobbychat::lobby_chat_sender(app.world().resource<LobbyChat>()).send({LobbyMsg::Error{text}});
    app.update(0.1f);
  }

  Entity marked_panel() {
    Entity found{};
    for (auto [e, marker] : app.world().query<Entity, const lobbychat::ChatPanel>()) found = e;
    return found;
  }
};

std::string show(const Rect& r) {
  return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) +
         " × " + std::to_string(r.h) + ")";
}

// Failures as the web library words them: a sentence with blanks, and an address that has
// none to break at.
TEST(LobbyChatPanel, AnOutsideErrorLineStaysInsideThePanel) {
  const std::string errors[] = {
      "Chat nicht erreichbar: Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't "
      "connect to server",
      "Chat nicht erreichbar: http://vantorquel.example.org:8080/api/lobby/chat/lesen?seit="
      "18446744073709551615&ort=lobby&id=0123456789abcdef0123456789abcdef",
  };
  for (const float scale : {1.0f, 1.5f}) {
    for (const std::string& error : errors) {
      SCOPED_TRACE(std::to_string(scale) + " " + error);
      PanelApp p(scale);
      p.app.update(0.1f);
      p.fail_with(error);
      engine::World& w = p.app.world();
      ASSERT_EQ(w.resource<LobbyChat>().error_text, error);

      const Entity panel = p.marked_panel();
      const ComputedNode* node = w.get<ComputedNode>(panel);
      ASSERT_TRUE(node != nullptr && node->displayed);
      const Rect inside = node->content;
      EXPECT_LE(node->rect.x + node->rect.w, 1600.0f);
      std::size_t glyphs = 0;
      float right = 0.0f;
      for (const Quad& q : ui_quads(w)) {
        if (q.texture != QuadTexture::Glyphs) continue;
        ++glyphs;
        right = std::max(right, q.x1);
        EXPECT_GE(q.x0, inside.x);
        EXPECT_GE(q.y0, inside.y);
        EXPECT_LE(q.y1, inside.y + inside.h);
      }
      EXPECT_LE(right, inside.x + inside.w)
          << "text reaches " << right << ", panel " << show(inside);
      // The title, the empty chat's line, the error's beginning, the field and the button.
      EXPECT_GT(glyphs, 100u);
    }
  }
}

}  // namespace
