#pragma once
// Layout properties of one user-interface node: a flexible-box model in logical pixels and
// percent, border-box sizing. Plain values, compared whole to detect what needs a new layout.
#include <cstdint>

namespace engine::ui {

enum class Unit : std::uint8_t { Auto, Px, Percent };

struct Val {
  Unit unit = Unit::Auto;
  float value = 0.0f;
  bool operator==(const Val&) const = default;
};

constexpr Val px(float v) {
  return {Unit::Px, v};
}
constexpr Val pct(float v) {
  return {Unit::Percent, v};
}
constexpr Val kAuto{};

struct Sides {
  Val left, right, top, bottom;
  bool operator==(const Sides&) const = default;
};

constexpr Sides all(Val v) {
  return {v, v, v, v};
}
constexpr Sides xy(Val x, Val y) {
  return {x, x, y, y};
}
constexpr Sides zero_sides() {
  return all(px(0));
}

enum class Display : std::uint8_t { Flex, None };
enum class PositionType : std::uint8_t { Relative, Absolute };
enum class FlexDirection : std::uint8_t { Row, Column };
enum class FlexWrap : std::uint8_t { NoWrap, Wrap };
enum class Justify : std::uint8_t { Start, Center, End, SpaceBetween, SpaceAround, SpaceEvenly };
enum class AlignItems : std::uint8_t { Start, Center, End, Stretch };
enum class AlignSelf : std::uint8_t { Auto, Start, Center, End, Stretch };
enum class AlignContent : std::uint8_t { Start, Center, End, SpaceBetween, Stretch };
enum class Overflow : std::uint8_t { Visible, Clip };

struct Style {
  Display display = Display::Flex;
  PositionType position = PositionType::Relative;
  FlexDirection direction = FlexDirection::Row;
  FlexWrap wrap = FlexWrap::NoWrap;
  Justify justify_content = Justify::Start;
  AlignItems align_items = AlignItems::Stretch;
  AlignSelf align_self = AlignSelf::Auto;
  AlignContent align_content = AlignContent::Stretch;
  float grow = 0.0f;
  float shrink = 1.0f;
  Val basis;
  Val width, height;
  Val min_width, min_height;
  Val max_width, max_height;
  // Offsets: for absolute nodes from the parent's padding box, for relative nodes a shift.
  Sides inset;
  Sides margin = zero_sides();
  Sides padding = zero_sides();
  Sides border = zero_sides();
  Val row_gap = px(0);
  Val column_gap = px(0);
  Overflow overflow_x = Overflow::Visible;
  Overflow overflow_y = Overflow::Visible;

  bool operator==(const Style&) const = default;
};

}  // namespace engine::ui
