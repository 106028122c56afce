/*
 * Drives the settings window as a player would, with clicks and key events, and checks its tree,
 * texts, colours, saved file and the state in SettingsUi. The fixture puts a click where the
 * layout placed the button, so a test must open the window and select the right tab first. Texts
 * are read after a frame has passed, because the window's systems fill them from the settings and
 * the key bindings. Key bindings live outside the app, which is why the fixture resets them before
 * and after each test.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "screen_fixture.hpp"
#include "settings/settings.hpp"
#include "support/temp_dir.hpp"

namespace settings_ui_test {
namespace {

using engine::Key;
using engine::KeyCode;
using settings::KEY_ACTIONS;
using settings::KeyAction;
using settings::KeyTag;
using Tag = SBtn::Tag;

// The window's root is the SNode without a tab number; pages carry theirs. Returns a null entity
// if there is none.
engine::Entity root_of(engine::World& w) {
  for (auto [e, n] : w.query<engine::Entity, const settings::SNode>()) {
    if (!n.tab) return e;
  }
  return {};
}

TEST_F(ScreenTest, TreeHoldsEveryRowAndKeyOnceAndStaysHiddenAndEmptyUntilOpened) {
  // Several frames run first, to show that the closed window stays empty and not just that it
  // starts so.
  for (int i = 0; i < 3; ++i) frame();
  engine::World& w = world();
  // Counted by tag and value. Looking up a missing pair creates a count of 0, so a button that
  // does not exist fails the checks for 1 below.
  std::map<std::pair<int, std::uint32_t>, int> buttons, texts;
  for (const SBtn& b : w.query<const SBtn>()) ++buttons[{static_cast<int>(b.tag), b.value}];
  for (auto [t, txt] : w.query<const SText, const engine::ui::Text>()) {
    ++texts[{static_cast<int>(t.tag), t.value}];
    EXPECT_EQ(txt.spans.front().text, "") << "texts stay empty before the first opening";
  }
  for (std::uint32_t row = 0; row < settings::kSettingsRowCount; ++row) {
    EXPECT_EQ((buttons[{static_cast<int>(Tag::Minus), row}]), 1) << row;
    EXPECT_EQ((buttons[{static_cast<int>(Tag::Plus), row}]), 1) << row;
    EXPECT_EQ((texts[{static_cast<int>(SText::Tag::Row), row}]), 1) << row;
  }
  for (std::uint32_t slot = 0; slot < settings::kKeyActionCount; ++slot) {
    EXPECT_EQ((buttons[{static_cast<int>(Tag::Key), slot}]), 1) << slot;
    EXPECT_EQ((texts[{static_cast<int>(SText::Tag::Key), slot}]), 1) << slot;
  }
  // 20 rows × 2 arrows, 31 keys, 5 tabs, name, 3 model buttons, "STANDARD", "SCHLIESSEN".
  std::size_t total = 0;
  // The sum catches buttons with unexpected tags or values, which the loops above would not
  // notice. Pairs created by a lookup add 0.
  for (auto& [k, n] : buttons) total += n;
  EXPECT_EQ(total, 40u + 31u + 5u + 1u + 3u + 2u);

  // The key list: two columns of 16 and 15 entries, in slot order.
  const engine::Entity first = button({Tag::Key, 0});
  const engine::Entity left = w.parent(first);
  const engine::Entity right = w.parent(button({Tag::Key, 16}));
  ASSERT_NE(left, right);
  EXPECT_EQ(w.children(left).size(), 16u);
  EXPECT_EQ(w.children(right).size(), 15u);
  // Slots start at 0, so the right column runs from 16 to 30 and its last child must be slot 30.
  EXPECT_EQ(w.children(right).back(), button({Tag::Key, 30}));
  EXPECT_EQ(w.parent(left), w.parent(right));

  // Hidden from the first frame on: nothing of the window is laid out.
  const engine::Entity root = root_of(w);
  ASSERT_FALSE(root.is_null());
  EXPECT_EQ(w.get<engine::ui::Node>(root)->display, engine::ui::Display::None);
  for (auto [b, node] : w.query<const SBtn, const engine::ui::ComputedNode>()) {
    EXPECT_FALSE(node.displayed);
  }

  // Open: the root and page 0 show, the other pages stay hidden, the texts are filled.
  open();
  EXPECT_EQ(w.get<engine::ui::Node>(root)->display, engine::ui::Display::Flex);
  for (auto [n, node] : w.query<const settings::SNode, const engine::ui::ComputedNode>()) {
    // The root has no tab and must show, as must page 0. In the message, -1 stands for the root.
    EXPECT_EQ(node.displayed, !n.tab || *n.tab == 0) << (n.tab ? int(*n.tab) : -1);
  }
  EXPECT_EQ(row_text(8), "100 %");
  EXPECT_EQ(text({SText::Tag::Name, 0}).text, "Testkapitän");
  EXPECT_EQ(key_text(0), "W");
  const auto& root_rect = w.get<engine::ui::ComputedNode>(root)->rect;
  EXPECT_EQ(root_rect.w, 860.0f);
  EXPECT_GE(root_rect.h, 560.0f);
  // The window is 1600 wide, so its middle is at 800; the tolerance allows for rounding in the
  // layout.
  EXPECT_NEAR(root_rect.x + root_rect.w / 2, 800.0f, 1.0f) << "centred in the window";
}

TEST_F(ScreenTest, EveryTabFitsTheGameWindowAtTheLargestScale) {
  prefs().ui_scale = 1.5f;
  open();
  const engine::Entity root = root_of(world());
  for (std::uint32_t t = 0; t < settings::kSettingsTabCount; ++t) {
    // The tab is set directly, so the check does not depend on the tab buttons being reachable at
    // this scale.
    ui().tab = t;
    frame();
    // The cap lowers the chosen 1.5 here. Without this check the test would also pass if the scale
    // had dropped to 1 and everything fitted easily.
    EXPECT_GT(world().resource<engine::ui::UiScale>().value, 1.0f);
    const auto& r = world().get<engine::ui::ComputedNode>(root)->rect;
    EXPECT_GE(r.y, 0.0f) << "tab " << t << " height " << r.h;
    // The bottom edge may touch the window's height of 900 but not pass it.
    EXPECT_LE(r.y + r.h, 900.0f) << "tab " << t;
  }
}

TEST_F(ScreenTest, KeyCaptureTakesLetterPositionsOnly) {
  open();
  tab(3);
  const std::uint32_t attack = 7;  // "Angriffsbewegung", F by default
  click({Tag::Key, attack});
  // From this click on, the next suitable key goes to the binding; the text changes at once to
  // show that it waits.
  EXPECT_EQ(ui().capture, KEY_ACTIONS[attack]);
  EXPECT_EQ(key_text(attack), "Taste …");
  EXPECT_EQ(text({SText::Tag::Key, attack}).color, kWhite);

  letter(KeyCode::Digit5, "5");
  key(KeyCode::F1, Key::F1);
  key(KeyCode::Enter, Key::Enter);
  EXPECT_EQ(ui().capture, KEY_ACTIONS[attack]) << "digits and function keys keep waiting";
  // The first letter ends the capture, so no second click is needed to confirm it.
  letter(KeyCode::KeyK, "k");
  EXPECT_FALSE(ui().capture);
  EXPECT_EQ(settings::bound_key(KEY_ACTIONS[attack]), U'K');
  EXPECT_EQ(key_text(attack), "K");

  // Escape ends a capture and changes nothing; the window stays open.
  click({Tag::Key, attack});
  // A waiting capture takes Escape for itself. Only an Escape with nothing waiting closes the
  // window.
  escape();
  EXPECT_FALSE(ui().capture);
  EXPECT_TRUE(is_open());
  EXPECT_EQ(settings::bound_key(KEY_ACTIONS[attack]), U'K');

  // A German layout: the key labelled Z sits where a US layout has Y; the position decides.
  click({Tag::Key, attack});
  // The event says "z" but its position is KeyY, so Y is stored.
  letter(KeyCode::KeyY, "z");
  EXPECT_EQ(settings::bound_key(KEY_ACTIONS[attack]), U'Y');

  // Another key entry moves the capture there; any other button ends it.
  click({Tag::Key, attack});
  click({Tag::Key, 0});
  EXPECT_EQ(ui().capture, KEY_ACTIONS[0]);
  // Switching the tab also leads to the name button, which is on page 0 and can be clicked only
  // while that page shows.
  tab(0);
  EXPECT_FALSE(ui().capture);
  click({Tag::Name, 0});
  EXPECT_FALSE(ui().capture);
  EXPECT_TRUE(ui().editing_name);
  tab(3);
  // Name editing ends in the same way as a capture when another button is clicked.
  EXPECT_FALSE(ui().editing_name);

  // Closed by someone else while a key waits: the capture ends with the window.
  click({Tag::Key, 5});
  world().resource<settings::SettingsOpen>().open = false;
  frame();
  EXPECT_FALSE(ui().capture);
  letter(KeyCode::KeyQ, "q");
  // E is still bound to slot 5: the Q arrived after the window closed and must not be taken.
  EXPECT_EQ(settings::bound_key(KEY_ACTIONS[5]), U'E');
}

TEST_F(ScreenTest, TwoCameraActionsOnOneLetterShowRed) {
  open();
  tab(3);
  EXPECT_EQ(text({SText::Tag::KeyHelp, 0}).color, kGrey);
  // Kept so that the later texts can be checked as this one plus a warning, and as this one again
  // after the reset.
  const std::string plain_help = text({SText::Tag::KeyHelp, 0}).text;
  click({Tag::Key, 0});        // "Kamera vor", W
  letter(KeyCode::KeyS, "s");  // "Kamera zurück" has S
  // Both actions sharing the letter turn red, not just the one changed last.
  for (std::uint32_t slot : {0u, 1u}) {
    EXPECT_EQ(key_text(slot), "S");
    EXPECT_EQ(text({SText::Tag::Key, slot}).color, kRed) << slot;
  }
  // An action with a letter of its own keeps its normal colour.
  EXPECT_EQ(text({SText::Tag::Key, 2}).color, kOrange);
  EXPECT_EQ(text({SText::Tag::KeyHelp, 0}).text,
            plain_help + "\nRot markierte Tasten sind doppelt belegt.");
  EXPECT_EQ(text({SText::Tag::KeyHelp, 0}).color, kRed);

  // "STANDARD" on this tab restores all 31 keys.
  settings::set_key_binding(KEY_ACTIONS[30], U'Q');
  click({Tag::Standard, 0});
  for (KeyAction a : KEY_ACTIONS) EXPECT_EQ(settings::bound_key(a), settings::default_key(a));
  EXPECT_EQ(text({SText::Tag::Key, 0}).color, kOrange);
  EXPECT_EQ(text({SText::Tag::KeyHelp, 0}).text, plain_help);
}

TEST_F(ScreenTest, NameTypingCountsCharactersAndEscapeEndsEditingBeforeClosing) {
  open();
  click({Tag::Name, 0});
  ASSERT_TRUE(ui().editing_name);
  // The underscore marks the typing position in the text only; the stored name does not contain
  // it.
  EXPECT_EQ(text({SText::Tag::Name, 0}).text, "Testkapitän_");
  // Twenty is the longest name possible, so this empties any name. Each press removes one
  // character, even "ä" with its two bytes. The surplus presses do nothing.
  for (int i = 0; i < 20; ++i) key(KeyCode::Backspace, Key::Backspace);
  EXPECT_EQ(prefs().name, "");
  key(KeyCode::Backspace, Key::Backspace);  // on an empty name: nothing
  EXPECT_EQ(prefs().name, "");

  letter(KeyCode::Quote, "ä", "Ä");  // Shift+Ä on a German layout
  // Characters a name may not hold are dropped as they are typed. For Shift+1 the typed "!" counts
  // and not the key's "1", so nothing is added.
  letter(KeyCode::Backslash, "#");
  letter(KeyCode::Digit1, "1", "!");
  key(KeyCode::Space, Key::Space, {}, " ");  // one blank, though the press typed one too
  letter(KeyCode::KeyB, "b");
  // Of the five presses above only three leave a character: "Ä", the blank and "b".
  EXPECT_EQ(prefs().name, "Ä b");
  key(KeyCode::Backspace, Key::Backspace);
  key(KeyCode::Backspace, Key::Backspace);
  EXPECT_EQ(prefs().name, "Ä");
  // One event may carry several characters; the name stops at 20 characters, not bytes.
  for (int i = 0; i < 5; ++i) letter(KeyCode::KeyO, "öö-.");
  // One character plus five times four would be 21. The last event is therefore cut in the middle
  // and loses its full stop.
  EXPECT_EQ(prefs().name, "Äöö-.öö-.öö-.öö-.öö-");

  escape();
  EXPECT_FALSE(ui().editing_name);
  EXPECT_TRUE(is_open()) << "the first Escape only ends the editing";
  escape();
  EXPECT_FALSE(is_open());
  const std::string file = vq_test::read_text(appdata.file());
  EXPECT_NE(file.find("name=Äöö-.öö-.öö-.öö-.öö-\n"), std::string::npos) << file;
}

TEST_F(ScreenTest, ClosingWithABlankNameSavesTheDefaultName) {
  open();
  click({Tag::Name, 0});
  for (int i = 0; i < 20; ++i) key(KeyCode::Backspace, Key::Backspace);
  key(KeyCode::Space, Key::Space);
  key(KeyCode::Space, Key::Space);
  // Blanks stay while the name is being typed; cutting them at once would make a blank between two
  // words impossible.
  EXPECT_EQ(prefs().name, "  ");
  click({Tag::Close, 0});
  EXPECT_FALSE(is_open());
  EXPECT_FALSE(ui().editing_name);
  // Closing trims the name to nothing and then takes the default, which comes from the USERNAME
  // set by the fixture.
  EXPECT_EQ(prefs().name, "Testkapitän");
  EXPECT_NE(vq_test::read_text(appdata.file()).find("name=Testkapitän\n"), std::string::npos);
}

TEST_F(ScreenTest, StandardResetsOnlyTheTabsSettings) {
  open();
  // Changes something on several tabs at once, so that each reset below can be seen to leave the
  // others alone.
  prefs().name = "Zed";
  prefs().speed = 1.5f;
  prefs().camera_speed = 2.0f;
  prefs().lobby_listing = true;
  prefs().shadows = true;
  prefs().ai.income_percent = 200;
  settings::set_key_binding(KEY_ACTIONS[3], U'Q');
  click({Tag::Standard, 0});  // tab 0
  // The name is edited on this tab, yet the reset leaves it alone.
  EXPECT_EQ(prefs().name, "Zed");
  EXPECT_EQ(prefs().speed, 1.0f);
  EXPECT_EQ(prefs().camera_speed, 1.0f);
  EXPECT_TRUE(prefs().lobby_listing) << "never reset";
  EXPECT_TRUE(prefs().shadows);
  EXPECT_EQ(prefs().ai.income_percent, 200u);
  // Key bindings are reset only from their own tab.
  EXPECT_EQ(settings::bound_key(KEY_ACTIONS[3]), U'Q');
  tab(2);
  click({Tag::Standard, 0});
  EXPECT_FALSE(prefs().shadows);
  EXPECT_EQ(prefs().ai.income_percent, 200u);
  tab(1);
  click({Tag::Standard, 0});
  // The reset of this tab gives the Normal block, the same as default settings hold.
  EXPECT_EQ(prefs().ai, settings::ai_preset(settings::AiPreset::Normal));
  EXPECT_TRUE(prefs().lobby_listing);
}

TEST_F(ScreenTest, RowsStepAndShowTheirValues) {
  open();
  tab(1);
  EXPECT_EQ(row_text(0), "Normal");
  // The preset row replaces the whole block, so the rows for income and reaction show new values
  // without being touched.
  plus(0);
  EXPECT_EQ(row_text(0), "Schwer");
  EXPECT_EQ(row_text(3), "135 %");
  EXPECT_EQ(row_text(4), "Schnell");
  plus(2);  // 3 → 5 minutes: a custom block
  EXPECT_EQ(row_text(2), "nach 5 min");
  EXPECT_EQ(row_text(0), "Benutzerdefiniert");
  EXPECT_EQ(text({SText::Tag::Row, 0}).color, kOrange);
  tab(2);
  plus(9);
  EXPECT_EQ(row_text(9), "Vollbild");
  EXPECT_EQ(world().resource<engine::PrimaryWindow>().mode, engine::WindowMode::Borderless);
  // For an on/off row the left arrow flips the value just as the right one does.
  click({Tag::Minus, 10});
  EXPECT_EQ(row_text(10), "Aus");
  EXPECT_FALSE(world().resource<engine::PrimaryWindow>().vsync);
  EXPECT_EQ(ui().tab, 2u);
  escape();
  // Reopening fills the window again but must not set the tab back to 0.
  open();
  EXPECT_EQ(ui().tab, 2u) << "the tab survives closing";
}

TEST_F(ScreenTest, ModelButtonsLeaveARequestAndTheTabShowsFoldersAndStatus) {
  open();
  tab(4);
  click({Tag::Model, 1});
  // The click only leaves the button's number as a request, which stays until someone takes it.
  EXPECT_EQ(ui().model_request, std::optional<std::uint8_t>(1));
  ui().model_request.reset();
  // Set before the second click, whose frames then bring it into the status text.
  ui().status = "60 Modelle exportiert";
  click({Tag::Model, 2});
  EXPECT_EQ(ui().model_request, std::optional<std::uint8_t>(2));
  EXPECT_EQ(text({SText::Tag::ModelStatus, 0}).text, "60 Modelle exportiert");
  const std::string models = (appdata.data_dir() / "Modelle").string();
  const std::string folders = text({SText::Tag::Folders, 0}).text;
  // rfind with position 0 finds the text only at the very start, so the lines that follow may be
  // anything.
  EXPECT_EQ(folders.rfind("Export: " + models + "/Export\nImport: " + models +
                              "/Import\nDateinamen wie beim Export",
                          0),
            0u)
      << folders;
  EXPECT_EQ(text({SText::Tag::Folders, 0}).color, kGrey);
}

TEST_F(ScreenTest, AnOpenIdleWindowShapesNoTextAndChangesNothing) {
  open();
  tab(3);
  // A waiting capture is part of the idle state tested here: its prompt must not be written again
  // in every frame.
  click({Tag::Key, 4});
  frame();
  engine::World& w = world();
  auto& doc = w.resource<engine::ui::UiContext>().document();
  (void)doc.draw();
  // Read after a draw, so that changes still pending from the click are not counted against the
  // idle frames.
  const auto generation = doc.draw_generation();
  std::vector<engine::ui::Text> texts;
  std::vector<engine::ui::Node> nodes;
  // The copies are compared by position later. That works because idle frames add or remove no
  // entities, so the query keeps its order.
  for (const engine::ui::Text& t : w.query<const engine::ui::Text>()) texts.push_back(t);
  for (const engine::ui::Node& n : w.query<const engine::ui::Node>()) nodes.push_back(n);
  for (int i = 0; i < 3; ++i) {
    frame();
    // Setting an equal text again and again would show up here as shaping work, even though the
    // picture stays the same.
    EXPECT_EQ(doc.shaped_last_update(), 0u);
  }
  (void)doc.draw();
  EXPECT_EQ(doc.draw_generation(), generation) << "nothing visible changed";
  std::size_t i = 0;
  for (const engine::ui::Text& t : w.query<const engine::ui::Text>()) EXPECT_EQ(t, texts[i++]);
  i = 0;
  for (const engine::ui::Node& n : w.query<const engine::ui::Node>()) EXPECT_EQ(n, nodes[i++]);
}

}  // namespace
}  // namespace settings_ui_test
