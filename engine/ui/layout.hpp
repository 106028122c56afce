#pragma once
// Flexible-box layout over a retained tree of style records. Pure computation: no window, no
// renderer. Results are cached per node and keyed by the sizes the parent offered, so a frame
// in which nothing changed costs nothing, and a change lays out again only the changed node,
// its ancestors and whatever of their children actually receives different sizes.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/ui/style.hpp"

namespace engine::ui {

using NodeId = std::uint32_t;
inline constexpr NodeId kNoNode = 0xffffffffu;

struct Size {
  float w = 0.0f, h = 0.0f;
};

struct Rect {
  float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
  bool contains(float px, float py) const { return px >= x && py >= y && px < x + w && py < y + h; }
  bool operator==(const Rect&) const = default;
};

Rect intersect(const Rect& a, const Rect& b);

// Content size of a node that has content of its own (text, image), in pixels. `max_width` is
// the width of the content box available for wrapping: infinity asks for the widest natural
// size, 0 for the narrowest the content can get (its longest unbreakable piece).
class ContentMeasure {
 public:
  virtual ~ContentMeasure() = default;
  virtual Size measure(NodeId node, float max_width) = 0;
};

class LayoutTree {
 public:
  NodeId create(const Style& style = {});
  // Removes the node and its whole subtree.
  void remove(NodeId node);
  bool alive(NodeId node) const;

  // Both setters do nothing when the value is unchanged, so they may be called every frame.
  void set_style(NodeId node, const Style& style);
  void set_measured(NodeId node, bool measured);
  const Style& style(NodeId node) const;
  // The node's content (text, image) changed its size: lay it out again.
  void mark_content_dirty(NodeId node);

  void add_child(NodeId parent, NodeId child);
  void set_children(NodeId parent, std::span<const NodeId> children);
  NodeId parent(NodeId node) const;
  const std::vector<NodeId>& children(NodeId node) const;
  // Nodes without a parent, in the order they became roots; each is laid out against the
  // viewport as if absolutely positioned in it.
  const std::vector<NodeId>& roots() const { return roots_; }

  // Lays out what changed. Px values are multiplied by `scale`; results are in pixels.
  // Returns false, doing nothing, when nothing changed since the last call.
  bool compute(float viewport_w, float viewport_h, float scale, ContentMeasure* measure);

  // Results of the last compute.
  Rect rect(NodeId node) const;          // border box, window coordinates
  Rect content_rect(NodeId node) const;  // inside padding and border
  Rect clip(NodeId node) const;          // where the node may paint (ancestors' clipping)
  // Where its own text or image and its children may paint: its clip, narrowed to inside its
  // border on each axis it clips.
  Rect content_clip(NodeId node) const;
  bool displayed(NodeId node) const;
  // Displayed nodes in tree order (roots in order, each depth first).
  const std::vector<NodeId>& tree_order() const { return order_; }
  // Number of node layouts actually computed (cache misses) in the last compute.
  std::size_t work_last_compute() const { return work_; }

 private:
  struct Cached {
    float w, known_h, pct_w, pct_h, h;
  };
  struct Node {
    Style style;
    NodeId parent = kNoNode;
    std::vector<NodeId> children;
    bool alive = false;
    bool measured = false;
    bool displayed = false;
    float intrinsic_min = -1.0f, intrinsic_max = -1.0f;
    Cached entries[4]{};
    std::uint8_t entry_count = 0, entry_next = 0;
    bool has_performed = false;
    Cached performed{};
    float x = 0, y = 0, w = 0, h = 0;              // relative to the parent's border box
    float in_l = 0, in_r = 0, in_t = 0, in_b = 0;  // padding plus border
    Rect abs, clip, content_clip;
  };

  void invalidate(NodeId node);
  void invalidate_all();
  static void forget_sizes(Node& n);
  void detach(NodeId node);
  float intrinsic_width(NodeId node, bool max_mode);
  float content_width(NodeId node, bool max_mode);
  float layout(NodeId node, float w, float known_h, float pct_w, float pct_h, bool perform);
  float layout_uncached(NodeId node, float w, float known_h, float pct_w, float pct_h,
                        bool perform);
  float fit_width(NodeId node, float avail, float pct_w);
  void place_absolute(NodeId child, const Style& parent, float w, float h, float pct_w);
  void finish(NodeId node, float ox, float oy, const Rect& clip);

  std::vector<Node> nodes_;
  std::vector<NodeId> free_;
  std::vector<NodeId> roots_;
  std::vector<NodeId> order_;
  ContentMeasure* measure_ = nullptr;
  float scale_ = 1.0f, vw_ = -1.0f, vh_ = -1.0f;
  bool dirty_ = true;
  std::size_t work_ = 0;
};

}  // namespace engine::ui
