#include "maps/map_text.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/platform/text.hpp"
#include "util/mathf.hpp"
#include "util/numfmt.hpp"
#include "util/parse.hpp"
#include "util/unicode.hpp"

namespace maps {

namespace {

constexpr std::size_t kMaxNameChars = 40;
constexpr std::size_t kMaxDescriptionChars = 120;
// A map text may come from a LAN host: no list grows without bound, whatever the text holds.
constexpr std::size_t kMaxEntries = 4096;

// `text` with every control character turned into a blank.
std::string blanked(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t cp = util::next_code_point(text, pos);
    if (util::is_control(cp)) {
      out += ' ';
    } else {
      out.append(text.substr(start, pos - start));
    }
  }
  return out;
}

// Trimmed, with every control character turned into a blank, then trimmed again: a line break
// inside a name must not start a line of its own in the file.
std::string clean_line(std::string_view text) {
  return std::string(util::trim_white_space(blanked(util::trim_white_space(text))));
}

// The first `max_chars` characters; a cut never splits one.
std::string_view take_chars(std::string_view text, std::size_t max_chars) {
  std::size_t pos = 0;
  for (std::size_t n = 0; n < max_chars && pos < text.size(); ++n) util::next_code_point(text, pos);
  return text.substr(0, pos);
}

// The reader's error for a piece that is no usable number. The text may come from another
// machine and is shown to the player: no control characters, at most 40 characters.
std::string invalid_number(std::string_view piece) {
  return "Ungültige Zahl: " + std::string(take_chars(blanked(piece), 40));
}

std::string f1(float v) {
  return util::fixed(v, 1);
}
std::string f0(float v) {
  return util::fixed(v, 0);
}

std::string line_error(std::size_t line, const char* what) {
  return "Zeile " + std::to_string(line) + ": " + what;
}

// A number as map texts write it: an optional sign, digits with an optional point and
// fraction, an optional exponent with an optional sign. Non-finite values are refused.
// A number of a map text, rounded to the nearest float. Infinities ("inf", "infinity" in any
// case, or a value beyond the float range) are numbers and meet the clamps like any other
// value; only "nan" is refused, so no comparison of the map code ever sees one.
std::optional<float> parse_number(std::string_view text) {
  const std::optional<float> value = util::parse_decimal_f32(text);
  if (!value || std::isnan(*value)) return std::nullopt;
  return value;
}

std::vector<std::string_view> split_commas(std::string_view value) {
  std::vector<std::string_view> pieces;
  std::size_t begin = 0;
  while (true) {
    const std::size_t comma = value.find(',', begin);
    if (comma == std::string_view::npos) {
      pieces.push_back(value.substr(begin));
      return pieces;
    }
    pieces.push_back(value.substr(begin, comma - begin));
    begin = comma + 1;
  }
}

std::uint64_t clamp_count(float value) {
  const std::uint64_t count = util::sat_cast<std::uint64_t>(value);
  return std::clamp<std::uint64_t>(count, 1, 16);
}

}  // namespace

std::string write_map_file(const MapDef& map) {
  std::string out = "# Vantorquel-Karte\n";
  out += "name=" + clean_line(map.name) + "\n";
  if (!map.description.empty()) out += "beschreibung=" + clean_line(map.description) + "\n";
  for (const Vec2& s : map.starts) out += "start=" + f1(s.x) + "," + f1(s.z) + "\n";
  for (const MapField& f : map.fields) {
    out += "feld=" + f1(f.x) + "," + f1(f.z) + "," + std::to_string(f.count) + "," + f0(f.amount) +
           "," + (f.ring ? "1" : "0") + "\n";
  }
  for (const MapGas& g : map.gas) {
    out += "gas=" + f1(g.x) + "," + f1(g.z) + "," + f0(g.amount) + "\n";
  }
  if (map.half_size > 1.0f && std::fabs(map.half_size - kDefaultHalfSize) > 0.5f) {
    out += "groesse=" + f0(map.half_size) + "\n";
  }
  for (const WallSegment& w : map.walls) {
    out += "wand=" + f1(w.a.x) + "," + f1(w.a.z) + "," + f1(w.b.x) + "," + f1(w.b.z) + "," +
           f1(w.radius) + "\n";
  }
  return out;
}

