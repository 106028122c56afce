/*
 * Lays out a tree of nodes with flexbox-like rules and turns the result into window rectangles,
 * clips and a painting order. Edits to the tree drop the cached sizes of the node and its
 * ancestors and set a dirty flag; compute then does the work. It places each displayed root like
 * an absolute child of the viewport, which sizes the subtree recursively through layout, and a
 * second walk, finish, adds up parent-relative positions. Sizing calls come in two kinds,
 * measuring ones that only return a height and performing ones that also store positions. The
 * rectangle getters report what the last compute stored.
 */
#include "engine/ui/layout.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace engine::ui {
namespace {

// NaN stands for "unknown" or "auto" throughout: an undefined height, a percent base not yet
// found, a missing minimum or maximum. Test it with defined, since NaN compares unequal even to
// itself.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Asked of `layout` as the known height: the height of the content alone, ignoring the
// node's own height, minimum and maximum.
constexpr float kContentHeight = -1.0f;

bool defined(float v) {
  return !std::isnan(v);
}

// Cache keys compare bit for bit, so that "unknown" (NaN) matches "unknown".
bool same(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "ui layout: %s\n", what);
  std::abort();
}

// An offset or margin in pixels, NaN for auto, for a percent of an unknown base and for a
// value that is not finite.
float resolve_signed(Val v, float base, float scale) {
  float r = kNaN;
  switch (v.unit) {
    case Unit::Px:
      r = v.value * scale;
      break;
    case Unit::Percent:
      // The base is already in scaled pixels, so the scale is not applied again: 50 percent of a
      // 200 pixel base is 100 at whatever scale.
      if (defined(base)) r = v.value * 0.01f * base;
      break;
    case Unit::Auto:
      break;
  }
  return std::isfinite(r) ? r : kNaN;
}

// A size in pixels: as an offset, but never below zero.
float resolve(Val v, float base, float scale) {
  const float r = resolve_signed(v, base, scale);
  return defined(r) && r < 0.0f ? 0.0f : r;
}

// Flex factors that are not finite or below zero count as zero.
float grow_of(const Style& s) {
  return std::isfinite(s.grow) && s.grow > 0.0f ? s.grow : 0.0f;
}
float shrink_of(const Style& s) {
  return std::isfinite(s.shrink) && s.shrink > 0.0f ? s.shrink : 0.0f;
}

// For lengths where unknown means none, such as gaps, padding and borders.
float resolve0(Val v, float base, float scale) {
  const float r = resolve(v, base, scale);
  return defined(r) ? r : 0.0f;
}

// The minimum wins over the maximum, as in the usual box model.
float clamp_size(float v, float lo, float hi) {
  // The order of the two steps makes the minimum win: 40 with maximum 30 and minimum 50 becomes
  // 30, then 50. An undefined bound does not limit.
  if (defined(hi)) v = std::min(v, hi);
  if (defined(lo)) v = std::max(v, lo);
  return v;
}

struct Edges {
  float l = 0, r = 0, t = 0, b = 0;
  float h() const { return l + r; }
  float v() const { return t + b; }
};

// One base serves all four sides, so a top padding of 10 percent is taken from the width handed
// in, not from a height: 30 pixels for a width of 300.
Edges edges(const Sides& s, float base, float scale) {
  return {resolve0(s.left, base, scale), resolve0(s.right, base, scale),
          resolve0(s.top, base, scale), resolve0(s.bottom, base, scale)};
}

// Unlike padding, margins may be negative. An auto margin counts as zero here and does not soak up
// free space.
Edges margins(const Sides& s, float base, float scale) {
  auto m = [&](Val v) {
    const float r = resolve_signed(v, base, scale);
    return defined(r) ? r : 0.0f;
  };
  return {m(s.left), m(s.right), m(s.top), m(s.bottom)};
}

AlignItems item_align(const Style& parent, const Style& child) {
  switch (child.align_self) {
    case AlignSelf::Auto:
      return parent.align_items;
    case AlignSelf::Start:
      return AlignItems::Start;
    case AlignSelf::Center:
      return AlignItems::Center;
    case AlignSelf::End:
      return AlignItems::End;
    case AlignSelf::Stretch:
      return AlignItems::Stretch;
  }
  return parent.align_items;
}

bool in_flow(const Style& s) {
  return s.display != Display::None && s.position != PositionType::Absolute;
}

// Where a run of `count` items that leaves `free` pixels unused starts, and the extra space
// between neighbours.
void distribute(Justify j, float free, std::size_t count, float& start, float& between) {
  // With 60 pixels free and three items, SpaceBetween puts 30 between neighbours, SpaceAround puts
  // 20 between and 10 at the start, and SpaceEvenly puts 15 in both places.
  start = 0.0f;
  between = 0.0f;
  // When the items overflow there is no space to share, and spreading a negative amount would make
  // them overlap. SpaceBetween then packs from the start, while the other two centre the run so
  // that it spills over both ends alike.
  if (free < 0.0f) {
    if (j == Justify::SpaceBetween) j = Justify::Start;
    if (j == Justify::SpaceAround || j == Justify::SpaceEvenly) j = Justify::Center;
  }
  const float n = static_cast<float>(count);
  switch (j) {
    case Justify::Start:
      break;
    case Justify::Center:
      start = free / 2.0f;
      break;
    case Justify::End:
      start = free;
      break;
    case Justify::SpaceBetween:
      // A lone item has no neighbour, and the check also keeps the divisor from being zero.
      if (count > 1) between = free / (n - 1.0f);
      break;
    case Justify::SpaceAround:
      between = free / n;
      start = between / 2.0f;
      break;
    case Justify::SpaceEvenly:
      between = free / (n + 1.0f);
      start = between;
      break;
  }
}

