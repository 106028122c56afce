#include "updater/install.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <optional>
#include <system_error>
#include <vector>

#include "engine/platform/asset_root.hpp"
#include "engine/platform/process.hpp"
#include "engine/platform/zip.hpp"
#include "updater/packages.hpp"
#include "util/unicode.hpp"

namespace updater {

namespace fs = std::filesystem;
namespace pf = engine::platform;

namespace {

constexpr std::string_view kStagingPrefix = ".vantorquel-staging-";

std::string shown(const fs::path& path) {
  return util::display_text(path.native());
}

std::string failure(const fs::path& path, const std::string& text) {
  return shown(path) + ": " + text;
}

// The staging folder beside the installation, removed with everything in it when the
// installation ends, however it ends.
class StagingFolder {
 public:
  explicit StagingFolder(const fs::path& dir) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
      // A leading dot and no ".zip": never taken for a package by the scan.
      fs::path candidate = dir / (std::string(kStagingPrefix) + std::to_string(::getpid()) + "-" +
                                  std::to_string(counter++));
      std::error_code ec;
      if (fs::create_directory(candidate, ec)) {
        path_ = std::move(candidate);
        return;
      }
      if (ec) {
        error_ = failure(dir, ec.message());
        if (ec != std::errc::file_exists) return;
      }
    }
  }
  ~StagingFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  const fs::path& path() const { return path_; }
  const std::string& error() const { return error_; }

 private:
  fs::path path_;
  std::string error_;
};

struct StagedFile {
  fs::path staged;
  fs::path target;
  bool replaces_exe = false;
};

bool is_running_exe(const fs::path& target, const fs::path& exe) {
  if (target.lexically_normal() == exe.lexically_normal()) return true;
  std::error_code ec;
  return fs::equivalent(target, exe, ec);
}

// Copies one entry into `out`, counting what is written against the caps. Returns the error
// text for the user (with the target's path) or nothing.
std::optional<std::string> copy_entry(pf::ZipEntryReader& reader, int fd, const fs::path& target,
                                      const InstallLimits& limits, std::uint64_t& total) {
  std::array<std::uint8_t, 65536> buffer{};
  std::uint64_t written = 0;
  for (;;) {
    pf::Result<std::size_t> n = reader.read(buffer);
    if (!n) return failure(target, n.error().text);
    if (*n == 0) return std::nullopt;
    written += *n;
    total += *n;
    if (written > limits.entry_bytes || total > limits.total_bytes) {
      return failure(target, "Eintrag zu groß");
    }
    std::size_t done = 0;
    while (done < *n) {
      const ssize_t w = ::write(fd, buffer.data() + done, *n - done);
      if (w < 0) {
        if (errno == EINTR) continue;
        return failure(target, pf::os_error_text(errno));
      }
      done += static_cast<std::size_t>(w);
    }
  }
}

// Puts back what the move phase already changed: moved files are removed or replaced by their
// saved originals, the executable comes back from ".old", created folders go if empty.
struct MoveJournal {
  struct Moved {
    fs::path target;
    std::optional<fs::path> original;  // where the replaced file was saved
  };
  std::vector<Moved> moved;
  std::vector<fs::path> created_dirs;
  std::optional<fs::path> exe;  // moved aside to `old`
  fs::path old;

  void roll_back() {
    std::error_code ignored;
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
      if (it->original) {
        fs::rename(*it->original, it->target, ignored);
      } else {
        fs::remove(it->target, ignored);
      }
    }
    if (exe) fs::rename(old, *exe, ignored);
    for (auto it = created_dirs.rbegin(); it != created_dirs.rend(); ++it) {
      fs::remove(*it, ignored);
    }
  }
};

// Creates the folders up to `dir`, noting each one made.
std::optional<std::string> make_folders(const fs::path& dir, MoveJournal& journal) {
  std::vector<fs::path> missing;
  std::error_code ec;
  for (fs::path p = dir; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (!fs::create_directory(*it, ec) && ec) return failure(*it, ec.message());
    journal.created_dirs.push_back(*it);
  }
  if (!fs::is_directory(dir, ec)) {
    return failure(dir, std::make_error_code(std::errc::not_a_directory).message());
  }
  return std::nullopt;
}

