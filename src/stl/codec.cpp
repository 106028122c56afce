// Binary STL as written, and binary or ASCII STL as read. File axes have +z up, the game's +y:
// (x, y, z) is written as (x, -z, y) and a file's (X, Y, Z) is read as (X, Z, -Y).
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "stl/stl.hpp"
#include "util/parse.hpp"
#include "util/unicode.hpp"

namespace stl {

namespace {

static_assert(std::endian::native == std::endian::little, "STL files are little-endian");

constexpr std::size_t kHeaderBytes = 80;
constexpr std::size_t kRecordBytes = 50;

void put_u32(std::string& out, std::uint32_t v) {
  char b[4];
  std::memcpy(b, &v, 4);
  out.append(b, 4);
}

void put_f32(std::string& out, float v) {
  char b[4];
  std::memcpy(b, &v, 4);
  out.append(b, 4);
}

void put_file_axes(std::string& out, util::Vec3 v) {
  put_f32(out, v.x);
  put_f32(out, -v.z);
  put_f32(out, v.y);
}

std::uint32_t get_u32(std::string_view bytes, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

float get_f32(std::string_view bytes, std::size_t at) {
  float v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

bool ascii_starts_with_solid(std::string_view bytes) {
  static constexpr std::string_view kSolid = "solid";
  if (bytes.size() < kSolid.size()) return false;
  for (std::size_t i = 0; i < kSolid.size(); ++i) {
    char c = bytes[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kSolid[i]) return false;
  }
  return true;
}

// The header's text: umlauts spelt out, anything else beyond ASCII dropped, and no zero
// byte, which some readers take for the end of the text.
std::string header_ascii(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t cp = util::next_code_point(text, pos);
    switch (cp) {
      case U'ä':
        out += "ae";
        break;
      case U'ö':
        out += "oe";
        break;
      case U'ü':
        out += "ue";
        break;
      case U'Ä':
        out += "Ae";
        break;
      case U'Ö':
        out += "Oe";
        break;
      case U'Ü':
        out += "Ue";
        break;
      case U'ß':
        out += "ss";
        break;
      default:
        if (cp != 0 && cp < 0x80) out += static_cast<char>(cp);
    }
  }
  return out;
}

bool finite_enough(const designs::StlTriangle& t) {
  for (const util::Vec3& v : t.corners) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
    // A model is sized by its largest squared radius: one that overflows would shrink the
    // whole model to a point.
    if (!std::isfinite(v.x * v.x + v.y * v.y + v.z * v.z)) return false;
  }
  return true;
}

// Triangles with a coordinate that is not finite are dropped as they arrive; the others keep
// their order.
void keep_if_finite(std::vector<designs::StlTriangle>& kept, const designs::StlTriangle& t) {
  if (finite_enough(t)) kept.push_back(t);
}

ParseResult finish(std::vector<designs::StlTriangle>&& kept) {
  ParseResult result{std::move(kept), {}};
  if (result.triangles.empty()) result.error = "keine Dreiecke gefunden";
  return result;
}

ParseResult parse_binary(std::string_view bytes, std::uint32_t count, std::uint8_t faction) {
  if (count > kMaxFileTriangles) {
    return {{}, "zu viele Dreiecke (" + std::to_string(count) + ")"};
  }
  const std::uint64_t needed = kHeaderBytes + 4 + std::uint64_t{kRecordBytes} * count;
  if (bytes.size() < needed) return {{}, "Datei unvollständig"};

  // The records are all there, so the count may size the list.
  std::vector<designs::StlTriangle> kept;
  kept.reserve(count);
  // Neighbouring triangles mostly share a colour: remember the last match.
  std::uint16_t last_attribute = 0;
  std::uint8_t last_slot = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t record = kHeaderBytes + 4 + std::size_t{kRecordBytes} * i;
    designs::StlTriangle t;
    for (int v = 0; v < 3; ++v) t.corners[v] = read_stl_vertex(bytes, record, v);
    std::uint16_t attribute;
    std::memcpy(&attribute, bytes.data() + record + 48, 2);
    // Bit 15 marks a valid colour; without it the triangle takes the hull material.
    if (attribute & 0x8000u) {
      if (attribute != last_attribute) {
        last_attribute = attribute;
        last_slot = nearest_slot(faction, Rgb5{static_cast<std::uint8_t>((attribute >> 10) & 31),
                                               static_cast<std::uint8_t>((attribute >> 5) & 31),
                                               static_cast<std::uint8_t>(attribute & 31)});
      }
      t.material = last_slot;
    }
    keep_if_finite(kept, t);
  }
  return finish(std::move(kept));
}

ParseResult parse_ascii(std::string_view bytes) {
  // Decoding and splitting walk the bytes once; invalid sequences count as U+FFFD, which is
  // neither white space nor part of a number, so they only ever spoil their own token.
  // Nothing is reserved from what the file claims: the list grows as triangles arrive.
  std::vector<designs::StlTriangle> kept;
  std::uint32_t formed = 0;
  std::array<util::Vec3, 3> pending{};
  int pending_count = 0;

  std::size_t line_start = 0;
  while (line_start <= bytes.size()) {
    std::size_t line_end = bytes.find('\n', line_start);
    if (line_end == std::string_view::npos) line_end = bytes.size();
    const std::string_view line =
        util::trim_white_space(bytes.substr(line_start, line_end - line_start));
    line_start = line_end + 1;

    if (line.substr(0, 6) != "vertex") continue;
    std::array<float, 3> numbers{};
    int found = 0;
    std::size_t pos = 6;
    while (pos < line.size()) {
      // One token: the code points up to the next white space.
      std::size_t token_start = pos;
      std::size_t probe = pos;
      while (probe < line.size()) {
        std::size_t next = probe;
        if (util::is_white_space(util::next_code_point(line, next))) break;
        probe = next;
      }
      const std::string_view token = line.substr(token_start, probe - token_start);
      if (!token.empty()) {
        if (const std::optional<float> number = util::parse_decimal_f32(token)) {
          if (found < 3) numbers[found] = *number;
          ++found;
        }
      }
      pos = probe;
      if (pos < line.size()) util::next_code_point(line, pos);  // the white space itself
    }
    if (found != 3) continue;

    pending[pending_count++] = {numbers[0], numbers[2], -numbers[1]};
    if (pending_count == 3) {
      if (formed == kMaxFileTriangles) return {{}, "zu viele Dreiecke"};
      ++formed;
      keep_if_finite(kept, designs::StlTriangle{pending, 0});
      pending_count = 0;
    }
  }
  return finish(std::move(kept));
}

}  // namespace