Justify content_justify(AlignContent a) {
  switch (a) {
    case AlignContent::Center:
      return Justify::Center;
    case AlignContent::End:
      return Justify::End;
    case AlignContent::SpaceBetween:
      return Justify::SpaceBetween;
    // Stretch ends up here as well: once the lines have no spare room to grow into, they are
    // packed from the start.
    default:
      return Justify::Start;
  }
}

// The room may be negative for an item larger than its line; Center then lets it stick out equally
// on both sides. Stretch counts as start, since its size was settled beforehand.
float align_offset(AlignItems a, float room) {
  switch (a) {
    case AlignItems::Center:
      return room / 2.0f;
    case AlignItems::End:
      return room;
    default:
      return 0.0f;
  }
}

// Gives the place a justification would choose for a single item: SpaceAround and SpaceEvenly
// centre it, SpaceBetween leaves it at the start.
AlignItems justify_as_align(Justify j) {
  switch (j) {
    case Justify::Center:
    case Justify::SpaceAround:
    case Justify::SpaceEvenly:
      return AlignItems::Center;
    case Justify::End:
      return AlignItems::End;
    default:
      return AlignItems::Start;
  }
}

// Working state of one in-flow child while its parent is laid out. Sizes are border boxes in
// pixels with the margin kept apart, and positions are relative to the parent's content box.
// `main` runs along the parent's direction and `cross` across it, so for a row they are width and
// height. NaN in a minimum or maximum means no limit.
struct Item {
  NodeId id = kNoNode;
  Edges margin;
  AlignItems align = AlignItems::Stretch;
  float base = 0, min_main = 0, max_main = 0, hyp = 0, main = 0;
  float min_cross = 0, max_cross = 0, cross = 0;
  bool cross_auto = false;
  bool frozen = false;
  float main_pos = 0, cross_pos = 0;
};

}  // namespace

Rect intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  // Rectangles that do not meet give zero width or height rather than a negative one.
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

NodeId LayoutTree::create(const Style& style) {
  NodeId id;
  // Ids of removed nodes are handed out again, so an id kept after its removal may later name a
  // different node.
  if (!free_.empty()) {
    id = free_.back();
    free_.pop_back();
    nodes_[id] = Node{};
  } else {
    id = static_cast<NodeId>(nodes_.size());
    nodes_.emplace_back();
  }
  nodes_[id].alive = true;
  nodes_[id].style = style;
  // A new node is a root until add_child moves it under a parent.
  roots_.push_back(id);
  dirty_ = true;
  return id;
}

bool LayoutTree::alive(NodeId node) const {
  return node < nodes_.size() && nodes_[node].alive;
}

// Unlinks a node from its parent or from the roots, without making it a root itself. The caller
// must attach it again or wipe it, and must set the dirty flag when the node was a root, because
// that path invalidates nothing.
void LayoutTree::detach(NodeId node) {
  Node& n = nodes_[node];
  if (n.parent == kNoNode) {
    roots_.erase(std::remove(roots_.begin(), roots_.end(), node), roots_.end());
    return;
  }
  auto& siblings = nodes_[n.parent].children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
  invalidate(n.parent);
  n.parent = kNoNode;
}

void LayoutTree::remove(NodeId node) {
  if (!alive(node)) fail("removing a node that does not exist");
  detach(node);
  // An explicit stack walks the subtree. The children are pushed before the node is reset, because
  // the reset empties its child list.
  std::vector<NodeId> stack{node};
  while (!stack.empty()) {
    const NodeId id = stack.back();
    stack.pop_back();
    for (NodeId c : nodes_[id].children) stack.push_back(c);
    nodes_[id] = Node{};
    free_.push_back(id);
  }
  dirty_ = true;
}

void LayoutTree::set_style(NodeId node, const Style& style) {
  if (!alive(node)) fail("style of a node that does not exist");
  if (nodes_[node].style == style) return;
  nodes_[node].style = style;
  invalidate(node);
}

void LayoutTree::set_measured(NodeId node, bool measured) {
  if (!alive(node)) fail("content of a node that does not exist");
  if (nodes_[node].measured == measured) return;
  nodes_[node].measured = measured;
  invalidate(node);
}

const Style& LayoutTree::style(NodeId node) const {
  if (!alive(node)) fail("style of a node that does not exist");
  return nodes_[node].style;
}

// The tree cannot see text or images change, so the owner of the content has to report it here;
// otherwise the cached sizes would keep answering.
void LayoutTree::mark_content_dirty(NodeId node) {
  if (!alive(node)) fail("content of a node that does not exist");
  invalidate(node);
}

void LayoutTree::add_child(NodeId parent, NodeId child) {
  if (!alive(parent) || !alive(child) || parent == child) fail("bad parent or child");
  // Walks from the new parent up to its root. Meeting the child on the way would close a cycle,
  // and the recursive layout would never end.
  for (NodeId p = parent; p != kNoNode; p = nodes_[p].parent) {
    if (p == child) fail("a node cannot become its own descendant");
  }
  // Detaching first means that adding a node to the parent it already has moves it to the end
  // instead of listing it twice.
  detach(child);
  nodes_[child].parent = parent;
  nodes_[parent].children.push_back(child);
  invalidate(parent);
}

