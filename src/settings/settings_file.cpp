// The file "einstellungen.txt": one "key=value" line per setting and one "taste." line per key
// action. Hand-edited files are expected, so every value is checked on its own and a bad one
// never stops the start.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>

#include "engine/platform/files.hpp"
#include "engine/platform/text.hpp"
#include "settings/data_dir.hpp"
#include "settings/key_bindings.hpp"
#include "settings/settings.hpp"
#include "util/numfmt.hpp"
#include "util/parse.hpp"
#include "util/unicode.hpp"

namespace settings {

namespace {

constexpr std::string_view kHeader = "# Vantorquel-Einstellungen";
constexpr std::string_view kKeyPrefix = "taste.";
constexpr std::array<std::string_view, 4> kAggressionWords = {"passiv", "defensiv", "normal",
                                                              "aggressiv"};
constexpr std::size_t kOnlineIdMax = 64;

// The flags outside the computer-opponent block.
struct FlagKey {
  std::string_view key;
  bool Settings::*field;
};
constexpr FlagKey kFlagKeys[] = {
    {"vollbild", &Settings::fullscreen},
    {"vsync", &Settings::vsync},
    {"schatten", &Settings::shadows},
    {"kantenglaettung", &Settings::msaa},
    {"leuchten", &Settings::bloom},
    {"kamera.rand", &Settings::edge_scroll},
    {"modelle.import", &Settings::imported_models},
    {"online.updates", &Settings::update_check},
    {"online.lobby", &Settings::lobby_listing},
    {"online.treff", &Settings::lobby_chat},
};

// An unsigned decimal with at most one leading "+"; nothing on overflow or any other
// character. The current value stays then, and is clamped all the same.
template <class T>
void read_integer(std::string_view value, T& field, T lo, T hi) {
  if (value.starts_with('+')) value.remove_prefix(1);
  if (const auto parsed = util::parse_int<T>(value)) field = *parsed;
  field = std::clamp(field, lo, hi);
}

// The first step within 0.001 of the number; 1 for an unreadable number or no close step.
template <std::size_t N>
float read_step(std::string_view value, const std::array<float, N>& steps) {
  const auto parsed = util::parse_f32(util::drop_plus_signs(value));
  if (!parsed) return 1.0f;
  for (const float step : steps) {
    if (std::fabs(step - *parsed) < 0.001f) return step;
  }
  return 1.0f;
}

// The ASCII hexadecimal digits of `value`, case kept, at most 64.
std::string hex_digits(std::string_view value) {
  std::string id;
  for (const char c : value) {
    if (id.size() == kOnlineIdMax) break;
    if (std::isxdigit(static_cast<unsigned char>(c))) id += c;
  }
  return id;
}

void read_key_line(std::string_view action_name, std::string_view value) {
  const auto action = key_action_by_name(action_name);
  if (!action || value.empty()) return;
  char c = value.front();  // a multi-byte character starts outside ASCII and is no letter
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') set_key_binding(*action, static_cast<char32_t>(c));
}

void read_line(Settings& s, std::string_view key, std::string_view value) {
  if (key == "name") {
    std::string name = sanitize_player_name(value);
    if (!name.empty()) s.name = std::move(name);
  } else if (key == "online.id") {
    s.online_id = hex_digits(value);
  } else if (key == "ki.aggression") {
    const auto it = std::find(kAggressionWords.begin(), kAggressionWords.end(), value);
    if (it != kAggressionWords.end()) {
      s.ai.aggression = static_cast<std::uint8_t>(it - kAggressionWords.begin());
    }
  } else if (key == "ki.erster_angriff") {
    read_integer<std::uint32_t>(value, s.ai.first_attack_minutes, 0, 60);
  } else if (key == "ki.einkommen") {
    read_integer<std::uint32_t>(value, s.ai.income_percent, 25, 300);
  } else if (key == "ki.reaktion") {
    read_integer<std::uint64_t>(value, s.ai.reaction, 0, 3);
  } else if (key == "ki.armee_max") {
    read_integer<std::uint32_t>(value, s.ai.army_max, 4, 200);
  } else if (key == "ki.expandieren") {
    s.ai.expand = value == "1";
  } else if (key == "ki.verteidigung") {
    s.ai.defend = value == "1";
  } else if (key == "tempo") {
    s.speed = read_step(value, kSpeedSteps);
  } else if (key == "ui_skalierung") {
    s.ui_scale = read_step(value, kUiScaleSteps);
  } else if (key == "kamera.tempo") {
    s.camera_speed = read_step(value, kCameraSpeedSteps);
  } else if (key.starts_with(kKeyPrefix)) {
    read_key_line(key.substr(kKeyPrefix.size()), value);
  } else {
    for (const FlagKey& flag : kFlagKeys) {
      if (key == flag.key) s.*flag.field = value == "1";
    }
  }
}

void write_line(std::string& out, std::string_view key, std::string_view value) {
  out += key;
  out += '=';
  out += value;
  out += '\n';
}

std::string_view flag(bool on) {
  return on ? "1" : "0";
}

}  // namespace

std::filesystem::path settings_file_path() {
  return data_dir() / "einstellungen.txt";
}

Settings settings_from_text(std::string_view text) {
  Settings s = default_settings();
  reset_key_bindings();
  if (!engine::platform::is_valid_utf8(text)) return s;

  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    read_line(s, util::trim_white_space(line.substr(0, eq)),
              util::trim_white_space(line.substr(eq + 1)));
  }

