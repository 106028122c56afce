/*
 * Exercises raw deflate, SHA-256, reading zip archives and the check of entry names before
 * extraction. The compression tests feed the output of one function into its inverse and then
 * damage or bound it. The archive tests build real files with libzip in a folder of their own and
 * read them through ZipArchive, which keeps the writer independent of the reader under test. The
 * name check touches no file: it maps a name to the relative path where it lands, or to nothing.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/platform/deflate.hpp"
#include "engine/platform/files.hpp"
#include "engine/platform/sha256.hpp"
#include "engine/platform/zip.hpp"

namespace pf = engine::platform;
namespace fs = std::filesystem;

namespace {

pf::Bytes bytes(const std::string& s) {
  return pf::Bytes(s.begin(), s.end());
}

TEST(Deflate, RoundTripsWithAndWithoutDictionary) {
  std::string text;
  // The index repeats after 17 lines, so the text has plenty of matches for the compressor, and
  // its lines share their fixed parts with the dictionary below.
  for (int i = 0; i < 200; ++i) text += "objekt=" + std::to_string(i % 17) + ";pos=1.5,2.5\n";
  const pf::Bytes input = bytes(text);
  const pf::Bytes dict = bytes("objekt=;pos=1.5,2.5\n");
  for (int level : {0, 1, 6, 9}) {
    const pf::Bytes plain = pf::deflate_raw(input, level);
    // The second argument caps the output. The exact size is passed, so the round trip also shows
    // that a result that just fills the cap is accepted.
    auto back = pf::inflate_raw(plain, input.size());
    ASSERT_TRUE(back.ok()) << level;
    EXPECT_EQ(*back, input);

    const pf::Bytes with_dict = pf::deflate_raw(input, level, dict);
    auto back2 = pf::inflate_raw(with_dict, input.size(), dict);
    ASSERT_TRUE(back2.ok()) << level;
    EXPECT_EQ(*back2, input);
    // Level 0 only stores the bytes and makes no references into the dictionary, so such a stream
    // can be read without it and has to be left out here.
    if (level > 0) {
      // Without the dictionary the stream refers to bytes that are not there.
      auto wrong = pf::inflate_raw(with_dict, input.size());
      // Raw deflate carries no checksum, so a missing dictionary need not be noticed: an error and
      // a wrong result both pass.
      EXPECT_FALSE(wrong.ok() && *wrong == input);
    }
  }
  // Nothing in, nothing out: a cap of 0 must still accept the end of an empty stream.
  auto empty = pf::inflate_raw(pf::deflate_raw({}, 6), 0);
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
}

TEST(Deflate, OutputBoundAndCorruptInputAreOutcomesOfTheirOwn) {
  const pf::Bytes input(100000, 'x');
  const pf::Bytes packed = pf::deflate_raw(input, 9);
  auto exact = pf::inflate_raw(packed, input.size());
  ASSERT_TRUE(exact.ok());
  // One byte below the true size has to give TooLarge, so that a caller can tell a cap that was
  // hit from damaged data.
  auto over = pf::inflate_raw(packed, input.size() - 1);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().kind, pf::InflateError::Kind::TooLarge);

  // Half a stream lacks its final block end. That has to be an error and not a short but
  // successful result.
  pf::Bytes truncated(packed.begin(), packed.begin() + packed.size() / 2);
  auto cut = pf::inflate_raw(truncated, input.size());
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().kind, pf::InflateError::Kind::Corrupt);
  // The low three bits of the first byte are all set: a final block of type 3, which deflate
  // reserves, so decoding fails at once.
  auto junk = pf::inflate_raw(bytes("\xff\xff\xff\xff"), 100);
  ASSERT_FALSE(junk.ok());
  EXPECT_EQ(junk.error().kind, pf::InflateError::Kind::Corrupt);
}

TEST(Sha256, KnownVectorsAndIncrementalFeeding) {
  EXPECT_EQ(pf::sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(pf::sha256_hex("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const std::string long_text = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  pf::Sha256 sha;
  // One byte per call makes the hash gather its blocks itself. The text has 56 bytes; with the
  // padding byte and the 8-byte length that makes 65, one more than a block of 64, so finishing
  // has to process a second block.
  for (char c : long_text) sha.update(std::string_view(&c, 1));
  EXPECT_EQ(sha.finish_hex(), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

// Gives each test an empty folder. The process number keeps parallel test processes apart, and
// clearing in SetUp removes what an aborted run with the same number may have left.
struct ZipFixture : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("vq_zip_" + std::to_string(::getpid()));
  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Entries are stored uncompressed so a test can damage their bytes in place.
  fs::path make_zip(const std::string& name,
                    const std::vector<std::pair<std::string, std::string>>& entries) {
    const fs::path path = dir / name;
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    // An ASSERT would return without a value, which a function with a result can't do, so the
    // helper uses EXPECT throughout.
    EXPECT_NE(z, nullptr);
    for (const auto& [entry, content] : entries) {
      // The last argument 0 leaves the buffer with the caller. libzip reads it only in zip_close,
      // so the content must live until then; it does, as the loop refers to the strings in
      // entries.
      zip_source_t* src = zip_source_buffer(z, content.data(), content.size(), 0);
      const zip_int64_t index = zip_file_add(z, entry.c_str(), src, ZIP_FL_ENC_UTF_8);
      EXPECT_GE(index, 0);
      zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    // Only the close writes the archive to disk; before it, path can't be read as a zip.
    EXPECT_EQ(zip_close(z), 0);
    return path;
  }
};

TEST_F(ZipFixture, ListsAndStreamsEntries) {
  const std::string big(50000, 'q');
  const fs::path path = make_zip("vantorquel-update-0.15.zip",
                                 {{"update.txt", "version=0.15\n"}, {"daten/gross.bin", big}});
  auto archive = pf::ZipArchive::open(path);
  ASSERT_TRUE(archive.ok()) << archive.error().text;
  ASSERT_EQ(archive->entry_count(), 2u);
  auto info = archive->entry(1);
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info->name, "daten/gross.bin");
  EXPECT_EQ(info->size, big.size());

  const auto index = archive->find("update.txt");
  ASSERT_TRUE(index);
  // The lookup tells upper from lower case.
  EXPECT_FALSE(archive->find("UPDATE.TXT"));
  EXPECT_EQ(*archive->read_entry(*index, 1000), "version=0.15\n");
  EXPECT_FALSE(archive->read_entry(1, 100).ok());  // over the caller's limit

  auto reader = archive->open_entry(1);
  ASSERT_TRUE(reader.ok());
  std::size_t total = 0;
  std::uint8_t chunk[4096];
  // A read of 0 bytes marks the end. The 50,000 bytes don't fit the buffer of 4,096, so the entry
  // has to arrive over several reads.
  for (;;) {
    auto n = reader->read(chunk);
    ASSERT_TRUE(n.ok());
    if (*n == 0) break;
    total += *n;
  }
  EXPECT_EQ(total, big.size());
}

TEST_F(ZipFixture, DamagedEntryFailsItsCrcCheckAndJunkIsNoArchive) {
  const fs::path path = make_zip("kaputt.zip", {{"a.txt", "UNVERSEHRTER INHALT"}});
  std::string raw = *pf::read_file(path).bytes;
  const auto at = raw.find("UNVERSEHRTER");
  ASSERT_NE(at, std::string::npos);
  // The replacement keeps the length, so offsets and sizes in the archive still hold and only the
  // checksum of the content no longer matches.
  raw[at] = 'X';
  // The writer returns an optional error text, so false means success.
  ASSERT_FALSE(pf::write_file_atomic(path, raw));

  auto archive = pf::ZipArchive::open(path);
  // Opening reads the directory of the archive, not the contents, so the damage shows up only when
  // the entry is read.
  ASSERT_TRUE(archive.ok());
  auto content = archive->read_entry(0, 1000);
  ASSERT_FALSE(content.ok());
  EXPECT_FALSE(content.error().text.empty());

  ASSERT_FALSE(pf::write_file_atomic(dir / "junk.zip", "kein Archiv"));
  EXPECT_FALSE(pf::ZipArchive::open(dir / "junk.zip").ok());
  EXPECT_FALSE(pf::ZipArchive::open(dir / "fehlt.zip").ok());
}

TEST(ZipNames, SafeToExtract) {
  struct Case {
    std::string name;
    std::optional<std::string> path;  // where it lands, or nothing when refused
  };
  const std::string long_component(256, 'a');
  // Five components of 205 bytes: each within its cap, the whole 1,029 bytes.
  std::string long_name(205, 'b');
  for (int i = 0; i < 4; ++i) long_name += "/" + std::string(205, 'c');
  // The accepted names come first. Dot parts are resolved, as in a/b/../c.txt to a/c.txt, but a
  // name that ends up empty or climbs above its start is refused, even if it would come back down.
  // Device names count whatever their case or extension, yet only as the whole part before the
  // first dot: console.txt and COM10 pass, con.txt.bak and COM1.log don't. The caps are 255 bytes
  // for a component, with 256 refused, and a total that 1,029 bytes exceed.
  const Case cases[] = {
      {"vantorquel", "vantorquel"},
      {"assets/fonts/DejaVuSans.ttf", "assets/fonts/DejaVuSans.ttf"},
      {"a/./b", "a/b"},
      {"a//b", "a/b"},
      {"a/b/../c.txt", "a/c.txt"},
      {"a/../b", "b"},
      {"console.txt", "console.txt"},
      {"COM10", "COM10"},
      {"Übersicht.txt", "Übersicht.txt"},
      {std::string(255, 'a'), std::string(255, 'a')},
      {"", std::nullopt},
      {".", std::nullopt},
      {"a/..", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"\\windows\\system32", std::nullopt},
      {"ordner\\datei.txt", std::nullopt},
      {"C:/boot.ini", std::nullopt},
      {"c:boot.ini", std::nullopt},
      {"datei:strom", std::nullopt},
      {"../ausserhalb", std::nullopt},
      {"a/../../b", std::nullopt},
      {"a\\..\\b", std::nullopt},
      {"..", std::nullopt},
      {"vantorquel.exe.", std::nullopt},
      {"ordner./a", std::nullopt},
      {"datei ", std::nullopt},
      {"...", std::nullopt},
      {std::string("a\0b", 3), std::nullopt},
      {"zeile\numbruch", std::nullopt},
      {"tab\tname", std::nullopt},
      {"loesch\x7f", std::nullopt},
      {"CON", std::nullopt},
      {"ordner/con.txt.bak", std::nullopt},  // the part before the first dot names the device
      {"nul .txt", std::nullopt},
      {"nul.txt", std::nullopt},
      {"ordner/Aux", std::nullopt},
      {"COM1.log", std::nullopt},
      {"COM0", std::nullopt},
      {"lpt9", std::nullopt},
      {"COM\u00b9", std::nullopt},
      {"lpt\u00b2.txt", std::nullopt},
      {"COM\u00b3", std::nullopt},
      {"CONIN$", std::nullopt},
      {"conout$.log", std::nullopt},
      {long_component, std::nullopt},
      {"x/" + long_component, std::nullopt},
      {long_name, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pf::safe_entry_path(c.name), c.path) << c.name;
    // The yes-or-no check must agree with the path function on every row, or a name could pass one
    // and be refused by the other.
    EXPECT_EQ(pf::is_safe_entry_name(c.name), c.path.has_value()) << c.name;
  }
}

}  // namespace