void LayoutTree::set_children(NodeId parent, std::span<const NodeId> children) {
  if (!alive(parent)) fail("children of a node that does not exist");
  const auto& current = nodes_[parent].children;
  if (std::equal(current.begin(), current.end(), children.begin(), children.end())) return;
  // The former children become roots first, so those left out of the new list stay alive at the
  // top level. The loop in add_child then takes the wanted ones out of the roots again.
  for (NodeId c : std::vector<NodeId>(current)) {
    nodes_[c].parent = kNoNode;
    roots_.push_back(c);
  }
  nodes_[parent].children.clear();
  for (NodeId c : children) add_child(parent, c);
  // Needed when the new list is empty, as no add_child call has then invalidated the parent.
  invalidate(parent);
}

NodeId LayoutTree::parent(NodeId node) const {
  return nodes_.at(node).parent;
}

const std::vector<NodeId>& LayoutTree::children(NodeId node) const {
  return nodes_.at(node).children;
}

void LayoutTree::invalidate(NodeId node) {
  // A changed node can change the size of every ancestor; siblings keep their caches and are
  // reused when their parent offers them the same sizes again.
  for (NodeId id = node; id != kNoNode; id = nodes_[id].parent) forget_sizes(nodes_[id]);
  dirty_ = true;
}

void LayoutTree::invalidate_all() {
  for (Node& n : nodes_) forget_sizes(n);
  dirty_ = true;
}

void LayoutTree::forget_sizes(Node& n) {
  // Real widths are never below zero, so -1 marks a width not yet computed.
  n.intrinsic_min = n.intrinsic_max = -1.0f;
  // Lookups read the first `entry_count` entries: the next one must be written first, or an
  // old size of the same key would answer again.
  n.entry_count = 0;
  n.entry_next = 0;
  n.has_performed = false;
}

// Width a node contributes to its parent's content width. A pixel width answers directly, within
// its limits; a percent has no base yet and is treated like auto.
float LayoutTree::intrinsic_width(NodeId id, bool max_mode) {
  const Style& s = nodes_[id].style;
  const float fixed = resolve(s.width, kNaN, scale_);
  if (!defined(fixed)) return content_width(id, max_mode);
  const Edges pad = edges(s.padding, kNaN, scale_);
  const Edges bor = edges(s.border, kNaN, scale_);
  const float w =
      clamp_size(fixed, resolve(s.min_width, kNaN, scale_), resolve(s.max_width, kNaN, scale_));
  // A box cannot be narrower than its own padding and border, even if its width or maximum asks
  // for less.
  return std::max(w, pad.h() + bor.h());
}

// Border-box width that the content asks for, ignoring the node's own width property.
// Percentages have no base while the parent's own width is being found.
float LayoutTree::content_width(NodeId id, bool max_mode) {
  float& cached = max_mode ? nodes_[id].intrinsic_max : nodes_[id].intrinsic_min;
  if (cached >= 0.0f) return cached;
  ++work_;
  const Style& s = nodes_[id].style;
  const Edges pad = edges(s.padding, kNaN, scale_);
  const Edges bor = edges(s.border, kNaN, scale_);
  float content = 0.0f;
  bool any = false;
  const bool row = s.direction == FlexDirection::Row;
  const float gap = resolve0(row ? s.column_gap : s.row_gap, kNaN, scale_);
  std::size_t count = 0;
  for (NodeId c : nodes_[id].children) {
    const Style& cs = nodes_[c].style;
    if (!in_flow(cs)) continue;
    any = true;
    const Edges m = margins(cs.margin, kNaN, scale_);
    const float contribution = intrinsic_width(c, max_mode) + m.h();
    // A row adds its children up unless it may wrap and the narrowest width is wanted, since each
    // child could then stand on a line of its own. Children of 50 and 80 with a gap of 10 need 140
    // side by side but 80 when wrapped. A column takes the widest child in both modes.
    if (row && (max_mode || s.wrap == FlexWrap::NoWrap)) {
      content += contribution + (count > 0 ? gap : 0.0f);
    } else {
      content = std::max(content, contribution);
    }
    ++count;
  }
  // Content is measured only for nodes without in-flow children. Infinite width asks for text on
  // unbroken lines, zero width for the widest piece that cannot be broken.
  if (!any && nodes_[id].measured && measure_ != nullptr) {
    content = measure_->measure(id, max_mode ? kInf : 0.0f).w;
  }
  const float result =
      std::max(clamp_size(content + pad.h() + bor.h(), resolve(s.min_width, kNaN, scale_),
                          resolve(s.max_width, kNaN, scale_)),
               pad.h() + bor.h());
  cached = result;
  return result;
}

// Width of an auto-width box that is not stretched: as wide as its content wants, at most
// the available room, never narrower than its narrowest content.
float LayoutTree::fit_width(NodeId id, float avail, float pct_w) {
  const Style& s = nodes_[id].style;
  const float lo = resolve(s.min_width, pct_w, scale_);
  const float hi = resolve(s.max_width, pct_w, scale_);
  float w = intrinsic_width(id, true);
  // With a preferred width of 300 and a narrowest of 80, 200 available gives 200 and 50 available
  // gives 80.
  if (defined(avail) && avail < w) w = std::max(intrinsic_width(id, false), avail);
  return clamp_size(w, lo, hi);
}

