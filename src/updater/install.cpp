#include "updater/install.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <optional>
#include <span>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "engine/platform/files.hpp"
#include "engine/platform/process.hpp"
#include "engine/platform/zip.hpp"
#include "updater/journal.hpp"
#include "updater/packages.hpp"
#include "util/unicode.hpp"

namespace updater {

namespace fs = std::filesystem;
namespace pf = engine::platform;

namespace {

// An exclusive lock on the install folder for the time of an installation or of the start-up
// settling, so that a second instance starting meanwhile never rolls back a live installation.
// The kernel drops it with the process, so a crash leaves no stale lock.
class FolderLock {
 public:
  FolderLock(const fs::path& dir, bool wait) {
    fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;  // nothing to lock; the folder's own failures show later
    int r;
    do {
      r = ::flock(fd_, LOCK_EX | (wait ? 0 : LOCK_NB));
    } while (r != 0 && errno == EINTR);
    busy_ = r != 0 && errno == EWOULDBLOCK;
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool busy() const { return busy_; }

 private:
  int fd_ = -1;
  bool busy_ = false;
};

// The staging folder beside the installation, removed with everything in it when the
// installation ends, unless a journal that could not be settled still needs it.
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
    if (path_.empty() || kept_) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  const fs::path& path() const { return path_; }
  const std::string& error() const { return error_; }
  void keep() { kept_ = true; }

 private:
  fs::path path_;
  std::string error_;
  bool kept_ = false;
};

struct StagedFile {
  std::string relative;
  bool replaces_exe = false;
  Identity identity;  // of the staged copy, which the move keeps
};

bool is_running_exe(const fs::path& target, const fs::path& exe) {
  if (target.lexically_normal() == exe.lexically_normal()) return true;
  std::error_code ec;
  return fs::equivalent(target, exe, ec);
}

// The installer's own names, compared as the entry rules compare names: after joining "." and
// "..", and without regard to letter case, since a package may be unpacked on Windows too.
bool installer_path(const std::string& relative, const InstallTarget& target) {
  if (installer_name(relative)) return true;
  const fs::path leftover = leftover_exe_path(target.exe);
  return leftover != target.exe &&
         util::to_lower((target.dir / relative).lexically_normal().native()) ==
             util::to_lower(leftover.lexically_normal().native());
}

// Writes every byte: 0, or the number of the error that stopped it.
int write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t w = ::write(fd, bytes.data(), bytes.size());
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(w));
  }
  return 0;
}

// Copies one entry into `out`, counting what is written against the caps and taking the
// copy's identity on the way. Returns the error text for the user (with the target's path) or
// nothing.
std::optional<std::string> copy_entry(pf::ZipEntryReader& reader, int fd, const fs::path& target,
                                      const InstallLimits& limits, std::uint64_t& total,
                                      IdentityOfBytes& identity) {
  std::array<std::uint8_t, 65536> buffer{};
  std::uint64_t written = 0;
  for (;;) {
    pf::Result<std::size_t> n = reader.read(buffer);
    if (!n) return failure(target, n.error().text);
    if (*n == 0) return std::nullopt;
    identity.add(std::span(buffer.data(), *n));
    written += *n;
    total += *n;
    if (written > limits.entry_bytes || total > limits.total_bytes) {
      return failure(target, "Eintrag zu groß");
    }
    if (const int err = write_all(fd, std::span(buffer.data(), *n))) {
      return failure(target, pf::os_error_text(err));
    }
  }
}

