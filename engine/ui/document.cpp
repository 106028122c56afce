#include "engine/ui/document.hpp"

#include <algorithm>
#include <cmath>

namespace engine::ui {
namespace {

bool paints(const NodeLook& l) {
  return l.background.a > 0.0f || l.border.left.a > 0.0f || l.border.right.a > 0.0f ||
         l.border.top.a > 0.0f || l.border.bottom.a > 0.0f;
}

// The first pixel whose centre lies at or past `v`: where the rasteriser starts or stops
// filling an edge at `v`.
float pixel_edge(float v) {
  return std::ceil(v - 0.5f);
}

// A border side from the outer pixel edge `outer` inwards (`dir` +1 or -1) to the edge of the
// unrounded side `inner`: at least one pixel when the side has a width, at most `room`.
float side_pixels(float outer, float inner, float dir, float width, float room) {
  if (width <= 0.0f) return 0.0f;
  return std::min(room, std::max(1.0f, (pixel_edge(inner) - outer) * dir));
}

// Spans that may differ in colour only: the same glyphs in the same places.
bool same_glyphs(const TextSpan& a, const TextSpan& b) {
  return a.text == b.text && a.font == b.font && a.size == b.size && a.gives_way == b.gives_way;
}

}  // namespace

NodeId Document::create(const Style& style) {
  const NodeId id = tree_.create(style);
  if (id >= nodes_.size()) nodes_.resize(id + 1);
  nodes_[id] = Item{};
  nodes_[id].alive = true;
  order_dirty_ = true;
  return id;
}

void Document::remove(NodeId node) {
  std::vector<NodeId> stack{node};
  while (!stack.empty()) {
    const NodeId id = stack.back();
    stack.pop_back();
    for (NodeId c : tree_.children(id)) stack.push_back(c);
    nodes_.at(id) = Item{};
  }
  tree_.remove(node);
  order_dirty_ = true;
}

void Document::set_children(NodeId parent, std::span<const NodeId> children) {
  tree_.set_children(parent, children);
}

void Document::set_look(NodeId node, const NodeLook& look) {
  Item& it = nodes_.at(node);
  if (it.look == look) return;
  if (it.look.visibility != look.visibility || it.look.global_z != look.global_z) {
    order_dirty_ = true;
  }
  it.look = look;
  draw_dirty_ = true;
}

void Document::set_text(NodeId node, const TextBlock& text) {
  Item& it = nodes_.at(node);
  if (it.content == Item::Content::Text && it.text == text) return;
  const bool colour_only =
      it.content == Item::Content::Text && it.text.justify == text.justify &&
      it.text.wrap == text.wrap && it.text.break_words == text.break_words &&
      it.text.spans.size() == text.spans.size() &&
      std::equal(it.text.spans.begin(), it.text.spans.end(), text.spans.begin(), same_glyphs);
  it.content = Item::Content::Text;
  it.text = text;
  draw_dirty_ = true;
  if (colour_only) return;  // a recoloured text keeps its glyphs and its place
  it.shaped_valid = false;
  it.arranged_valid = false;
  tree_.set_measured(node, true);
  tree_.mark_content_dirty(node);
}

void Document::set_image(NodeId node, const ImageContent& image) {
  Item& it = nodes_.at(node);
  if (it.content == Item::Content::Image && it.image == image) return;
  const bool same_size = it.content == Item::Content::Image && it.image.width == image.width &&
                         it.image.height == image.height;
  it.content = Item::Content::Image;
  it.image = image;
  draw_dirty_ = true;
  if (same_size) return;
  tree_.set_measured(node, true);
  tree_.mark_content_dirty(node);
}

void Document::clear_content(NodeId node) {
  Item& it = nodes_.at(node);
  if (it.content == Item::Content::None) return;
  it.content = Item::Content::None;
  it.text = {};
  it.shaped = {};
  it.arranged = {};
  it.shaped_valid = it.arranged_valid = false;
  tree_.set_measured(node, false);
  draw_dirty_ = true;
}

Size Document::measure(NodeId node, float max_width) {
  Item& it = nodes_.at(node);
  if (it.content == Item::Content::Image)
    return {it.image.width * scale_, it.image.height * scale_};
  if (it.content != Item::Content::Text) return {};
  if (!it.shaped_valid) {
    it.shaped = shape_text(fonts_, it.text, scale_);
    it.shaped_valid = true;
    ++shaped_;
  }
  return measure_text(it.shaped, max_width);
}

bool Document::update_layout(float viewport_w, float viewport_h, float scale) {
  shaped_ = 0;
  if (scale != scale_) {
    scale_ = scale;
    for (Item& it : nodes_) it.shaped_valid = it.arranged_valid = false;
  }
  // The tree drops its caches itself when the scale changes.
  if (!tree_.compute(viewport_w, viewport_h, scale, this)) return false;
  order_dirty_ = true;
  draw_dirty_ = true;
  return true;
}

void Document::ensure_order() {
  if (!order_dirty_) return;
  order_dirty_ = false;
  draw_dirty_ = true;
  paint_.clear();
  for (NodeId id : tree_.tree_order()) {
    Item& it = nodes_[id];
    const NodeId p = tree_.parent(id);
    const bool parent_visible = p == kNoNode || nodes_[p].visible;
    const int parent_z = p == kNoNode ? 0 : nodes_[p].z;
    switch (it.look.visibility) {
      case Visibility::Inherited:
        it.visible = parent_visible;
        break;
      case Visibility::Visible:
        it.visible = true;
        break;
      case Visibility::Hidden:
        it.visible = false;
        break;
    }
    it.z = it.look.global_z.value_or(parent_z);
    paint_.push_back(id);
  }
  // Tree order within a z level: a stable sort keeps it.
  std::stable_sort(paint_.begin(), paint_.end(),
                   [&](NodeId a, NodeId b) { return nodes_[a].z < nodes_[b].z; });
}

const std::vector<NodeId>& Document::paint_order() {
  ensure_order();
  return paint_;
}

bool Document::visible(NodeId node) const {
  return tree_.displayed(node) && nodes_.at(node).visible;
}

bool Document::hit(NodeId node, float x, float y) const {
  const Item& it = nodes_[node];
  if (!it.visible || !it.look.pickable.pickable) return false;
  // Text alone is not a surface: a full-width line of text must not catch the pointer.
  if (!it.look.button && !paints(it.look) && it.content != Item::Content::Image) return false;
  return tree_.rect(node).contains(x, y) && tree_.clip(node).contains(x, y);
}

// A hit on a button's label or icon is a hit on the button.
NodeId Document::target(NodeId node) const {
  for (NodeId id = node; id != kNoNode; id = tree_.parent(id)) {
    if (nodes_[id].look.button) return id;
  }
  return kNoNode;
}

std::optional<NodeId> Document::pick(float x, float y) {
  ensure_order();
  for (auto it = paint_.rbegin(); it != paint_.rend(); ++it) {
    if (hit(*it, x, y)) return *it;
  }
  return std::nullopt;
}

bool Document::blocks_pointer(float x, float y) {
  ensure_order();
  for (auto it = paint_.rbegin(); it != paint_.rend(); ++it) {
    if (hit(*it, x, y) && nodes_[*it].look.pickable.blocks) return true;
  }
  return false;
}

const std::vector<NodeId>& Document::update_interaction(const PointerState& pointer) {
  ensure_order();
  changed_.clear();
  std::vector<NodeId> hovered;
  if (pointer.inside) {
    for (auto it = paint_.rbegin(); it != paint_.rend(); ++it) {
      if (!hit(*it, pointer.x, pointer.y)) continue;
      const NodeId t = target(*it);
      if (t != kNoNode && std::find(hovered.begin(), hovered.end(), t) == hovered.end()) {
        hovered.push_back(t);
      }
      if (nodes_[*it].look.pickable.blocks) break;
    }
  }
  for (NodeId id = 0; id < nodes_.size(); ++id) {
    Item& it = nodes_[id];
    if (!it.alive || !it.look.button) continue;
    const bool over = std::find(hovered.begin(), hovered.end(), id) != hovered.end();
    Interaction next = Interaction::None;
    if (over &&
        (pointer.left_pressed || (it.interaction == Interaction::Pressed && pointer.left_down))) {
      next = Interaction::Pressed;
    } else if (over) {
      next = Interaction::Hovered;
    }
    if (next != it.interaction) {
      it.interaction = next;
      changed_.push_back(id);
    }
  }
  return changed_;
}

// Solid rectangles in whole pixels: the same pixels the rasteriser fills for the exact
// rectangle, so that borders rounded to pixels meet their backgrounds.
void Document::emit_rect(const Rect& r, const Rect& clip, Color c) {
  if (c.a <= 0.0f) return;
  const Rect v = intersect(r, clip);
  const float x0 = pixel_edge(v.x), y0 = pixel_edge(v.y);
  const float x1 = pixel_edge(v.x + v.w), y1 = pixel_edge(v.y + v.h);
  if (x1 <= x0 || y1 <= y0) return;
  quads_.push_back({x0, y0, x1, y1, 0, 0, 0, 0, c, QuadTexture::Solid, 0});
}

// At a fractional scale a one-pixel border is thinner than a pixel and may fall between pixel
// centres: every side that has a width keeps at least one whole pixel.
void Document::emit_border(const Rect& r, const Style& s, const BorderColors& colors,
                           const Rect& clip) {
  auto width = [&](const Val& v) { return v.unit == Unit::Px ? v.value * scale_ : 0.0f; };
  const float bl = width(s.border.left), br = width(s.border.right);
  const float bt = width(s.border.top), bb = width(s.border.bottom);
  const float x0 = pixel_edge(r.x), x1 = pixel_edge(r.x + r.w);
  const float y0 = pixel_edge(r.y), y1 = pixel_edge(r.y + r.h);
  if (x1 <= x0 || y1 <= y0) return;
  const float t = side_pixels(y0, r.y + bt, 1.0f, bt, y1 - y0);
  const float b = side_pixels(y1, r.y + r.h - bb, -1.0f, bb, y1 - y0 - t);
  const float l = side_pixels(x0, r.x + bl, 1.0f, bl, x1 - x0);
  const float rt = side_pixels(x1, r.x + r.w - br, -1.0f, br, x1 - x0 - l);
  emit_rect({x0, y0, x1 - x0, t}, clip, colors.top);
  emit_rect({x0, y1 - b, x1 - x0, b}, clip, colors.bottom);
  emit_rect({x0, y0 + t, l, y1 - y0 - t - b}, clip, colors.left);
  emit_rect({x1 - rt, y0 + t, rt, y1 - y0 - t - b}, clip, colors.right);
}

void Document::emit_text(NodeId node, Item& it, const Rect& outer, const Rect& own) {
  const Rect box = tree_.content_rect(node);
  if (!it.shaped_valid) {
    it.shaped = shape_text(fonts_, it.text, scale_);
    it.shaped_valid = true;
    ++shaped_;
  }
  if (!it.arranged_valid || it.arranged_width != box.w) {
    // A little slack: the box was sized from the same sums in another order.
    it.arranged = arrange_text(it.shaped, box.w + 0.01f, box.w);
    it.arranged_width = box.w;
    it.arranged_valid = true;
    it.glyphs_valid = false;
  }
  if (!it.glyphs_valid || it.glyphs_generation != atlas_.generation()) {
    it.glyphs.clear();
    for (const PlacedGlyph& g : it.arranged.glyphs) {
      const auto& span = it.shaped.spans[g.span];
      const AtlasGlyph a = atlas_.glyph(fonts_, span.font, span.size, g.glyph);
      if (a.w == 0 || a.h == 0) continue;
      it.glyphs.push_back({g.x, g.baseline, a, g.span, g.line});
    }
    it.glyphs_generation = atlas_.generation();
    it.glyphs_valid = true;
  }
  // A node that clips its overflow cuts a line at each side of its box that the line runs
  // past. On the sides where the line stays inside, the ink is drawn whole as far as the
  // ancestors allow: accents and dots above the first line, descenders, a letter reaching left
  // of its pen, none of which the line box holds.
  constexpr float kSlack = 0.01f;  // the line was broken to the box's width with this slack
  const float own_x1 = own.x + own.w, own_y1 = own.y + own.h;
  // Edges rather than a rectangle: an ancestor's clip may reach out of float precision.
  struct Edges {
    float x0, y0, x1, y1;
  };
  auto line_clip = [&](const PlacedLine& l) {
    const float left = box.x + l.x, right = left + l.width;
    const float top = box.y + l.top, bottom = top + l.height;
    return Edges{left >= own.x - kSlack ? outer.x : own.x, top >= own.y - kSlack ? outer.y : own.y,
                 right <= own_x1 + kSlack ? outer.x + outer.w : own_x1,
                 bottom <= own_y1 + kSlack ? outer.y + outer.h : own_y1};
  };
  for (const Item::Glyph& g : it.glyphs) {
    const Edges clip = line_clip(it.arranged.lines[g.line]);
    const AtlasGlyph& a = g.atlas;
    // Whole pixels keep the coverage sharp.
    const float x0 = std::floor(box.x + g.pen_x + 0.5f) + static_cast<float>(a.left);
    const float y0 = std::floor(box.y + g.baseline + 0.5f) - static_cast<float>(a.top);
    const float x1 = x0 + a.w, y1 = y0 + a.h;
    float u0 = a.x, v0 = a.y, u1 = a.x + a.w, v1 = a.y + a.h;
    // Clip on the CPU so that one draw call serves every clipped region.
    const float cx0 = std::max(x0, clip.x0), cy0 = std::max(y0, clip.y0);
    const float cx1 = std::min(x1, clip.x1), cy1 = std::min(y1, clip.y1);
    if (cx0 >= cx1 || cy0 >= cy1) continue;
    u0 += cx0 - x0;
    v0 += cy0 - y0;
    u1 -= x1 - cx1;
    v1 -= y1 - cy1;
    quads_.push_back(
        {cx0, cy0, cx1, cy1, u0, v0, u1, v1, it.text.spans[g.span].color, QuadTexture::Glyphs, 0});
  }
}

const std::vector<Quad>& Document::draw() {
  ensure_order();
  if (atlas_.generation() != atlas_generation_) draw_dirty_ = true;
  if (!draw_dirty_) return quads_;
  // Glyphs fetched while building may start the atlas over; then build once more so that no
  // quad points into the old atlas.
  for (int attempt = 0; attempt < 2; ++attempt) {
    atlas_generation_ = atlas_.generation();
    quads_.clear();
    for (NodeId id : paint_) {
      Item& it = nodes_[id];
      if (!it.visible) continue;
      const Rect r = tree_.rect(id);
      const Rect clip = tree_.clip(id);
      emit_rect(r, clip, it.look.background);
      emit_border(r, tree_.style(id), it.look.border, clip);
      // A node that clips its overflow clips its own content as well as its children's.
      const Rect content_clip = tree_.content_clip(id);
      if (it.content == Item::Content::Image) {
        const Rect box = tree_.content_rect(id);
        const Rect v = intersect(box, content_clip);
        if (v.w > 0.0f && v.h > 0.0f && box.w > 0.0f && box.h > 0.0f) {
          quads_.push_back({v.x, v.y, v.x + v.w, v.y + v.h, (v.x - box.x) / box.w,
                            (v.y - box.y) / box.h, (v.x + v.w - box.x) / box.w,
                            (v.y + v.h - box.y) / box.h, it.image.tint, QuadTexture::Image,
                            it.image.image});
        }
      } else if (it.content == Item::Content::Text) {
        emit_text(id, it, clip, content_clip);
      }
    }
    if (atlas_.generation() == atlas_generation_) break;
  }
  draw_dirty_ = false;
  ++draw_generation_;
  return quads_;
}

}  // namespace engine::ui
