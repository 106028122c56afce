/*
 * Collects parts under an optional current group and hands the finished lists over as one Design.
 */
#include "designs/design.hpp"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

namespace designs {

void DesignBuilder::add_part(MeshIndex mesh, Quat rotation, Vec3 translation, Vec3 scale,
                             std::uint8_t material, std::uint8_t light) {
  parts.push_back({current_group, mesh, rotation, translation, scale, material, light});
}

void DesignBuilder::open_group(const PartGroup& group) {
  // The check precedes the narrowing cast, which could otherwise wrap and point parts at the wrong
  // pivot.
  if (groups.size() >= std::numeric_limits<GroupIndex>::max()) {
    std::fprintf(stderr, "designs: too many pivot groups in one design\n");
    std::abort();
  }
  current_group = static_cast<GroupIndex>(groups.size());
  groups.push_back(group);
}

Design DesignBuilder::take_design() {
  current_group.reset();
  // std::exchange leaves lists that are known to be empty, which a plain move does not promise.
  return Design{std::exchange(parts, {}), std::exchange(groups, {}), std::exchange(muzzles, {}),
                std::exchange(order, {})};
}

}  // namespace designs