// The moves as planned from the folder as it is now, or why they cannot be: a file to be
// replaced that cannot be read gives no identity to put it back by.
pf::Result<Journal, std::string> plan(const std::vector<StagedFile>& files, const fs::path& staging,
                                      const InstallTarget& target) {
  Journal j;
  j.staging = staging.filename().string();
  const fs::path leftover = leftover_exe_path(target.exe);
  // A program whose own extension is "old" is replaced like any other file: moving it to its
  // leftover name would be moving it onto itself.
  const bool leftover_usable =
      leftover != target.exe && !exists_no_follow(leftover) &&
      leftover.parent_path().lexically_normal() == target.dir.lexically_normal() &&
      plain_relative(leftover.filename().string());
  for (const StagedFile& f : files) {
    Journal::File file;
    file.target = f.relative;
    const fs::path path = target.dir / f.relative;
    std::error_code ec;
    const auto st = fs::symlink_status(path, ec);
    file.placed = f.identity;
    if (f.replaces_exe && leftover_usable && j.leftover.empty()) {
      file.kind = Journal::Kind::Program;
      j.leftover = leftover.filename().string();
    } else if (fs::exists(st) && !fs::is_directory(st)) {
      file.kind = Journal::Kind::Replaced;
    }
    if (file.kind != Journal::Kind::New) {
      auto original = identity_of(path);
      if (!original) return failure(path, original.error());
      file.original = *original;
    }
    std::vector<std::string> missing;
    for (fs::path rel = fs::path(f.relative).parent_path(); !rel.empty(); rel = rel.parent_path()) {
      if (exists_no_follow(target.dir / rel)) break;
      missing.push_back(rel.string());
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
      if (std::find(j.created_dirs.begin(), j.created_dirs.end(), *it) == j.created_dirs.end()) {
        j.created_dirs.push_back(*it);
      }
    }
    j.files.push_back(std::move(file));
  }
  return j;
}

// A flushed copy of `from` at `to` with its permissions, or the system's text.
std::optional<std::string> copy_flushed(const fs::path& from, const fs::path& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return pf::os_error_text(errno);
  struct stat st {};
  int err = ::fstat(in, &st) == 0 ? 0 : errno;
  const int out =
      err != 0 ? -1
               : ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
  if (err == 0 && out < 0) err = errno;
  std::array<std::uint8_t, 65536> buffer{};
  while (err == 0) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno != EINTR) err = errno;
      continue;
    }
    err = write_all(out, std::span(buffer.data(), static_cast<std::size_t>(n)));
  }
  if (err == 0 && ::fsync(out) != 0) err = errno;
  if (out >= 0 && ::close(out) != 0 && err == 0) err = errno;
  ::close(in);
  if (err != 0) return pf::os_error_text(err);
  return std::nullopt;
}

// Gives the file that `p.target` names now a second name at `p.saved`: a hard link, so the
// target never goes missing. Where the file system has none (exFAT, FAT), the program is copied
// there instead, flushed, since it must stand under its name at every moment: the move then puts
// the new one over it in one step. Any other file is renamed; a roll-back puts it back.
std::optional<std::string> save_original(const FilePaths& p, bool program, bool hard_links,
                                         const fs::path& copy, Steps& steps) {
  if (hard_links && ::link(p.target.c_str(), p.saved->c_str()) == 0) return std::nullopt;
  std::error_code ec;
  if (program) {
    if (auto error = copy_flushed(p.target, copy)) {
      return "Programmdatei kann nicht ersetzt werden: " + *error;
    }
    steps.done();
    fs::rename(copy, *p.saved, ec);
    // Before the new program takes its place.
    if (!ec) {
      if (auto error = pf::sync_folder(p.saved->parent_path())) {
        return "Programmdatei kann nicht ersetzt werden: " + *error;
      }
    }
  } else {
    fs::rename(p.target, *p.saved, ec);
  }
  if (!ec) return std::nullopt;
  if (program) return "Programmdatei kann nicht ersetzt werden: " + ec.message();
  return failure(p.target, ec.message());
}

std::optional<std::string> move_into_place(const Journal& j, const InstallTarget& target,
                                           Steps& steps) {
  const fs::path& dir = target.dir;
  for (std::size_t i = 0; i < j.files.size(); ++i) {
    const FilePaths p = paths_of(j, dir, i);
    if (p.saved) {
      // The program saved in the staging folder, where "<exe>.old" could not be had, stands too.
      const bool program =
          j.files[i].kind == Journal::Kind::Program || is_running_exe(p.target, target.exe);
      if (auto error = save_original(p, program, target.hard_links,
                                     dir / j.staging / "programm-kopie", steps)) {
        return error;
      }
      steps.done();
    }
    if (const fs::path parent = p.target.parent_path(); parent != dir) {
      std::error_code ec;
      if (fs::create_directories(parent, ec)) steps.done();
      if (ec) return failure(parent, ec.message());
      if (!fs::is_directory(parent, ec)) {
        return failure(parent, std::make_error_code(std::errc::not_a_directory).message());
      }
    }
    std::error_code ec;
    fs::rename(p.staged, p.target, ec);
    if (ec) return failure(p.target, ec.message());
    steps.done();
  }
  return std::nullopt;
}

