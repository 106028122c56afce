#include "updater/journal.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <system_error>
#include <unordered_set>

#include "engine/platform/files.hpp"
#include "engine/platform/result.hpp"
#include "engine/platform/zip.hpp"
#include "updater/packages.hpp"
#include "util/parse.hpp"
#include "util/unicode.hpp"

namespace updater {

namespace fs = std::filesystem;
namespace pf = engine::platform;

std::string shown(const fs::path& path) {
  return util::display_text(path.native());
}

std::string failure(const fs::path& path, const std::string& text) {
  return shown(path) + ": " + text;
}

bool plain_relative(std::string_view path) {
  const auto safe = pf::safe_entry_path(path);
  return safe && *safe == path;
}

bool installer_name(std::string_view relative) {
  const std::string top = util::to_lower(relative.substr(0, relative.find('/')));
  return top.starts_with(kStagingPrefix) || top.starts_with(kJournalName);
}

bool exists_no_follow(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

namespace {

// As identity_of, but a regular file of a size `worth_reading` refuses is not read: its identity
// then carries its size alone, which no recorded one matches.
pf::Result<Identity, std::string> identity_if(
    const fs::path& path, const std::function<bool(std::uint64_t)>& worth_reading) {
  // A link is known by where it leads; the installer moves links as they are.
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(path, ec))) {
    const fs::path to = fs::read_symlink(path, ec);
    if (ec) return ec.message();
    IdentityOfBytes bytes;
    bytes.add(std::as_bytes(std::span(to.native())));
    return bytes.finish();
  }
  // Never waits: whatever took the path may be a pipe.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return pf::os_error_text(errno);
  struct stat st {};
  int err = ::fstat(fd, &st) == 0 ? 0 : errno;
  if (err == 0 && !S_ISREG(st.st_mode)) err = EINVAL;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (err == 0 && !worth_reading(size)) {
    ::close(fd);
    return Identity{size, {}};
  }
  IdentityOfBytes bytes;
  std::array<std::uint8_t, 65536> buffer{};
  while (err == 0) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n == 0) break;
    if (n > 0) {
      bytes.add(std::span(buffer.data(), static_cast<std::size_t>(n)));
    } else if (errno != EINTR) {
      err = errno;
    }
  }
  ::close(fd);
  if (err != 0) return pf::os_error_text(err);
  return bytes.finish();
}

}  // namespace

pf::Result<Identity, std::string> identity_of(const fs::path& path) {
  return identity_if(path, [](std::uint64_t) { return true; });
}

namespace {

// The header names the form. The first carries no identities, the second an inode number that
// another file system or a remount changes: both are settled without them, as the builds before
// identities did.
constexpr std::string_view kHeader = "vantorquel-installation ";
constexpr int kForm = 3;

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

// "<size>:<digest>"
std::string identity_text(const Identity& id) {
  return std::to_string(id.size) + ":" + id.digest;
}

std::optional<Identity> parse_identity(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto size = util::parse_int<std::uint64_t>(text.substr(0, colon));
  const std::string_view digest = text.substr(colon + 1);
  if (!size || digest.size() != 64 ||
      digest.find_first_not_of("0123456789abcdef") != std::string_view::npos) {
    return std::nullopt;
  }
  return Identity{*size, std::string(digest)};
}

// Cuts the first word off `rest`.
std::string_view next_word(std::string_view& rest) {
  const std::size_t space = rest.find(' ');
  const std::string_view word = rest.substr(0, space);
  rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
  return word;
}

std::optional<Journal::Kind> parse_kind(std::string_view word) {
  if (word == "neu") return Journal::Kind::New;
  if (word == "ersetzt") return Journal::Kind::Replaced;
  if (word == "programm") return Journal::Kind::Program;
  return std::nullopt;
}

}  // namespace

std::string journal_text(const Journal& j) {
  std::string text(kHeader);
  text += std::to_string(kForm) + "\nstaging " + j.staging + "\n";
  if (!j.leftover.empty()) text += "programm " + j.leftover + "\n";
  for (const Journal::File& f : j.files) {
    text += "datei " + std::string(kind_word(f.kind)) + " " + identity_text(*f.placed) + " ";
    if (f.kind != Journal::Kind::New) text += identity_text(*f.original) + " ";
    text += f.target + "\n";
  }
  for (const std::string& d : j.created_dirs) text += "ordner " + d + "\n";
  if (j.complete) text += "fertig\n";
  return text;
}

