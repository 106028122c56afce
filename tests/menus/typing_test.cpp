// The host-address field of the LAN browser.
#include <gtest/gtest.h>

#include "action_world.hpp"

namespace {

using engine::Key;
using menus_test::ActionWorld;
using menus_test::named;
using menus_test::typed;

// Sets what the field needs to take keys and empties it, as the menu starts with the beginning of
// an address already filled in. It returns its argument, so the world must outlive the result.
ActionWorld& on_lan_page(ActionWorld& a) {
  a.state().menu_tab = ui::kLanTab;
  a.state().net_page = 2;
  a.state().host_address.clear();
  return a;
}

TEST(AddressField, DigitsAndStopsUpToTwentyOneCharacters) {
  ActionWorld a;
  on_lan_page(a);
  // Only digits and stops get through, and the 7 is a release, which types nothing.
  a.keys({typed("1"), typed("9"), typed("2"), typed("."), typed("a"), typed(":"), typed(" "),
          typed("Ä"), named(Key::Space), typed("7", false)});
  EXPECT_EQ(a.state().host_address, "192.");
  // A held key types again with every repetition; the text of one press counts per character.
  a.keys({typed("1", true, true), typed("1", true, true), typed("68.")});
  EXPECT_EQ(a.state().host_address, "192.1168.");
  // Nine characters are there already, so of the twenty zeros twelve fit and the rest are dropped.
  for (int i = 0; i < 20; ++i) a.keys({typed("0")});
  EXPECT_EQ(a.state().host_address.size(), ui::kHostAddressMax);
  EXPECT_EQ(a.state().host_address, "192.1168.000000000000");
  // The press takes one character away, the release none. That makes room for exactly one more.
  a.keys({named(Key::Backspace), named(Key::Backspace, false)});
  EXPECT_EQ(a.state().host_address, "192.1168.00000000000");
  a.keys({typed("5")});
  EXPECT_EQ(a.state().host_address, "192.1168.000000000005");
}

TEST(AddressField, BackspaceOnEmptyAndEnterOnEmpty) {
  ActionWorld a;
  on_lan_page(a);
  a.keys({named(Key::Backspace)});
  EXPECT_EQ(a.state().host_address, "");
  EXPECT_FALSE(a.state().join_requested);
  a.keys({named(Key::Enter, false)});
  EXPECT_FALSE(a.state().join_requested);
  // An empty address does not hold the request back; only the release of the key was ignored.
  a.keys({named(Key::Enter)});
  EXPECT_TRUE(a.state().join_requested);
  // The button system carries the request out in the same frame.
  a.idle_frame();
  EXPECT_FALSE(a.state().join_requested);
}

TEST(AddressField, OnlyActiveOnTheLanPageInTheMenuWithTheSettingsClosed) {
  struct Case {
    const char* name;
    sim::Phase phase;
    std::uint8_t page;
    bool settings_open;
    bool active;
  };
  const Case cases[] = {
      {"LAN page", sim::Phase::Menu, 2, false, true},
      {"hosting page", sim::Phase::Menu, 1, false, false},
      {"no page", sim::Phase::Menu, 0, false, false},
      {"settings open", sim::Phase::Menu, 2, true, false},
      {"in a match", sim::Phase::Playing, 2, false, false},
  };
  for (const Case& c : cases) {
    ActionWorld a;
    on_lan_page(a);
    // Each later row changes one condition of the first, so a failure names the condition that was
    // missed.
    a.state().net_page = c.page;
    a.set_phase(c.phase);
    a.w.resource<settings::SettingsOpen>().open = c.settings_open;
    // Text and Enter arrive together, since both must be ignored when the field is inactive.
    a.keys({typed("4"), named(Key::Enter)});
    EXPECT_EQ(a.state().host_address, c.active ? "4" : "") << c.name;
    EXPECT_EQ(a.state().join_requested, c.active) << c.name;
  }
}

}  // namespace
