/*
 * Checks how update packages lying in local folders are recognised, read and ranked. Small tables
 * cover the building blocks: version parsing, file names and the keys of update.txt. The scan
 * tests then write real zip archives into a temporary tree, pass the folders in a chosen order,
 * and compare the versions that come back, newest first. The last test lets the folder list itself
 * come from environment variables, which it sets and removes again.
 */
#include "updater/packages.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "support/temp_dir.hpp"
#include "support/zip_writer.hpp"
#include "updater/text.hpp"
#include "util/version.hpp"

namespace {

namespace fs = std::filesystem;
using updater::UpdatePackage;
using updater::Version;

const std::string kPlatform(util::kPlatformWord);

// Only update.txt matters for listing a package; the second entry just makes the archive look like
// a real one.
void make_package(const fs::path& file, const std::string& description) {
  vq_test::write_zip(file, {{"update.txt", description}, {"vantorquel", "ELF"}});
}

// Describes a package for the running platform. The text ends in a newline, so callers can append
// further keys.
std::string describe(const std::string& version, const std::string& notes = "") {
  return "version=" + version + "\nplatform=" + kPlatform + "\n" +
         (notes.empty() ? "" : "hinweise=" + notes + "\n");
}

// Keeps the order of the packages, so comparing the result also checks the sorting.
std::vector<std::string> versions(const std::vector<UpdatePackage>& packages) {
  std::vector<std::string> out;
  for (const UpdatePackage& p : packages) out.push_back(p.version);
  return out;
}

TEST(UpdateVersions, ParseAndOrder) {
  // Three fields count: a fourth is dropped and missing ones are 0. Each field is trimmed and must
  // be a plain number with at most one '+'; otherwise that field alone becomes 0, so "1a.2" gives
  // 0.2.0. 4294967295 is the largest value that fits; one more gives 0 and doesn't wrap or clamp.
  const std::pair<const char*, Version> cases[] = {
      {"0.15", {0, 15, 0}},
      {"1.2.3.4", {1, 2, 3}},
      {"0.15.0-beta", {0, 15, 0}},
      {"1a.2", {0, 2, 0}},
      {" 0.14.10 ", {0, 14, 10}},
      {"+1. +2 .3", {1, 2, 3}},
      {"++1.2", {0, 2, 0}},
      {"-1.2", {0, 2, 0}},
      {"4294967295.4294967296", {4294967295u, 0, 0}},
      {"", {0, 0, 0}},
      {"..7", {0, 0, 7}},
  };
  for (const auto& [text, version] : cases)
    EXPECT_EQ(updater::parse_version(text), version) << text;

  // Fields compare as numbers: 3 < 10, although "3" sorts after "10" as text.
  EXPECT_LT(updater::parse_version("0.14.3"), updater::parse_version("0.14.10"));
  EXPECT_FALSE(updater::is_newer_than_installed(util::kProgramVersion));
  // The fourth field is dropped, so this equals the installed 0.14.2 and isn't newer.
  EXPECT_FALSE(updater::is_newer_than_installed("0.14.2.9"));
  EXPECT_TRUE(updater::is_newer_than_installed("0.14.3"));
  EXPECT_TRUE(updater::is_newer_than_installed("0.15"));
  EXPECT_FALSE(updater::is_newer_than_installed(""));
}

TEST(UpdatePackages, FileNames) {
  // Only the start and the end of the name are tested, without regard to case. That is why
  // "vantorquel-updater.zip" passes: the extra "r" lies between prefix and suffix.
  const std::pair<const char*, bool> cases[] = {
      {"VANTORQUEL-UPDATE-0.15.zip", true},  {"Vantorquel-Update-0.15.ZIP", true},
      {"vantorquel-updater.zip", true},      {"vantorquel-update.zip", true},
      {"vantorquel-update.zip.part", false}, {"vantorquel-update", false},
      {"update-vantorquel.zip", false},      {"vantorquel-updat.zip", false},
      {"vantorquel-update.zi", false},       {"", false},
  };
  for (const auto& [name, ok] : cases) EXPECT_EQ(updater::is_package_file_name(name), ok) << name;
}

TEST(UpdatePackages, DescriptionKeys) {
  struct Case {
    std::string text;
    updater::UpdateDescription want;
  };
  // Keys and values are trimmed, the platform is lowered, and "plattform" fills the same field as
  // "platform", so the later of the two wins. Keys are case-sensitive: "Version=9" sets nothing,
  // nor does a line with an empty key or without '='.
  const Case cases[] = {
      {"version=0.15.0\r\nplatform=Windows\r\nhinweise=Neue Karten\r\n",
       {"0.15.0", "windows", "Neue Karten"}},
      {" version = 0.16 \nplattform=LINUX\nnotes=a=b\nhinweise=später",
       {"0.16", "linux", "später"}},
      {"version=1\nversion=2\nplattform=x\nplatform=y", {"2", "y", ""}},
      {"Version=9\nversion\n=leer\nohne Gleichheitszeichen", {"", "", ""}},
      {"\xEF\xBB\xBFversion=0.15\nplatform=linux", {"", "linux", ""}},  // the BOM joins the key
  };
  for (const Case& c : cases) {
    const auto d = updater::parse_update_description(c.text);
    EXPECT_EQ(d.version, c.want.version) << c.text;
    EXPECT_EQ(d.platform, c.want.platform) << c.text;
    EXPECT_EQ(d.notes, c.want.notes) << c.text;
  }
}

// The folder names carry no meaning for the scan; which folder comes first is decided by the list
// each test passes in.
class PackageScan : public ::testing::Test {
 protected:
  vq_test::TempDir temp_;
  const fs::path exe_updates_ = temp_.path() / "spiel" / "updates";
  const fs::path downloads_ = temp_.path() / "home" / "Downloads";
};

// Each refused file breaks one rule. Those numbered 0.17 to 0.24 would rank above the accepted
// ones, so a wrongly accepted package shows at the head of the list by its number.
TEST_F(PackageScan, AcceptsOnlyNewerPackagesForThisPlatform) {
  const std::string other = kPlatform == "linux" ? "windows" : "linux";
  make_package(exe_updates_ / "vantorquel-update-a.zip", describe("0.14.2"));
  make_package(exe_updates_ / "vantorquel-update-b.zip", describe("0.14.3", "klein"));
  // The platform has to be named and has to match: another one is refused here, a missing one in
  // the next package.
  make_package(exe_updates_ / "vantorquel-update-c.zip", "version=0.17\nplatform=" + other);
  make_package(exe_updates_ / "vantorquel-update-d.zip", "version=0.18\n");
  make_package(exe_updates_ / "vantorquel-update-e.zip", "version=\nplatform=" + kPlatform);
  make_package(exe_updates_ / "VANTORQUEL-UPDATE-F.ZIP",
               "version=0.15\nplattform=" + updater::ascii_lower(kPlatform) + "\n");
  // The byte order mark becomes part of the first key, so the version stays empty and the package
  // isn't newer.
  make_package(exe_updates_ / "vantorquel-update-g.zip",
               "\xEF\xBB\xBFversion=0.19\nplatform=" + kPlatform);
  make_package(exe_updates_ / "vantorquel-update-h.zip.part", describe("0.20"));
  make_package(exe_updates_ / "anderes-0.21.zip", describe("0.21"));
  // Unlike the file name, the entry name inside the archive is case-sensitive.
  vq_test::write_zip(exe_updates_ / "vantorquel-update-i.zip", {{"UPDATE.TXT", describe("0.22")}});
  // One byte that isn't UTF-8 in the notes refuses the whole description, although version and
  // platform are fine.
  vq_test::write_zip(exe_updates_ / "vantorquel-update-j.zip",
                     {{"update.txt", "version=0.23\nplatform=" + kPlatform + "\nhinweise=\xFF"}});
  vq_test::write_text(exe_updates_ / "vantorquel-update-k.zip", "kein Archiv");
  // A folder with a fitting name is no package, and in the next line a package in a subfolder
  // isn't found, because the scan doesn't descend.
  fs::create_directories(exe_updates_ / "vantorquel-update-l.zip");
  make_package(exe_updates_ / "unter" / "vantorquel-update-m.zip", describe("0.24"));

  // The second folder doesn't exist; it is skipped without spoiling the results of the first.
  const auto found = updater::scan_update_packages_in({exe_updates_, temp_.path() / "fehlt"});
  EXPECT_EQ(versions(found), (std::vector<std::string>{"0.15", "0.14.3"}));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[1], (UpdatePackage{exe_updates_ / "vantorquel-update-b.zip", "0.14.3", kPlatform,
                                     "klein"}));
  EXPECT_EQ(found[0].platform, kPlatform);
}