std::optional<Journal> parse_journal(std::string_view text) {
  const std::size_t first_end = text.find('\n');
  const std::string_view header = text.substr(0, first_end);
  if (!header.starts_with(kHeader)) return std::nullopt;
  const auto form = util::parse_int<int>(header.substr(kHeader.size()));
  if (!form || *form < 1 || *form > kForm) return std::nullopt;
  Journal j;
  // Room for every line at once: a journal may hold millions of folders.
  j.created_dirs.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
  std::string_view rest = first_end == std::string_view::npos ? "" : text.substr(first_end + 1);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (j.complete) return std::nullopt;  // nothing follows the end mark
    const std::string_view word = next_word(line);
    if (word == "fertig" && line.empty()) {
      j.complete = true;
    } else if (word == "staging" && line.starts_with(kStagingPrefix) &&
               line.find('/') == std::string_view::npos) {
      j.staging = line;
    } else if (word == "programm" && plain_relative(line) &&
               line.find('/') == std::string_view::npos && !installer_name(line)) {
      j.leftover = line;
    } else if (word == "ordner" && plain_relative(line)) {
      j.created_dirs.emplace_back(line);
    } else if (word == "datei") {
      Journal::File f;
      const auto kind = parse_kind(next_word(line));
      if (!kind) return std::nullopt;
      f.kind = *kind;
      if (*form == 2 && next_word(line).empty()) return std::nullopt;
      if (*form == kForm) {
        f.placed = parse_identity(next_word(line));
        if (f.kind != Journal::Kind::New) f.original = parse_identity(next_word(line));
        if (!f.placed || (f.kind != Journal::Kind::New && !f.original)) return std::nullopt;
      }
      f.target = line;
      if (!plain_relative(f.target) || installer_name(f.target)) return std::nullopt;
      if (j.files.size() == kMaxPackageEntries) return std::nullopt;  // more than any package
      j.files.push_back(std::move(f));
    } else {
      return std::nullopt;
    }
  }
  const bool program = std::any_of(j.files.begin(), j.files.end(), [](const Journal::File& f) {
    return f.kind == Journal::Kind::Program;
  });
  if (j.staging.empty() || program == j.leftover.empty()) return std::nullopt;
  // The second name of the program is never a name the installation writes to.
  const std::string leftover = util::to_lower(j.leftover);
  for (const Journal::File& f : j.files) {
    if (program && util::to_lower(f.target) == leftover) return std::nullopt;
  }
  return j;
}

namespace {

// Far above the folders and names an installation looks at, and small enough to keep.
constexpr std::size_t kMaxPlaces = std::size_t{1} << 16;
constexpr std::size_t kMaxReachedBytes = std::size_t{16} << 20;

// A name every file system finds only as itself or in another letter case of ASCII: printable
// ASCII without "~", which FAT and NTFS may take for the short name of another entry.
bool plainly_spelled(std::string_view name) {
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return c >= 0x20 && c < 0x7F && c != '~'; });
}

}  // namespace

InstallFolder::InstallFolder(const fs::path& dir) : dir_(dir) {
  std::error_code ec;
  fs::path real = fs::canonical(dir, ec);
  if (ec) {
    real_error_ = ec.message();
  } else {
    real_ = std::move(real);
  }
  places_.emplace_back().is = Place::Is::Folder;
}

std::optional<std::string> InstallFolder::outside(std::string_view relative) {
  const std::size_t last = relative.rfind('/');
  if (last == std::string_view::npos) return std::nullopt;
  if (!real_) return real_error_;
  // The places of a journal or a package come folder by folder.
  const std::string_view folder = relative.substr(0, last);
  if (folder != last_folder_) {
    last_folder_ = folder;
    const Place& place = reach(folder);
    last_answer_ = place.is == Place::Is::Apart ? std::optional(place.why) : std::nullopt;
  }
  return last_answer_;
}

bool InstallFolder::folder_at(std::string_view relative) {
  return real_ && reach(relative).is == Place::Is::Folder;
}

