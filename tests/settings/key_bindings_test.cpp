/*
 * Checks the keyboard bindings: the fixed order of actions, their names and labels, the default
 * letters, the conflict rule, and how letters are stored and read, also from several threads. The
 * bindings are state shared by the whole process, so the fixture resets them before and after each
 * test. Expected letters and conflicts are written in slot order, the order of KEY_ACTIONS, and
 * two helpers walk that array to turn the current state into one string or one list to compare.
 */
#include "settings/key_bindings.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using settings::KeyAction;
using settings::KeyTag;

// One default letter per slot: 12 plain actions, then 7 Build and 12 Train, 31 in all. Inserting
// an action into KEY_ACTIONS shifts the letters after it, here and in the name list below.
constexpr std::string_view kDefaults = "WSADQEIFXHMPCVBNTLRRGJKZLBUYCTO";

class KeyBindings : public testing::Test {
 protected:
  void SetUp() override { settings::reset_key_bindings(); }
  void TearDown() override { settings::reset_key_bindings(); }

  static std::string all_keys() {
    std::string keys;
    for (const KeyAction a : settings::KEY_ACTIONS)
      keys += static_cast<char>(settings::bound_key(a));
    return keys;
  }
  static std::vector<std::string> conflicting() {
    std::vector<std::string> names;
    for (const KeyAction a : settings::KEY_ACTIONS) {
      if (settings::key_conflict(a)) names.push_back(settings::key_action_name(a));
    }
    return names;
  }
};

TEST_F(KeyBindings, SlotsNamesAndDefaultsFollowTheActionOrder) {
  const char* names[] = {
      "CamUp",     "CamDown",   "CamLeft",   "CamRight",  "RotLeft",   "RotRight",  "Pause",
      "Attack",    "Stop",      "Hold",      "Mine",      "Patrol",    "Build(10)", "Build(11)",
      "Build(12)", "Build(13)", "Build(14)", "Build(15)", "Build(16)", "Train(0)",  "Train(1)",
      "Train(2)",  "Train(3)",  "Train(17)", "Train(4)",  "Train(5)",  "Train(6)",  "Train(18)",
      "Train(19)", "Train(7)",  "Train(8)",
  };
  for (std::size_t slot = 0; slot < settings::kKeyActionCount; ++slot) {
    const KeyAction action = settings::KEY_ACTIONS[slot];
    EXPECT_EQ(settings::key_slot(action), slot);
    EXPECT_EQ(settings::key_action_name(action), names[slot]);
    EXPECT_EQ(settings::key_action_by_name(names[slot]), action);
    EXPECT_EQ(settings::default_key(action), static_cast<char32_t>(kDefaults[slot]));
  }
  EXPECT_EQ(all_keys(), kDefaults);
  // Names match exactly: another letter case, a trailing space or a leading zero in the number is
  // refused, and so is a kind without a slot such as Build(9).
  for (const char* unknown : {"Build(9)", "Train(12)", "pause", "Build(010)", "CamUp ", ""}) {
    EXPECT_FALSE(settings::key_action_by_name(unknown)) << unknown;
  }
}

TEST_F(KeyBindings, EqualityIgnoresTheKindOfPlainActionsOnly) {
  // The kind of a plain action carries no meaning, so 0 and 7 compare equal; for Build and Train
  // both the tag and the kind count.
  EXPECT_EQ((KeyAction{KeyTag::Pause, 0}), (KeyAction{KeyTag::Pause, 7}));
  EXPECT_NE(KeyAction::build(10), KeyAction::build(11));
  EXPECT_NE(KeyAction::build(10), KeyAction::train(10));
}

TEST_F(KeyBindings, LabelsOfTheSettingsScreen) {
  EXPECT_EQ(settings::key_action_label({KeyTag::CamDown}), "Kamera zurück");
  EXPECT_EQ(settings::key_action_label({KeyTag::Stop}), "Stopp / Abbrechen");
  EXPECT_EQ(settings::key_action_label(KeyAction::build(13)), "Bauen: Großwerft");
  EXPECT_EQ(settings::key_action_label(KeyAction::train(2)), "Produzieren: Abfangjäger");
  EXPECT_EQ(settings::key_action_label(KeyAction::train(8)), "Produzieren: Schlachtschiff");
  EXPECT_EQ(settings::key_action_label(KeyAction::train(17)), "Produzieren: Torpedoboot");
  EXPECT_EQ(settings::key_action_label(KeyAction::build(16)), "Bauen: Raffinerie");
  std::set<std::string> labels;
  for (const KeyAction a : settings::KEY_ACTIONS) labels.insert(settings::key_action_label(a));
  // The set drops duplicates, so this size means that no two actions share a label.
  EXPECT_EQ(labels.size(), settings::kKeyActionCount);
  EXPECT_EQ(settings::key_action_label(KeyAction::build(9)), "");
}

