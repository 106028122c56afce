#pragma once
// The primitive encodings of the LAN protocol and the bounds-checked read cursor over one
// received payload. Everything read here comes from an untrusted peer: every reader checks its
// bytes before it consumes them, and a failure sticks, so a caller may read on and check once.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/game_res.hpp"
#include "sim/orders.hpp"
#include "util/vec.hpp"

namespace net_proto {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t PROTOCOL_VERSION = 13;
// The largest length of a string and the largest count of a list on the wire.
inline constexpr std::uint32_t MAX_WIRE_COUNT = 1'000'000;

class WireReader {
 public:
  explicit WireReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // The small readers stay inline: a snapshot calls them tens of thousands of times.
  std::optional<std::uint8_t> read_u8() {
    const std::uint8_t* p = take(1);
    if (!p) return std::nullopt;
    return *p;
  }
  std::optional<bool> read_bool() {
    const std::uint8_t* p = take(1);
    if (!p) return std::nullopt;
    return *p != 0;
  }
  std::optional<std::uint32_t> read_u32() {
    const std::uint8_t* p = take(4);
    if (!p) return std::nullopt;
    return le32(p);
  }
  std::optional<std::uint64_t> read_u64() {
    const std::uint8_t* p = take(8);
    if (!p) return std::nullopt;
    return static_cast<std::uint64_t>(le32(p)) | static_cast<std::uint64_t>(le32(p + 4)) << 32;
  }
  std::optional<float> read_f32() {
    const std::uint8_t* p = take(4);
    if (!p) return std::nullopt;
    return f32_of(p);
  }
  std::optional<util::Vec2> read_vec2() {
    const std::uint8_t* p = take(8);
    if (!p) return std::nullopt;
    return util::Vec2{f32_of(p), f32_of(p + 4)};
  }
  std::optional<util::Vec3> read_vec3() {
    const std::uint8_t* p = take(12);
    if (!p) return std::nullopt;
    return util::Vec3{f32_of(p), f32_of(p + 4), f32_of(p + 8)};
  }
  // A list count or string length: at most MAX_WIRE_COUNT.
  std::optional<std::uint32_t> read_count() {
    const auto n = read_u32();
    if (n && *n > MAX_WIRE_COUNT) return fail<std::uint32_t>();
    return n;
  }
  // Invalid UTF-8 becomes U+FFFD; the string is never rejected for its content.
  std::optional<std::string> read_string();
  // An id list: a count, then each index as u32.
  std::optional<std::vector<std::uint64_t>> read_u32_list();
  // Tag 1 and a u32, or any other tag alone, which means absent.
  std::optional<std::optional<std::uint32_t>> read_option_u32() {
    const auto tag = read_u8();
    if (!tag) return std::nullopt;
    if (*tag != 1) return std::optional<std::uint32_t>{};
    const auto v = read_u32();
    if (!v) return std::nullopt;
    return std::optional<std::uint32_t>{*v};
  }
  std::optional<std::uint8_t> read_faction() {  // 0 … 2
    const auto v = read_u8();
    if (v && *v > 2) return fail<std::uint8_t>();
    return v;
  }
  std::optional<std::uint8_t> read_object_kind() {  // 0 … 19
    const auto v = read_u8();
    if (v && *v > 19) return fail<std::uint8_t>();
    return v;
  }
  // The order and effect records of a snapshot; non-finite numbers fail them.
  std::optional<sim::Order> read_order();
  std::optional<sim::SimEffect> read_effect();

  // A float that must be finite, as every float of a snapshot and of a command point.
  std::optional<float> read_finite_f32() {
    const auto v = read_f32();
    if (v && !std::isfinite(*v)) return fail<float>();
    return v;
  }
  std::optional<util::Vec2> read_finite_vec2() {
    const auto v = read_vec2();
    if (v && !(std::isfinite(v->x) && std::isfinite(v->z))) return fail<util::Vec2>();
    return v;
  }
  std::optional<util::Vec3> read_finite_vec3() {
    const auto v = read_vec3();
    if (v && !(std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z))) {
      return fail<util::Vec3>();
    }
    return v;
  }

  bool failed() const { return failed_; }
  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return bytes_.size() - pos_; }
  std::size_t size() const { return bytes_.size(); }

 private:
  // The next `n` bytes, or nothing (and the reader failed) when fewer are left.
  const std::uint8_t* take(std::size_t n) {
    if (failed_ || bytes_.size() - pos_ < n) {
      failed_ = true;
      pos_ = bytes_.size();
      return nullptr;
    }
    const std::uint8_t* p = bytes_.data() + pos_;
    pos_ += n;
    return p;
  }
  static std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  }
  static float f32_of(const std::uint8_t* p) {
    const std::uint32_t bits = le32(p);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  }
  template <class T>
  std::optional<T> fail() {
    failed_ = true;
    pos_ = bytes_.size();
    return std::nullopt;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

// Writers: little-endian, nothing aligned or padded.
inline void put_u8(Bytes& out, std::uint8_t v) {
  out.push_back(v);
}
inline void put_bool(Bytes& out, bool v) {
  out.push_back(v ? 1 : 0);
}
inline void put_u32(Bytes& out, std::uint32_t v) {
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                             static_cast<std::uint8_t>(v >> 16),
                             static_cast<std::uint8_t>(v >> 24)};
  out.insert(out.end(), b, b + 4);
}
inline void put_u64(Bytes& out, std::uint64_t v) {
  put_u32(out, static_cast<std::uint32_t>(v));
  put_u32(out, static_cast<std::uint32_t>(v >> 32));
}
inline void put_f32(Bytes& out, float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  put_u32(out, bits);
}
inline void put_vec2(Bytes& out, util::Vec2 v) {
  put_f32(out, v.x);
  put_f32(out, v.z);
}
inline void put_vec3(Bytes& out, util::Vec3 v) {
  put_f32(out, v.x);
  put_f32(out, v.y);
  put_f32(out, v.z);
}
// Indices are machine words in memory and 32 bits on the wire.
inline void put_index(Bytes& out, std::uint64_t index) {
  put_u32(out, static_cast<std::uint32_t>(index));
}
inline void put_string(Bytes& out, std::string_view s) {
  put_u32(out, static_cast<std::uint32_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}
inline void put_option_u32(Bytes& out, const std::optional<std::uint64_t>& v) {
  if (v) {
    put_u8(out, 1);
    put_index(out, *v);
  } else {
    put_u8(out, 0);
  }
}
void put_u32_list(Bytes& out, std::span<const std::uint64_t> ids);
void put_order(Bytes& out, const sim::Order& order);
void put_effect(Bytes& out, const sim::SimEffect& effect);

// Bytes as text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string utf8_lossy(std::span<const std::uint8_t> bytes);

}  // namespace net_proto