ParseResult parse_map_file(std::string_view text) {
  if (!engine::platform::is_valid_utf8(text)) {
    return {std::nullopt, "Die Karte ist kein gültiger UTF-8-Text."};
  }
  MapDef map;
  std::size_t line_no = 0;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    ++line_no;
    std::size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = util::trim_white_space(text.substr(begin, end - begin));
    begin = end + 1;
    if (line.empty() || line.front() == '#') continue;

    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return {std::nullopt, line_error(line_no, "'=' fehlt")};
    const std::string_view key = util::trim_white_space(line.substr(0, eq));
    const std::string_view value = line.substr(eq + 1);

    if (key == "name") {
      map.name = take_chars(util::trim_white_space(value), kMaxNameChars);
      continue;
    }
    if (key == "beschreibung") {
      map.description = take_chars(util::trim_white_space(value), kMaxDescriptionChars);
      continue;
    }
    if (key == "groesse") {
      const auto size = parse_number(util::trim_white_space(value));
      if (!size) return {std::nullopt, invalid_number(value)};
      map.half_size = std::clamp(*size, 150.0f, 700.0f);
      continue;
    }

    std::size_t needed = 0;
    if (key == "start" || key == "gas") {
      needed = 2;
    } else if (key == "feld") {
      needed = 4;
    } else if (key == "wand") {
      needed = 5;
    } else {
      continue;  // unknown keys belong to other versions of the game
    }
    const std::vector<std::string_view> pieces = split_commas(value);
    if (pieces.size() < needed) return {std::nullopt, line_error(line_no, "zu wenige Werte")};
    const std::size_t used = key == "gas" ? std::min<std::size_t>(pieces.size(), 3) : needed;
    float v[5] = {};
    for (std::size_t i = 0; i < used; ++i) {
      const auto number = parse_number(util::trim_white_space(pieces[i]));
      if (!number) return {std::nullopt, invalid_number(pieces[i])};
      // Walls are not clamped: an infinite end would reach the path grid and the wall pushes.
      if (key == "wand" && i < 4 && !std::isfinite(*number)) {
        return {std::nullopt, invalid_number(pieces[i])};
      }
      v[i] = *number;
    }

    if (key == "start") {
      if (map.starts.size() < kMaxEntries) map.starts.push_back({v[0], v[1]});
    } else if (key == "feld") {
      const bool ring = pieces.size() >= 5 && util::trim_white_space(pieces[4]) == "1";
      if (map.fields.size() < kMaxEntries) {
        map.fields.push_back(
            {v[0], v[1], clamp_count(v[2]), std::clamp(v[3], 100.0f, 10000.0f), ring});
      }
    } else if (key == "gas") {
      const float amount = used >= 3 ? std::clamp(v[2], 100.0f, 20000.0f) : 2400.0f;
      if (map.gas.size() < kMaxEntries) map.gas.push_back({v[0], v[1], amount});
    } else {
      if (map.walls.size() < kMaxEntries) {
        map.walls.push_back({{v[0], v[1]}, {v[2], v[3]}, std::clamp(v[4], 2.0f, 60.0f)});
      }
    }
  }

  if (map.name.empty()) map.name = "Unbenannt";
  const float t = effective_half_size(map);
  const float bound = t - 10.0f;  // t is at least 150 here
  const auto inside = [&](float& c) { c = std::clamp(c, -bound, bound); };
  for (Vec2& s : map.starts) inside(s.x), inside(s.z);
  for (MapField& f : map.fields) inside(f.x), inside(f.z);
  for (MapGas& g : map.gas) inside(g.x), inside(g.z);
  return {std::move(map), {}};
}

float wall_clearance(Vec2 p, const WallSegment& wall) {
  const Vec2 d = wall.b - wall.a;
  const float len_sq = util::length_sq(d);
  Vec2 closest = wall.a;
  if (len_sq >= 0.000001f) {
    const float s = std::clamp(util::dot(p - wall.a, d) / len_sq, 0.0f, 1.0f);
    closest = wall.a + d * s;
  }
  return std::sqrt(util::length_sq(p - closest)) - wall.radius;
}

bool start_near_wall(const std::vector<Vec2>& starts, const std::vector<WallSegment>& walls) {
  for (const Vec2& s : starts) {
    for (const WallSegment& w : walls) {
      if (wall_clearance(s, w) < 15.0f) return true;
    }
  }
  return false;
}

std::optional<std::string> validate_map(const MapDef& map) {
  const std::size_t n = map.starts.size();
  if (n < kMinStarts || n > kMaxStarts) {
    return "Die Karte braucht 2 bis " + std::to_string(kMaxStarts) + " Startpunkte (hat " +
           std::to_string(n) + ").";
  }
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      if (std::sqrt(util::length_sq(map.starts[i] - map.starts[j])) < 80.0f) {
        return "Die Startpunkte liegen zu nah beieinander (mind. 80).";
      }
    }
  }
  if (util::trim_white_space(map.name).empty()) return "Die Karte braucht einen Namen.";
  if (start_near_wall(map.starts, map.walls)) {
    return "Ein Startpunkt liegt in oder zu nah an einer Felswand.";
  }
  return std::nullopt;
}

MapDef scale_map(const MapDef& map, float new_half) {
  const float k = new_half / effective_half_size(map);
  MapDef out = map;
  out.half_size = new_half;
  for (Vec2& s : out.starts) s = s * k;
  for (MapField& f : out.fields) f.x *= k, f.z *= k;
  for (MapGas& g : out.gas) g.x *= k, g.z *= k;
  for (WallSegment& w : out.walls) w.a = w.a * k, w.b = w.b * k;
  return out;
}

Vec2 derived_start_point(float x, float z, std::uint64_t slot, float half) {
  if (!(half > 0.0f)) {
    std::fputs("fatal: derived_start_point needs a positive half-size\n", stderr);
    std::abort();
  }
  constexpr float c = 0.70710677f;
  constexpr float k = -4.371139e-8f;  // float cosine of a quarter turn
  const float p = x * c;
  const float q = z * c;
  Vec2 pos;
  switch (slot) {
    case 0:
      pos = {x, z};
      break;
    case 1:
      pos = {-x, -z};
      break;
    case 2:
      pos = {x * k - z, z * k + x};
      break;
    case 3:
      pos = {-(x * k - z), -(z * k + x)};
      break;
    case 4:
      pos = {p - q, q + p};
      break;
    case 5:
      pos = {-(p - q), -(q + p)};
      break;
    case 6:
      pos = {x * -c - q, p - q};
      break;
    default:
      pos = {-(x * -c - q), -(p - q)};
      break;
  }
  if (slot >= 4) {
    const float e = std::sqrt(util::length_sq(pos));
    const float d = 0.85f * half;
    if (e > d) pos = {pos.x * (1.0f / e) * d, pos.z * (1.0f / e) * d};
  }
  const float lim = 0.9f * half;
  return {std::clamp(pos.x, -lim, lim), std::clamp(pos.z, -lim, lim)};
}

}  // namespace maps
