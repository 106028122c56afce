#include "updater/install.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include "engine/platform/files.hpp"
#include "engine/platform/process.hpp"
#include "engine/platform/zip.hpp"
#include "updater/packages.hpp"
#include "util/unicode.hpp"

namespace updater {

namespace fs = std::filesystem;
namespace pf = engine::platform;

namespace {

std::string shown(const fs::path& path) {
  return util::display_text(path.native());
}

std::string failure(const fs::path& path, const std::string& text) {
  return shown(path) + ": " + text;
}

bool exists_no_follow(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// Counts the steps for the test seam.
struct Steps {
  const InstallStepHook& hook;
  unsigned count = 0;
  void done() {
    ++count;
    if (hook) hook(count);
  }
};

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

// What tells a file apart from another one later put at the same path. The journal keeps it
// for every file a roll-back may move, so that it moves only the file the installation put
// there. Renames and links keep it. The device number is left out (zero): it may change with
// the next boot. Size and modification time guard against an inode number used again.
using Identity = pf::FileIdentity;

Identity without_device(Identity id) {
  id.device = 0;
  return id;
}

// Of the path itself, not of what a link there leads to.
std::optional<Identity> identity_of(const fs::path& path) {
  const std::optional<Identity> id = pf::file_identity(path).identity;
  if (!id) return std::nullopt;
  return without_device(*id);
}

// The plan of the move phase, kept durably in the install folder while it runs. Paths are
// relative to the install folder. File i comes from "eintrag-i" in the staging folder; what
// it replaces keeps a second name: "original-i" in the staging folder, or the leftover
// "<exe>.old" for the running executable. Nothing else is needed to undo the moves: each one
// is a rename, and whether it happened can be seen on disk, so the roll-back is decided file
// by file from what is there and can run again after a crash of its own.
struct Journal {
  enum class Kind { New, Replaced, Program };
  struct File {
    Kind kind = Kind::New;
    // A new file's own; for a replaced one, that of the original, which its second name keeps.
    Identity identity;
    std::string target;
  };
  std::string staging;
  std::string leftover;  // the file name of "<exe>.old" when a file is of kind Program
  std::vector<File> files;
  std::vector<std::string> created_dirs;  // missing when planned, in the order they are made
  bool complete = false;                  // every move finished: the installation stands
  // Journals of the first form carry no identities: what they moved cannot be told from what
  // came later, so they are finished when complete and kept otherwise, never rolled back.
  bool identified = true;
};

constexpr std::string_view kJournalHeader = "vantorquel-installation 2";
constexpr std::string_view kFirstJournalHeader = "vantorquel-installation 1";

// Far above the longest journal a package within the entry limit can need.
constexpr std::uint64_t kMaxJournalBytes = std::uint64_t{64} << 20;

std::string_view kind_word(Journal::Kind kind) {
  switch (kind) {
    case Journal::Kind::New:
      return "neu";
    case Journal::Kind::Replaced:
      return "ersetzt";
    case Journal::Kind::Program:
      return "programm";
  }
  return "neu";
}

std::string journal_text(const Journal& j) {
  std::string text(kJournalHeader);
  text += "\nstaging " + j.staging + "\n";
  if (!j.leftover.empty()) text += "programm " + j.leftover + "\n";
  for (const Journal::File& f : j.files) {
    // The modification time as its two's complement, so that the reader needs no sign.
    text += "datei " + std::string(kind_word(f.kind)) + " " + std::to_string(f.identity.inode) +
            ":" + std::to_string(f.identity.size) + ":" +
            std::to_string(static_cast<std::uint64_t>(f.identity.modified_ns)) + " " + f.target +
            "\n";
  }
  for (const std::string& d : j.created_dirs) text += "ordner " + d + "\n";
  if (j.complete) text += "fertig\n";
  return text;
}

// A relative path as the entry rules write it, so a damaged journal cannot reach outside.
bool plain_relative(const std::string& path) {
  const auto safe = pf::safe_entry_path(path);
  return safe && *safe == path;
}

std::optional<std::uint64_t> decimal(std::string_view text) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// "<inode>:<size>:<modified>"
std::optional<Identity> parse_identity(std::string_view text) {
  const std::size_t first = text.find(':');
  const std::size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto inode = decimal(text.substr(0, first));
  const auto size = decimal(text.substr(first + 1, second - first - 1));
  const auto modified = decimal(text.substr(second + 1));
  if (!inode || !size || !modified) return std::nullopt;
  Identity id;
  id.inode = *inode;
  id.size = *size;
  id.modified_ns = static_cast<std::int64_t>(*modified);
  return id;
}

std::optional<Journal> parse_journal(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  Journal j;
  if (!std::getline(in, line)) return std::nullopt;
  if (line == kFirstJournalHeader) {
    j.identified = false;
  } else if (line != kJournalHeader) {
    return std::nullopt;
  }
  while (std::getline(in, line)) {
    if (j.complete) return std::nullopt;  // nothing follows the end mark
    const std::size_t space = line.find(' ');
    const std::string word = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (word == "fertig" && rest.empty()) {
      j.complete = true;
    } else if (word == "staging" && rest.starts_with(kStagingPrefix) &&
               rest.find('/') == std::string::npos) {
      j.staging = rest;
    } else if (word == "programm" && plain_relative(rest) && rest.find('/') == std::string::npos) {
      j.leftover = rest;
    } else if (word == "ordner" && plain_relative(rest)) {
      j.created_dirs.push_back(rest);
    } else if (word == "datei") {
      const std::size_t gap = rest.find(' ');
      if (gap == std::string::npos) return std::nullopt;
      Journal::File f;
      const std::string kind = rest.substr(0, gap);
      f.target = rest.substr(gap + 1);
      if (kind == "neu") {
        f.kind = Journal::Kind::New;
      } else if (kind == "ersetzt") {
        f.kind = Journal::Kind::Replaced;
      } else if (kind == "programm") {
        f.kind = Journal::Kind::Program;
      } else {
        return std::nullopt;
      }
      if (j.identified) {
        const std::size_t end = f.target.find(' ');
        if (end == std::string::npos) return std::nullopt;
        const auto identity = parse_identity(std::string_view(f.target).substr(0, end));
        if (!identity) return std::nullopt;
        f.identity = *identity;
        f.target.erase(0, end + 1);
      }
      if (!plain_relative(f.target)) return std::nullopt;
      j.files.push_back(std::move(f));
    } else {
      return std::nullopt;
    }
  }
  const bool program = std::any_of(j.files.begin(), j.files.end(), [](const Journal::File& f) {
    return f.kind == Journal::Kind::Program;
  });
  if (j.staging.empty() || program == j.leftover.empty()) return std::nullopt;
  return j;
}

// Whether the place `relative` names lies inside `dir` in fact, not only by its name: the
// folders on the way may be links only while they lead back into it. The last component is
// not followed, since renames and removals act on it as it is.
bool really_inside(const fs::path& dir, const fs::path& relative) {
  const fs::path folder = relative.parent_path();
  if (folder.empty()) return true;
  std::error_code ec;
  const fs::path root = fs::canonical(dir, ec);
  if (ec) return false;
  const fs::path real = fs::weakly_canonical(dir / folder, ec);
  if (ec) return false;
  return std::mismatch(root.begin(), root.end(), real.begin(), real.end()).first == root.end();
}

// Every place a settling or a roll-back of the journal may touch, the staging folder and the
// files in it included.
bool names_only_the_folder(const Journal& j, const fs::path& dir) {
  const auto inside = [&](const fs::path& relative) { return really_inside(dir, relative); };
  if (!inside(fs::path(j.staging) / "eintrag-0")) return false;
  if (!j.leftover.empty() && !inside(j.leftover)) return false;
  return std::all_of(j.files.begin(), j.files.end(),
                     [&](const Journal::File& f) { return inside(f.target); }) &&
         std::all_of(j.created_dirs.begin(), j.created_dirs.end(), inside);
}

// Where the pieces of file i lie.
struct FilePaths {
  fs::path target;
  fs::path staged;
  std::optional<fs::path> saved;  // the replaced file's second name
};

FilePaths paths_of(const Journal& j, const fs::path& dir, std::size_t i) {
  const Journal::File& f = j.files[i];
  FilePaths p;
  p.target = dir / f.target;
  p.staged = dir / j.staging / ("eintrag-" + std::to_string(i));
  if (f.kind == Journal::Kind::Replaced) {
    p.saved = dir / j.staging / ("original-" + std::to_string(i));
  } else if (f.kind == Journal::Kind::Program) {
    p.saved = dir / j.leftover;
  }
  return p;
}

// Written to a temporary file, flushed and renamed over the journal: a crash leaves the old
// journal or the new one, never a part. A failure means the old one is still in place.
std::optional<std::string> write_journal(const Journal& j, const fs::path& dir) {
  const fs::path path = dir / kJournalName;
  if (auto error = pf::write_file_atomic(path, journal_text(j))) return failure(path, *error);
  return std::nullopt;
}

// Undoes the moves, last first, from what is on disk: a saved original goes back over its
// target (replacing the new file in one step); a new file whose staged copy is gone was moved
// in and goes back into the staging folder; folders made for the package go when empty.
// Nothing is deleted that the installation did not create, and a file whose identity is not
// the journal's is left where it is. True when everything is back.
bool roll_back(const Journal& j, const fs::path& dir, Steps& steps) {
  bool ok = true;
  for (std::size_t n = j.files.size(); n-- > 0;) {
    const FilePaths p = paths_of(j, dir, n);
    const Identity& own = j.files[n].identity;
    std::error_code ec;
    if (p.saved && exists_no_follow(*p.saved)) {
      if (identity_of(*p.saved) != own) {
        ok = false;
        continue;
      }
      if (identity_of(p.target) == own) {
        // Saved but not yet replaced: the second name is all there is to undo.
        fs::remove(*p.saved, ec);
      } else {
        fs::rename(*p.saved, p.target, ec);
      }
      if (ec) ok = false;
      steps.done();
    } else if (!p.saved && !exists_no_follow(p.staged)) {
      const auto st = fs::symlink_status(p.target, ec);
      if (fs::exists(st) && !fs::is_directory(st)) {
        if (identity_of(p.target) != own) {
          ok = false;
          continue;
        }
        fs::rename(p.target, p.staged, ec);
        if (ec) ok = false;
        steps.done();
      }
    }
  }
  for (auto it = j.created_dirs.rbegin(); it != j.created_dirs.rend(); ++it) {
    std::error_code ec;
    const fs::path d = dir / *it;
    if (fs::is_directory(fs::symlink_status(d, ec)) && fs::is_empty(d, ec)) {
      fs::remove(d, ec);
      steps.done();
    }
  }
  return ok;
}

// Ends a settled journal: first the journal, so nothing replays, then the staging folder.
bool drop_journal(const Journal& j, const fs::path& dir, Steps& steps) {
  std::error_code ec;
  fs::remove(dir / kJournalName, ec);
  if (ec) return false;
  (void)pf::sync_folder(dir);
  steps.done();
  fs::remove_all(dir / j.staging, ec);
  return true;
}

// A journal found in the install folder and what became of it.
struct JournalFound {
  Settled settled = Settled::Clean;
  std::optional<Journal> kept;  // one that stays, when it could be read
  bool untouchable = false;     // unreadable, or naming places outside: nothing it names is touched
};

// Finishes or rolls back the journal in the install folder, if there is one; the caller holds
// the folder's lock. The journal is read only when it is a regular file of bounded size: a
// pipe put in its place would hold the start for good.
JournalFound settle_journal(const fs::path& dir, Steps& steps) {
  JournalFound found;
  const fs::path path = dir / kJournalName;
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (!fs::exists(status)) return found;
  found.settled = Settled::Kept;
  std::optional<Journal> journal;
  if (fs::is_regular_file(status)) {
    const pf::ReadResult read = pf::read_regular_file(path, kMaxJournalBytes);
    if (read.bytes) journal = parse_journal(*read.bytes);
  }
  if (!journal || !names_only_the_folder(*journal, dir)) {
    found.untouchable = true;
    return found;
  }
  if (journal->complete) {
    if (drop_journal(*journal, dir, steps)) found.settled = Settled::Completed;
  } else if (journal->identified && roll_back(*journal, dir, steps) &&
             drop_journal(*journal, dir, steps)) {
    found.settled = Settled::RolledBack;
  }
  if (found.settled == Settled::Kept) found.kept = std::move(journal);
  return found;
}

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
  const std::string path = util::to_lower(relative);
  const std::string top = path.substr(0, path.find('/'));
  if (top.starts_with(kStagingPrefix) || top.starts_with(kJournalName)) return true;
  const fs::path leftover = leftover_exe_path(target.exe);
  return leftover != target.exe &&
         util::to_lower((target.dir / relative).lexically_normal().native()) ==
             util::to_lower(leftover.lexically_normal().native());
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

// The moves as planned from the folder as it is now.
Journal plan(const std::vector<StagedFile>& files, const fs::path& staging,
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
    file.identity = f.identity;
    if (f.replaces_exe && leftover_usable && j.leftover.empty()) {
      file.kind = Journal::Kind::Program;
      j.leftover = leftover.filename().string();
    } else if (fs::exists(st) && !fs::is_directory(st)) {
      file.kind = Journal::Kind::Replaced;
    }
    if (file.kind != Journal::Kind::New) file.identity = identity_of(path).value_or(Identity{});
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

// Gives the file that `p.target` names now a second name at `p.saved`: a hard link, so the
// target never goes missing, or a rename where the file system has no links.
std::optional<std::string> save_original(const FilePaths& p, bool program) {
  if (::link(p.target.c_str(), p.saved->c_str()) == 0) return std::nullopt;
  std::error_code ec;
  fs::rename(p.target, *p.saved, ec);
  if (!ec) return std::nullopt;
  if (program) return "Programmdatei kann nicht ersetzt werden: " + ec.message();
  return failure(p.target, ec.message());
}

std::optional<std::string> move_into_place(const Journal& j, const fs::path& dir, Steps& steps) {
  for (std::size_t i = 0; i < j.files.size(); ++i) {
    const FilePaths p = paths_of(j, dir, i);
    if (p.saved) {
      if (auto error = save_original(p, j.files[i].kind == Journal::Kind::Program)) return error;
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
    if (settle_journal(target.dir, settling).settled == Settled::Kept) {
      return "Eine unterbrochene Installation lässt sich nicht aufräumen: " +
             shown(target.dir / kJournalName);
    }
  }
  StagingFolder staging(target.dir);
  if (staging.path().empty()) return staging.error();
  Steps steps{after_step};

  std::vector<StagedFile> files;
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < archive->entry_count(); ++i) {
    auto info = archive->entry(i);
    if (!info) return info.error().text;
    auto reader = archive->open_entry(i);
    if (!reader) return reader.error().text;
    if (info->name.ends_with('/') || info->name.ends_with('\\')) continue;
    const auto relative = pf::safe_entry_path(info->name);
    if (!relative || *relative == "update.txt" || installer_path(*relative, target)) continue;

    StagedFile file;
    file.relative = *relative;
    const fs::path path = target.dir / *relative;
    file.replaces_exe = is_running_exe(path, target.exe);
    const fs::path staged = staging.path() / ("eintrag-" + std::to_string(files.size()));
    // Written as a plain file whatever the archive says about links; executable when it
    // replaces the program or the archive marks it so, or the restart would fail.
    const bool executable = file.replaces_exe || (info->unix_mode & 0111) != 0;
    const int fd =
        ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, executable ? 0755 : 0644);
    if (fd < 0) return failure(path, pf::os_error_text(errno));
    std::optional<std::string> error = copy_entry(*reader, fd, path, limits, total);
    if (::close(fd) != 0 && !error) error = failure(path, pf::os_error_text(errno));
    if (error) return *error;
    const pf::IdentityResult written = pf::file_identity(staged);
    if (!written.identity) return failure(path, written.error);
    file.identity = without_device(*written.identity);
    files.push_back(std::move(file));
    steps.done();
  }
  // Flushed together once all are written: one flush per file would cost a disk commit each.
  if (auto error = pf::sync_file_system(staging.path())) return failure(staging.path(), *error);

  // A folder of the installation that is a link leading out would take files elsewhere, and no
  // roll-back follows it.
  for (const StagedFile& f : files) {
    if (!really_inside(target.dir, f.relative)) {
      return failure(target.dir / f.relative, "liegt außerhalb des Installationsordners");
    }
  }

  // An earlier update's leftover, which the start deletes anyway: the running program's second
  // name goes there. Should it stay, the program is saved in the staging folder instead.
  const fs::path leftover = leftover_exe_path(target.exe);
  if (leftover != target.exe &&
      std::any_of(files.begin(), files.end(), [](const StagedFile& f) { return f.replaces_exe; })) {
    std::error_code ignored;
    fs::remove(leftover, ignored);
  }
  Journal journal = plan(files, staging.path(), target);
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

  error = move_into_place(journal, target.dir, steps);
  if (!error) error = sync_moves(journal, target.dir);
  if (!error) {
    // The end mark is the moment the new installation stands.
    journal.complete = true;
    error = write_journal(journal, target.dir);
    if (!error) {
      (void)pf::sync_folder(target.dir);
      steps.done();
      if (!drop_journal(journal, target.dir, steps)) staging.keep();
      return static_cast<unsigned>(files.size());
    }
    journal.complete = false;
  }
  if (!roll_back(journal, target.dir, steps) || !drop_journal(journal, target.dir, steps)) {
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
  const JournalFound journal = settle_journal(target.dir, steps);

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