TEST_F(PackageScan, FirstFoundVersionWinsAndNewestComesFirst) {
  make_package(exe_updates_ / "vantorquel-update-1.zip", describe("0.15.0", "beim Spiel"));
  make_package(downloads_ / "vantorquel-update-2.zip", describe("0.15.0", "im Download"));
  make_package(downloads_ / "vantorquel-update-3.zip", describe("0.16.0"));
  make_package(downloads_ / "vantorquel-update-4.zip", describe("0.15.2"));
  make_package(downloads_ / "vantorquel-update-5.zip", describe("0.15"));
  make_package(downloads_ / "vantorquel-update-6.zip", describe("0.14.10"));
  make_package(downloads_ / "vantorquel-update-7.zip", describe("0.14.3"));

  const auto found = updater::scan_update_packages_in({exe_updates_, downloads_});
  // Duplicates are recognised by the version text, not by its value: the second "0.15.0" is
  // dropped, while "0.15" stays although both parse to 0.15.0.
  const std::vector<std::string> want = {"0.16.0", "0.15.2", "0.15.0", "0.15", "0.14.10", "0.14.3"};
  EXPECT_EQ(versions(found), want);
  // Equal triples keep the scan order: the executable's folder came first.
  EXPECT_EQ(found[2].notes, "beim Spiel");
}

