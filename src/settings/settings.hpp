#pragma once
// The player's settings: one record, built at start from the defaults and the file
// "einstellungen.txt" in the data folder, and written whole whenever a setting changes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/files.hpp"
#include "sim/ai_settings.hpp"

namespace settings {

struct Settings {
  std::string name = "Kommandant";  // 1 to 20 characters, see sanitize_player_name
  std::string online_id;            // up to 64 hexadecimal digits; the web server's identity
  sim::AiSettings ai;               // copied whole into a running local match
  float speed = 1.0f;               // game speed against computer opponents, kSpeedSteps
  float ui_scale = 1.0f;            // kUiScaleSteps
  float camera_speed = 1.0f;        // kCameraSpeedSteps
  bool fullscreen = false;          // borderless full screen instead of a window
  bool vsync = true;
  bool shadows = false;
  bool msaa = true;  // 4× multisampling
  bool bloom = true;
  bool edge_scroll = true;      // the camera moves when the cursor touches the screen edge
  bool imported_models = true;  // imported STL models replace the built ones
  bool update_check = true;     // look for updates on the web server at start
  bool lobby_listing = false;   // list an own LAN game in the internet lobby
  bool lobby_chat = true;       // players online and the lobby chat
  // No setting: the file was there but gave only the defaults (unreadable, too large, no
  // regular file, not UTF-8). The next save first moves it aside to "einstellungen.txt.bak",
  // so the player's own file is never replaced by defaults; that save clears the flag.
  bool keep_old_file = false;
  // Which file that was, so that only it is moved aside: when the game runs twice, the second
  // save must not move the first one's new file over the player's backup.
  std::optional<engine::platform::FileIdentity> old_file;
  friend bool operator==(const Settings&, const Settings&) = default;
};

// The values the step settings may take; the file and the settings screen know no others.
inline constexpr std::array<float, 5> kSpeedSteps = {0.5f, 0.75f, 1.0f, 1.25f, 1.5f};
inline constexpr std::array<float, 6> kUiScaleSteps = {0.8f, 0.9f, 1.0f, 1.1f, 1.25f, 1.5f};
inline constexpr std::array<float, 5> kCameraSpeedSteps = {0.5f, 0.75f, 1.0f, 1.5f, 2.0f};

// The three named combinations of the computer-opponent block (settings screen, campaign).
enum class AiPreset : std::uint8_t { Leicht, Normal, Schwer };

sim::AiSettings ai_preset(AiPreset preset);

// The preset whose seven fields all equal the block's; none for a custom block.
std::optional<AiPreset> matching_ai_preset(const sim::AiSettings& ai);

inline constexpr std::size_t kPlayerNameMax = 20;

// A character a player name may hold: a letter or digit of any script, blank, "-", "." or "_".
bool is_name_char(char32_t cp);

// The first 20 name characters of `text`, others dropped, without blanks at either end. May
// be empty.
std::string sanitize_player_name(std::string_view text);

// USERNAME (else USER) cleaned by sanitize_player_name, or "Kommandant" when neither gives a
// name.
std::string default_player_name();

// Makes a typed name final: cleaned as the file would read it back, and the default name when
// nothing is left. The settings screen calls it before saving.
void settle_player_name(Settings& s);

// The defaults, with default_player_name.
Settings default_settings();

// data_dir() / "einstellungen.txt".
std::filesystem::path settings_file_path();

// The settings of the file's text on top of the defaults. Resets the key-binding table first
// and stores the file's key lines into it. A text that is not valid UTF-8 counts as no file.
Settings settings_from_text(std::string_view text);

// The file's text for `s` and the key bindings in effect.
std::string settings_text(const Settings& s);

// "einstellungen.txt.bak" beside the settings file: the file that was read as the defaults.
std::filesystem::path settings_backup_path();

// Reads the settings file at start. Never fails: a missing or unreadable file gives the
// defaults and the default keys, silently; one that is there but unreadable, over
// kMaxDataFileBytes, no regular file or not UTF-8 also sets `keep_old_file`.
Settings load_settings();

// Writes the whole file, creating the data folder. The file is replaced in one step, so a
// crash never loses it; a failure is logged to standard error and otherwise ignored. With
// `keep_old_file` set the old file is first renamed to settings_backup_path() (replacing an
// older backup) and the flag cleared; when it cannot be moved, nothing is written. Only the
// very file that was read (`old_file`) is moved: when another has taken its place meanwhile
// (another run of the game saved), the flag is just cleared.
void save_settings(Settings& s);

}  // namespace settings