// Walks the folders of `path` from the install folder: the place it names, or the one where
// the walk ended (nothing there, or a place apart).
const InstallFolder::Place& InstallFolder::reach(std::string_view path) {
  std::uint32_t at = 0;
  Place* place = &places_[0];
  std::size_t start = 0;
  const std::size_t last = path.rfind('/');
  const std::string_view folder = path.substr(0, last == std::string_view::npos ? 0 : last);
  key_ = folder;
  const auto known = folder.empty() ? reached_.end() : reached_.find(key_);
  const bool new_folder = !folder.empty() && known == reached_.end();
  if (known != reached_.end()) {
    at = known->second;
    place = &places_[at];
    start = last + 1;
  }
  for (; start < path.size();) {
    if (place->is != Place::Is::Folder && place->is != Place::Is::LinkInside) {
      if (place->is == Place::Is::Apart) return *place;
      scratch_ = {};
      scratch_.is = Place::Is::Nothing;  // nothing lies below it
      return scratch_;
    }
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (end == path.size() && new_folder && at != kNoPlace &&
        reached_bytes_ + folder.size() <= kMaxReachedBytes) {
      reached_.emplace(folder, at);
      reached_bytes_ += folder.size();
    }
    at = child(at, path.substr(0, end), start, place);
    start = end + 1;
  }
  return *place;
}

// The place `path` names (its last name beginning at `name_at`) in the folder `at`: from the
// folder's listing or an earlier look, or looked at now.
std::uint32_t InstallFolder::child(std::uint32_t at, std::string_view path, std::size_t name_at,
                                   Place*& found) {
  const std::string_view name = path.substr(name_at);
  if (at != kNoPlace) {
    if (!places_[at].tried) list(at, path.substr(0, name_at == 0 ? 0 : name_at - 1));
    if (const auto it = names_.find(key(at, name, false)); it != names_.end()) {
      Place& place = places_[it->second];
      if (place.is == Place::Is::Unknown || place.is == Place::Is::Link) look(place, path);
      found = &place;
      return it->second;
    }
    const Place& folder = places_[at];
    if (folder.listed && folder.spelled && plainly_spelled(name) &&
        !folded_.contains(key(at, name, true))) {
      scratch_ = {};
      scratch_.is = Place::Is::Nothing;
      found = &scratch_;
      return kNoPlace;
    }
  }
  Place place;
  look(place, path);
  if (at != kNoPlace && places_.size() < kMaxPlaces) {
    names_.emplace(key(at, name, false), static_cast<std::uint32_t>(places_.size()));
    places_.push_back(std::move(place));
    found = &places_.back();
    return static_cast<std::uint32_t>(places_.size() - 1);
  }
  scratch_ = std::move(place);
  found = &scratch_;
  return kNoPlace;
}

// Each name in the folder becomes a place of its own, while the bound allows. A folder that
// cannot be listed, or whose names the player may not look up, is looked into name by name, so
// that each gets the system's own answer.
void InstallFolder::list(std::uint32_t at, std::string_view path) {
  places_[at].tried = true;
  const fs::path folder = *real_ / path;
  if (::faccessat(AT_FDCWD, folder.c_str(), X_OK, AT_EACCESS) != 0) return;
  DIR* d = ::opendir(folder.c_str());
  if (!d) return;
  std::vector<std::pair<std::string, unsigned char>> names;
  bool whole = true;
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(d);
    if (!e) {
      whole = errno == 0;
      break;
    }
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    if (places_.size() + names.size() >= kMaxPlaces) {
      whole = false;
      break;
    }
    names.emplace_back(name, e->d_type);
  }
  ::closedir(d);
  if (!whole) return;
  bool spelled = true;
  for (const auto& [name, type] : names) {
    Place place;
    if (type == DT_DIR) {
      place.is = Place::Is::Folder;
    } else if (type == DT_LNK) {
      place.is = Place::Is::Link;
    } else if (type != DT_UNKNOWN) {
      place.is = Place::Is::Nothing;  // a file: nothing lies below it
    }
    if (names_.emplace(key(at, name, false), static_cast<std::uint32_t>(places_.size())).second) {
      places_.push_back(std::move(place));
    }
    folded_.insert(key(at, name, true));
    spelled = spelled && std::all_of(name.begin(), name.end(),
                                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  }
  places_[at].listed = true;
  places_[at].spelled = spelled;
}

void InstallFolder::look(Place& place, std::string_view relative) const {
  // The folders before it lead inside, so the path through them does too.
  const fs::path path = *real_ / relative;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
      place.is = Place::Is::Nothing;
    } else {
      place.is = Place::Is::Apart;
      place.why = pf::os_error_text(error);
    }
  } else if (S_ISDIR(st.st_mode)) {
    place.is = Place::Is::Folder;
  } else if (!S_ISLNK(st.st_mode)) {
    place.is = Place::Is::Nothing;
  } else {
    std::error_code ec;
    const fs::path to = fs::canonical(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
      place.is = Place::Is::Apart;
      place.why = ec.message();
    } else if (ec || std::mismatch(real_->begin(), real_->end(), to.begin(), to.end()).first !=
                         real_->end()) {
      place.is = Place::Is::Apart;
      place.why = kOutsideText;  // a link leading out, or nowhere
    } else {
      place.is = Place::Is::LinkInside;
    }
  }
}

