/*
 * Measures a decoded picture and turns the numbers into test assertions. Each check takes fixed
 * areas of the 1600 × 900 window, runs one or more measures over them (colour count, luminance,
 * pixels near a colour) and compares the results with the thresholds below; a failure prints the
 * measured values beside the limits. The area measures share each_pixel, which clips to the
 * picture, so a picture of the wrong size is measured on what remains and full_window has to
 * report the size itself. Nothing is kept between calls.
 */
#include "devscenes/picture_checks.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/platform/files.hpp"

namespace vq_devscenes {

namespace {

// The thresholds below were read off the scenes' pictures with room to spare: a frame that is
// not drawn, or an interface that is missing, misses them by far.
constexpr std::size_t kMinColours = 400;
constexpr float kMinSpread = 0.08f;
// Used in two directions: menu_look needs at least this many, dialog_look fewer. No picture can
// therefore pass both, and raising the value makes dialog_look more lenient while it tightens
// menu_look.
constexpr std::size_t kMinMenuAccent = 800;  // the menus show about 2200
constexpr int kAccentTolerance = 14;
constexpr float kMaxStripLuminance = 0.16f;  // the HUD about 0.1, the menus 0.19 at the bottom
constexpr std::size_t kMinMinimapColours = 12;
constexpr float kMinMinimapSpread = 0.05f;  // first match frames 0.058, later 0.13+; menus 0.04
constexpr std::size_t kMinChatNotice = 250;
constexpr std::size_t kMinChatBox = 600;  // the box's border gives about 1300
constexpr int kChatTolerance = 24;
constexpr std::size_t kMinEffectPixels = 100;
// Separates a flash from light text: (255, 250, 240) has luminance 0.98 and counts, (240, 220,
// 160) has 0.86 and does not.
constexpr float kEffectLuminance = 0.93f;
constexpr std::size_t kMinDialogAccent = 2000;  // a dialog gives about 25000
// A channel must differ by more than this, so a step of exactly 24 still counts as unchanged.
constexpr int kChangeThreshold = 24;
constexpr double kMinChangedShare = 0.002;  // about 2900 pixels

// The start is clamped first and then serves as the lower bound of the end, so the result is never
// inverted. On a picture 800 wide, x from 1000 to 1200 becomes 800 to 800, which is empty and
// makes the loops do nothing.
Area clipped(const Picture& p, Area a) {
  a.x0 = std::clamp(a.x0, 0, static_cast<int>(p.width));
  a.x1 = std::clamp(a.x1, a.x0, static_cast<int>(p.width));
  a.y0 = std::clamp(a.y0, 0, static_cast<int>(p.height));
  a.y1 = std::clamp(a.y1, a.y0, static_cast<int>(p.height));
  return a;
}

// Calls f(r, g, b) for every pixel of the area.
template <class F>
void each_pixel(const Picture& p, Area a, F f) {
  a = clipped(p, a);
  for (int y = a.y0; y < a.y1; ++y) {
    // Relies on tightly packed rows of four bytes per pixel, without padding. The cast comes
    // before the multiplication so that the offset is computed in std::size_t.
    const std::uint8_t* row = p.rgba.data() + (static_cast<std::size_t>(y) * p.width) * 4;
    for (int x = a.x0; x < a.x1; ++x) {
      const std::uint8_t* px = row + static_cast<std::size_t>(x) * 4;
      f(px[0], px[1], px[2]);
    }
  }
}

// The weights add up to 1, so the result runs from 0 for black to 1 for white. They apply directly
// to the stored channel values, without undoing any gamma, and the thresholds are on that scale.
float luminance(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (0.2126f * r + 0.7152f * g + 0.0722f * b) / 255.0f;
}

// The mixed brackets show that the end is excluded, as in the pixel loops.
std::string area_text(Area a) {
  return "[" + std::to_string(a.x0) + "," + std::to_string(a.x1) + ")×[" + std::to_string(a.y0) +
         "," + std::to_string(a.y1) + ")";
}

}  // namespace

// An unreadable file gives nullopt; otherwise the decoder's result is passed on as it is.
std::optional<Picture> load_picture(const std::filesystem::path& file) {
  const auto read = engine::platform::read_file(file);
  if (!read.bytes) return std::nullopt;
  return engine::decode_png(*read.bytes);
}

// Counting stops at `cap`, which bounds the memory of the set. A result equal to `cap` therefore
// means "at least this many".
std::size_t distinct_colours(const Picture& p, Area a, std::size_t cap) {
  std::unordered_set<std::uint32_t> seen;
  each_pixel(p, a, [&](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Packs the three channels into one key without overlap; alpha plays no part.
    if (seen.size() < cap) seen.insert((std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b);
  });
  return seen.size();
}

// The distance between the 5th and 95th percentile of luminance, so a few very dark or very light
// pixels do not make a flat picture look varied. A picture of one colour has both percentiles in
// the same bin and gives 0, as does an empty area.
float luminance_spread(const Picture& p, Area a) {
  std::array<std::size_t, 256> histogram{};
  std::size_t n = 0;
  each_pixel(p, a, [&](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Luminance scaled back to 255 and rounded gives an index from 0 to 255, which fits the
    // histogram.
    ++histogram[static_cast<std::size_t>(std::lround(luminance(r, g, b) * 255.0f))];
    ++n;
  });
  if (n == 0) return 0.0f;
  auto percentile = [&](double q) {
    // With 100 pixels, q = 0.05 gives 5, and the strict comparison below stops at the bin of the
    // sixth darkest pixel. For q below 1 the total exceeds `wanted`, so the loop finds a bin.
    const std::size_t wanted = static_cast<std::size_t>(q * static_cast<double>(n));
    std::size_t sum = 0;
    for (std::size_t i = 0; i < histogram.size(); ++i) {
      sum += histogram[i];
      if (sum > wanted) return static_cast<float>(i) / 255.0f;
    }
    return 1.0f;
  };
  return percentile(0.95) - percentile(0.05);
}

float mean_luminance(const Picture& p, Area a) {
  double sum = 0.0;
  std::size_t n = 0;
  each_pixel(p, a, [&](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    sum += luminance(r, g, b);
    ++n;
  });
  // An empty area counts as black here, which would satisfy an upper limit on luminance.
  return n == 0 ? 0.0f : static_cast<float>(sum / static_cast<double>(n));
}

// The standard deviation, found in two passes because the mean must be known first. Unlike
// luminance_spread it reacts to small details: with 4 % white on black the percentiles give 0, but
// the deviation is about 0.2.
float luminance_deviation(const Picture& p, Area a) {
  const double mean = mean_luminance(p, a);
  double sum = 0.0;
  std::size_t n = 0;
  each_pixel(p, a, [&](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const double d = luminance(r, g, b) - mean;
    sum += d * d;
    ++n;
  });
  return n == 0 ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(n)));
}