TEST_F(KeyBindings, DefaultsHaveNoConflictThoughFiveLettersServeTwice) {
  // C, B, T, L and R each serve one Build and one Train action, a pairing that the conflict rule
  // allows.
  EXPECT_TRUE(conflicting().empty());
}

TEST_F(KeyBindings, Conflicts) {
  struct Case {
    KeyAction action;
    char32_t key;
    std::vector<std::string> conflicting;
  };
  // Each row rebinds one action and lists all actions then in conflict. CamUp on R meets Build(16)
  // and Train(0), which share R by default and conflict now only because of CamUp. Train(1) on N
  // meets only Build(13), so its list is empty.
  const Case cases[] = {
      // A plain action clashes with everything.
      {{KeyTag::CamUp}, U'R', {"CamUp", "Build(16)", "Train(0)"}},
      {{KeyTag::Pause}, U'A', {"CamLeft", "Pause"}},
      // Train against Train, never against Build.
      {KeyAction::train(1), U'J', {"Train(1)", "Train(2)"}},
      {KeyAction::train(1), U'N', {}},
      // Build against Build, and against a plain action.
      {KeyAction::build(10), U'V', {"Build(10)", "Build(11)"}},
      {KeyAction::build(10), U'H', {"Hold", "Build(10)"}},
  };
  for (const Case& c : cases) {
    // Rows are independent: without this, CamUp would still be on R in the second row and its
    // three conflicts would show up there.
    settings::reset_key_bindings();
    settings::set_key_binding(c.action, c.key);
    EXPECT_EQ(conflicting(), c.conflicting) << settings::key_action_name(c.action);
  }
}

TEST_F(KeyBindings, StoresCapitalsAndOnlyForActionsWithASlot) {
  settings::set_key_binding({KeyTag::RotLeft}, U'q');
  EXPECT_EQ(settings::bound_key({KeyTag::RotLeft}), U'Q');
  settings::set_key_binding({KeyTag::Mine}, U'z');
  EXPECT_EQ(settings::bound_key({KeyTag::Mine}), U'Z');

  // Binding an action without a slot is ignored. Comparing all letters before and after would
  // reveal a write that landed in some other slot.
  const std::string before = all_keys();
  for (const KeyAction stray : {KeyAction::build(9), KeyAction::train(12)}) {
    settings::set_key_binding(stray, U'K');
    EXPECT_EQ(settings::bound_key(stray), settings::kNoKey);
    EXPECT_EQ(settings::default_key(stray), settings::kNoKey);
    EXPECT_FALSE(settings::key_slot(stray));
    EXPECT_FALSE(settings::key_conflict(stray));
  }
  EXPECT_EQ(all_keys(), before);
}

TEST_F(KeyBindings, BlankEntryMeansDefaultAndResetRestoresEveryLetter) {
  settings::set_key_binding({KeyTag::Attack}, settings::kNoKey);
  // A blank entry is not handed out on reading; the default letter F takes its place.
  EXPECT_EQ(settings::bound_key({KeyTag::Attack}), U'F');
  for (const KeyAction a : settings::KEY_ACTIONS) settings::set_key_binding(a, U'X');
  settings::reset_key_bindings();
  EXPECT_EQ(all_keys(), kDefaults);
}

TEST_F(KeyBindings, ReadersOnOtherThreadsAlwaysSeeALetter) {
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t) {
    readers.emplace_back([&] {
      while (!stop) {
        for (const KeyAction a : settings::KEY_ACTIONS) {
          const char32_t key = settings::bound_key(a);
          // The writer passes lower-case letters and resets in between, so a reader that caught a
          // letter before it was capitalised, or a blank entry, would count here. key_conflict
          // runs only to read at the same time as the writer; its result does not matter.
          if (key < U'A' || key > U'Z') ++bad;
          settings::key_conflict(a);
        }
      }
    });
  }
  for (int round = 0; round < 200; ++round) {
    // round % 26 walks from a to z and starts over at round 26, so 200 rounds use every letter.
    for (const KeyAction a : settings::KEY_ACTIONS) settings::set_key_binding(a, U'a' + round % 26);
    settings::reset_key_bindings();
  }
  // Must come before the joins, because the readers leave their loop only once they see it.
  stop = true;
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(all_keys(), kDefaults);
}

}  // namespace