TEST_F(PackageScan, OversizedDescriptionsAndCrowdedArchivesAreNoPackages) {
  // The filler alone is as long as the limit, so with the lines before it the description exceeds
  // it.
  make_package(exe_updates_ / "vantorquel-update-gross.zip",
               describe("0.15") + "hinweise=" + std::string(updater::kMaxDescriptionBytes, 'x'));
  // The 1048576 trailing spaces form a line without '=', which the parser would ignore. Only the
  // length of the text can refuse this package.
  vq_test::write_zip(exe_updates_ / "vantorquel-update-bombe.zip",
                     {{"update.txt", describe("0.16") + std::string(1u << 20, ' '), true}});
  std::vector<vq_test::ZipEntrySpec> crowded = {{"update.txt", describe("0.17")}};
  // With update.txt in front this makes kMaxPackageEntries + 1 entries, one above the limit.
  for (std::size_t i = 0; i < updater::kMaxPackageEntries; ++i) {
    crowded.push_back({"f" + std::to_string(i), ""});
  }
  vq_test::write_zip(exe_updates_ / "vantorquel-update-voll.zip", crowded);
  // Dropping the last filler leaves exactly kMaxPackageEntries, with update.txt still among them.
  crowded.pop_back();
  vq_test::write_zip(exe_updates_ / "vantorquel-update-genug.zip", crowded);
  EXPECT_EQ(versions(updater::scan_update_packages_in({exe_updates_})),
            (std::vector<std::string>{"0.17"}));
}

TEST_F(PackageScan, FoldersComeFromTheEnvironment) {
  const fs::path home = temp_.path() / "home";
  const fs::path appdata = temp_.path() / "appdata";
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("USERPROFILE", home.c_str(), 1);
  ::setenv("APPDATA", appdata.c_str(), 1);
  ::setenv("VANTORQUEL_ASSET_ROOT", (temp_.path() / "assets-root").c_str(), 1);
  vq_test::write_text(temp_.path() / "assets-root" / "assets" / "fonts" / "DejaVuSans.ttf", "f");

  const auto folders = updater::package_folders();
  // The first folder isn't compared; the six after it follow from the variables set above.
  ASSERT_EQ(folders.size(), 7u);
  EXPECT_EQ(folders[1], temp_.path() / "assets-root" / "updates");
  EXPECT_EQ(folders[2], appdata / "Vantorquel" / "updates");
  // USERPROFILE and HOME name the same folder: its two subfolders appear twice, but not as
  // neighbours, so both pairs stay and the one-version-once rule lists each package once.
  EXPECT_EQ(folders[3], home / "Downloads");
  EXPECT_EQ(folders[4], home / "Download");
  EXPECT_EQ(folders[5], home / "Downloads");
  EXPECT_EQ(folders[6], home / "Download");

  make_package(home / "Downloads" / "vantorquel-update-x.zip", describe("0.15.1"));
  make_package(appdata / "Vantorquel" / "updates" / "vantorquel-update-y.zip", describe("0.15.3"));
  // Takes its folders from package_folders(), so both packages are found through the environment
  // alone.
  EXPECT_EQ(versions(updater::scan_update_packages()),
            (std::vector<std::string>{"0.15.3", "0.15.1"}));

  ::unsetenv("USERPROFILE");
  ::setenv("HOME", "", 1);  // set but empty: the working folder's "Downloads"
  // Without USERPROFILE its two folders disappear, while an empty HOME still contributes two: 7 -
  // 2 = 5.
  const auto fewer = updater::package_folders();
  ASSERT_EQ(fewer.size(), 5u);
  // Joining an empty path with "Downloads" gives the bare relative name, not "/Downloads".
  EXPECT_EQ(fewer[3], fs::path("Downloads"));
  ::unsetenv("HOME");
  ::unsetenv("APPDATA");
  ::unsetenv("VANTORQUEL_ASSET_ROOT");
}

}  // namespace