// Height of a node at border-box width `w`, answered from the cache where the four inputs match.
// `known_h` is a height fixed by the parent, NaN to let the node find its own, or kContentHeight;
// `pct_w` and `pct_h` are the bases for percentages.
float LayoutTree::layout(NodeId id, float w, float known_h, float pct_w, float pct_h,
                         bool perform) {
  Node& n = nodes_[id];
  auto matches = [&](const Cached& c) {
    return same(c.w, w) && same(c.known_h, known_h) && same(c.pct_w, pct_w) && same(c.pct_h, pct_h);
  };
  if (perform) {
    // A measuring result must not answer here, because positions in the subtree are written only
    // by a performing pass. When the last performing pass had the same inputs, the stored
    // positions still hold and the whole subtree is skipped.
    if (n.has_performed && matches(n.performed)) return n.performed.h;
  } else {
    for (std::uint8_t i = 0; i < n.entry_count; ++i) {
      if (matches(n.entries[i])) return n.entries[i].h;
    }
  }
  ++work_;
  const float h = layout_uncached(id, w, known_h, pct_w, pct_h, perform);
  Node& m = nodes_[id];  // the vector does not grow during layout, but stay safe
  const Cached entry{w, known_h, pct_w, pct_h, h};
  if (perform) {
    m.performed = entry;
    m.has_performed = true;
  }
  m.entries[m.entry_next] = entry;
  // The four entries form a ring in which the oldest is overwritten. Several are kept because a
  // parent may ask for one child under different constraints within a single layout.
  m.entry_next = static_cast<std::uint8_t>((m.entry_next + 1) % 4);
  m.entry_count = static_cast<std::uint8_t>(std::min<int>(m.entry_count + 1, 4));
  return h;
}

