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
  std::uint32_t unix_mode = 0;  // the Unix mode bits when the archive was made on Unix, else 0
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

// The relative path below a folder that an entry name may be extracted to, with "." dropped and
// each ".." joined lexically with the component before it ("a/b/../c.txt" gives "a/c.txt"), or
// nothing when the name is unsafe on Linux or Windows: empty or nothing left after joining,
// longer than 1,024 bytes, a component longer than 255 bytes, a ".." that climbs above the top,
// a NUL or other control character, an absolute path, a backslash, a colon (drive letters,
// alternate streams), a component ending in a dot or a blank (Windows drops them, so
// "spiel.exe." would open "spiel.exe"), or a component naming a Windows device with or without
// an extension (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9, LPT0-9, the digits ¹ ² ³ too).
std::optional<std::string> safe_entry_path(std::string_view name);

bool is_safe_entry_name(std::string_view name);

}  // namespace engine::platform
