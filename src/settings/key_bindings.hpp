#pragma once
// The player's letter keys for 31 actions, one process-wide table behind a reader-writer
// lock. Any thread may read it through `bound_key` and `key_conflict`; `set_key_binding` is
// the one function that writes it. No caller holds the lock across calls, so a reader may see
// a mix of old and new entries while the table is reset; each entry is consistent by itself.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/kinds.hpp"

namespace settings {

enum class KeyTag : std::uint8_t {
  CamUp,
  CamDown,
  CamLeft,
  CamRight,
  RotLeft,
  RotRight,
  Pause,
  Attack,
  Stop,
  Hold,
  Mine,
  Patrol,
  Build,  // with a structure kind
  Train,  // with a ship kind
};

struct KeyAction {
  KeyTag tag = KeyTag::CamUp;
  sim::ObjectKind kind = 0;  // for Build and Train only

  static constexpr KeyAction build(sim::ObjectKind kind) { return {KeyTag::Build, kind}; }
  static constexpr KeyAction train(sim::ObjectKind kind) { return {KeyTag::Train, kind}; }

  // The kind of a plain action carries no meaning and takes no part.
  friend constexpr bool operator==(KeyAction a, KeyAction b) {
    return a.tag == b.tag && (a.tag < KeyTag::Build || a.kind == b.kind);
  }
};

inline constexpr std::size_t kKeyActionCount = 31;

// Every bindable action; the position is the action's slot in the table, the order of the
// "taste." lines of the settings file and of the key list on the settings screen.
inline constexpr std::array<KeyAction, kKeyActionCount> KEY_ACTIONS = {{
    {KeyTag::CamUp},      {KeyTag::CamDown},    {KeyTag::CamLeft},    {KeyTag::CamRight},
    {KeyTag::RotLeft},    {KeyTag::RotRight},   {KeyTag::Pause},      {KeyTag::Attack},
    {KeyTag::Stop},       {KeyTag::Hold},       {KeyTag::Mine},       {KeyTag::Patrol},
    KeyAction::build(10), KeyAction::build(11), KeyAction::build(12), KeyAction::build(13),
    KeyAction::build(14), KeyAction::build(15), KeyAction::build(16), KeyAction::train(0),
    KeyAction::train(1),  KeyAction::train(2),  KeyAction::train(3),  KeyAction::train(17),
    KeyAction::train(4),  KeyAction::train(5),  KeyAction::train(6),  KeyAction::train(18),
    KeyAction::train(19), KeyAction::train(7),  KeyAction::train(8),
}};

// The blank: "no binding" in the table and the key of an action without a slot.
inline constexpr char32_t kNoKey = U' ';

// The action's slot in KEY_ACTIONS; none for a Build or Train action of another kind.
std::optional<std::size_t> key_slot(KeyAction action);

// The letter an action has when nothing else is bound; kNoKey for an action without a slot.
char32_t default_key(KeyAction action);

// The key in effect: the stored letter, or the default letter when the entry is unset.
char32_t bound_key(KeyAction action);

// Stores `key` (a–z as capitals) for the action; an action without a slot changes nothing.
void set_key_binding(KeyAction action, char32_t key);

// Binds every action to its default letter.
void reset_key_bindings();

// True when the action shares its key with an action it may not share it with: a plain action
// with any other, a Build action with a plain or another Build action, a Train action with a
// plain or another Train action. Build and Train keys may overlap because the selection
// decides which of them applies.
bool key_conflict(KeyAction action);

// The keys in effect and the conflict flags of all 31 slots, read in one go: a screen that shows
// them all takes the lock once instead of once per comparison.
std::array<char32_t, kKeyActionCount> bound_keys();
std::array<bool, kKeyActionCount> key_conflicts();

// The action's name in the settings file: "CamUp", "Build(10)", "Train(17)".
std::string key_action_name(KeyAction action);

// The action of the 31 whose name is exactly `name`.
std::optional<KeyAction> key_action_by_name(std::string_view name);

// The action's label on the settings screen: "Kamera vor", or the kind's role word after
// "Bauen: " or "Produzieren: "; empty for an action without a slot.
std::string key_action_label(KeyAction action);

}  // namespace settings
