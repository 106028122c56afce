#pragma once
// A small ZIP writer for test fixtures: stored and DEFLATE entries, a deliberately wrong CRC,
// Unix mode bits. The game only ever reads archives, so this lives with the tests.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vq_test {

struct ZipEntrySpec {
  std::string name;
  std::string data;
  bool deflate = false;
  bool bad_crc = false;         // the headers carry a CRC that does not match the data
  std::uint32_t unix_mode = 0;  // when not 0 the entry is marked as made on Unix with this mode
};

// Writes the entries in order as a whole archive to `path`, creating its folder.
void write_zip(const std::filesystem::path& path, const std::vector<ZipEntrySpec>& entries);

}  // namespace vq_test
