// The shape lists of the pictograms, in drawing order: a cut only removes what is drawn
// before it.
#include <cmath>
#include <initializer_list>
#include <numbers>

#include "icons/icons.hpp"

namespace icons {
namespace {

using V = glm::vec2;

// A Pen keeps only a reference, so its mask must outlive it. Coordinates run from 0 to 1 with y
// pointing down, so the nose of a ship sits at the small y.
struct Pen {
  IconMask& m;

  void disc(V c, float r) { fill_disc(m, c, r); }
  void cut_disc(V c, float r) { icons::cut_disc(m, c, r); }
  void circle(V c, float r, float w) { stroke_circle(m, c, r, w); }
  void ellipse(V c, float rx, float ry, float w) { stroke_ellipse(m, c, rx, ry, w); }
  void line(V a, V b, float w) { stroke_line(m, a, b, w); }
  void cut_line(V a, V b, float w) { icons::cut_line(m, a, b, w); }
  // The span points into the list's temporary array, which lives only until the call is over, so
  // the vertices must not be kept.
  void poly(std::initializer_list<V> v) { fill_polygon(m, std::span(v.begin(), v.size())); }
  void cut_poly(std::initializer_list<V> v) { cut_polygon(m, std::span(v.begin(), v.size())); }
  // a and b are opposite corners and the list goes round the edge: (0.18, 0.5) and (0.27, 0.86)
  // give (0.27, 0.5) second and (0.18, 0.86) last. Swapping two neighbours would make the outline
  // cross itself.
  void rect(V a, V b) { poly({a, {b.x, a.y}, b, {a.x, b.y}}); }
  void cut_rect(V a, V b) { cut_poly({a, {b.x, a.y}, b, {a.x, b.y}}); }

