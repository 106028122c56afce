/*
 * Runs the lobby chat's systems frame by frame in a headless world and checks what they show,
 * store and ask of their workers. A test changes the settings, menu page, network role or game
 * phase, or queues keys and clicks, and then calls frame(), which steps the systems by a chosen
 * time. Worker calls end up in Calls; replies come from post(), which uses the chat's real
 * channel, so they take effect in the following frame. A read counts as running until such a reply
 * is posted, so a test that wants further reads has to answer the earlier one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/input.hpp"
#include "lobbychat/lobbychat.hpp"
#include "net/state.hpp"
#include "settings/screen.hpp"
#include "settings/settings.hpp"
#include "settings/test_env.hpp"
#include "sim/game_res.hpp"
#include "ui/actions.hpp"
#include "ui/state.hpp"

namespace {

using namespace engine::ui;
using engine::Entity;
using engine::Key;
using engine::KeyCode;
using lobbychat::LobbyChat;
using lobbychat::LobbyLine;
using lobbychat::LobbyMsg;

const std::string kId = "0123456789abcdef0123456789abcdef";

// What the chat asked its workers to do.
struct Calls {
  std::vector<std::string> pings;  // the ort words
  std::vector<std::uint64_t> reads;
  std::vector<std::string> sends;  // "id|name|line"
};

// A headless world with the chat's resources and the panel's marked nodes; workers are
// recorded instead of started, and their messages are posted by the test.
struct ChatWorld {
  // Built before the world and destroyed after it: the settings folder is a temporary one and the
  // developer variables are unset by the time the first frame runs.
  settings_test::TempAppData appdata;
  settings_test::ScopedEnv devshot{"VANTORQUEL_DEVSHOT", std::nullopt};
  settings_test::ScopedEnv devchat{"VANTORQUEL_DEVCHAT", std::nullopt};
  engine::World w;
  std::shared_ptr<Calls> calls = std::make_shared<Calls>();
  Entity panel, lines, input, counter, field, send;

  ChatWorld() {
    w.insert_resource(sim::Phase::Menu);
    w.insert_resource(ui::default_ui_state({}));
    settings::Settings s = settings::default_settings();
    s.name = "Testerin";
    s.online_id = kId;
    w.insert_resource(std::move(s));
    w.init_resource<settings::SettingsOpen>();
    w.init_resource<net::Net>();
    w.init_resource<engine::Time>();
    w.init_resource<engine::Input>();
    w.init_resource<InteractionChanges>();
    LobbyChat chat;
    chat.workers.ping = [c = calls](lobbychat::LobbySender, std::string, std::string,
                                    std::string ort) { c->pings.push_back(ort); };
    chat.workers.read = [c = calls](lobbychat::LobbySender, std::uint64_t seit) {
      c->reads.push_back(seit);
    };
    chat.workers.send = [c = calls](lobbychat::LobbySender, std::string id, std::string name,
                                    std::string line) {
      c->sends.push_back(id + "|" + name + "|" + line);
    };
    w.insert_resource(std::move(chat));

    // The panel starts undisplayed and the counter hidden, so seeing them later proves that the
    // system turned them on.
    Style hidden;
    hidden.display = Display::None;
    panel = w.spawn(Node(hidden), lobbychat::ChatPanel{});
    lines = w.spawn(Node(), Text(TextBlock{{TextSpan{}}}), lobbychat::ChatLines{});
    input = w.spawn(Node(), Text(TextBlock{{TextSpan{}}}), lobbychat::ChatInputText{});
    counter = w.spawn(Node(), Text(TextBlock{{TextSpan{}}}), Visibility::Hidden,
                      lobbychat::OnlineCounter{});
    field = w.spawn(Node(), Button{}, ButtonState{}, BorderColor{color(1, 0.54f, 0.12f, 0.5f)},
                    lobbychat::ChatInputField{});
    send = w.spawn(Node(), Button{}, ButtonState{}, lobbychat::ChatSendButton{});
  }

  LobbyChat& chat() { return w.resource<LobbyChat>(); }
  settings::Settings& settings() { return w.resource<settings::Settings>(); }
  ui::UiState& ui() { return w.resource<ui::UiState>(); }
  engine::Input& in() { return w.resource<engine::Input>(); }

  // One frame in the order these tests rely on: the chat's input runs ahead of ip_typing, which
  // must type nothing while the chat has the keyboard. begin_frame and the clearing come last, or
  // the same keys and clicks would be handled again in the next frame. With the default step ten
  // frames make one second.
  void frame(float dt = 0.1f) {
    w.resource<engine::Time>().delta = dt;
    lobbychat::lobby_chat_input(w);
    lobbychat::lobby_chat_system(w);
    ui::ip_typing(w);
    in().begin_frame();
    w.resource<InteractionChanges>().entities.clear();
  }
  void post(LobbyMsg msg) { lobbychat::lobby_chat_sender(chat()).send(std::move(msg)); }

  std::string text_of(Entity e) { return w.get<Text>(e)->spans.at(0).text; }
  bool panel_shown() { return w.get<Node>(panel)->display == Display::Flex; }
  bool counter_shown() { return *w.get<Visibility>(counter) != Visibility::Hidden; }

  // The physical key is KeyA for each event, so the systems have to go by the logical key and the
  // typed text.
  void key(Key k, std::string typed = {}) {
    in().key_events.push_back({KeyCode::KeyA, k, typed, true, false, typed});
  }
  void type(const std::string& text) { key(Key::Character, text); }
  void click(Entity on) {
    in().mouse.press(engine::MouseButton::Left);
    for (Entity e : {field, send}) {
      w.get<ButtonState>(e)->state = e == on ? Interaction::Pressed : Interaction::None;
    }
    // The change list names just the send button; a click on the field has to be noticed from its
    // state and the mouse press. frame() empties the list, so one click sends once.
    if (on == send) w.resource<InteractionChanges>().entities.push_back(send);
  }
  void release() {
    in().mouse.release(engine::MouseButton::Left);
    for (Entity e : {field, send}) w.get<ButtonState>(e)->state = Interaction::None;
  }
};

TEST(LobbyChatSystem, PresenceEverywhereReadsOnlyOnTheLanPage) {
  ChatWorld cw;
  cw.frame();
  EXPECT_EQ(cw.calls->pings, std::vector<std::string>{"menue"});
  EXPECT_TRUE(cw.calls->reads.empty());
  EXPECT_FALSE(cw.panel_shown());
  EXPECT_FALSE(cw.counter_shown());

  cw.ui().menu_tab = 2;
  cw.frame();
  // With no line known yet the first read asks since 0. Thirty more frames, 3 s, add none while it
  // is unanswered.
  EXPECT_EQ(cw.calls->reads, std::vector<std::uint64_t>{0});
  EXPECT_TRUE(cw.panel_shown());
  EXPECT_EQ(cw.text_of(cw.lines), "Noch keine Nachrichten – sag hallo!");
  EXPECT_EQ(cw.text_of(cw.input), "Hier klicken und schreiben …");

  // A read in flight skips the next poll; an answer lets the one after it through.
  for (int i = 0; i < 30; ++i) cw.frame();
  EXPECT_EQ(cw.calls->reads.size(), 1u);
  cw.post({LobbyMsg::Lines{{{"Anna", "Hallo", 5}}, 1}});
  cw.frame();
  EXPECT_EQ(cw.text_of(cw.counter), "● 1 Spieler online");
  EXPECT_TRUE(cw.counter_shown());
  for (int i = 0; i < 25; ++i) cw.frame();
  EXPECT_EQ(cw.calls->reads, (std::vector<std::uint64_t>{0, 5}));

  // A lobby's set-up takes the whole page: the panel steps aside and stops reading.
  for (const net::NetRole role : {net::NetRole::HostLobby, net::NetRole::GuestLobby}) {
    cw.w.resource<net::Net>().role = role;
    cw.frame();
    EXPECT_FALSE(cw.panel_shown());
    for (int i = 0; i < 30; ++i) cw.frame();
    EXPECT_EQ(cw.calls->reads.size(), 2u);
  }
  cw.w.resource<net::Net>().role = net::NetRole::Idle;
  cw.frame();
  EXPECT_TRUE(cw.panel_shown());

  // Presence every 60 s wherever the player is.
  cw.ui().menu_tab = 1;
  cw.w.resource<net::Net>().role = net::NetRole::HostLobby;
  // 121 frames have run so far, about 12 s. The 60 s mark after the first ping therefore falls
  // into these 600 frames and the 120 s mark into the next 600, one ping each. The word is chosen
  // when the ping goes out: the role is still HostLobby in the second stretch, but the running
  // match wins and gives spiel.
  for (int i = 0; i < 600; ++i) cw.frame();
  cw.w.resource<sim::Phase>() = sim::Phase::Playing;
  for (int i = 0; i < 600; ++i) cw.frame();
  EXPECT_EQ(cw.calls->pings, (std::vector<std::string>{"menue", "lobby", "spiel"}));
  EXPECT_FALSE(cw.counter_shown()) << "the counter belongs to the menus";
  EXPECT_FALSE(cw.panel_shown());
}

TEST(LobbyChatSystem, SwitchedOffItHidesEverythingAndOnAgainItAnnouncesAtOnce) {
  ChatWorld cw;
  cw.ui().menu_tab = 2;
  cw.frame();
  cw.post({LobbyMsg::Online{4}});
  cw.frame();
  EXPECT_TRUE(cw.counter_shown());

  cw.settings().lobby_chat = false;
  cw.frame();
  EXPECT_FALSE(cw.counter_shown());
  EXPECT_FALSE(cw.panel_shown());
  // The count is dropped, not just hidden, so switching on again cannot show the old 4.
  EXPECT_EQ(cw.chat().online_count, std::nullopt);
  EXPECT_EQ(cw.text_of(cw.counter), "");

  cw.settings().lobby_chat = true;
  cw.frame();
  // Just four frames, 0.4 s, have passed, so the second ping comes from the switch and not from
  // the 60 s interval.
  EXPECT_EQ(cw.calls->pings.size(), 2u);

  // The settings window hides the panel too.
  cw.w.resource<settings::SettingsOpen>().open = true;
  cw.frame();
  EXPECT_FALSE(cw.panel_shown());
}

TEST(LobbyChatSystem, ShortIdentitiesAreReplacedAndSaved) {
  // Sixteen characters are the shortest identity that is kept: 15 digits are replaced, 16 stay.
  const struct {
    std::string id;
    bool replaced;
  } cases[] = {{"", true}, {"0123456789abcde", true}, {"0123456789abcdef", false}, {kId, false}};
  for (const auto& c : cases) {
    ChatWorld cw;
    cw.settings().online_id = c.id;
    cw.frame();
    const std::string now = cw.settings().online_id;
    if (c.replaced) {
      EXPECT_TRUE(now.size() == 32 &&
                  now.find_first_not_of("0123456789abcdef") == std::string::npos)
          << now;
      EXPECT_EQ(settings::load_settings().online_id, now) << "saved";
    } else {
      EXPECT_EQ(now, c.id);
      EXPECT_FALSE(std::filesystem::exists(cw.appdata.file()));
    }
  }
}

TEST(LobbyChatSystem, KeepsNewerLinesOnlyTheNewestFiftyAndShowsSeven) {
  ChatWorld cw;
  cw.ui().menu_tab = 2;
  cw.frame();
  // A line counts as new only above the highest number so far, and that number rises within a
  // batch: 5 is taken, 3 behind it is dropped, and so is 4 from the next message.
  cw.post({LobbyMsg::Lines{{{"A", "fünf", 5}, {"B", "drei", 3}}, std::nullopt}});
  cw.post({LobbyMsg::Lines{{{"C", "vier", 4}}, std::nullopt}});
  cw.frame();
  ASSERT_EQ(cw.chat().lines.size(), 1u);
  EXPECT_EQ(cw.chat().lines[0].id, 5u);
  EXPECT_EQ(cw.chat().last_id, 5u);

  std::vector<LobbyLine> many;
  // Numbers 6 to 64 are 59 lines, 60 with the 5 already kept. Fifty stay, so the ten oldest go, 5
  // to 14, and 15 is the first.
  for (std::uint64_t id = 6; id < 65; ++id)
    many.push_back({"P", "Zeile " + std::to_string(id), id});
  cw.post({LobbyMsg::Lines{many, std::nullopt}});
  cw.frame();
  ASSERT_EQ(cw.chat().lines.size(), lobbychat::kKeptLines);
  EXPECT_EQ(cw.chat().lines.front().id, 15u);
  std::string want;
  for (int id = 58; id < 65; ++id)
    want += (id > 58 ? "\n" : "") + std::string("P: Zeile ") + std::to_string(id);
  EXPECT_EQ(cw.text_of(cw.lines), want);
}

TEST(LobbyChatSystem, ErrorsShowBelowTheLinesUntilAGoodOutcome) {
  ChatWorld cw;
  cw.ui().menu_tab = 2;
  cw.frame();
  cw.post({LobbyMsg::Error{"Chat nicht erreichbar: weg\t(0)"}});
  cw.frame();
  EXPECT_EQ(cw.text_of(cw.lines),
            "Noch keine Nachrichten – sag hallo!\n(Chat nicht erreichbar: weg (0))");
  EXPECT_FALSE(cw.chat().reading) << "an error lets the next read start";

  // The good outcome removes the error line and asks for a read, which the next frame has started.
  cw.post({LobbyMsg::Sent{}});
  cw.frame();
  EXPECT_EQ(cw.text_of(cw.lines), "Noch keine Nachrichten – sag hallo!");
  cw.frame();
  EXPECT_EQ(cw.calls->reads.size(), 2u) << "a sent line is read back at once";
}

TEST(LobbyChatSystem, ServerTextsAreCleanedAndCapped) {
  ChatWorld cw;
  cw.ui().menu_tab = 2;
  cw.frame();
  // Control characters turn into blanks and the cap applies to the result: the name keeps 32 of
  // its 41 characters, the text 500, which are the 4 of "a b " and 496 of the 600 x.
  cw.post({LobbyMsg::Lines{{{std::string(40, 'n') + "\x1b", "a\tb\x07" + std::string(600, 'x'), 1}},
                           std::nullopt}});
  cw.frame();
  const LobbyLine& line = cw.chat().lines.at(0);
  EXPECT_EQ(line.name, std::string(32, 'n'));
  EXPECT_EQ(line.text, "a b " + std::string(496, 'x'));
}

TEST(LobbyChatSystem, DeveloperEnvironment) {
  {
    ChatWorld cw;
    settings_test::ScopedEnv shot("VANTORQUEL_DEVSHOT", "");
    settings_test::ScopedEnv server("VANTORQUEL_SERVER", std::nullopt);
    cw.ui().menu_tab = 2;
    // The count and the LAN page would normally bring up the counter and the panel; a developer
    // shot without a server keeps both hidden and starts no ping or read.
    cw.chat().online_count = 3;
    cw.frame();
    EXPECT_TRUE(cw.calls->pings.empty());
    EXPECT_TRUE(cw.calls->reads.empty());
    EXPECT_FALSE(cw.panel_shown());
    EXPECT_FALSE(cw.counter_shown());
  }
  {
    ChatWorld cw;
    settings_test::ScopedEnv shot("VANTORQUEL_DEVSHOT", "lan");
    settings_test::ScopedEnv server("VANTORQUEL_SERVER", "http://127.0.0.1:1");
    settings_test::ScopedEnv chat("VANTORQUEL_DEVCHAT", "");
    cw.frame();
    EXPECT_EQ(cw.calls->pings.size(), 1u);
    EXPECT_TRUE(cw.calls->sends.empty()) << "the developer line waits for the panel";
    cw.ui().menu_tab = 2;
    cw.frame();
    cw.frame();
    EXPECT_EQ(cw.calls->sends, std::vector<std::string>{kId + "|Testerin|"});
  }
}

TEST(LobbyChatInput, ClickTypeSendAndEscape) {
  ChatWorld cw;
  cw.ui().menu_tab = 2;
  cw.ui().net_page = 2;
  cw.frame();

  cw.type("1");
  cw.frame();
  EXPECT_EQ(cw.chat().input_line, "") << "not focused: keys go elsewhere";
  EXPECT_EQ(cw.ui().host_address, "192.168.1");

  cw.click(cw.field);
  cw.frame();
  cw.release();
  EXPECT_TRUE(cw.chat().focused);
  EXPECT_EQ(cw.text_of(cw.input), "_");
  EXPECT_EQ(cw.w.get<BorderColor>(cw.field)->colors, border_all(kWhite));

  // The leading blank stays, the control character inside the word is dropped and Tab adds
  // nothing, which gives " Hällo 2".
  cw.key(Key::Space, " ");
  cw.type("Hä\x01llo");
  cw.key(Key::Tab, "\t");
  cw.key(Key::Space, " ");
  cw.type("2");
  cw.frame();
  EXPECT_EQ(cw.chat().input_line, " Hällo 2");
  EXPECT_EQ(cw.ui().host_address, "192.168.1") << "the address field types nothing meanwhile";
  // Three keys of one frame are taken in order: the backspaces leave " Hällo", and Enter sends it
  // without the outer blank and empties the line.
  cw.key(Key::Backspace);
  cw.key(Key::Backspace);
  cw.key(Key::Enter);
  cw.frame();
  EXPECT_EQ(cw.calls->sends, std::vector<std::string>{kId + "|Testerin|Hällo"});
  EXPECT_EQ(cw.chat().input_line, "");

  cw.key(Key::Space, " ");
  cw.key(Key::Space, " ");
  cw.key(Key::Enter);
  cw.frame();
  EXPECT_EQ(cw.calls->sends.size(), 1u) << "blanks alone are not sent";
  EXPECT_EQ(cw.chat().input_line, "  ");

  cw.type("x");
  cw.key(Key::Escape);
  cw.frame();
  EXPECT_FALSE(cw.chat().focused);
  EXPECT_EQ(cw.text_of(cw.input), "  x");

  // The send button sends unfocused, and its click takes the keyboard from the field.
  cw.click(cw.field);
  cw.frame();
  cw.release();
  cw.click(cw.send);
  cw.frame();
  cw.release();
  EXPECT_FALSE(cw.chat().focused);
  EXPECT_EQ(cw.calls->sends.back(), kId + "|Testerin|x");
}

TEST(LobbyChatInput, AtMostTwoHundredCharacters) {
  ChatWorld cw;
  cw.ui().menu_tab = 2;
  cw.chat().focused = true;
  // The limit counts characters, not bytes: 197 plus ä, ö and ü make 200 though they take 203
  // bytes, and the ß no longer fits.
  cw.chat().input_line = std::string(197, 'a');
  cw.type("äöüß");  // one key event typing several characters
  cw.frame();
  EXPECT_EQ(cw.chat().input_line, std::string(197, 'a') + "äöü");
  cw.key(Key::Space, " ");
  cw.type("b");
  cw.frame();
  EXPECT_EQ(cw.chat().input_line, std::string(197, 'a') + "äöü");
  // Backspace takes away the whole ü, both its bytes, so the string remains valid UTF-8.
  cw.key(Key::Backspace);
  cw.frame();
  EXPECT_EQ(cw.chat().input_line, std::string(197, 'a') + "äö");
}

}  // namespace