float LayoutTree::layout_uncached(NodeId id, float w, float known_h, float pct_w, float pct_h,
                                  bool perform) {
  // NaN also compares unequal to the marker, so an unknown height keeps the node's own height
  // rules. Real heights are not negative and cannot be mistaken for it.
  const bool own_height = known_h != kContentHeight;
  if (!own_height) known_h = kNaN;
  const Style s = nodes_[id].style;
  const Edges pad = edges(s.padding, pct_w, scale_);
  const Edges bor = edges(s.border, pct_w, scale_);
  const float min_h = own_height ? resolve(s.min_height, pct_h, scale_) : kNaN;
  const float max_h = own_height ? resolve(s.max_height, pct_h, scale_) : kNaN;
  const float frame_v = pad.v() + bor.v();
  float h = defined(known_h) ? known_h : (own_height ? resolve(s.height, pct_h, scale_) : kNaN);
  // A height given by the parent is not clamped again, since the parent applied the limits before
  // passing it.
  if (defined(h) && !defined(known_h)) h = clamp_size(h, min_h, max_h);
  if (defined(h)) h = std::max(h, frame_v);
  const float inner_w = std::max(0.0f, w - pad.h() - bor.h());
  // An unknown inner height stays NaN, which makes percent heights of the children count as auto.
  float inner_h = defined(h) ? std::max(0.0f, h - frame_v) : kNaN;

  std::vector<Item> items;
  for (NodeId c : nodes_[id].children) {
    if (!in_flow(nodes_[c].style)) continue;
    items.emplace_back();
    items.back().id = c;
  }

  if (items.empty()) {
    if (!defined(h)) {
      float content = 0.0f;
      // Measured at the inner width, so text wraps to the box before its height is taken.
      if (nodes_[id].measured && measure_ != nullptr) content = measure_->measure(id, inner_w).h;
      h = std::max(clamp_size(content + frame_v, min_h, max_h), frame_v);
    }
  } else {
    const bool row = s.direction == FlexDirection::Row;
    const float main_gap =
        resolve0(row ? s.column_gap : s.row_gap, row ? inner_w : inner_h, scale_);
    const float cross_gap =
        resolve0(row ? s.row_gap : s.column_gap, row ? inner_h : inner_w, scale_);

    // Flex base sizes and hypothetical main sizes.
    for (Item& it : items) {
      const Style& cs = nodes_[it.id].style;
      it.margin = margins(cs.margin, inner_w, scale_);
      it.align = item_align(s, cs);
      // The base size comes from the basis, then the declared width, then the widest content.
      if (row) {
        float base = resolve(cs.basis, inner_w, scale_);
        const float declared = resolve(cs.width, inner_w, scale_);
        if (!defined(base)) base = declared;
        if (!defined(base)) base = intrinsic_width(it.id, true);
        it.base = base;
        it.max_main = resolve(cs.max_width, inner_w, scale_);
        it.min_main = resolve(cs.min_width, inner_w, scale_);
        if (!defined(it.min_main)) {
          if (cs.overflow_x == Overflow::Visible) {
            // Without an explicit minimum, an item whose overflow is visible does not shrink below
            // its content, though a smaller declared width or maximum lowers that floor. Narrowest
            // content of 120 with a declared width of 200 gives a minimum of 120; with a declared
            // width of 50 it gives 50.
            float auto_min = content_width(it.id, false);
            if (defined(declared)) auto_min = std::min(auto_min, declared);
            if (defined(it.max_main)) auto_min = std::min(auto_min, it.max_main);
            it.min_main = auto_min;
          } else {
            it.min_main = 0.0f;
          }
        }
        it.min_cross = resolve(cs.min_height, inner_h, scale_);
        it.max_cross = resolve(cs.max_height, inner_h, scale_);
      } else {
        it.min_cross = resolve(cs.min_width, inner_w, scale_);
        it.max_cross = resolve(cs.max_width, inner_w, scale_);
        const float spec_w = resolve(cs.width, inner_w, scale_);
        const float room = inner_w - it.margin.h();
        // In a column the widths are settled before the heights, because a height depends on the
        // width its text wraps at.
        if (defined(spec_w)) {
          it.cross = clamp_size(spec_w, it.min_cross, it.max_cross);
          it.cross_auto = false;
        } else if (it.align == AlignItems::Stretch && s.wrap == FlexWrap::NoWrap) {
          it.cross = clamp_size(std::max(0.0f, room), it.min_cross, it.max_cross);
          it.cross_auto = false;
        } else {
          // In a wrapping column the line's width is not known yet, so even stretched items start
          // at their fitted width and are widened once the lines are placed.
          it.cross = fit_width(it.id, room, inner_w);
          it.cross_auto = true;
        }
        float base = resolve(cs.basis, inner_h, scale_);
        const float declared = resolve(cs.height, inner_h, scale_);
        if (!defined(base)) base = declared;
        float content = kNaN;
        if (!defined(base)) {
          content = layout(it.id, it.cross, kNaN, inner_w, inner_h, false);
          base = content;
        }
        // Where neither basis nor height is defined, the base is the measured content height at
        // the width just chosen.
        it.base = base;
        it.max_main = resolve(cs.max_height, inner_h, scale_);
        it.min_main = resolve(cs.min_height, inner_h, scale_);
        if (!defined(it.min_main)) {
          if (cs.overflow_y == Overflow::Visible) {
            // The height the content needs, whatever height the item asks for.
            if (defined(declared)) {
              // kContentHeight keeps the declared height out of the answer; measuring in the usual
              // way would return that height and the item could not shrink to its content.
              content = layout(it.id, it.cross, kContentHeight, inner_w, inner_h, false);
            } else if (!defined(content)) {
              content = layout(it.id, it.cross, kNaN, inner_w, inner_h, false);
            }
            float auto_min = content;
            if (defined(declared)) auto_min = std::min(auto_min, declared);
            if (defined(it.max_main)) auto_min = std::min(auto_min, it.max_main);
            it.min_main = auto_min;
          } else {
            it.min_main = 0.0f;
          }
        }
      }
      it.hyp = clamp_size(it.base, it.min_main, it.max_main);
    }

    auto main_margin = [&](const Item& it) { return row ? it.margin.h() : it.margin.v(); };
    auto cross_margin = [&](const Item& it) { return row ? it.margin.v() : it.margin.h(); };

    // Lines.
    float inner_main = row ? inner_w : inner_h;
    // A half-open range of items, with the line's size and position across the container.
    struct Line {
      std::size_t begin, end;
      float cross = 0.0f, pos = 0.0f;
    };
    std::vector<Line> lines;
    if (s.wrap == FlexWrap::Wrap && defined(inner_main)) {
      std::size_t begin = 0;
      float used = 0.0f;
      for (std::size_t i = 0; i < items.size(); ++i) {
        const float outer = items[i].hyp + main_margin(items[i]);
        // With 100 pixels, a gap of 10 and items of 40, two items use 90, and a third would need
        // 140 and opens a new line. The first item of a line is accepted even if too wide, and the
        // small tolerance keeps rounding from breaking a line that just fits.
        if (i > begin && used + main_gap + outer > inner_main + 0.001f) {
          lines.push_back({begin, i});
          begin = i;
          used = outer;
        } else {
          used += (i > begin ? main_gap : 0.0f) + outer;
        }
      }
      lines.push_back({begin, items.size()});
    } else {
      lines.push_back({0, items.size()});
    }

    // A column of automatic height is as tall as its longest line.
    if (!defined(inner_main)) {
      float longest = 0.0f;
      for (const Line& l : lines) {
        float used = 0.0f;
        for (std::size_t i = l.begin; i < l.end; ++i) {
          used += items[i].hyp + main_margin(items[i]) + (i > l.begin ? main_gap : 0.0f);
        }
        longest = std::max(longest, used);
      }
      h = std::max(clamp_size(longest + frame_v, min_h, max_h), frame_v);
      inner_h = h - frame_v;
      inner_main = inner_h;
    }

    // Resolve flexible lengths, line by line.
    for (const Line& l : lines) {
      float used = 0.0f;
      for (std::size_t i = l.begin; i < l.end; ++i) {
        used += items[i].hyp + main_margin(items[i]);
      }
      const float gaps = main_gap * static_cast<float>(l.end - l.begin - 1);
      const bool growing = used + gaps < inner_main;
      for (std::size_t i = l.begin; i < l.end; ++i) {
        Item& it = items[i];
        const Style& cs = nodes_[it.id].style;
        const float factor = growing ? grow_of(cs) : shrink_of(cs);
        it.main = it.hyp;
        // An item with no factor is frozen, and so is one whose limits already pushed it past its
        // base against the direction of flexing.
        it.frozen =
            factor <= 0.0f || (growing && it.base > it.hyp) || (!growing && it.base < it.hyp);
      }
      auto free_space = [&] {
        float f = inner_main - gaps;
        for (std::size_t i = l.begin; i < l.end; ++i) {
          const Item& it = items[i];
          // Frozen items count at their final size, open ones at their base, since each round
          // shares the space out afresh from the bases.
          f -= (it.frozen ? it.main : it.base) + main_margin(it);
        }
        return f;
      };
      const float initial_free = free_space();
      // A round freezes at least one item, so the loop normally ends by itself. The cap bounds it,
      // and items still open at that point keep their last clamped size.
      for (int round = 0; round < 64; ++round) {
        float factors = 0.0f, scaled = 0.0f;
        bool open = false;
        for (std::size_t i = l.begin; i < l.end; ++i) {
          const Item& it = items[i];
          if (it.frozen) continue;
          open = true;
          const Style& cs = nodes_[it.id].style;
          factors += growing ? grow_of(cs) : shrink_of(cs);
          scaled += shrink_of(cs) * it.base;
        }
        if (!open) break;
        float free = free_space();
        // Factors that sum to less than one take only that part of the space: a lone item with
        // grow 0.5 and 100 pixels free grows by 50.
        if (factors < 1.0f) {
          const float limited = initial_free * factors;
          if (std::fabs(limited) < std::fabs(free)) free = limited;
        }
        float violation = 0.0f;
        for (std::size_t i = l.begin; i < l.end; ++i) {
          Item& it = items[i];
          if (it.frozen) continue;
          const Style& cs = nodes_[it.id].style;
          float target = it.base;
          if (growing) {
            // With 90 pixels free, factors 1 and 2 give 30 and 60.
            if (factors > 0.0f) target = it.base + free * grow_of(cs) / factors;
          } else if (scaled > 0.0f) {
            // Shrinking is weighted by the base, so large items give up more: 60 pixels too many,
            // bases 200 and 100 and equal factors take off 40 and 20.
            target = it.base + free * (shrink_of(cs) * it.base) / scaled;
          }
          const float clamped = std::max(clamp_size(target, it.min_main, it.max_main), 0.0f);
          violation += clamped - target;
          it.main = clamped;
          it.hyp = target;  // remembered for the freezing step below
        }
        for (std::size_t i = l.begin; i < l.end; ++i) {
          Item& it = items[i];
          if (it.frozen) continue;
          const bool min_hit = it.main > it.hyp, max_hit = it.main < it.hyp;
          // Only the items on the side of the total error are frozen, and the others try again
          // with what is left. Two items with base 0 and equal factors share 100 pixels as 50
          // each; a maximum of 20 on one gives an error of -30, so it freezes at 20 and the other
          // gets 80 in the next round.
          if (violation == 0.0f || (violation > 0.0f && min_hit) || (violation < 0.0f && max_hit)) {
            it.frozen = true;
          }
        }
      }
    }

    // Hypothetical cross sizes.
    for (Item& it : items) {
      if (!row) continue;  // a column's items already have their widths
      const Style& cs = nodes_[it.id].style;
      const float declared = resolve(cs.height, inner_h, scale_);
      if (defined(declared)) {
        it.cross = clamp_size(declared, it.min_cross, it.max_cross);
        it.cross_auto = false;
      } else {
        // This has to follow the flexing, because the height depends on the final width.
        it.cross = layout(it.id, it.main, kNaN, inner_w, inner_h, false);
        it.cross_auto = true;
      }
    }

    // Line cross sizes and the container's cross size.
    float inner_cross = row ? inner_h : inner_w;
    for (Line& l : lines) {
      for (std::size_t i = l.begin; i < l.end; ++i) {
        l.cross = std::max(l.cross, items[i].cross + cross_margin(items[i]));
      }
    }
    // A container that does not wrap has one line, which takes the full inner cross size below.
    // Items are thus aligned against the container, not against the tallest or widest item.
    const bool single = lines.size() == 1 && s.wrap == FlexWrap::NoWrap;
    // Only a row without a height of its own gets here; it becomes as tall as its lines and the
    // gaps between them, within its limits.
    if (!defined(inner_cross)) {
      float total = cross_gap * static_cast<float>(lines.size() - 1);
      for (const Line& l : lines) total += l.cross;
      h = std::max(clamp_size(total + frame_v, min_h, max_h), frame_v);
      inner_h = h - frame_v;
      inner_cross = inner_h;
    }
    if (single) lines[0].cross = inner_cross;

    // Lines across the container.
    {
      float total = cross_gap * static_cast<float>(lines.size() - 1);
      for (const Line& l : lines) total += l.cross;
      const float free = inner_cross - total;
      float start = 0.0f, between = 0.0f;
      if (!single && s.align_content == AlignContent::Stretch && free > 0.0f) {
        // Spare room is divided evenly: 30 pixels over three lines adds 10 to each.
        for (Line& l : lines) l.cross += free / static_cast<float>(lines.size());
      } else if (!single) {
        distribute(content_justify(s.align_content), free, lines.size(), start, between);
      }
      float pos = start;
      for (Line& l : lines) {
        l.pos = pos;
        pos += l.cross + cross_gap + between;
      }
    }

    // Stretch, then place along both axes.
    for (const Line& l : lines) {
      float used = main_gap * static_cast<float>(l.end - l.begin - 1);
      for (std::size_t i = l.begin; i < l.end; ++i) used += items[i].main + main_margin(items[i]);
      float start = 0.0f, between = 0.0f;
      // The offset and spacing are worked out for each line alone, from the space its items leave
      // after flexing.
      distribute(s.justify_content, inner_main - used, l.end - l.begin, start, between);
      float pos = start;
      for (std::size_t i = l.begin; i < l.end; ++i) {
        Item& it = items[i];
        const Style& cs = nodes_[it.id].style;
        const bool cross_is_auto =
            row ? cs.height.unit == Unit::Auto || !defined(resolve(cs.height, inner_h, scale_))
                : cs.width.unit == Unit::Auto;
        if (it.align == AlignItems::Stretch && cross_is_auto) {
          // The item's margins come out of the line's size first, and its own limits still apply,
          // so a stretched item may end up smaller than the line.
          it.cross =
              std::max(0.0f, clamp_size(l.cross - cross_margin(it), it.min_cross, it.max_cross));
        }
        it.main_pos = pos + (row ? it.margin.l : it.margin.t);
        it.cross_pos = l.pos + align_offset(it.align, l.cross - it.cross - cross_margin(it)) +
                       (row ? it.margin.t : it.margin.l);
        pos += it.main + main_margin(it) + main_gap + between;
      }
    }

    // A measuring call ends with the height and must not touch the children, whose stored boxes
    // belong to the last performing pass.
    if (perform) {
      for (const Item& it : items) {
        const Style& cs = nodes_[it.id].style;
        const float cw = row ? it.main : it.cross;
        const float ch_known = row ? it.cross : it.main;
        // The child is told its final height, so a stretched or flexed child arranges its own
        // children within that height.
        const float ch = layout(it.id, cw, ch_known, inner_w, inner_h, true);
        float x = bor.l + pad.l + (row ? it.main_pos : it.cross_pos);
        float y = bor.t + pad.t + (row ? it.cross_pos : it.main_pos);
        const float dl = resolve_signed(cs.inset.left, inner_w, scale_);
        const float dr = resolve_signed(cs.inset.right, inner_w, scale_);
        const float dt = resolve_signed(cs.inset.top, inner_h, scale_);
        const float db = resolve_signed(cs.inset.bottom, inner_h, scale_);
        // Insets shift an in-flow item after placement, so its siblings stay where they are. Left
        // wins over right and top over bottom.
        x += defined(dl) ? dl : (defined(dr) ? -dr : 0.0f);
        y += defined(dt) ? dt : (defined(db) ? -db : 0.0f);
        Node& c = nodes_[it.id];
        c.x = x;
        c.y = y;
        c.w = cw;
        c.h = ch;
      }
    }
  }

  if (perform) {
    Node& self = nodes_[id];
    self.in_l = pad.l + bor.l;
    self.in_r = pad.r + bor.r;
    self.in_t = pad.t + bor.t;
    self.in_b = pad.b + bor.b;
    // Absolute children come last, because they need the final height of this node and add nothing
    // to it.
    for (NodeId c : std::vector<NodeId>(nodes_[id].children)) {
      const Style& cs = nodes_[c].style;
      if (cs.display == Display::None || cs.position != PositionType::Absolute) continue;
      place_absolute(c, s, w, h, pct_w);
    }
  }
  return h;
}