  static std::array<V, 8> octagon_vertices(V c, float r) {
    std::array<V, 8> v;
    for (int k = 0; k < 8; ++k) {
      // Starting at 22.5° puts flat sides at the top, bottom, left and right. They lie r · cos
      // 22.5° ≈ 0.924 r from the centre, so r = 0.4 reaches about 0.37 there.
      const double theta = (22.5 + 45.0 * k) * std::numbers::pi / 180.0;
      v[k] = {c.x + static_cast<float>(r * std::cos(theta)),
              c.y + static_cast<float>(r * std::sin(theta))};
    }
    return v;
  }
  void octagon(V c, float r) { fill_polygon(m, octagon_vertices(c, r)); }
  void cut_octagon(V c, float r) { cut_polygon(m, octagon_vertices(c, r)); }
  void star(V c, float outer, float inner) {
    std::array<V, 10> v;
    for (int k = 0; k < 10; ++k) {
      // As y points down, −90° is straight up. Even k lie on the outer radius and odd k on the
      // inner one, 36° apart, which gives five points. An outer radius of 0.13 around y = 0.8 puts
      // the upper tip at 0.67.
      const double theta = (-90.0 + 36.0 * k) * std::numbers::pi / 180.0;
      const double rho = k % 2 == 0 ? outer : inner;
      v[k] = {c.x + static_cast<float>(rho * std::cos(theta)),
              c.y + static_cast<float>(rho * std::sin(theta))};
    }
    fill_polygon(m, v);
  }
};

// A kind without a case leaves the mask untouched, which for draw_icon means a fully transparent
// picture.
void draw_kind(Pen& p, std::uint8_t kind) {
  switch (kind) {
    case 0:  // mining ship with side pods and a mast
      p.poly({{0.36f, 0.38f},
              {0.64f, 0.38f},
              {0.7f, 0.46f},
              {0.7f, 0.82f},
              {0.3f, 0.82f},
              {0.3f, 0.46f}});
      p.rect({0.18f, 0.5f}, {0.27f, 0.86f});
      p.rect({0.73f, 0.5f}, {0.82f, 0.86f});
      p.line({0.5f, 0.38f}, {0.5f, 0.24f}, 0.07f);
      p.poly({{0.5f, 0.06f}, {0.6f, 0.16f}, {0.5f, 0.26f}, {0.4f, 0.16f}});
      p.cut_rect({0.4f, 0.46f}, {0.6f, 0.52f});
      break;
    case 1:  // slim dart with swept wings and a cockpit hole
      p.poly({{0.5f, 0.06f}, {0.6f, 0.55f}, {0.5f, 0.92f}, {0.4f, 0.55f}});
      p.poly({{0.58f, 0.5f}, {0.86f, 0.36f}, {0.84f, 0.46f}, {0.6f, 0.64f}});
      p.poly({{0.42f, 0.5f}, {0.14f, 0.36f}, {0.16f, 0.46f}, {0.4f, 0.64f}});
      p.cut_disc({0.5f, 0.42f}, 0.05f);
      break;
    case 2:  // delta fighter with a cockpit notch
      p.poly({{0.5f, 0.1f},
              {0.6f, 0.45f},
              {0.9f, 0.78f},
              {0.6f, 0.72f},
              {0.5f, 0.86f},
              {0.4f, 0.72f},
              {0.1f, 0.78f},
              {0.4f, 0.45f}});
      p.cut_poly({{0.5f, 0.3f}, {0.54f, 0.45f}, {0.46f, 0.45f}});
      break;
    case 3:  // hull flanked by four turrets with upward barrels
      p.poly({{0.5f, 0.08f}, {0.7f, 0.3f}, {0.7f, 0.9f}, {0.3f, 0.9f}, {0.3f, 0.3f}});
      // Each barrel runs from the turret's centre to 0.17 above it, so 0.08 of that shows beyond
      // the disc. The left turrets end at x = 0.29, and the gap of 0.01 to the hull is narrower
      // than one of the 64 pixels.
      for (const V c : {V{0.2f, 0.4f}, V{0.8f, 0.4f}, V{0.2f, 0.72f}, V{0.8f, 0.72f}}) {
        p.disc(c, 0.09f);
        p.line(c, {c.x, c.y - 0.17f}, 0.04f);
      }
      p.cut_rect({0.43f, 0.5f}, {0.57f, 0.58f});
      break;
    case 4:  // hull between two gun rails
      p.poly({{0.5f, 0.06f}, {0.65f, 0.26f}, {0.65f, 0.88f}, {0.35f, 0.88f}, {0.35f, 0.26f}});
      p.rect({0.2f, 0.36f}, {0.29f, 0.82f});
      p.rect({0.71f, 0.36f}, {0.8f, 0.82f});
      p.line({0.245f, 0.36f}, {0.245f, 0.2f}, 0.04f);
      p.line({0.755f, 0.36f}, {0.755f, 0.2f}, 0.04f);
      p.cut_rect({0.43f, 0.5f}, {0.57f, 0.56f});
      break;
    case 5:  // wide wing on a tapering body, mast above, bomb below
      p.rect({0.12f, 0.14f}, {0.88f, 0.27f});
      p.poly({{0.38f, 0.27f}, {0.62f, 0.27f}, {0.66f, 0.82f}, {0.34f, 0.82f}});
      p.disc({0.5f, 0.86f}, 0.07f);
      p.line({0.5f, 0.14f}, {0.5f, 0.04f}, 0.06f);
      p.cut_rect({0.44f, 0.4f}, {0.56f, 0.66f});
      break;
    case 6:  // plus sign in a circle
      p.circle({0.5f, 0.5f}, 0.38f, 0.07f);
      p.rect({0.42f, 0.24f}, {0.58f, 0.76f});
      p.rect({0.24f, 0.42f}, {0.76f, 0.58f});
      break;
    case 7:  // flight deck with stripes and a tower
      p.poly({{0.32f, 0.08f},
              {0.68f, 0.08f},
              {0.8f, 0.22f},
              {0.8f, 0.92f},
              {0.2f, 0.92f},
              {0.2f, 0.22f}});
      for (const float y : {0.3f, 0.45f, 0.6f, 0.75f}) p.cut_line({0.38f, y}, {0.62f, y}, 0.035f);
      p.rect({0.62f, 0.42f}, {0.74f, 0.62f});
      break;
    case 8:  // long hull between broadside blocks with a bridge
      p.poly({{0.5f, 0.02f}, {0.64f, 0.16f}, {0.66f, 0.96f}, {0.34f, 0.96f}, {0.36f, 0.16f}});
      p.rect({0.18f, 0.3f}, {0.3f, 0.86f});
      p.rect({0.7f, 0.3f}, {0.82f, 0.86f});
      p.rect({0.44f, 0.55f}, {0.56f, 0.78f});
      p.cut_rect({0.44f, 0.55f}, {0.56f, 0.6f});
      for (const float y : {0.38f, 0.52f, 0.66f, 0.8f}) {
        p.cut_line({0.18f, y}, {0.3f, y}, 0.025f);
        p.cut_line({0.7f, y}, {0.82f, y}, 0.025f);
      }
      break;
    case 9:  // small arrowhead
      p.poly({{0.5f, 0.2f}, {0.78f, 0.78f}, {0.5f, 0.64f}, {0.22f, 0.78f}});
      break;
    case 10:  // thick ring with a cross and a hub with a hole
      p.circle({0.5f, 0.5f}, 0.33f, 0.09f);
      p.disc({0.5f, 0.5f}, 0.13f);
      // The spokes run to 0.5 ± 0.33 and so end on the ring. They also cross the hub, so the hole
      // must be cut after them or they would fill it again.
      p.line({0.5f, 0.17f}, {0.5f, 0.83f}, 0.05f);
      p.line({0.17f, 0.5f}, {0.83f, 0.5f}, 0.05f);
      p.cut_disc({0.5f, 0.5f}, 0.06f);
      break;
    case 11:  // three rings in a triangle
      p.disc({0.5f, 0.3f}, 0.15f);
      p.disc({0.3f, 0.66f}, 0.15f);
      p.disc({0.7f, 0.66f}, 0.15f);
      p.cut_disc({0.5f, 0.3f}, 0.06f);
      p.cut_disc({0.3f, 0.66f}, 0.06f);
      p.cut_disc({0.7f, 0.66f}, 0.06f);
      break;
    case 12:  // gantry over a ship
      p.rect({0.14f, 0.14f}, {0.24f, 0.88f});
      p.rect({0.76f, 0.14f}, {0.86f, 0.88f});
      p.rect({0.14f, 0.14f}, {0.86f, 0.22f});
      p.poly({{0.5f, 0.32f}, {0.62f, 0.55f}, {0.62f, 0.82f}, {0.38f, 0.82f}, {0.38f, 0.55f}});
      break;
    case 13:  // arch on two pillars over a hangar block
      p.rect({0.08f, 0.2f}, {0.17f, 0.9f});
      p.rect({0.83f, 0.2f}, {0.92f, 0.9f});
      // The circle supplies only the arch. The cut below y = 0.5 removes the rest of it, and with
      // it the lower parts of the pillars, which are therefore drawn again. The circle is widest
      // at x = 0.13 and 0.87, within the pillars' widths.
      p.circle({0.5f, 0.42f}, 0.37f, 0.07f);
      p.cut_rect({0.0f, 0.5f}, {1.0f, 1.0f});
      p.rect({0.08f, 0.5f}, {0.17f, 0.9f});
      p.rect({0.83f, 0.5f}, {0.92f, 0.9f});
      p.poly({{0.34f, 0.4f},
              {0.66f, 0.4f},
              {0.7f, 0.48f},
              {0.7f, 0.88f},
              {0.3f, 0.88f},
              {0.3f, 0.48f}});
      break;
    case 14:  // octagonal turret with a ring hole, a core and twin barrels
      p.octagon({0.5f, 0.66f}, 0.24f);
      p.cut_disc({0.5f, 0.66f}, 0.1f);
      p.disc({0.5f, 0.66f}, 0.05f);
      p.line({0.42f, 0.55f}, {0.42f, 0.12f}, 0.07f);
      p.line({0.58f, 0.55f}, {0.58f, 0.12f}, 0.07f);
      break;
    case 15:  // flask in an orbit
      p.ellipse({0.5f, 0.5f}, 0.4f, 0.15f, 0.05f);
      p.poly({{0.42f, 0.12f},
              {0.58f, 0.12f},
              {0.58f, 0.4f},
              {0.76f, 0.86f},
              {0.24f, 0.86f},
              {0.42f, 0.4f}});
      p.cut_poly({{0.38f, 0.62f}, {0.62f, 0.62f}, {0.7f, 0.8f}, {0.3f, 0.8f}});
      break;
    case 16:  // dome-topped tank beside a chimney with a flame
      p.rect({0.22f, 0.36f}, {0.56f, 0.9f});
      // The dome's diameter, 2 × 0.17, equals the tank's width, 0.56 − 0.22 = 0.34, and its centre
      // lies on the tank's upper edge, so the sides run on without a step.
      p.disc({0.39f, 0.36f}, 0.17f);
      p.rect({0.64f, 0.24f}, {0.76f, 0.9f});
      p.poly({{0.7f, 0.04f}, {0.8f, 0.16f}, {0.7f, 0.22f}, {0.6f, 0.16f}});
      p.cut_line({0.22f, 0.6f}, {0.56f, 0.6f}, 0.03f);
      break;
    case 17:  // hull between two finned torpedoes
      p.poly({{0.5f, 0.1f}, {0.6f, 0.3f}, {0.6f, 0.9f}, {0.4f, 0.9f}, {0.4f, 0.3f}});
      p.poly({{0.27f, 0.08f}, {0.34f, 0.2f}, {0.34f, 0.62f}, {0.2f, 0.62f}, {0.2f, 0.2f}});
      p.rect({0.17f, 0.62f}, {0.37f, 0.68f});
      p.poly({{0.73f, 0.08f}, {0.8f, 0.2f}, {0.8f, 0.62f}, {0.66f, 0.62f}, {0.66f, 0.2f}});
      p.rect({0.63f, 0.62f}, {0.83f, 0.68f});
      p.cut_rect({0.46f, 0.45f}, {0.54f, 0.7f});
      break;
    case 18: {  // ship with two pods under a half dome
      const auto ship = [&] {
        p.poly({{0.5f, 0.36f}, {0.66f, 0.5f}, {0.66f, 0.92f}, {0.34f, 0.92f}, {0.34f, 0.5f}});
        p.rect({0.22f, 0.58f}, {0.32f, 0.88f});
        p.rect({0.68f, 0.58f}, {0.78f, 0.88f});
      };
      ship();
      p.circle({0.5f, 0.62f}, 0.44f, 0.06f);
      // The cut turns the ring into a half dome but also takes the lower part of the ship, so the
      // ship is drawn again. Above the cut that second pass changes nothing, as the larger value
      // wins. The round hole has to follow it or it would be filled.
      p.cut_rect({0.0f, 0.62f}, {1.0f, 1.0f});
      ship();
      p.cut_disc({0.5f, 0.62f}, 0.06f);
      break;
    }
    case 19:  // long hull between side blocks with three turrets
      p.poly({{0.5f, 0.04f}, {0.64f, 0.2f}, {0.66f, 0.94f}, {0.34f, 0.94f}, {0.36f, 0.2f}});
      p.rect({0.24f, 0.42f}, {0.33f, 0.84f});
      p.rect({0.67f, 0.42f}, {0.76f, 0.84f});
      // The hull is already solid here, so the turrets can show only as holes. The barrels rise
      // 0.11 from each turret's middle line, 0.045 more than the disc's radius of 0.065.
      for (const float y : {0.3f, 0.5f, 0.76f}) {
        p.cut_disc({0.5f, y}, 0.065f);
        p.cut_line({0.47f, y}, {0.47f, y - 0.11f}, 0.02f);
        p.cut_line({0.53f, y}, {0.53f, y - 0.11f}, 0.02f);
      }
      break;
    default:
      break;
  }
}

void draw_emblem(Pen& p, std::uint8_t faction) {
  switch (faction) {
    case 0:  // two chevrons over a small star
      p.poly({{0.5f, 0.08f},
              {0.92f, 0.5f},
              {0.78f, 0.5f},
              {0.5f, 0.24f},
              {0.22f, 0.5f},
              {0.08f, 0.5f}});
      p.poly({{0.5f, 0.32f},
              {0.86f, 0.68f},
              {0.72f, 0.68f},
              {0.5f, 0.48f},
              {0.28f, 0.68f},
              {0.14f, 0.68f}});
      p.star({0.5f, 0.8f}, 0.13f, 0.055f);
      break;
    case 1:  // three crescent blades around a hub, merged by the larger value
      for (int i = 0; i < 3; ++i) {
        const double a = i * 2.0 * std::numbers::pi / 3.0 - std::numbers::pi / 2.0;
        const V c{0.5f + static_cast<float>(0.2 * std::cos(a)),
                  0.5f + static_cast<float>(0.2 * std::sin(a))};
        // Neighbouring discs overlap: their centres are about 0.35 apart and their radius is 0.22.
        // A cut on the shared mask would bite into blades drawn before, so each blade gets its own
        // mask, of the same size so that the pixels match when merged.
        IconMask blade(p.m.size);
        Pen g{blade};
        g.disc(c, 0.22f);
        // The cutting disc is shifted by 0.11 towards a + 0.9 radians. On that side it reaches
        // 0.31, beyond the blade's 0.22; on the opposite side a crescent 0.22 + 0.11 − 0.2 = 0.13
        // thick remains.
        g.cut_disc({c.x + static_cast<float>(0.11 * std::cos(a + 0.9)),
                    c.y + static_cast<float>(0.11 * std::sin(a + 0.9))},
                   0.2f);
        merge_group(p.m, blade);
      }
      p.disc({0.5f, 0.5f}, 0.09f);
      break;
    case 2:  // diamond frame with a diamond core, crossed by a flat ring
      p.poly({{0.5f, 0.04f}, {0.74f, 0.5f}, {0.5f, 0.96f}, {0.26f, 0.5f}});
      // This leaves a frame that is 0.07 wide at its side corners. The core and the flat ring must
      // come later, as the cut would erase what they draw inside the frame.
      p.cut_poly({{0.5f, 0.14f}, {0.67f, 0.5f}, {0.5f, 0.86f}, {0.33f, 0.5f}});
      p.poly({{0.5f, 0.3f}, {0.6f, 0.5f}, {0.5f, 0.7f}, {0.4f, 0.5f}});
      p.ellipse({0.5f, 0.5f}, 0.44f, 0.12f, 0.035f);
      break;
    default:
      break;
  }
}

void draw_research(Pen& p, ResearchIcon r) {
  switch (r) {
    case ResearchIcon::Weapons:  // sword in a ring
      p.circle({0.5f, 0.58f}, 0.28f, 0.06f);
      p.poly({{0.5f, 0.04f}, {0.6f, 0.18f}, {0.56f, 0.7f}, {0.44f, 0.7f}, {0.4f, 0.18f}});
      p.rect({0.3f, 0.68f}, {0.7f, 0.75f});
      break;
    case ResearchIcon::Shields:  // shield outline with a shield core
      p.poly({{0.5f, 0.06f},
              {0.86f, 0.18f},
              {0.82f, 0.55f},
              {0.5f, 0.94f},
              {0.18f, 0.55f},
              {0.14f, 0.18f}});
      p.cut_poly({{0.5f, 0.18f},
                  {0.74f, 0.26f},
                  {0.71f, 0.53f},
                  {0.5f, 0.8f},
                  {0.29f, 0.53f},
                  {0.26f, 0.26f}});
      p.poly({{0.5f, 0.28f},
              {0.62f, 0.34f},
              {0.6f, 0.52f},
              {0.5f, 0.66f},
              {0.4f, 0.52f},
              {0.38f, 0.34f}});
      break;
    case ResearchIcon::Engine:  // three upward chevrons
      // Each chevron is 0.24 high and the next one starts 0.26 lower, so the feet of the first end
      // at 0.36, just above the second tip at 0.38.
      for (const float t : {0.12f, 0.38f, 0.64f}) {
        p.poly({{0.5f, t},
                {0.86f, t + 0.24f},
                {0.7f, t + 0.24f},
                {0.5f, t + 0.1f},
                {0.3f, t + 0.24f},
                {0.14f, t + 0.24f}});
      }
      break;
    case ResearchIcon::Unlock:  // open padlock
      p.rect({0.22f, 0.46f}, {0.78f, 0.9f});
      p.circle({0.5f, 0.36f}, 0.2f, 0.07f);
      // This opens the shackle by removing its right leg between the ring's centre and the body.
      // It stops at 0.46, the body's upper edge, so the body stays whole, and the ring's lower arc
      // vanishes in the body.
      p.cut_rect({0.5f, 0.36f}, {1.0f, 0.46f});
      p.cut_disc({0.5f, 0.64f}, 0.07f);
      p.cut_poly({{0.47f, 0.64f}, {0.53f, 0.64f}, {0.55f, 0.8f}, {0.45f, 0.8f}});
      break;
    case ResearchIcon::Special:  // star with a hole
      p.star({0.5f, 0.52f}, 0.42f, 0.17f);
      p.cut_disc({0.5f, 0.52f}, 0.08f);
      break;
  }
}

}  // namespace

// The tag picks the drawing, and the other fields are read only where that drawing needs them, so
// the faction of a Thumb key makes no difference here.
IconMask draw_icon(IconKey key) {
  IconMask mask(64);
  Pen p{mask};
  using Tag = IconKey::Tag;
  switch (key.tag) {
    case Tag::Kind:
    case Tag::Thumb:
      draw_kind(p, key.kind);
      break;
    case Tag::Attack:  // crosshair
      p.circle({0.5f, 0.5f}, 0.28f, 0.07f);
      p.line({0.5f, 0.06f}, {0.5f, 0.3f}, 0.07f);
      p.line({0.5f, 0.7f}, {0.5f, 0.94f}, 0.07f);
      p.line({0.06f, 0.5f}, {0.3f, 0.5f}, 0.07f);
      p.line({0.7f, 0.5f}, {0.94f, 0.5f}, 0.07f);
      p.disc({0.5f, 0.5f}, 0.06f);
      break;
    case Tag::Stop:  // octagon frame with a bar
      p.octagon({0.5f, 0.5f}, 0.4f);
      p.cut_octagon({0.5f, 0.5f}, 0.3f);
      p.rect({0.34f, 0.44f}, {0.66f, 0.56f});
      break;
    case Tag::Hold:  // shield outline with an upright bar
      p.poly({{0.5f, 0.08f},
              {0.84f, 0.2f},
              {0.8f, 0.56f},
              {0.5f, 0.92f},
              {0.2f, 0.56f},
              {0.16f, 0.2f}});
      p.cut_poly({{0.5f, 0.2f},
                  {0.72f, 0.28f},
                  {0.69f, 0.53f},
                  {0.5f, 0.78f},
                  {0.31f, 0.53f},
                  {0.28f, 0.28f}});
      p.rect({0.46f, 0.3f}, {0.54f, 0.7f});
      break;
    case Tag::Mine:  // cut gem
      p.poly({{0.5f, 0.08f}, {0.78f, 0.36f}, {0.5f, 0.92f}, {0.22f, 0.36f}});
      // Five cuts draw the facets: one across the widest part and four from the upper and lower
      // tips to its points at x = 0.4 and 0.6.
      p.cut_line({0.22f, 0.36f}, {0.78f, 0.36f}, 0.035f);
      p.cut_line({0.5f, 0.08f}, {0.6f, 0.36f}, 0.03f);
      p.cut_line({0.5f, 0.08f}, {0.4f, 0.36f}, 0.03f);
      p.cut_line({0.4f, 0.36f}, {0.5f, 0.92f}, 0.03f);
      p.cut_line({0.6f, 0.36f}, {0.5f, 0.92f}, 0.03f);
      break;
    case Tag::Cancel:  // X
      p.line({0.22f, 0.22f}, {0.78f, 0.78f}, 0.11f);
      p.line({0.78f, 0.22f}, {0.22f, 0.78f}, 0.11f);
      break;
    case Tag::Patrol:  // two arrows circling a dot
      p.circle({0.5f, 0.5f}, 0.32f, 0.07f);
      // The band splits the ring into an upper and a lower arc. The arrowheads sit where the ring
      // crossed the middle, the right one pointing down and the left one up, so both turn
      // clockwise. They and the dot reach into the band and must follow the cut.
      p.cut_rect({0.0f, 0.44f}, {1.0f, 0.56f});
      p.poly({{0.82f, 0.62f}, {0.94f, 0.44f}, {0.7f, 0.44f}});
      p.poly({{0.18f, 0.38f}, {0.06f, 0.56f}, {0.3f, 0.56f}});
      p.disc({0.5f, 0.5f}, 0.07f);
      break;
    case Tag::Emblem:
      draw_emblem(p, key.faction);
      break;
    case Tag::Research:
      draw_research(p, key.research);
      break;
  }
  return mask;
}

}  // namespace icons