// Flushes every folder the moves changed, so the journal's end mark never reaches the disk
// before the moves it vouches for.
std::optional<std::string> sync_moves(const Journal& j, const fs::path& dir) {
  std::vector<fs::path> folders{dir, dir / j.staging};
  for (const Journal::File& f : j.files) {
    const fs::path parent = (dir / f.target).parent_path();
    if (std::find(folders.begin(), folders.end(), parent) == folders.end()) {
      folders.push_back(parent);
    }
  }
  for (const fs::path& folder : folders) {
    if (auto error = pf::sync_folder(folder)) return failure(folder, *error);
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
                                     const InstallLimits& limits,
                                     const InstallStepHook& after_step) {
  const int probe = ::open(zip.c_str(), O_RDONLY | O_CLOEXEC);
  if (probe < 0) return "Paket nicht lesbar: " + pf::os_error_text(errno);
  ::close(probe);
  auto archive = pf::ZipArchive::open(zip);
  if (!archive) return "Kein gültiges ZIP: " + archive.error().text;
  if (archive->entry_count() > kMaxPackageEntries) {
    return "Kein gültiges ZIP: mehr als " + std::to_string(kMaxPackageEntries) + " Einträge";
  }

  // A second installation into the same folder waits for the first.
  const FolderLock lock(target.dir, true);
  // A journal left by an interrupted installation is settled first. One that stays may name
  // the only copy of the old program, and this installation would overwrite it.
  {
    const InstallStepHook no_hook;
    Steps settling{no_hook};
    if (settle_journal(target, settling).settled == Settled::Kept) {
      return "Eine unterbrochene Installation lässt sich nicht aufräumen: " +
             shown(target.dir / kJournalName);
    }
  }
  StagingFolder staging(target.dir);
  if (staging.path().empty()) return staging.error();
  Steps steps{after_step};
  InstallFolder folder(target.dir);

  std::vector<StagedFile> files;
  // Each staged file by its name, and by its name in lower case.
  std::unordered_map<std::string, std::size_t> staged_names;
  std::unordered_map<std::string, std::size_t> staged_lower;
  unsigned written = 0;
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < archive->entry_count(); ++i) {
    auto info = archive->entry(i);
    if (!info) return info.error().text;
    auto reader = archive->open_entry(i);
    if (!reader) return reader.error().text;
    if (info->name.ends_with('/') || info->name.ends_with('\\')) continue;
    const auto relative = pf::safe_entry_path(info->name);
    if (!relative || *relative == "update.txt" || installer_path(*relative, target)) continue;

    const fs::path path = target.dir / *relative;
    // A folder of the installation that is a link leading out would take files elsewhere, and
    // no roll-back follows it.
    if (auto why = folder.outside(*relative)) return failure(path, *why);
    // A second entry for a file already staged takes the first one's place, as writing them in
    // turn would: two moves to one file would save the first one's copy as its original. Names
    // that differ in letter case only are one file where the file system ignores case and two
    // elsewhere, and no file system says reliably which it does: such a package is refused.
    // Names that are no text cannot be compared so.
    std::optional<std::size_t> again;
    const bool text = util::display_text(*relative) == *relative;
    if (const auto same = staged_names.find(*relative); same != staged_names.end()) {
      again = same->second;
    } else if (const auto alike =
                   text ? staged_lower.find(util::to_lower(*relative)) : staged_lower.end();
               alike != staged_lower.end()) {
      return failure(path, "unterscheidet sich von " +
                               shown(target.dir / files[alike->second].relative) +
                               " nur in Groß- und Kleinschreibung");
    }
    StagedFile file;
    file.relative = *relative;
    file.replaces_exe = is_running_exe(path, target.exe);
    const fs::path staged = staging.path() / ("eintrag-" + std::to_string(files.size()));
    // Written as a plain file whatever the archive says about links; executable when it
    // replaces the program or the archive marks it so, or the restart would fail.
    const bool executable = file.replaces_exe || (info->unix_mode & 0111) != 0;
    const int fd =
        ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, executable ? 0755 : 0644);
    if (fd < 0) return failure(path, pf::os_error_text(errno));
    IdentityOfBytes identity;
    std::optional<std::string> error = copy_entry(*reader, fd, path, limits, total, identity);
    if (::close(fd) != 0 && !error) error = failure(path, pf::os_error_text(errno));
    if (error) return *error;
    file.identity = identity.finish();
    if (again) {
      StagedFile& first = files[*again];
      std::error_code ec;
      fs::rename(staged, staging.path() / ("eintrag-" + std::to_string(*again)), ec);
      if (ec) return failure(path, ec.message());
      first.identity = file.identity;
      first.replaces_exe = first.replaces_exe || file.replaces_exe;
    } else {
      staged_names.emplace(*relative, files.size());
      if (text) staged_lower.emplace(util::to_lower(*relative), files.size());
      files.push_back(std::move(file));
    }
    ++written;
    steps.done();
  }
  // Flushed together once all are written: one flush per file would cost a disk commit each.
  if (auto error = pf::sync_file_system(staging.path())) return failure(staging.path(), *error);

  // An earlier update's leftover, which the start deletes anyway: the running program's second
  // name goes there. Should it stay, the program is saved in the staging folder instead.
  const fs::path leftover = leftover_exe_path(target.exe);
  if (leftover != target.exe &&
      std::any_of(files.begin(), files.end(), [](const StagedFile& f) { return f.replaces_exe; })) {
    std::error_code ignored;
    fs::remove(leftover, ignored);
  }
  auto planned = plan(files, staging.path(), target);
  if (!planned) return planned.error();
  Journal& journal = *planned;
  std::optional<std::string> error = write_journal(journal, target.dir);
  if (!error) {
    if (auto unsynced = pf::sync_folder(target.dir)) error = failure(target.dir, *unsynced);
  }
  if (error) {
    // Nothing has moved yet.
    std::error_code ignored;
    fs::remove(target.dir / kJournalName, ignored);
    return *error;
  }
  steps.done();
  // A folder on the way swapped for a link leading out since the package was staged would take
  // the moves there: every target is looked at again, as it is now. Nothing has moved yet.
  InstallFolder now(target.dir);
  const auto refused = [&](const fs::path& path, const std::string& why) {
    std::error_code ignored;
    fs::remove(target.dir / kJournalName, ignored);
    return failure(path, why);
  };
  // The staging folder too, where the replaced files get their second names.
  if (auto why = now.outside(journal.staging + "/eintrag-0")) return refused(staging.path(), *why);
  for (const Journal::File& f : journal.files) {
    if (auto why = now.outside(f.target)) return refused(target.dir / f.target, *why);
  }

  error = move_into_place(journal, target, steps);
  if (!error) error = sync_moves(journal, target.dir);
  if (!error) {
    // The end mark is the moment the new installation stands.
    journal.complete = true;
    error = write_journal(journal, target.dir);
    if (!error) {
      (void)pf::sync_folder(target.dir);
      steps.done();
      if (!drop_journal(journal, target.dir, steps)) staging.keep();
      return written;
    }
    journal.complete = false;
  }
  if (!roll_back(journal, target, steps) || !drop_journal(journal, target.dir, steps)) {
    // The next start tries again from the journal, which needs the staging folder.
    staging.keep();
  }
  return *error;
}

