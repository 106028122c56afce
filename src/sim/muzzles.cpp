#include "sim/muzzles.hpp"

#include <atomic>
#include <memory>

namespace sim {
namespace {

// Set once and never freed: readers hold plain pointers into it for the life of the process.
std::atomic<const MuzzleTable*> g_table{nullptr};

}  // namespace

bool publish_muzzle_table(MuzzleTable table) {
  auto fresh = std::make_unique<const MuzzleTable>(std::move(table));
  const MuzzleTable* expected = nullptr;
  if (!g_table.compare_exchange_strong(expected, fresh.get(), std::memory_order_acq_rel)) {
    return false;
  }
  fresh.release();
  return true;
}

const MuzzleTable* muzzle_table() {
  return g_table.load(std::memory_order_acquire);
}

const std::vector<MuzzlePoint>& muzzle_points(std::uint8_t faction, std::uint8_t kind) {
  static const std::vector<MuzzlePoint> kNone;
  const MuzzleTable* table = muzzle_table();
  if (table == nullptr) return kNone;
  auto it = table->find({faction, kind});
  return it == table->end() ? kNone : it->second;
}

}  // namespace sim
