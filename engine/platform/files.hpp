#pragma once
// Whole-file reading and crash-safe writing. Expected failures come back as the operating
// system's error text.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine::platform {

struct ReadResult {
  std::optional<std::string> bytes;  // set on success
  std::string error;                 // the operating system's text otherwise
  bool too_large = false;            // refused by the size limit of the bounded read
  bool missing = false;              // nothing at the path (it or a folder on the way is absent)
  bool not_regular = false;          // a folder, pipe, device or socket, refused unread
};

ReadResult read_file(const std::filesystem::path& path);

// Reads at most `max_bytes`: a file whose size is known to be larger is refused before anything
// is allocated, and one that turns out larger while it is read (it grows, or it is a device)
// is refused once the limit is passed. Both set `too_large` and leave `error` empty.
ReadResult read_file(const std::filesystem::path& path, std::uint64_t max_bytes);

// Reads a regular file of at most `max_bytes`, for files that anyone may have replaced by
// something else. The open never waits (a pipe without a writer would otherwise hold it
// forever), and anything but a regular file is refused before a byte is read: `not_regular`,
// with `error` empty. The size limit is that of the bounded read above. `missing` tells an
// absent file apart from one that is there but cannot be read.
ReadResult read_regular_file(const std::filesystem::path& path, std::uint64_t max_bytes);

// What tells one directory entry from another that later takes its name: its file (device and
// inode), size and time of last modification. Two equal identities are, for all practical purposes,
// the same untouched file.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct IdentityResult {
  std::optional<FileIdentity> identity;  // set when the entry could be examined
  std::string error;                     // the operating system's text otherwise
  bool missing = false;                  // nothing at the path
};

// The identity of the entry at `path` itself: a symbolic link is not followed, since a rename
// moves the link.
IdentityResult file_identity(const std::filesystem::path& path);

// Writes `bytes` to a temporary file in the target's folder, flushes it to disk and renames
// it over the target, so a crash or a full disk never leaves a half-written or lost file.
// Returns the operating system's error text on failure; the old file is then untouched.
std::optional<std::string> write_file_atomic(const std::filesystem::path& target,
                                             std::string_view bytes);

// Flushes a folder's entries (files created, renamed or removed in it) to disk, so a rename
// that happened before survives a crash. File systems that cannot do so count as success.
std::optional<std::string> sync_folder(const std::filesystem::path& folder);

// Flushes everything written to the file system that holds `path`, in one go: cheaper than a
// flush per file when many files were just written.
std::optional<std::string> sync_file_system(const std::filesystem::path& path);

}  // namespace engine::platform