  // Older versions had Pause and Patrol the other way round; a file that still holds exactly
  // that pair gets today's defaults for both.
  const KeyAction pause{KeyTag::Pause};
  const KeyAction patrol{KeyTag::Patrol};
  if (bound_key(patrol) == U'I' && bound_key(pause) == U'P') {
    set_key_binding(patrol, U'P');
    set_key_binding(pause, U'I');
  }
  return s;
}

std::string settings_text(const Settings& s) {
  const std::size_t aggression = std::min<std::size_t>(s.ai.aggression, sim::kAggressionAggressiv);
  std::string out;
  out += kHeader;
  out += '\n';
  // The name and the id are cleaned as the reader would clean them: the file then always reads
  // back to what was written, and no stored text can break a line.
  write_line(out, "name", sanitize_player_name(s.name));
  write_line(out, "ki.aggression", kAggressionWords[aggression]);
  write_line(out, "ki.erster_angriff", std::to_string(s.ai.first_attack_minutes));
  write_line(out, "ki.einkommen", std::to_string(s.ai.income_percent));
  write_line(out, "ki.reaktion", std::to_string(s.ai.reaction));
  write_line(out, "ki.armee_max", std::to_string(s.ai.army_max));
  write_line(out, "ki.expandieren", flag(s.ai.expand));
  write_line(out, "ki.verteidigung", flag(s.ai.defend));
  write_line(out, "tempo", util::shortest(s.speed));
  write_line(out, "vollbild", flag(s.fullscreen));
  write_line(out, "vsync", flag(s.vsync));
  write_line(out, "schatten", flag(s.shadows));
  write_line(out, "kantenglaettung", flag(s.msaa));
  write_line(out, "leuchten", flag(s.bloom));
  write_line(out, "ui_skalierung", util::shortest(s.ui_scale));
  write_line(out, "kamera.rand", flag(s.edge_scroll));
  write_line(out, "kamera.tempo", util::shortest(s.camera_speed));
  write_line(out, "modelle.import", flag(s.imported_models));
  write_line(out, "online.updates", flag(s.update_check));
  write_line(out, "online.lobby", flag(s.lobby_listing));
  write_line(out, "online.treff", flag(s.lobby_chat));
  write_line(out, "online.id", hex_digits(s.online_id));

  for (const KeyAction action : KEY_ACTIONS) {
    std::string letter;
    util::append_utf8(letter, bound_key(action));
    write_line(out, std::string(kKeyPrefix) + key_action_name(action), letter);
  }
  return out;
}

std::filesystem::path settings_backup_path() {
  std::filesystem::path path = settings_file_path();
  path += ".bak";
  return path;
}

Settings load_settings() {
  const auto file = read_data_file(settings_file_path());
  const bool readable = file.bytes && engine::platform::is_valid_utf8(*file.bytes);
  Settings s = settings_from_text(readable ? std::string_view(*file.bytes) : std::string_view{});
  s.keep_old_file = !readable && !file.missing;
  if (s.keep_old_file) s.old_file = engine::platform::file_identity(settings_file_path()).identity;
  return s;
}

namespace {

void log_save_failure(const std::filesystem::path& path, const std::string& error) {
  std::fprintf(stderr, "Einstellungen konnten nicht gespeichert werden (%s): %s\n",
               path.string().c_str(), error.c_str());
}

}  // namespace

void save_settings(Settings& s) {
  const std::string text = settings_text(s);
  const std::filesystem::path path = settings_file_path();
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (s.keep_old_file) {
    // Only the file that was read is kept: one that took its place since (written by another
    // run of the game that read it too, and has kept it already) is no longer the player's, and
    // a file that is gone has nothing left to keep.
    const engine::platform::IdentityResult now = engine::platform::file_identity(path);
    if (!now.identity && !now.missing) {
      log_save_failure(path, now.error);
      return;
    }
    if (now.identity && now.identity == s.old_file) {
      // Renamed, not copied: the file may be unreadable, huge or no file at all.
      std::filesystem::rename(path, settings_backup_path(), ec);
      if (ec && ec != std::errc::no_such_file_or_directory) {
        log_save_failure(path, ec.message());
        return;
      }
    }
    s.keep_old_file = false;
    s.old_file.reset();
  }
  if (const auto error = engine::platform::write_file_atomic(path, text)) {
    log_save_failure(path, *error);
  }
}

}  // namespace settings