const std::string& InstallFolder::key(std::uint32_t at, std::string_view name, bool folded) {
  key_.assign(reinterpret_cast<const char*>(&at), sizeof at);
  key_ += name;
  if (folded) {
    for (auto c = key_.begin() + sizeof at; c != key_.end(); ++c) {
      if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
    }
  }
  return key_;
}

std::optional<std::string> write_journal(const Journal& j, const fs::path& dir) {
  const fs::path path = dir / kJournalName;
  if (auto error = pf::write_file_atomic(path, journal_text(j))) return failure(path, *error);
  return std::nullopt;
}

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

namespace {

// The real path of a folder, links on the way followed, as the system names the folder once it
// is open: one walk of the path. Resolving it name by name walks the folders above each name
// again, which for each of a journal's thousands of lines deep below the install folder would
// hold the start for minutes.
fs::path real_folder(const fs::path& folder, std::error_code& ec) {
  const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    ec.assign(errno, std::generic_category());
    return {};
  }
  fs::path named = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
  ::close(fd);
  if (!ec && named.is_absolute()) return named;
  return fs::canonical(folder, ec);
}

// Where a name lies in fact: the real path of its folder (links on the way followed) and its own
// name, which is not followed.
fs::path real_place(const fs::path& path) {
  std::error_code ec;
  const fs::path folder = real_folder(path.parent_path(), ec);
  return ec ? path.lexically_normal() : folder / path.filename();
}

// Whether two names are one place: one name in one real folder, or two that differ in letter
// case only where the folder lists no entry of the first one's own (a file system that ignores
// case). Decided by names, not by inode numbers or link counts, which an overlay or a FUSE drive
// may report differently for one file.
bool same_real_place(const fs::path& x, const fs::path& y) {
  if (x == y) return true;
  if (x.parent_path() != y.parent_path() ||
      util::to_lower(x.filename().string()) != util::to_lower(y.filename().string())) {
    return false;
  }
  std::error_code ec;
  for (fs::directory_iterator d(x.parent_path(), ec), end; !ec && d != end; d.increment(ec)) {
    if (d->path().filename() == x.filename()) return false;
  }
  return true;
}

bool same_place(const fs::path& a, const fs::path& b) {
  return same_real_place(real_place(a), real_place(b));
}

// What stands at the path now, as far as it may be a file the line recorded: a file of another
// size is not read, and no file for a line that records none, so a large file there costs the
// start nothing.
pf::Result<Identity, std::string> identity_for(const fs::path& path, const Journal::File& f) {
  return identity_if(path, [&](std::uint64_t size) {
    return (f.placed && f.placed->size == size) || (f.original && f.original->size == size);
  });
}

// Whether two files hold the same bytes, for journal lines that recorded no identities: files of
// different sizes are not read.
bool same_content(const fs::path& a, const fs::path& b) {
  const auto size_only = [](std::uint64_t) { return false; };
  const auto x = identity_if(a, size_only);
  const auto y = identity_if(b, size_only);
  if (!x.ok() || !y.ok() || (*x).size != (*y).size) return false;
  const auto whole_x = identity_of(a);
  const auto whole_y = identity_of(b);
  return whole_x.ok() && whole_y.ok() && *whole_x == *whole_y;
}

}  // namespace