std::optional<std::string> move_into_place(const std::vector<StagedFile>& files,
                                           const fs::path& staging, const fs::path& exe,
                                           MoveJournal& journal) {
  std::size_t saved = 0;
  for (const StagedFile& f : files) {
    std::error_code ec;
    std::optional<fs::path> original;
    // A program whose own extension is "old" is replaced like any other file: moving it to
    // its leftover name would be moving it onto itself.
    if (f.replaces_exe && !journal.exe && leftover_exe_path(exe) != exe) {
      journal.old = leftover_exe_path(exe);
      fs::remove(journal.old, ec);
      fs::rename(exe, journal.old, ec);
      if (ec) return "Programmdatei kann nicht ersetzt werden: " + ec.message();
      journal.exe = exe;
    } else if (const auto st = fs::symlink_status(f.target, ec);
               fs::exists(st) && !fs::is_directory(st)) {
      // Kept in the staging folder until the whole package is in place.
      original = staging / ("original-" + std::to_string(saved++));
      fs::rename(f.target, *original, ec);
      if (ec) return failure(f.target, ec.message());
    }
    if (f.target.has_parent_path()) {
      if (auto error = make_folders(f.target.parent_path(), journal)) {
        if (original) journal.moved.push_back({f.target, original});
        return error;
      }
    }
    fs::rename(f.staged, f.target, ec);
    if (ec) {
      if (original) fs::rename(*original, f.target, ec);
      return failure(f.target, ec.message());
    }
    journal.moved.push_back({f.target, original});
  }
  return std::nullopt;
}

}  // namespace

fs::path leftover_exe_path(const fs::path& exe) {
  fs::path old = exe;
  old.replace_extension("old");
  return old;
}

InstallResult install_update_package(const fs::path& zip, const InstallTarget& target,
                                     const InstallLimits& limits) {
  const int probe = ::open(zip.c_str(), O_RDONLY | O_CLOEXEC);
  if (probe < 0) return "Paket nicht lesbar: " + pf::os_error_text(errno);
  ::close(probe);
  auto archive = pf::ZipArchive::open(zip);
  if (!archive) return "Kein gültiges ZIP: " + archive.error().text;
  if (archive->entry_count() > kMaxPackageEntries) {
    return "Kein gültiges ZIP: mehr als " + std::to_string(kMaxPackageEntries) + " Einträge";
  }

  StagingFolder staging(target.dir);
  if (staging.path().empty()) return staging.error();

  std::vector<StagedFile> files;
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < archive->entry_count(); ++i) {
    auto info = archive->entry(i);
    if (!info) return info.error().text;
    auto reader = archive->open_entry(i);
    if (!reader) return reader.error().text;
    if (info->name.ends_with('/') || info->name.ends_with('\\')) continue;
    const auto relative = pf::safe_entry_path(info->name);
    if (!relative || *relative == "update.txt" || relative->starts_with(kStagingPrefix)) continue;

    StagedFile file;
    file.target = target.dir / *relative;
    file.replaces_exe = is_running_exe(file.target, target.exe);
    file.staged = staging.path() / ("eintrag-" + std::to_string(files.size()));
    // Written as a plain file whatever the archive says about links; executable when it
    // replaces the program or the archive marks it so, or the restart would fail.
    const bool executable = file.replaces_exe || (info->unix_mode & 0111) != 0;
    const int fd = ::open(file.staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          executable ? 0755 : 0644);
    if (fd < 0) return failure(file.target, pf::os_error_text(errno));
    std::optional<std::string> error = copy_entry(*reader, fd, file.target, limits, total);
    if (!error && ::fsync(fd) != 0) error = failure(file.target, pf::os_error_text(errno));
    if (::close(fd) != 0 && !error) error = failure(file.target, pf::os_error_text(errno));
    if (error) return *error;
    files.push_back(std::move(file));
  }

  MoveJournal journal;
  if (auto error = move_into_place(files, staging.path(), target.exe, journal)) {
    journal.roll_back();
    return *error;
  }
  return static_cast<unsigned>(files.size());
}

InstallResult install_update_package(const fs::path& zip) {
  auto exe = pf::current_exe();
  if (!exe) return exe.error().text;
  return install_update_package(zip, InstallTarget{pf::exe_dir(), *exe});
}

}  // namespace updater