InstallResult install_update_package(const fs::path& zip) {
  const auto& exe = pf::startup_exe();
  if (!exe) return exe.error().text;
  return install_update_package(zip, InstallTarget{exe->parent_path(), *exe});
}

Settled settle_installation(const InstallTarget& target) {
  const FolderLock lock(target.dir, false);
  if (lock.busy()) return Settled::Busy;
  const InstallStepHook no_hook;
  Steps steps{no_hook};
  const JournalFound journal = settle_journal(target, steps);

  // Staging folders without a journal, and temporary journals that never became one.
  if (!journal.untouchable) {
    std::error_code ec;
    std::vector<fs::path> stale;
    for (fs::directory_iterator it(target.dir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      const bool staging =
          name.starts_with(kStagingPrefix) && (!journal.kept || name != journal.kept->staging);
      const bool temporary = name.starts_with(std::string(kJournalName) + ".tmp");
      if (staging || temporary) stale.push_back(it->path());
    }
    for (const fs::path& path : stale) {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  }

  const fs::path old = leftover_exe_path(target.exe);
  const bool named =
      journal.untouchable || (journal.kept && target.dir / journal.kept->leftover == old);
  // A program whose own extension is "old" would otherwise delete itself.
  std::error_code ec;
  if (!named && old != target.exe && !fs::equivalent(old, target.exe, ec)) {
    std::error_code ignored;
    fs::remove(old, ignored);
  }
  return journal.settled;
}

}  // namespace updater
