#pragma once
// Reading ZIP archives (stored and DEFLATE entries) on libzip, with streamed entry reads whose
// CRC is checked at the end.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/platform/result.hpp"

namespace engine::platform {

struct ZipEntryInfo {
  std::string name;  // as stored; may use "\" or be unsafe, see is_safe_entry_name
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  bool is_dir = false;
};

class ZipEntryReader {
 public:
  ZipEntryReader(ZipEntryReader&& other) noexcept;
  ZipEntryReader& operator=(ZipEntryReader&&) = delete;
  ~ZipEntryReader();
  // Up to out.size() bytes; 0 at the end. A damaged entry (CRC mismatch included) fails.
  Result<std::size_t> read(std::span<std::uint8_t> out);

 private:
  friend class ZipArchive;
  explicit ZipEntryReader(void* file) : file_(file) {}
  void* file_;  // zip_file_t
};

class ZipArchive {
 public:
  static Result<ZipArchive> open(const std::filesystem::path& path);
  ZipArchive(ZipArchive&& other) noexcept;
  ZipArchive& operator=(ZipArchive&&) = delete;
  ~ZipArchive();

  std::size_t entry_count() const;
  Result<ZipEntryInfo> entry(std::size_t index) const;
  std::optional<std::size_t> find(std::string_view exact_name) const;
  Result<ZipEntryReader> open_entry(std::size_t index);
  // The whole entry, refusing entries larger than `max_bytes`.
  Result<std::string> read_entry(std::size_t index, std::size_t max_bytes);

 private:
  explicit ZipArchive(void* archive) : archive_(archive) {}
  void* archive_;  // zip_t
};

// Whether an entry name may be extracted below a folder: not empty, not absolute, no drive
// letter or other colon, no ".." component ("\" counts as a separator too), and no component
// that is a reserved device name on Windows (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or
// without an extension).
bool is_safe_entry_name(std::string_view name);

}  // namespace engine::platform
