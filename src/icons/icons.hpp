#pragma once
// The white pictograms of the command card, the selection panel and the menus: drawn at
// start-up as anti-aliased coverage masks from a few vector primitives and filed under typed
// keys, next to the model thumbnails that are filed later. Readers tint them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/assets.hpp"
#include "engine/render/image.hpp"
#include "sim/kinds.hpp"

namespace icons {

// The pictogram of a group of research topics.
enum class ResearchIcon : std::uint8_t {
  Weapons = 0,
  Shields = 1,
  Engine = 2,
  Unlock = 3,
  Special = 4
};

struct IconKey {
  enum class Tag : std::uint8_t {
    Kind = 0,  // kind: the pictogram of an object kind, the same for every faction
    Attack = 1,
    Stop = 2,
    Hold = 3,
    Mine = 4,
    Cancel = 5,
    Emblem = 6,    // faction
    Research = 7,  // research
    Patrol = 8,
    Thumb = 9,  // faction, kind: the rendered model thumbnail
  };
  Tag tag = Tag::Attack;
  std::uint8_t faction = 0;
  std::uint8_t kind = 0;
  ResearchIcon research = ResearchIcon::Weapons;

  static constexpr IconKey Kind(std::uint8_t kind) { return {Tag::Kind, 0, kind}; }
  static constexpr IconKey Attack() { return {Tag::Attack}; }
  static constexpr IconKey Stop() { return {Tag::Stop}; }
  static constexpr IconKey Hold() { return {Tag::Hold}; }
  static constexpr IconKey Mine() { return {Tag::Mine}; }
  static constexpr IconKey Cancel() { return {Tag::Cancel}; }
  static constexpr IconKey Emblem(std::uint8_t faction) { return {Tag::Emblem, faction}; }
  static constexpr IconKey Research(ResearchIcon r) { return {Tag::Research, 0, 0, r}; }
  static constexpr IconKey Patrol() { return {Tag::Patrol}; }
  static constexpr IconKey Thumb(std::uint8_t faction, std::uint8_t kind) {
    return {Tag::Thumb, faction, kind};
  }
  friend bool operator==(const IconKey&, const IconKey&) = default;
};

struct IconKeyHash {
  std::size_t operator()(const IconKey& k) const noexcept {
    return (std::size_t(k.tag) << 24) | (std::size_t(k.faction) << 16) |
           (std::size_t(k.kind) << 8) | std::size_t(k.research);
  }
};

// Resource.
struct Icons {
  std::unordered_map<IconKey, engine::Handle<engine::Image>, IconKeyHash> images;
};

// Coverage in [0, 1] per pixel, rows from the top (row i, column j at i · size + j).
struct IconMask {
  std::vector<float> values;
  std::uint32_t size = 0;
  explicit IconMask(std::uint32_t n = 64) : values(std::size_t(n) * n, 0.0f), size(n) {}
  float at(std::uint32_t row, std::uint32_t col) const {
    return values[std::size_t(row) * size + col];
  }
};

// Primitives in drawing space (x right, y down, 0..1; pixels sampled at their centres). The
// fills and strokes raise coverage (the larger value wins), the cuts scale it by 1 − c.
void fill_disc(IconMask& m, glm::vec2 c, float r);
void cut_disc(IconMask& m, glm::vec2 c, float r);
void stroke_circle(IconMask& m, glm::vec2 c, float r, float w);
void stroke_ellipse(IconMask& m, glm::vec2 c, float rx, float ry, float w);
void stroke_line(IconMask& m, glm::vec2 a, glm::vec2 b, float w);
void cut_line(IconMask& m, glm::vec2 a, glm::vec2 b, float w);
void fill_polygon(IconMask& m, std::span<const glm::vec2> vertices);
void cut_polygon(IconMask& m, std::span<const glm::vec2> vertices);
// Merges a group drawn into its own mask: the larger value wins.
void merge_group(IconMask& m, const IconMask& group);

// Signed distance to a closed polygon outline, negative inside (even-odd rule).
float polygon_distance(glm::vec2 p, std::span<const glm::vec2> vertices);

// The pictogram of a key as a 64 × 64 mask; a thumbnail key draws its kind's pictogram.
IconMask draw_icon(IconKey key);

// The 34 keys that draw_icons fills, in drawing order.
std::vector<IconKey> pictogram_keys();

// The white image of a mask: alpha = trunc(v · 255), clamped; sRGB, one level.
engine::Image mask_image(const IconMask& mask);

// Draws every pictogram and adds the images to `images`.
Icons draw_icons(engine::Assets<engine::Image>& images);

// Lookups for the user interface. An absent key gives an empty handle, which readers draw as
// the plain tint.
engine::Handle<engine::Image> icon(const Icons& icons, IconKey key);
// The faction's thumbnail of the kind when there is one, else the kind's pictogram. Readers
// tint a pictogram, never a thumbnail: it has colours of its own.
struct KindIcon {
  engine::Handle<engine::Image> image;
  bool thumbnail = false;
};
KindIcon kind_button_icon(const Icons& icons, std::uint8_t faction, std::uint8_t kind);
// The pictogram group of a research type; unknown types count as faction topics.
ResearchIcon research_icon(sim::ResearchType type);

// File-name stem of a pictogram key ("icon_stop", "icon_kind_10", "icon_research_unlock").
std::string icon_name(IconKey key);

}  // namespace icons
