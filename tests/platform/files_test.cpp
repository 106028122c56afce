/*
 * Tests writing and reading whole files, and the check for valid UTF-8. Writes return an optional
 * error text, so a false result means success; reads return a result whose flags tell a missing
 * file, a wrong kind of file and one over the limit apart. Each file test works in a fresh folder
 * and removes it at its end.
 */
#include "engine/platform/files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "engine/platform/text.hpp"

namespace fs = std::filesystem;
namespace pf = engine::platform;

namespace {

// The process number in the name keeps parallel runs apart; each caller passes its own name, as
// two tests with the same one would clear each other's files. Leftovers are removed first.
fs::path fresh_dir(const std::string& name) {
  const fs::path dir =
      fs::temp_directory_path() / ("vq_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(Files, AtomicWriteReplacesAndLeavesNoTemporaryFiles) {
  const fs::path dir = fresh_dir("atomic");
  const fs::path file = dir / "einstellungen.txt";
  ASSERT_FALSE(pf::write_file_atomic(file, "erste\n"));
  ASSERT_FALSE(pf::write_file_atomic(file, "zweite\n"));
  EXPECT_EQ(pf::read_file(file).bytes, "zweite\n");
  // Counts the folder's entries: one means that the target is there and no helper file stayed
  // beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
  fs::remove_all(dir);
}

TEST(Files, FailedWriteReportsTheSystemTextAndKeepsNothing) {
  const fs::path dir = fresh_dir("atomic_fail");
  const auto error = pf::write_file_atomic(dir / "fehlt" / "datei.txt", "x");
  ASSERT_TRUE(error);
  EXPECT_FALSE(error->empty());
  // The writer does not create missing parent folders; it reports the failure instead.
  EXPECT_FALSE(fs::exists(dir / "fehlt"));

  const auto read = pf::read_file(dir / "nicht_da.txt");
  EXPECT_FALSE(read.bytes);
  EXPECT_FALSE(read.error.empty());
  fs::remove_all(dir);
}

TEST(Files, BoundedReadRefusesWhatPassesTheLimit) {
  const fs::path dir = fresh_dir("bounded");
  const fs::path file = dir / "zehn.bin";
  ASSERT_FALSE(pf::write_file_atomic(file, "0123456789"));

  // The limit is inclusive: ten bytes pass a limit of 10 and fail one of 9.
  const pf::ReadResult exact = pf::read_file(file, 10);
  EXPECT_EQ(exact.bytes, "0123456789");
  EXPECT_FALSE(exact.too_large);
  const pf::ReadResult over = pf::read_file(file, 9);
  EXPECT_FALSE(over.bytes);
  EXPECT_TRUE(over.too_large);
  // Passing the limit is no system error, so the text stays empty and callers have to look at
  // too_large.
  EXPECT_TRUE(over.error.empty());
  // A device never ends: the limit ends the read.
  const pf::ReadResult endless = pf::read_file("/dev/zero", 100000);
  EXPECT_FALSE(endless.bytes);
  EXPECT_TRUE(endless.too_large);
  const pf::ReadResult missing = pf::read_file(dir / "nicht_da.bin", 10);
  EXPECT_FALSE(missing.bytes);
  EXPECT_FALSE(missing.too_large);
  EXPECT_FALSE(missing.error.empty());
  fs::remove_all(dir);
}

// A file that anyone may have swapped: only a regular file within the limit is read, and the
// open never waits, also for a pipe that no one writes.
TEST(Files, RegularFileReadRefusesWhatIsNoRegularFile) {
  const fs::path dir = fresh_dir("regular");
  ASSERT_FALSE(pf::write_file_atomic(dir / "zehn.bin", "0123456789"));
  fs::create_directories(dir / "ordner");
  // Nobody opens the other end of this pipe. A plain blocking open for reading would hang the test
  // here.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  struct Case {
    fs::path path;
    std::uint64_t limit;
    std::optional<std::string> bytes;
    bool missing, not_regular, too_large, error;
  };
  // A path that goes on below a regular file, zehn.bin/darunter, counts as missing, just like a
  // name that isn't there. Only these two rows carry an error text; a refusal for kind or size is
  // told by its flag alone. /dev/zero is refused for its kind before the limit matters.
  const Case cases[] = {
      {dir / "zehn.bin", 10, "0123456789", false, false, false, false},
      {dir / "zehn.bin", 9, std::nullopt, false, false, true, false},
      {dir / "nicht_da", 10, std::nullopt, true, false, false, true},
      {dir / "zehn.bin" / "darunter", 10, std::nullopt, true, false, false, true},
      {dir / "ordner", 10, std::nullopt, false, true, false, false},
      {dir / "fifo", 10, std::nullopt, false, true, false, false},
      {"/dev/zero", 10, std::nullopt, false, true, false, false},
  };
  for (const Case& c : cases) {
    const pf::ReadResult read = pf::read_regular_file(c.path, c.limit);
    EXPECT_EQ(read.bytes, c.bytes) << c.path;
    EXPECT_EQ(read.missing, c.missing) << c.path;
    EXPECT_EQ(read.not_regular, c.not_regular) << c.path;
    EXPECT_EQ(read.too_large, c.too_large) << c.path;
    EXPECT_EQ(!read.error.empty(), c.error) << c.path;
  }
  fs::remove_all(dir);
}

TEST(Text, Utf8Validity) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  // The bad rows follow from the bits: C0 AF would decode to 0x2F, which fits one byte; ED A0 80
  // gives 0xD800, the first surrogate; F4 90 80 80 gives 0x110000, one past the last code point.
  const Case cases[] = {
      {"", true},
      {"Größe – „Zitat“ ✓", true},
      {"\xF0\x9F\x9A\x80", true},   // U+1F680
      {"\xC3", false},              // truncated
      {"\xC0\xAF", false},          // overlong '/'
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\x80", false},              // lone continuation
  };
  for (const Case& c : cases) EXPECT_EQ(pf::is_valid_utf8(c.bytes), c.valid) << c.bytes;
}

}  // namespace