// An absolutely positioned child inside the padding box of a parent of size w × h. Sides it
// does not pin are placed where the parent's alignment would put a lone item.
void LayoutTree::place_absolute(NodeId id, const Style& ps, float w, float h, float pct_w) {
  const Style& s = nodes_[id].style;
  const Edges bor = edges(ps.border, pct_w, scale_);
  const Edges pad = edges(ps.padding, pct_w, scale_);
  // Percentages and pins of the child refer to the parent's box inside its border, with the
  // padding included.
  const float cb_w = std::max(0.0f, w - bor.h());
  const float cb_h = std::max(0.0f, h - bor.v());
  const Edges m = margins(s.margin, cb_w, scale_);
  const float l = resolve_signed(s.inset.left, cb_w, scale_);
  const float r = resolve_signed(s.inset.right, cb_w, scale_);
  const float t = resolve_signed(s.inset.top, cb_h, scale_);
  const float b = resolve_signed(s.inset.bottom, cb_h, scale_);

  const float min_w = resolve(s.min_width, cb_w, scale_),
              max_w = resolve(s.max_width, cb_w, scale_);
  const float min_h = resolve(s.min_height, cb_h, scale_),
              max_h = resolve(s.max_height, cb_h, scale_);
  // A declared width wins; otherwise pins on both sides span the gap between them, so 400 pixels
  // with left 10 and right 30 leave 360 before margins. With at most one pin the width follows the
  // content within the remaining room.
  float cw = resolve(s.width, cb_w, scale_);
  if (defined(cw)) {
    cw = clamp_size(cw, min_w, max_w);
  } else if (defined(l) && defined(r)) {
    cw = clamp_size(std::max(0.0f, cb_w - l - r - m.h()), min_w, max_w);
  } else {
    const float avail = cb_w - (defined(l) ? l : 0.0f) - (defined(r) ? r : 0.0f) - m.h();
    cw = fit_width(id, std::max(0.0f, avail), cb_w);
  }
  float ch = resolve(s.height, cb_h, scale_);
  if (defined(ch)) {
    ch = clamp_size(ch, min_h, max_h);
  } else if (defined(t) && defined(b)) {
    ch = clamp_size(std::max(0.0f, cb_h - t - b - m.v()), min_h, max_h);
  }
  // A height still undefined here is found from the content at the chosen width. The result
  // replaces `ch`, since padding and border can raise a smaller value.
  ch = layout(id, cw, ch, cb_w, cb_h, true);

  const bool row = ps.direction == FlexDirection::Row;
  // For a row the justification acts horizontally and the alignment vertically; for a column they
  // trade places.
  const AlignItems along_x = row ? justify_as_align(ps.justify_content) : item_align(ps, s);
  const AlignItems along_y = row ? item_align(ps, s) : justify_as_align(ps.justify_content);
  const float inner_w = std::max(0.0f, cb_w - pad.h()), inner_h = std::max(0.0f, cb_h - pad.v());
  float x, y;
  // Left wins when both sides are pinned and a declared width does not fill the span. A right pin
  // counts back from the far edge: width 400, border 2, right 10 and child width 100 give x = 288
  // without margins.
  if (defined(l)) {
    x = bor.l + l + m.l;
  } else if (defined(r)) {
    x = w - bor.r - r - m.r - cw;
  } else {
    x = bor.l + pad.l + m.l + align_offset(along_x, inner_w - cw - m.h());
  }
  if (defined(t)) {
    y = bor.t + t + m.t;
  } else if (defined(b)) {
    y = h - bor.b - b - m.b - ch;
  } else {
    y = bor.t + pad.t + m.t + align_offset(along_y, inner_h - ch - m.v());
  }
  Node& n = nodes_[id];
  n.x = x;
  n.y = y;
  n.w = cw;
  n.h = ch;
}