// Each channel must lie within the tolerance on its own, bounds included: with 14, a wanted value
// of 100 accepts 86 to 114. The subtraction is done in int, so it can go negative before std::abs.
std::size_t pixels_near(const Picture& p, Area a, Rgb colour, int tolerance) {
  std::size_t n = 0;
  each_pixel(p, a, [&](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    if (std::abs(r - colour.r) <= tolerance && std::abs(g - colour.g) <= tolerance &&
        std::abs(b - colour.b) <= tolerance) {
      ++n;
    }
  });
  return n;
}

std::size_t bright_pixels(const Picture& p, Area a, float threshold) {
  std::size_t n = 0;
  each_pixel(p, a, [&](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    if (luminance(r, g, b) > threshold) ++n;
  });
  return n;
}

double changed_share(const Picture& a, const Picture& b, int threshold) {
  // Pictures of different size count as wholly changed. The test also keeps the loop, which runs
  // over a's bytes, from reading past the end of b.
  if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size()) return 1.0;
  std::size_t changed = 0;
  for (std::size_t i = 0; i < a.rgba.size(); i += 4) {
    for (std::size_t c = 0; c < 3; ++c) {
      if (std::abs(a.rgba[i + c] - b.rgba[i + c]) > threshold) {
        ++changed;
        // Counts a pixel once, however many of its channels changed.
        break;
      }
    }
  }
  const std::size_t n = a.rgba.size() / 4;
  return n == 0 ? 0.0 : static_cast<double>(changed) / static_cast<double>(n);
}

::testing::AssertionResult full_window(const Picture& p) {
  if (p.width == 1600 && p.height == 900) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "picture is " << p.width << " × " << p.height << ", not 1600 × 900";
}