// From what is on disk: a saved original goes back over its target (replacing the new file in
// one step), or only its second name goes when the target holds the original still; a new file
// whose staged copy is gone was moved in and goes back into the staging folder; folders made
// for the package go when empty. Nothing is deleted that the installation did not create, a
// file that is neither the installation's copy nor the original it recorded stays where it is,
// and the file the program was started from is never removed or moved from its place, only
// replaced by its recorded original.
bool roll_back(const Journal& j, const InstallTarget& target, Steps& steps) {
  bool ok = true;
  const fs::path program_place = real_place(target.exe);
  const auto program = [&](const fs::path& path) {
    return same_real_place(real_place(path), program_place);
  };
  for (std::size_t n = j.files.size(); n-- > 0;) {
    const Journal::File& f = j.files[n];
    const FilePaths p = paths_of(j, target.dir, n);
    // Without recorded identities every file counts as the one the installation put there.
    const auto is = [](const pf::Result<Identity, std::string>& now,
                       const std::optional<Identity>& own) {
      return !own || (now.ok() && *now == *own);
    };
    std::error_code ec;
    if (p.saved) {
      if (!exists_no_follow(*p.saved)) continue;  // not saved yet, or already back
      // Without a recorded identity only the name the earlier builds gave the program's second
      // name tells it from any other file, which must never go over the program.
      if (f.kind == Journal::Kind::Program && !f.original && program(p.target) &&
          j.leftover != leftover_exe_path(target.exe).filename().string()) {
        ok = false;
        continue;
      }
      const auto saved = identity_for(*p.saved, f);
      if (!is(saved, f.original) || program(*p.saved) || same_place(*p.saved, p.target)) {
        ok = false;
        continue;
      }
      // Whether the target still holds the original, known by its content: the second name (a
      // link, or a copy where there are none) was made and the move not yet.
      bool original_there = false;
      if (exists_no_follow(p.target)) {
        if (f.original) {
          const auto now = identity_for(p.target, f);
          original_there = now.ok() && *now == *f.original;
          if (!original_there && !is(now, f.placed)) {
            ok = false;
            continue;
          }
        } else {
          original_there = same_content(p.target, *p.saved);
        }
      }
      if (original_there) {
        fs::remove(*p.saved, ec);
      } else {
        fs::rename(*p.saved, p.target, ec);
      }
      if (ec) ok = false;
      steps.done();
    } else if (!exists_no_follow(p.staged)) {
      const auto st = fs::symlink_status(p.target, ec);
      if (fs::exists(st) && !fs::is_directory(st)) {
        if (!is(identity_for(p.target, f), f.placed) || program(p.target)) {
          ok = false;
          continue;
        }
        fs::rename(p.target, p.staged, ec);
        if (ec) ok = false;
        steps.done();
      }
    }
  }
  // The folders on the way are listed once each, so a journal of many folders costs no look-up
  // for every one that is not there.
  InstallFolder folders(target.dir);
  for (auto it = j.created_dirs.rbegin(); it != j.created_dirs.rend(); ++it) {
    if (!folders.folder_at(*it)) continue;
    std::error_code ec;
    const fs::path d = target.dir / *it;
    if (fs::is_directory(fs::symlink_status(d, ec)) && fs::is_empty(d, ec)) {
      fs::remove(d, ec);
      steps.done();
    }
  }
  return ok;
}

bool drop_journal(const Journal& j, const fs::path& dir, Steps& steps) {
  std::error_code ec;
  fs::remove(dir / kJournalName, ec);
  if (ec) return false;
  (void)pf::sync_folder(dir);
  steps.done();
  fs::remove_all(dir / j.staging, ec);
  return true;
}

namespace {

// Every place a settling or a roll-back of the journal may touch, the staging folder and the
// files in it included.
bool names_only_the_folder(const Journal& j, InstallFolder& folder) {
  const auto inside = [&](const std::string& relative) { return !folder.outside(relative); };
  if (!inside(j.staging + "/eintrag-0")) return false;
  if (!j.leftover.empty() && !inside(j.leftover)) return false;
  return std::all_of(j.files.begin(), j.files.end(),
                     [&](const Journal::File& f) { return inside(f.target); }) &&
         std::all_of(j.created_dirs.begin(), j.created_dirs.end(), inside);
}

}  // namespace

// The journal is read only when it is a regular file of bounded size: a pipe put in its place
// would hold the start for good.
JournalFound settle_journal(const InstallTarget& target, Steps& steps) {
  JournalFound found;
  const fs::path path = target.dir / kJournalName;
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (!fs::exists(status)) return found;
  found.settled = Settled::Kept;
  std::optional<Journal> journal;
  if (fs::is_regular_file(status)) {
    const pf::ReadResult read = pf::read_regular_file(path, kMaxJournalBytes);
    if (read.bytes) journal = parse_journal(*read.bytes);
  }
  InstallFolder folder(target.dir);
  if (!journal || !names_only_the_folder(*journal, folder)) {
    found.untouchable = true;
    return found;
  }
  if (journal->complete) {
    if (drop_journal(*journal, target.dir, steps)) found.settled = Settled::Completed;
  } else if (roll_back(*journal, target, steps) && drop_journal(*journal, target.dir, steps)) {
    found.settled = Settled::RolledBack;
  }
  if (found.settled == Settled::Kept) found.kept = std::move(journal);
  return found;
}

}  // namespace updater