bool LayoutTree::compute(float viewport_w, float viewport_h, float scale, ContentMeasure* measure) {
  work_ = 0;
  // Scale and measurer are not part of the cache keys, so a change of either must drop the cached
  // sizes. A new viewport only sets the dirty flag, because it reaches the nodes through the sizes
  // and percent bases in the keys.
  if (scale != scale_ || measure != measure_) {
    scale_ = scale;
    measure_ = measure;
    invalidate_all();
  }
  if (!same(viewport_w, vw_) || !same(viewport_h, vh_)) {
    vw_ = viewport_w;
    vh_ = viewport_h;
    dirty_ = true;
  }
  if (!dirty_) return false;
  dirty_ = false;
  // A default style plays the parent of the roots, so they follow the same pins and alignment
  // rules as absolute children.
  const Style viewport{};
  for (NodeId root : roots_) {
    if (nodes_[root].style.display == Display::None) continue;
    place_absolute(root, viewport, vw_, vh_, vw_);
  }
  // Cleared for the whole tree and set again by finish, so nodes below a hidden one end up not
  // displayed.
  for (Node& n : nodes_) n.displayed = false;
  order_.clear();
  // A rectangle far larger than a window, so that roots start out unclipped.
  const Rect everything{-1e30f, -1e30f, 2e30f, 2e30f};
  for (NodeId root : roots_) {
    if (nodes_[root].style.display == Display::None) continue;
    finish(root, 0.0f, 0.0f, everything);
  }
  return true;
}

