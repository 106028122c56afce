#pragma once
// The state of the settings window and the rules of its 20 rows, free of any window: the
// window's systems (settings_ui) and the model import and export read and write these.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/key_bindings.hpp"
#include "settings/settings.hpp"

namespace settings {

// The window is open.
struct SettingsOpen {
  bool open = false;
  friend bool operator==(const SettingsOpen&, const SettingsOpen&) = default;
};

// What model_request asks of the model import and export.
inline constexpr std::uint8_t kModelExport = 0;
inline constexpr std::uint8_t kModelImport = 1;
inline constexpr std::uint8_t kModelOpenFolder = 2;

struct SettingsUi {
  std::string status;                         // result of the last model request
  std::uint32_t tab = 0;                      // 0 … 4, the page shown
  std::optional<KeyAction> capture;           // the action waiting for a letter key
  bool editing_name = false;                  // typed text goes into the player name
  bool paused_by_settings = false;            // opening the window paused the match
  bool was_open = false;                      // the open state of the previous frame
  std::optional<std::uint8_t> model_request;  // taken and emptied by the model system
  friend bool operator==(const SettingsUi&, const SettingsUi&) = default;
};

inline constexpr std::size_t kSettingsTabCount = 5;
inline constexpr std::size_t kSettingsRowCount = 20;

// Row numbers that other code names.
inline constexpr std::size_t kRowPreset = 0;
inline constexpr std::size_t kRowIncome = 3;
inline constexpr std::size_t kRowSpeed = 8;
inline constexpr std::size_t kRowUiScale = 14;
inline constexpr std::size_t kRowImportedModels = 17;

// The label of a row on the screen, e.g. "Größe der Oberfläche".
std::string_view settings_row_label(std::size_t row);

// Steps the row's setting one place (step +1 or −1) through its list of values, wrapping
// around; a value that is not in the list counts as the first. Toggle rows flip. Row 0 steps
// through the presets Leicht, Normal, Schwer, and sets Normal from a block that matches none.
void step_settings_row(std::size_t row, Settings& s, int step);

// The value of a row as the screen shows it ("nach 5 min", "110 %", "An").
std::string settings_row_text(std::size_t row, const Settings& s);

// "STANDARD" on a tab: the defaults of that tab's settings; tab 3 resets the key table. The
// name and the lobby listing are never reset.
void reset_settings_tab(Settings& s, std::uint32_t tab);

}  // namespace settings
