/*
 * Checks icon drawing from the bottom up: first the coverage primitives that write into an
 * IconMask, then whole pictograms at chosen pixels, then the finished images and the lookup by
 * key. A mask holds one coverage value from 0 to 1 per pixel, addressed as at(row, column) on a 64
 * by 64 grid. mask_image turns a mask into white pixels with the coverage as alpha, and draw_icons
 * stores one such image per pictogram key. Comparisons are exact where coverage must come out as
 * 0, 0.5 or 1, and have a tolerance where an edge crosses a pixel unevenly.
 */
#include "icons/icons.hpp"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace icons_test {
namespace {

using icons::IconKey;
using icons::IconMask;
using icons::ResearchIcon;

// In pixels the centre is 0.5078125 · 64 = 32.5 and the radius 0.125 · 64 = 8. Column 40 has its
// centre exactly 8 pixels away, on the outline, and gets 0.5; one pixel further in is full, one
// further out is empty.
TEST(Primitives, FillDiscRampAroundTheOutline) {
  IconMask m;
  icons::fill_disc(m, {0.5078125f, 0.5078125f}, 0.125f);  // centre of pixel (32, 32)
  EXPECT_EQ(m.at(32, 40), 0.5f);
  EXPECT_EQ(m.at(32, 39), 1.0f);
  EXPECT_EQ(m.at(32, 41), 0.0f);
  EXPECT_EQ(m.at(32, 32), 1.0f);
  EXPECT_EQ(m.at(0, 0), 0.0f);
}

TEST(Primitives, CutsOnlyTakeAndUnionsOnlyAdd) {
  // Starting from zero coverage shows that a cut can neither push a value below 0 nor paint
  // anything.
  IconMask empty;
  icons::cut_disc(empty, {0.5f, 0.5f}, 0.3f);
  icons::cut_line(empty, {0.1f, 0.1f}, {0.9f, 0.9f}, 0.2f);
  const std::vector<glm::vec2> square{{0.2f, 0.2f}, {0.8f, 0.2f}, {0.8f, 0.8f}, {0.2f, 0.8f}};
  icons::cut_polygon(empty, square);
  for (const float v : empty.values) ASSERT_EQ(v, 0.0f);

  IconMask m;
  icons::fill_disc(m, {0.5f, 0.5f}, 0.3f);
  // A copy taken before the unions, since both calls below write into m itself.
  const IconMask before = m;
  icons::stroke_circle(m, {0.3f, 0.4f}, 0.2f, 0.05f);
  icons::fill_polygon(m, square);
  for (std::size_t i = 0; i < m.values.size(); ++i) ASSERT_GE(m.values[i], before.values[i]);

  // A cut scales by 1 − c: a half-covered edge pixel halves what it cuts.
  IconMask half;
  // The big disc reaches 0.45 · 64 = 28.8 pixels, so both tested pixels start at 1. The cut covers
  // (32, 40) by half, giving 1 · (1 − 0.5) = 0.5, and (32, 32) wholly, giving 0.
  icons::fill_disc(half, {0.5f, 0.5f}, 0.45f);
  icons::cut_disc(half, {0.5078125f, 0.5078125f}, 0.125f);
  EXPECT_EQ(half.at(32, 40), 0.5f);
  EXPECT_EQ(half.at(32, 32), 0.0f);
}

TEST(Primitives, PolygonDistanceSignEitherWinding) {
  const std::vector<glm::vec2> cw{{0.2f, 0.2f}, {0.8f, 0.2f}, {0.8f, 0.8f}, {0.2f, 0.8f}};
  // The same corners in reverse order: the sign must depend on inside or outside, not on the
  // direction in which the outline runs.
  const std::vector<glm::vec2> ccw(cw.rbegin(), cw.rend());
  for (const auto* poly : {&cw, &ccw}) {
    // Negative means inside. The last point lies beyond a corner, so its distance runs to the
    // corner itself: √(0.1² + 0.1²) = √0.02.
    EXPECT_NEAR(icons::polygon_distance({0.5f, 0.5f}, *poly), -0.3f, 1e-6f);
    EXPECT_NEAR(icons::polygon_distance({0.5f, 0.9f}, *poly), 0.1f, 1e-6f);
    EXPECT_NEAR(icons::polygon_distance({0.3f, 0.25f}, *poly), -0.05f, 1e-6f);
    EXPECT_NEAR(icons::polygon_distance({0.9f, 0.9f}, *poly), std::sqrt(0.02f), 1e-6f);
  }
}

// Row 32 of the stop sign: octagon frame, gap, bar, gap, frame.
TEST(Catalogue, StopRow32) {
  const IconMask m = icons::draw_icon(IconKey::Stop());
  std::vector<float> expected(64, 0.0f);
  const auto fill = [&](int from, int to, float v) {
    for (int c = from; c <= to; ++c) expected[c] = v;
  };
  // Columns c and 63 − c carry equal values, e.g. 8 and 55, because the sign is symmetric about
  // the line between columns 31 and 32.
  fill(8, 8, 0.6513f);
  fill(9, 13, 1.0f);
  fill(14, 14, 0.2615f);
  fill(21, 21, 0.24f);
  fill(22, 41, 1.0f);
  fill(42, 42, 0.24f);
  fill(49, 49, 0.2615f);
  fill(50, 54, 1.0f);
  fill(55, 55, 0.6513f);
  for (int c = 0; c < 64; ++c) EXPECT_NEAR(m.at(32, c), expected[c], 1e-4f) << c;
  const engine::Image img = icons::mask_image(m);
  // Four bytes a pixel, alpha at offset 3. The conversion drops the fraction: 0.2615 · 255 = 66.7
  // becomes 66. Red stays 255 even on a partly covered pixel.
  EXPECT_EQ(img.data[(32 * 64 + 8) * 4 + 3], 166);
  EXPECT_EQ(img.data[(32 * 64 + 14) * 4 + 3], 66);
  EXPECT_EQ(img.data[(32 * 64 + 8) * 4], 255);
}

TEST(Catalogue, CutsShowTheBackground) {
  const IconMask base = icons::draw_icon(IconKey::Kind(10));
  // The middle, 0.5, falls between pixels 31 and 32, so it is surrounded by these four.
  for (const int r : {31, 32}) {
    for (const int c : {31, 32}) EXPECT_EQ(base.at(r, c), 0.0f) << r << "," << c;
  }
  const IconMask cancel = icons::draw_icon(IconKey::Cancel());
  EXPECT_EQ(cancel.at(31, 31), 1.0f);
  EXPECT_EQ(cancel.at(32, 32), 1.0f);
  EXPECT_EQ(cancel.at(0, 0), 0.0f);
  // Deck stripes of the carrier and turret holes of the battlecruiser.
  EXPECT_EQ(icons::draw_icon(IconKey::Kind(7)).at(19, 32), 0.0f);
  EXPECT_EQ(icons::draw_icon(IconKey::Kind(7)).at(22, 32), 1.0f);
  const IconMask cruiser = icons::draw_icon(IconKey::Kind(19));
  EXPECT_EQ(cruiser.at(19, 31), 0.0f);
  EXPECT_EQ(cruiser.at(48, 32), 0.0f);
}

TEST(Catalogue, HalfDomeAndOpenPadlock) {
  // Row r has its centre at y = (r + 0.5) / 64, so row 11 is 11.5 / 64 ≈ 0.18. The samples depend
  // on the drawing order: a pod drawn before the cut would lose coverage to it.
  const IconMask shield = icons::draw_icon(IconKey::Kind(18));
  EXPECT_EQ(shield.at(11, 32), 1.0f);  // the dome's top, y ≈ 0.18
  EXPECT_EQ(shield.at(58, 11), 0.0f);  // where its lower half would run, y ≈ 0.92
  EXPECT_EQ(shield.at(46, 17), 1.0f);  // a pod, drawn again after the cut
  EXPECT_EQ(shield.at(51, 32), 1.0f);  // the hull below the cut line

  const IconMask lock = icons::draw_icon(IconKey::Research(ResearchIcon::Unlock));
  EXPECT_EQ(lock.at(26, 19), 1.0f);  // left leg going down to the body
  EXPECT_EQ(lock.at(26, 44), 0.0f);  // right leg cut away
  EXPECT_EQ(lock.at(10, 32), 1.0f);  // top of the shackle
}

TEST(Catalogue, ThumbKeysDrawTheirKind) {
  for (std::uint8_t k = 0; k < 20; ++k) {
    const IconMask kind = icons::draw_icon(IconKey::Kind(k));
    // The faction f makes no difference to the drawn shape; a thumbnail key gives the mask of its
    // kind.
    for (std::uint8_t f = 0; f < 3; ++f) {
      ASSERT_EQ(icons::draw_icon(IconKey::Thumb(f, k)).values, kind.values) << int(f) << int(k);
    }
  }
}

TEST(Catalogue, EveryPictogramIsDrawnWithinRange) {
  for (const IconKey key : icons::pictogram_keys()) {
    const IconMask m = icons::draw_icon(key);
    ASSERT_EQ(m.size, 64u);
    float most = 0.0f;
    for (const float v : m.values) {
      ASSERT_GE(v, 0.0f);
      ASSERT_LE(v, 1.0f);
      most = std::max(most, v);
    }
    // A mask within range could still be blank; a peak of exactly 1 proves that something was
    // drawn at full coverage.
    EXPECT_EQ(most, 1.0f) << icons::icon_name(key);
  }
}

TEST(DrawIcons, ThirtyFourWhiteImages) {
  const std::vector<IconKey> keys = icons::pictogram_keys();
  ASSERT_EQ(keys.size(), 34u);
  // The order of the keys is fixed: six places before the kinds, twenty kinds from index 6 to 25,
  // emblems from 26, research at the end.
  EXPECT_EQ(keys[0], IconKey::Attack());
  EXPECT_EQ(keys[5], IconKey::Patrol());
  EXPECT_EQ(keys[6], IconKey::Kind(0));
  EXPECT_EQ(keys[26], IconKey::Emblem(0));
  EXPECT_EQ(keys[33], IconKey::Research(ResearchIcon::Special));
  std::set<std::string> names;
  for (const IconKey k : keys) names.insert(icons::icon_name(k));
  // A set drops duplicates, so 34 names left means that no two keys share one.
  EXPECT_EQ(names.size(), 34u);

  engine::Assets<engine::Image> images;
  const icons::Icons drawn = icons::draw_icons(images);
  EXPECT_EQ(drawn.images.size(), 34u);
  EXPECT_EQ(images.size(), 34u);
  for (const IconKey k : keys) {
    const engine::Image* img = images.get(icons::icon(drawn, k));
    ASSERT_NE(img, nullptr) << icons::icon_name(k);
    EXPECT_EQ(img->width, 64u);
    EXPECT_EQ(img->height, 64u);
    EXPECT_EQ(img->mip_levels, 1u);
    EXPECT_EQ(img->format, engine::ImageFormat::Rgba8Srgb);
    ASSERT_EQ(img->data.size(), 64u * 64 * 4);
    // Steps over whole pixels and leaves out the alpha byte, which alone carries the shape.
    for (std::size_t i = 0; i < img->data.size(); i += 4) {
      ASSERT_EQ(img->data[i], 255);
      ASSERT_EQ(img->data[i + 1], 255);
      ASSERT_EQ(img->data[i + 2], 255);
    }
  }
}

TEST(Lookup, ThumbnailsBeforePictogramsAndAbsentKeysEmpty) {
  engine::Assets<engine::Image> images;
  icons::Icons drawn = icons::draw_icons(images);
  EXPECT_FALSE(icons::icon(drawn, IconKey::Thumb(0, 3)).valid());
  // Captures drawn by reference, so the same lambda sees the thumbnail entered further down.
  const auto looked_up = [&](std::uint8_t faction, std::uint8_t kind) {
    const icons::KindIcon k = icons::kind_button_icon(drawn, faction, kind);
    return std::pair(k.image, k.thumbnail);
  };
  EXPECT_EQ(looked_up(0, 3), std::pair(icons::icon(drawn, IconKey::Kind(3)), false));
  const auto thumb =
      images.add(engine::solid_image(8, 8, engine::ImageFormat::Rgba8Srgb, 1, 2, 3, 4));
  drawn.images[IconKey::Thumb(0, 3)] = thumb;
  EXPECT_EQ(looked_up(0, 3), std::pair(thumb, true));
  // The thumbnail belongs to faction 0 alone; faction 1 still gets the pictogram of the same kind.
  EXPECT_EQ(looked_up(1, 3), std::pair(icons::icon(drawn, IconKey::Kind(3)), false));
  EXPECT_EQ(looked_up(2, 9), std::pair(icons::icon(drawn, IconKey::Kind(9)), false));
  EXPECT_NE(IconKey::Thumb(1, 2), IconKey::Thumb(2, 1));
  const icons::IconKeyHash hash;
  // The same number in two key groups: the group has to enter the hash too.
  EXPECT_NE(hash(IconKey::Emblem(1)), hash(IconKey::Kind(1)));
}

TEST(Lookup, ResearchGroups) {
  // Indexed by topic. Topic 12 goes back to Weapons after the Special ones, so the group can't be
  // read off from ascending ranges alone.
  const ResearchIcon expected[] = {
      ResearchIcon::Weapons, ResearchIcon::Weapons, ResearchIcon::Weapons, ResearchIcon::Shields,
      ResearchIcon::Shields, ResearchIcon::Shields, ResearchIcon::Engine,  ResearchIcon::Unlock,
      ResearchIcon::Unlock,  ResearchIcon::Special, ResearchIcon::Special, ResearchIcon::Special,
      ResearchIcon::Weapons};
  for (std::uint8_t t = 0; t < 13; ++t) EXPECT_EQ(icons::research_icon(t), expected[t]) << int(t);
}

}  // namespace
}  // namespace icons_test