// Stores a node ahead of its children in `order_`. `clip` is what the ancestors leave visible and
// bounds the node itself; `content_clip` adds the node's own clipping and is passed on to the
// children.
void LayoutTree::finish(NodeId id, float ox, float oy, const Rect& clip) {
  Node& n = nodes_[id];
  n.displayed = true;
  n.abs = {ox + n.x, oy + n.y, n.w, n.h};
  n.clip = clip;
  order_.push_back(id);
  const Style& s = n.style;
  Rect inner_clip = clip;
  if (s.overflow_x == Overflow::Clip || s.overflow_y == Overflow::Clip) {
    const Edges bor = edges(s.border, kNaN, scale_);
    // Starting from the inherited clip leaves an axis that does not clip with the ancestors'
    // limits. On a clipping axis the edge lies just inside the border, so the padding still shows
    // content.
    Rect box = clip;
    if (s.overflow_x == Overflow::Clip) {
      box.x = n.abs.x + bor.l;
      box.w = std::max(0.0f, n.abs.w - bor.h());
    }
    if (s.overflow_y == Overflow::Clip) {
      box.y = n.abs.y + bor.t;
      box.h = std::max(0.0f, n.abs.h - bor.v());
    }
    inner_clip = intersect(clip, box);
  }
  n.content_clip = inner_clip;
  const float ax = n.abs.x, ay = n.abs.y;
  for (std::size_t i = 0; i < nodes_[id].children.size(); ++i) {
    const NodeId c = nodes_[id].children[i];
    if (nodes_[c].style.display == Display::None) continue;
    finish(c, ax, ay, inner_clip);
  }
}

Rect LayoutTree::rect(NodeId node) const {
  return nodes_.at(node).abs;
}
// Window rectangle inside padding and border, using the insets stored by the last performing
// layout; it shrinks to zero size rather than going negative.
Rect LayoutTree::content_rect(NodeId node) const {
  const Node& n = nodes_.at(node);
  return {n.abs.x + n.in_l, n.abs.y + n.in_t, std::max(0.0f, n.abs.w - n.in_l - n.in_r),
          std::max(0.0f, n.abs.h - n.in_t - n.in_b)};
}

Rect LayoutTree::clip(NodeId node) const {
  return nodes_.at(node).clip;
}
Rect LayoutTree::content_clip(NodeId node) const {
  return nodes_.at(node).content_clip;
}
// Answers false for an id that is not alive, whereas the getters above throw for an id out of
// range.
bool LayoutTree::displayed(NodeId node) const {
  return alive(node) && nodes_[node].displayed;
}

}  // namespace engine::ui
