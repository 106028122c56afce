#pragma once
// Heap use of a benchmark program, counted by replacing the global allocation functions: the
// bytes live now, the most live since the last `heap_mark`, and the number of allocations.
// Linking vq_bench_support into a benchmark program installs the counting.
#include <cstddef>
#include <cstdint>

namespace vq_bench {

struct HeapMark {
  std::size_t live = 0;  // bytes live when the mark was taken
  std::uint64_t allocations = 0;
};

// Starts a measurement: the peak is reset to what is live now.
HeapMark heap_mark();
// The most bytes live above the mark since it was taken.
std::size_t heap_peak_since(const HeapMark& mark);
// Allocations made since the mark.
std::uint64_t allocations_since(const HeapMark& mark);

}  // namespace vq_bench