::testing::AssertionResult not_blank(const Picture& p) {
  const std::size_t colours = distinct_colours(p, kWhole);
  const float spread = luminance_spread(p, kWhole);
  // Both are needed: many colours of nearly equal luminance pass the first test but not the
  // second, while two flat halves, one dark and one light, do the reverse.
  if (colours >= kMinColours && spread >= kMinSpread) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "blank picture: " << colours << " colours (at least " << kMinColours
         << "), luminance spread " << spread << " (at least " << kMinSpread << ")";
}

::testing::AssertionResult menu_look(const Picture& p) {
  // Accent colour elsewhere in the picture is ignored, because other screens may show it too.
  const std::size_t accent = pixels_near(p, kMenuTitle, kAccent, kAccentTolerance);
  if (accent >= kMinMenuAccent) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "menu title " << area_text(kMenuTitle) << " holds " << accent
         << " accent pixels (at least " << kMinMenuAccent << ")";
}

::testing::AssertionResult hud_look(const Picture& p) {
  const float top = mean_luminance(p, kHudTop);
  const float bottom = mean_luminance(p, kHudBottom);
  const std::size_t colours = distinct_colours(p, kMinimap);
  const float spread = luminance_deviation(p, kMinimap);
  // The strips must be dark and the minimap drawn, all in the same picture. A minimap of a single
  // colour has 1 colour and deviation 0 and fails both of its limits.
  if (top <= kMaxStripLuminance && bottom <= kMaxStripLuminance && colours >= kMinMinimapColours &&
      spread >= kMinMinimapSpread) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "HUD: top strip luminance " << top << ", bottom strip " << bottom << " (at most "
         << kMaxStripLuminance << "); minimap " << colours << " colours (at least "
         << kMinMinimapColours << "), luminance deviation " << spread << " (at least "
         << kMinMinimapSpread << ")";
}

::testing::AssertionResult chat_text(const Picture& p) {
  const std::size_t notice = pixels_near(p, kChatLines, kNotice, kChatTolerance);
  const std::size_t box = pixels_near(p, kChatInput, kAccent, kChatTolerance);
  // Notice text without the input box is refused, and so is the box alone. A line of 400 × 2
  // notice pixels gives 800, well above its limit.
  if (notice >= kMinChatNotice && box >= kMinChatBox) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "chat: " << notice << " notice-coloured pixels in " << area_text(kChatLines)
         << " (at least " << kMinChatNotice << "), " << box << " accent pixels of the input box in "
         << area_text(kChatInput) << " (at least " << kMinChatBox << ")";
}

::testing::AssertionResult bright_effects(const Picture& p) {
  // Restricted to the 3D view so that light parts of the HUD panel cannot pass for an effect.
  const std::size_t bright = bright_pixels(p, kWorldView, kEffectLuminance);
  if (bright >= kMinEffectPixels) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "3D view holds " << bright << " bright effect pixels (at least " << kMinEffectPixels
         << ")";
}

::testing::AssertionResult dialog_look(const Picture& p) {
  // The dialog stands in the middle; the menu behind it is darkened, so the orange of its
  // title no longer shows at full strength.
  const Area middle{350, 100, 1250, 800};
  const std::size_t border = pixels_near(p, middle, kAccent, kAccentTolerance);
  const std::size_t title = pixels_near(p, kMenuTitle, kAccent, kAccentTolerance);
  // The second condition tells a dialog from a menu that merely has accent colour in the middle:
  // an undimmed title reaches the limit and is refused.
  if (border >= kMinDialogAccent && title < kMinMenuAccent) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "dialog: " << border << " accent pixels in the middle (at least " << kMinDialogAccent
         << "), " << title << " accent pixels in the menu title (fewer than " << kMinMenuAccent
         << " when darkened)";
}

::testing::AssertionResult differ(const Picture& a, const Picture& b) {
  const double share = changed_share(a, b, kChangeThreshold);
  // In a 1600 × 900 picture a changed patch of 10 × 10 pixels is a share of about 0.00007 and
  // counts as equal. Pictures of unequal size have share 1 and pass as different.
  if (share >= kMinChangedShare) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "pictures nearly equal: " << share * 100.0 << " % of the pixels changed (at least "
         << kMinChangedShare * 100.0 << " %)";
}

}  // namespace vq_devscenes
