// One owner of the keyboard at a time, in the game as the shell builds it: the text fields and
// the game's own keys never share the keys of a frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chat/chat.hpp"
#include "editor/editor.hpp"
#include "game_app.hpp"
#include "input/state.hpp"
#include "lobbychat/lobbychat.hpp"
#include "net/state.hpp"
#include "settings/key_bindings.hpp"
#include "settings/screen.hpp"
#include "settings/settings.hpp"
#include "sim/kinds.hpp"
#include "ui/state.hpp"
#include "updater/dialog.hpp"

namespace {

using input_test::GameApp;

// Letters typed into the chat together with the Enter that sends them, as they arrive at a
// low frame rate: in one frame, the keys still held when it ends.
TEST(Keyboard, NoKeyOfAFrameWithTheChatOpenReachesTheCameraTheOrdersOrTheCard) {
  // The flags place Enter before or after the text, or in an earlier frame; together they decide
  // whether the text falls into an open chat.
  struct Case {
    const char* name;
    bool open_before;  // the chat was opened in an earlier frame
    bool enter_first;  // the frame opens it
    const char* text;
    bool enter_last;  // the frame sends the line
  };
  const Case cases[] = {
      {"/bauen and Enter", true, false, "/bauen", true},
      {"hallo n and Enter", true, false, "hallo n", true},
      {"opened, typed and sent", false, true, "/bauen", true},
      {"letters, then the Enter that opens it", false, false, "hallo n", true},
  };
  // One match serves all cases, so each case resets the chat, the input state and the selection
  // before it types.
  GameApp g;
  g.start_match();
  sim::GameRes& game = g.game();
  const std::vector<std::uint64_t> miners = g.own(sim::kKindMiner);
  ASSERT_FALSE(miners.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chat::ChatState& chat = g.world().resource<chat::ChatState>();
    chat.open = false;
    g.world().resource<input::InputState>() = input::InputState{};
    input::set_selection(game, miners);
    if (c.open_before) {
      // Enter gets its own frame and goes up again, so that the Enter typed later in the case is a
      // new press.
      g.enter();
      g.frame();
      g.release_keys();
      g.frame();
      ASSERT_TRUE(chat.open);
    }
    // A copy taken after the chat was opened, so the comparison covers only the frame with the
    // typing.
    const input::CamState cam = g.world().resource<input::CamState>();
    std::vector<std::size_t> orders;
    // Only the kind of order is kept, because a miner at work may change the details of its order
    // within the frame.
    for (std::uint64_t m : miners) orders.push_back(game.objects[m].order.index());
    const std::size_t sent = chat.sent.size();

    // The order of these calls is the order of the key events. Everything lands in one frame, and
    // since type() releases nothing, the letters also count as held keys in it.
    if (c.enter_first) g.enter();
    g.type(c.text);
    if (c.enter_last) g.enter();
    g.frame();

    // The last case has the chat closed until its final Enter, so that Enter opens it: nothing is
    // sent, the chat ends open, and the letters before it must still not act on the game.
    const bool sends = c.open_before || c.enter_first;
    EXPECT_EQ(chat.open, !sends);
    EXPECT_EQ(chat.sent.size(), sent + (sends ? 1 : 0));
    const input::InputState& state = g.world().resource<input::InputState>();
    EXPECT_EQ(state.build_kind, input::kNoBuild);
    EXPECT_FALSE(state.attack_armed);
    EXPECT_FALSE(state.patrol_armed);
    EXPECT_EQ(game.selection, miners);
    for (std::size_t i = 0; i < miners.size(); ++i) {
      EXPECT_EQ(game.objects[miners[i]].order.index(), orders[i]) << "miner " << miners[i];
    }
    // Looks at the player's own structures as well, since a stray letter could have queued a unit
    // or started research there without touching the selected miners.
    for (const sim::SimObject& o : game.objects) {
      if (o.owner != game.local_player || !sim::is_structure(o.kind)) continue;
      EXPECT_TRUE(o.queue.empty());
      EXPECT_FALSE(o.researching);
    }
    // The whole camera state is compared, so even one frame of panning by a held letter would
    // show.
    EXPECT_EQ(g.world().resource<input::CamState>(), cam);
    // Keys still held would otherwise act in the next case, once the chat is closed.
    g.release_keys();
    g.frame();
  }
}

// Every field that takes typed text, with and without a window or a field above it: "5", "x"
// and Enter go to the topmost one that is shown and has the focus, and to nothing else.
TEST(Keyboard, TheTopmostShownFieldWithTheFocusTakesTheKeysAndNothingElse) {
  enum class Field { Nothing, SettingsName, KeyBinding, EditorName, Chat, LobbyChat, HostAddress };
  enum class Window { None, Name, Capture, UpdateDialog };
  struct Row {
    // The three flags give a field the focus, while tab and net_page decide whether the address is
    // on screen: tab 2 with page 2 shows it, tab 1 with page 2 does not. A window, if present,
    // lies above them all, and taker names the one place where the text may arrive.
    const char* name;
    sim::Phase phase;
    bool editor_name;
    bool chat;
    bool lobby_chat;
    std::uint8_t tab, net_page;
    Window window;
    Field taker;
  };
  constexpr auto kMatch = sim::Phase::Playing;
  constexpr auto kMenu = sim::Phase::Menu;
  const Row rows[] = {
      {"settings name over the editor's name", kMatch, true, false, false, 1, 0, Window::Name,
       Field::SettingsName},
      {"key capture over the editor's name", kMatch, true, false, false, 1, 0, Window::Capture,
       Field::KeyBinding},
      {"the editor's name", kMatch, true, false, false, 1, 0, Window::None, Field::EditorName},
      {"the chat line", kMatch, false, true, false, 1, 0, Window::None, Field::Chat},
      {"settings name over the chat line", kMatch, false, true, false, 1, 0, Window::Name,
       Field::SettingsName},
      {"the lobby chat over the shown address", kMenu, false, false, true, 2, 2, Window::None,
       Field::LobbyChat},
      {"settings name over the lobby chat", kMenu, false, false, true, 2, 2, Window::Name,
       Field::SettingsName},
      {"the shown address", kMenu, false, false, false, 2, 2, Window::None, Field::HostAddress},
      {"the address after a switch to another tab", kMenu, false, false, false, 1, 2, Window::None,
       Field::Nothing},
      {"the update dialog over the address", kMenu, false, false, false, 2, 2, Window::UpdateDialog,
       Field::Nothing},
  };
  GameApp g;
  g.start_match();
  engine::World& w = g.world();
  std::vector<std::string> lobby_sends;
  lobbychat::LobbyChat& lobby = w.resource<lobbychat::LobbyChat>();
  lobby.workers.send = [&](lobbychat::LobbySender, std::string, std::string, std::string line) {
    lobby_sends.push_back(std::move(line));
  };
  lobby.workers.ping = [](lobbychat::LobbySender, std::string, std::string, std::string) {};
  lobby.workers.read = [](lobbychat::LobbySender, std::uint64_t) {};
  const settings::KeyAction attack{settings::KeyTag::Attack};

  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The capture row binds attack to X; without the reset the later rows would find X where they
    // expect F.
    settings::reset_key_bindings();
    lobby_sends.clear();
    w.resource<sim::Phase>() = r.phase;
    w.resource<sim::Paused>().paused = false;
    // The preview flag and the name focus are set together, so the editor rows run in the playing
    // phase with the editor's map on show.
    g.game().editor_preview = r.editor_name;
    auto& editor = w.resource<editor::EditorState>();
    editor.map.name = "Zwillingsringe";
    editor.name_editing = r.editor_name;
    auto& chat = w.resource<chat::ChatState>();
    // A fresh state also empties the list of sent lines, which is why whole lists can be compared
    // below.
    chat = chat::ChatState{};
    chat.open = r.chat;
    lobby.focused = r.lobby_chat;
    lobby.input_line.clear();
    auto& ui = w.resource<ui::UiState>();
    ui.menu_tab = r.tab;
    ui.net_page = r.net_page;
    ui.host_address = "127.0.0.";
    ui.join_requested = false;
    w.resource<settings::Settings>().name = "Pilot";
    // Both the name field and the key capture live in the settings window, so either one needs it
    // open.
    w.resource<settings::SettingsOpen>().open =
        r.window == Window::Name || r.window == Window::Capture;
    auto& window = w.resource<settings::SettingsUi>();
    window.editing_name = r.window == Window::Name;
    window.capture.reset();
    if (r.window == Window::Capture) window.capture = attack;
    w.resource<updater::UpdateUi>().visible = r.window == Window::UpdateDialog;

    // The two characters tell the takers apart: a name or chat line takes both, the address takes
    // the 5 but not the x, and the key capture passes over the 5 and binds X.
    g.type("5x");
    // Enter on the shown address would start a real join; the menu tests cover that one.
    if (r.taker != Field::HostAddress) g.enter();
    g.frame();

    // From here on each check has two sides: the taker shows the typed text, and in the other rows
    // the same field must still hold its starting value.
    EXPECT_EQ(w.resource<settings::Settings>().name,
              r.taker == Field::SettingsName ? "Pilot5x" : "Pilot");
    EXPECT_EQ(settings::bound_key(attack), r.taker == Field::KeyBinding ? U'X' : U'F');
    EXPECT_EQ(editor.map.name,
              r.taker == Field::EditorName ? "Zwillingsringe5x" : "Zwillingsringe");
    EXPECT_EQ(chat.sent,
              r.taker == Field::Chat ? std::vector<std::string>{"5x"} : std::vector<std::string>{});
    EXPECT_EQ(lobby_sends, r.taker == Field::LobbyChat ? std::vector<std::string>{"5x"}
                                                       : std::vector<std::string>{});
    // Empty in every row: the lobby chat's own line was sent by Enter, and elsewhere nothing may
    // have been typed into it.
    EXPECT_EQ(lobby.input_line, "");
    EXPECT_EQ(ui.host_address, r.taker == Field::HostAddress ? "127.0.0.5" : "127.0.0.");
    // In the rows with Enter this proves that the key did not also press join behind the field or
    // window that took it.
    EXPECT_FALSE(ui.join_requested);
    EXPECT_EQ(w.resource<net::Net>().role, net::NetRole::Idle);

    // Keys go up and the windows close before one more frame runs, so the next row starts with no
    // key held and nothing left on top.
    g.release_keys();
    ui.join_requested = false;
    w.resource<settings::SettingsOpen>().open = false;
    w.resource<updater::UpdateUi>().visible = false;
    g.frame();
  }
}

}  // namespace