std::string encode_binary_stl(std::string_view header, std::uint8_t faction,
                              std::span<const designs::StlTriangle> triangles) {
  std::string out(kHeaderBytes, ' ');
  const std::string text = header_ascii(header);
  out.replace(0, std::min(text.size(), kHeaderBytes), text, 0, kHeaderBytes);
  out.reserve(kHeaderBytes + 4 + kRecordBytes * triangles.size());
  put_u32(out, static_cast<std::uint32_t>(triangles.size()));

  for (const designs::StlTriangle& t : triangles) {
    const util::Vec3 p0 = t.corners[0];
    const util::Vec3 a = t.corners[1] - p0;
    const util::Vec3 b = t.corners[2] - p0;
    util::Vec3 n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    n = length > 1e-9f ? util::Vec3{n.x / length, n.y / length, n.z / length} : util::Vec3{};
    put_file_axes(out, n);
    for (const util::Vec3& v : t.corners) put_file_axes(out, v);
    const Rgb5 c = slot_colour(faction, t.material);
    const std::uint16_t attribute =
        static_cast<std::uint16_t>(0x8000u | (c[0] << 10) | (c[1] << 5) | c[2]);
    char b2[2];
    std::memcpy(b2, &attribute, 2);
    out.append(b2, 2);
  }
  return out;
}

util::Vec3 read_stl_vertex(std::string_view bytes, std::size_t record_offset, int vertex) {
  const std::size_t at = record_offset + 12 + 12 * static_cast<std::size_t>(vertex);
  const float x = get_f32(bytes, at);
  const float y = get_f32(bytes, at + 4);
  const float z = get_f32(bytes, at + 8);
  return {x, z, -y};
}

ParseResult parse_stl(std::string_view bytes, std::uint8_t faction) {
  if (bytes.size() <= 4) return {{}, "Datei zu kurz"};
  const bool solid = ascii_starts_with_solid(bytes);
  if (bytes.size() <= 83) {
    if (solid) return parse_ascii(bytes);
    return {{}, "Datei zu kurz"};
  }
  const std::uint32_t count = get_u32(bytes, kHeaderBytes);
  const std::uint64_t exact =
      kHeaderBytes + 4 +
      std::uint64_t{kRecordBytes} * std::min<std::uint64_t>(count, kMaxFileTriangles + 1);
  if (solid && bytes.size() != exact) return parse_ascii(bytes);
  return parse_binary(bytes, count, faction);
}

}  // namespace stl
