/*
 * Reads whole files, identifies directory entries and replaces files atomically through POSIX
 * calls. Both bounded readers open a descriptor, examine it with fstat and share read_bounded(),
 * so the checks apply to the very file that is then read. For a replacement that must survive a
 * crash, write_file_atomic() comes first and sync_folder() on the containing folder second,
 * because the former does not flush the rename.
 */
#include "engine/platform/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/platform/result.hpp"

namespace engine::platform {

namespace {

// Closes the descriptor and removes the temporary file unless the write was committed.
struct TempFile {
  std::filesystem::path path;
  // -1 means there is nothing to close: the open failed or the descriptor was already closed by
  // hand.
  int fd = -1;
  bool committed = false;
  ~TempFile() {
    if (fd >= 0) ::close(fd);
    if (!committed) {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
  }
};

struct FdCloser {
  int fd;
  ~FdCloser() { ::close(fd); }
};

// The rest of an open file, refused once it passes `max_bytes`.
ReadResult read_bounded(int fd, const struct stat& info, std::uint64_t max_bytes) {
  // The size is only meaningful for regular files, so other kinds rely on the check inside the
  // loop.
  if (S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > max_bytes) {
    return {std::nullopt, {}, true};
  }
  std::string bytes;
  if (S_ISREG(info.st_mode)) bytes.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      // A signal interrupted the call before any data arrived; the read is simply repeated.
      if (errno == EINTR) continue;
      return {std::nullopt, os_error_text(errno)};
    }
    if (n == 0) break;
    // Checked before the append, so bytes never holds more than max_bytes even if the file grows
    // after the fstat.
    if (bytes.size() + static_cast<std::size_t>(n) > max_bytes) return {std::nullopt, {}, true};
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  return {std::move(bytes), {}};
}

}  // namespace

ReadResult read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {std::nullopt, os_error_text(errno != 0 ? errno : ENOENT)};
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return {std::nullopt, os_error_text(errno != 0 ? errno : EIO)};
  return {std::move(buffer).str(), {}};
}

ReadResult read_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {std::nullopt, os_error_text(errno)};
  const FdCloser closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return {std::nullopt, os_error_text(errno)};
  return read_bounded(fd, info, max_bytes);
}

ReadResult read_regular_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
  // O_NONBLOCK only matters for the open of a pipe or device, which is refused right after;
  // reads of a regular file never wait on it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // Kept in a local because building the error text may change errno.
    const int err = errno;
    ReadResult failed{std::nullopt, os_error_text(err)};
    // ENOTDIR means that a part of the path before the last is a file, so the entry cannot exist
    // either.
    failed.missing = err == ENOENT || err == ENOTDIR;
    return failed;
  }
  const FdCloser closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return {std::nullopt, os_error_text(errno)};
  if (!S_ISREG(info.st_mode)) {
    ReadResult refused;
    refused.not_regular = true;
    return refused;
  }
  return read_bounded(fd, info, max_bytes);
}

IdentityResult file_identity(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    const int err = errno;
    IdentityResult failed{std::nullopt, os_error_text(err)};
    failed.missing = err == ENOENT || err == ENOTDIR;
    return failed;
  }
  FileIdentity id;
  id.device = static_cast<std::uint64_t>(info.st_dev);
  id.inode = static_cast<std::uint64_t>(info.st_ino);
  id.size = static_cast<std::uint64_t>(info.st_size);
  // Seconds and nanoseconds merged into one count: 2 s and 5 ns become 2'000'000'005.
  id.modified_ns =
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
  return {id, {}};
}

std::optional<std::string> write_file_atomic(const std::filesystem::path& target,
                                             std::string_view bytes) {
  // The process id keeps names apart between processes, the counter between calls and threads of
  // this one.
  static std::atomic<unsigned> counter{0};
  TempFile temp;
  // Built from the target's own path, so both names share a folder; rename() cannot cross file
  // systems.
  temp.path = target;
  temp.path += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  temp.fd = ::open(temp.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (temp.fd < 0) return os_error_text(errno);

  const char* data = bytes.data();
  std::size_t left = bytes.size();
  // write() may accept fewer bytes than asked, so the loop goes on from where it stopped.
  while (left > 0) {
    const ssize_t n = ::write(temp.fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error_text(errno);
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  // The contents must be on disk before the rename, or a crash could leave the new name pointing
  // at incomplete data.
  if (::fsync(temp.fd) != 0) return os_error_text(errno);
  const int fd = temp.fd;
  // Cleared before the close, so the destructor does not close the same number again, which
  // another thread may have been given by then.
  temp.fd = -1;
  if (::close(fd) != 0) return os_error_text(errno);
  if (::rename(temp.path.c_str(), target.c_str()) != 0) return os_error_text(errno);
  // From here on the destructor must not remove anything; every earlier return leaves this false
  // and discards the temporary file.
  temp.committed = true;
  return std::nullopt;
}

std::optional<std::string> sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return os_error_text(errno);
  const int synced = ::fsync(fd);
  // Saved before close(), which may overwrite errno.
  const int err = errno;
  ::close(fd);
  // EINVAL and EROFS mean that this file system does not support the flush or is read-only.
  if (synced != 0 && err != EINVAL && err != EROFS) return os_error_text(err);
  return std::nullopt;
}

std::optional<std::string> sync_file_system(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return os_error_text(errno);
  const int synced = ::syncfs(fd);
  const int err = errno;
  ::close(fd);
  if (synced != 0) return os_error_text(err);
  return std::nullopt;
}

}  // namespace engine::platform
