#pragma once
// The installer's journal: the plan of the move phase, kept durably in the install folder while
// it runs, and what settles it (its end or its roll-back) after a failure or a crash. Used by
// the installer only.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/platform/result.hpp"
#include "engine/platform/sha256.hpp"
#include "updater/install.hpp"

namespace updater {

std::string shown(const std::filesystem::path& path);
std::string failure(const std::filesystem::path& path, const std::string& text);
bool exists_no_follow(const std::filesystem::path& path);
// A relative path as the entry rules write it, so a damaged journal cannot reach outside.
bool plain_relative(std::string_view path);
// The installer's own names at the top of the install folder (compared without regard to letter
// case, since a package may be unpacked on Windows too), which no file of a package takes.
bool installer_name(std::string_view relative);

// Counts the steps that change the disk, for the test seam.
struct Steps {
  const InstallStepHook& hook;
  unsigned count = 0;
  void done() {
    ++count;
    if (hook) hook(count);
  }
};

// What tells the file an installation put somewhere from any other: its size and a digest of
// its bytes. Unlike an inode number it survives a rename, a copy into an overlay's upper layer,
// a remount and a reboot on every file system. The modification time is left out: file systems
// keep it at different resolutions, so it may read differently after a remount.
struct Identity {
  std::uint64_t size = 0;
  std::string digest;  // SHA-256 in lower-case hexadecimal, as the journal writes it
  friend bool operator==(const Identity&, const Identity&) = default;
};

// Hashes bytes on their way to disk, so that staging a file costs no second read.
class IdentityOfBytes {
 public:
  void add(std::span<const std::uint8_t> bytes) {
    size_ += bytes.size();
    hash_.update(bytes);
  }
  void add(std::span<const std::byte> bytes) {
    add(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  }
  Identity finish() { return {size_, hash_.finish_hex()}; }

 private:
  std::uint64_t size_ = 0;
  engine::platform::Sha256 hash_;
};

// Of the entry at the path itself: a regular file by its bytes, a link by where it leads (it is
// not followed). The system's text when there is none or it cannot be read.
engine::platform::Result<Identity, std::string> identity_of(const std::filesystem::path& path);

// Paths are relative to the install folder. File i comes from "eintrag-i" in the staging folder;
// what it replaces keeps a second name: "original-i" in the staging folder, or the leftover
// "<exe>.old" for the running executable. Each move is a rename and whether it happened can be
// seen on disk, so the roll-back is decided file by file from what is there and can run again
// after a crash of its own.
struct Journal {
  enum class Kind { New, Replaced, Program };
  struct File {
    Kind kind = Kind::New;
    std::string target;
    // The installation's copy, and the file it replaces (not for a new one). Journals of the
    // builds before them carry neither; those are settled without them, as those builds did.
    std::optional<Identity> placed;
    std::optional<Identity> original;
  };
  std::string staging;
  std::string leftover;  // the file name of "<exe>.old" when a file is of kind Program
  std::vector<File> files;
  std::vector<std::string> created_dirs;  // missing when planned, in the order they are made
  bool complete = false;                  // every move finished: the installation stands
};

// Far above the longest journal a package within the entry limit can need.
inline constexpr std::uint64_t kMaxJournalBytes = std::uint64_t{64} << 20;

std::string journal_text(const Journal& j);
std::optional<Journal> parse_journal(std::string_view text);

// Whether places named relative to the install folder lie inside it in fact, not only by their
// names: folders on the way may be links only while they lead back into it. The last component
// is not followed, since renames and removals act on it as it is. The install folder is looked
// up once, each folder below it listed once and each link resolved once, so a journal's line
// costs about the same whatever folders the others name. A name missing from a listing counts
// as not there only where no file system could find it under another spelling.
class InstallFolder {
 public:
  explicit InstallFolder(const std::filesystem::path& dir);

  const std::filesystem::path& dir() const { return dir_; }
  // Nothing when the place lies inside, otherwise why not: "liegt außerhalb des
  // Installationsordners", or the system's text when a folder on the way cannot be looked at.
  std::optional<std::string> outside(std::string_view relative);
  // Whether a folder, not a link, stands at the place, with folders inside on the way.
  bool folder_at(std::string_view relative);

 private:
  // What stands at a place below the install folder.
  struct Place {
    enum class Is : std::uint8_t { Unknown, Nothing, Folder, Link, LinkInside, Apart };
    Is is = Is::Unknown;
    std::string why;       // Apart: why nothing below it lies inside
    bool tried = false;    // for a folder: whether it was listed, and with what result
    bool listed = false;   // its names are known
    bool spelled = false;  // and each one is plain ASCII
  };
  static constexpr std::uint32_t kNoPlace = ~std::uint32_t{0};

  std::filesystem::path dir_;
  std::optional<std::filesystem::path> real_;  // the folder's real path
  std::string real_error_;
  std::vector<Place> places_;  // [0] is the install folder; bounded
  // A place by its folder's index (four bytes) and its name; the same key in ASCII lower case
  // for the names of listed folders.
  std::unordered_map<std::string, std::uint32_t> names_;
  std::unordered_set<std::string> folded_;
  std::string key_;
  // Folders reached before, by their paths: a line deep below one it shares with others is
  // answered from there instead of walking down again.
  std::unordered_map<std::string, std::uint32_t> reached_;
  std::size_t reached_bytes_ = 0;
  Place scratch_;            // a place looked at once the bound is reached
  std::string last_folder_;  // the folder of the place asked about last, and the answer
  std::optional<std::string> last_answer_;

  const Place& reach(std::string_view path);
  std::uint32_t child(std::uint32_t at, std::string_view path, std::size_t name_at, Place*& found);
  void list(std::uint32_t at, std::string_view path);
  void look(Place& place, std::string_view path) const;
  const std::string& key(std::uint32_t at, std::string_view name, bool folded);
};

inline constexpr std::string_view kOutsideText = "liegt außerhalb des Installationsordners";

// Written to a temporary file, flushed and renamed over the journal: a crash leaves the old
// journal or the new one, never a part. A failure means the old one is still in place.
std::optional<std::string> write_journal(const Journal& j, const std::filesystem::path& dir);

// Where the pieces of file i lie.
struct FilePaths {
  std::filesystem::path target;
  std::filesystem::path staged;
  std::optional<std::filesystem::path> saved;  // the replaced file's second name
};
FilePaths paths_of(const Journal& j, const std::filesystem::path& dir, std::size_t i);

// Undoes the moves, last first. True when everything is back.
bool roll_back(const Journal& j, const InstallTarget& target, Steps& steps);

// Ends a settled journal: first the journal, so nothing replays, then the staging folder.
bool drop_journal(const Journal& j, const std::filesystem::path& dir, Steps& steps);

// A journal found in the install folder and what became of it.
struct JournalFound {
  Settled settled = Settled::Clean;
  std::optional<Journal> kept;  // one that stays, when it could be read
  bool untouchable = false;     // unreadable, or naming places outside: nothing it names is touched
};

// Finishes or rolls back the journal in the install folder, if there is one; the caller holds
// the folder's lock.
JournalFound settle_journal(const InstallTarget& target, Steps& steps);

}  // namespace updater
