/*
 * Keeps one key per action slot in a lock-guarded table and works out which key is in effect,
 * which actions clash and how an action is named. Lookups by action go through key_slot first,
 * then read the table, where a blank entry falls back to kDefaultKeys. key_conflict locks anew for
 * each key it compares, while key_conflicts works on the copy that bound_keys takes under one
 * lock.
 */
#include "settings/key_bindings.hpp"

#include <mutex>
#include <shared_mutex>

namespace settings {

namespace {

// Indexed by slot, so the order must follow KEY_ACTIONS; the length check does not catch swapped
// letters. Letters repeat only between a Build and a Train slot, such as R at 18 for Build(16) and
// 19 for Train(0), so the defaults never conflict.
constexpr std::string_view kDefaultKeys = "WSADQEIFXHMPCVBNTLRRGJKZLBUYCTO";
static_assert(kDefaultKeys.size() == kKeyActionCount);

constexpr std::array<std::string_view, 12> kPlainNames = {
    "CamUp", "CamDown", "CamLeft", "CamRight", "RotLeft", "RotRight",
    "Pause", "Attack",  "Stop",    "Hold",     "Mine",    "Patrol",
};

constexpr std::array<std::string_view, 12> kPlainLabels = {
    "Kamera vor",          "Kamera zurück",        "Kamera links", "Kamera rechts",
    "Kamera drehen links", "Kamera drehen rechts", "Pause",        "Angriffsbewegung",
    "Stopp / Abbrechen",   "Position halten",      "Abbauen",      "Patrouille",
};

// The only lock-guarded global of the program. Built on first use, so static initialisers of
// other files may already read it.
struct KeyTable {
  std::shared_mutex lock;
  std::array<char32_t, kKeyActionCount> keys;
  // Unset entries must hold the blank, the value that bound_key and bound_keys test before using
  // the default.
  KeyTable() { keys.fill(kNoKey); }
};

KeyTable& KEY_BINDINGS() {
  static KeyTable table;
  return table;
}

}  // namespace

std::optional<std::size_t> key_slot(KeyAction action) {
  switch (action.tag) {
    case KeyTag::Build:
      // Structure kinds 10 to 16 lie in a row, so an offset gives the slot: Build(12) lands on 14.
      if (action.kind >= 10 && action.kind <= 16) return std::size_t{action.kind} + 2;
      return std::nullopt;
    case KeyTag::Train:
      // Ship kinds are out of numeric order in KEY_ACTIONS, so the slot is searched from the first
      // Train entry: Train(17) is at 23, Train(4) at 24.
      for (std::size_t slot = 19; slot < kKeyActionCount; ++slot) {
        if (KEY_ACTIONS[slot].kind == action.kind) return slot;
      }
      return std::nullopt;
    default:
      return static_cast<std::size_t>(action.tag);
  }
}

char32_t default_key(KeyAction action) {
  const auto slot = key_slot(action);
  return slot ? static_cast<char32_t>(kDefaultKeys[*slot]) : kNoKey;
}

char32_t bound_key(KeyAction action) {
  const auto slot = key_slot(action);
  if (!slot) return kNoKey;
  KeyTable& table = KEY_BINDINGS();
  std::shared_lock read(table.lock);
  const char32_t key = table.keys[*slot];
  // Storing a blank therefore brings back the default letter.
  return key == kNoKey ? static_cast<char32_t>(kDefaultKeys[*slot]) : key;
}

void set_key_binding(KeyAction action, char32_t key) {
  const auto slot = key_slot(action);
  if (!slot) return;
  // Only a to z change, so q is stored as Q; other characters are kept as they come.
  if (key >= U'a' && key <= U'z') key = key - U'a' + U'A';
  KeyTable& table = KEY_BINDINGS();
  std::unique_lock write(table.lock);
  table.keys[*slot] = key;
}

void reset_key_bindings() {
  for (const KeyAction action : KEY_ACTIONS) set_key_binding(action, default_key(action));
}

namespace {

// Build and Train keys may overlap: the selection decides which of them applies.
bool may_share(KeyAction a, KeyAction b) {
  return (a.tag == KeyTag::Build && b.tag == KeyTag::Train) ||
         (a.tag == KeyTag::Train && b.tag == KeyTag::Build);
}

}  // namespace

bool key_conflict(KeyAction action) {
  // An action without a slot gets the blank here, which no slotted action ever reports, so the
  // result is false.
  const char32_t key = bound_key(action);
  for (const KeyAction other : KEY_ACTIONS) {
    if (other == action || may_share(action, other)) continue;
    if (bound_key(other) == key) return true;
  }
  return false;
}

std::array<char32_t, kKeyActionCount> bound_keys() {
  std::array<char32_t, kKeyActionCount> keys;
  KeyTable& table = KEY_BINDINGS();
  std::shared_lock read(table.lock);
  for (std::size_t slot = 0; slot < kKeyActionCount; ++slot) {
    const char32_t key = table.keys[slot];
    keys[slot] = key == kNoKey ? static_cast<char32_t>(kDefaultKeys[slot]) : key;
  }
  return keys;
}

std::array<bool, kKeyActionCount> key_conflicts() {
  const std::array<char32_t, kKeyActionCount> keys = bound_keys();
  std::array<bool, kKeyActionCount> conflict{};
  for (std::size_t a = 0; a < kKeyActionCount; ++a) {
    // Each pair is visited once, so a clash has to flag both sides.
    for (std::size_t b = a + 1; b < kKeyActionCount; ++b) {
      if (keys[a] != keys[b] || may_share(KEY_ACTIONS[a], KEY_ACTIONS[b])) continue;
      conflict[a] = conflict[b] = true;
    }
  }
  return conflict;
}

std::string key_action_name(KeyAction action) {
  switch (action.tag) {
    case KeyTag::Build:
      return "Build(" + std::to_string(action.kind) + ")";
    case KeyTag::Train:
      return "Train(" + std::to_string(action.kind) + ")";
    default:
      return std::string(kPlainNames[static_cast<std::size_t>(action.tag)]);
  }
}

std::optional<KeyAction> key_action_by_name(std::string_view name) {
  // Comparing against generated names accepts just their exact spelling: "Build(10)" is found,
  // "Build(010)" is not.
  for (const KeyAction action : KEY_ACTIONS) {
    if (key_action_name(action) == name) return action;
  }
  return std::nullopt;
}

std::string key_action_label(KeyAction action) {
  // Checked first, so kind_role_word is asked only about kinds that have a slot.
  if (!key_slot(action)) return {};
  switch (action.tag) {
    case KeyTag::Build:
      return "Bauen: " + std::string(sim::kind_role_word(action.kind));
    case KeyTag::Train:
      return "Produzieren: " + std::string(sim::kind_role_word(action.kind));
    default:
      return std::string(kPlainLabels[static_cast<std::size_t>(action.tag)]);
  }
}

}  // namespace settings
