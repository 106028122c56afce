/*
 * Drives the online side of the updater against an HTTP server that runs inside the test. The
 * first tests are pure: manifest text goes into interpret_manifest, or an address into
 * update_address_refusal, and the answer is compared with a table. The later ones share a fixture
 * that points the environment at its own server and temporary folder, register a reply, and then
 * run a check or a download over a real connection. A download is judged by its returned path or
 * error, by the progress counter, and by which of the final file and its ".part" sibling exist
 * afterwards.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <thread>

#include "engine/platform/sha256.hpp"
#include "online/web.hpp"
#include "support/fake_web_server.hpp"
#include "support/temp_dir.hpp"
#include "updater/online_check.hpp"
#include "util/version.hpp"

namespace {

namespace fs = std::filesystem;
using online::UpdateCheckResult;
using online::UpdateOffer;
using Kind = online::UpdateCheckResult::Kind;
using namespace std::chrono_literals;

const std::string kPlatform(util::kPlatformWord);
const std::string kDigest = engine::platform::sha256_hex("");  // any 64 hex digits

// The cast to unsigned char is needed because std::toupper is undefined for negative values, which
// a plain char above 0x7F can be.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(UpdateManifest, OffersOnlyNewerValidPackages) {
  struct Case {
    std::string body;
    std::optional<UpdateOffer> offer;  // nothing: NoNewer
  };
  const std::string file = "vantorquel-update-0.15.0.zip";
  // A well-formed platform line: file, digest and size, split by '|'. It ends in a newline so that
  // cases can append further keys behind it.
  const std::string line = kPlatform + "=" + file + "|" + kDigest + "|52428800\n";
  // Builds the expected offer. The defaults mirror `line`, and the digest is always the lower-case
  // kDigest, so the case that feeds in upper(kDigest) passes only if the parser lowers it.
  const auto with = [&](std::string version, std::string notes = "", std::uint64_t size = 52428800,
                        std::string name = "vantorquel-update-0.15.0.zip") {
    return UpdateOffer{std::move(version), std::move(notes), std::move(name), kDigest, size};
  };
  // The installed version is 0.14.2, so 0.14.10 is an offer (10 > 2 as numbers) while 0.14.2
  // itself is not. The version text is handed on as written: "0.15" does not become "0.15.0". Of
  // repeated keys the last one counts. A size that can't be read costs only the size: "12 MB" and
  // "-5" give 0, "+7" gives 7. A missing or 63-digit digest costs the whole offer.
  const Case cases[] = {
      {"version=0.15.0\n" + line + "hinweise=Neue Karten\n", with("0.15.0", "Neue Karten")},
      {"version=0.14.2\n" + line, std::nullopt},
      {"version=0.14.3\r\n" + line, with("0.14.3")},
      {"version = 0.15\n" + line, with("0.15")},
      {"version=1.0.0\n" + line, with("1.0.0")},
      {"version=0.14.10\n" + line, with("0.14.10")},
      {line, std::nullopt},
      {"version=0.15.0\n", std::nullopt},
      {"version=0.13\nversion=0.16\n" + line, with("0.16")},
      {"version=0.16\nversion\nVersion=9.9.9\n" + line, with("0.16")},
      {"version=0.16\n" + kPlatform + "=vantorquel-update.zip|" + upper(kDigest) + "|100",
       with("0.16", "", 100, "vantorquel-update.zip")},
      {"version=0.16\n" + kPlatform + "= vantorquel-update-a.zip |  " + kDigest + " | 2048 ",
       with("0.16", "", 2048, "vantorquel-update-a.zip")},
      {"version=0.16\n" + kPlatform + "=" + file + "|" + kDigest + "|12 MB", with("0.16", "", 0)},
      {"version=0.16\n" + kPlatform + "=" + file + "|" + kDigest + "|-5", with("0.16", "", 0)},
      {"version=0.16\n" + kPlatform + "=" + file + "|" + kDigest + "|+7", with("0.16", "", 7)},
      {"version=0.16\n" + kPlatform + "=" + file + "|" + kDigest, with("0.16", "", 0)},
      {"version=0.16\n" + kPlatform + "=" + file + "|" + kDigest + "|9|x", with("0.16", "", 9)},
      {"version=0.16\n" + kPlatform + "=" + file, std::nullopt},
      {"version=0.16\n" + kPlatform + "=" + file + "|" + kDigest.substr(1) + "|9", std::nullopt},
      // Later lines of the platform replace all three pieces.
      {"version=0.16\n" + line + kPlatform + "=vantorquel-update-b.zip||", std::nullopt},
  };
  for (const Case& c : cases) {
    const UpdateCheckResult r = updater::interpret_manifest(c.body);
    if (c.offer) {
      // ASSERT ends the test at the first wrong kind, so offers are compared only when the result
      // really is one.
      ASSERT_EQ(r.kind, Kind::Offer) << c.body;
      EXPECT_EQ(r.offer, *c.offer) << c.body;
    } else {
      EXPECT_EQ(r.kind, Kind::NoNewer) << c.body;
    }
  }
}

TEST(UpdateManifest, FileNamesMustBePackageNames) {
  // The whole name is judged, not just its ends: a space, a slash, a backslash or an umlaut in the
  // middle refuses it although prefix and suffix fit. Letter case is free.
  const std::pair<std::string, bool> names[] = {
      {"vantorquel-update-final-0.15_build.zip", true},
      {"Vantorquel-Update-0.15.ZIP", true},
      {"final-0.15_build.zip", false},  // could be verified but never listed, so never installed
      {"vantorquel-update 1.zip", false},
      {"vantorquel-update/x.zip", false},
      {"vantorquel-update\\x.zip", false},
      {"vantorquel-updäte.zip", false},
      {"vantorquel-update.zip.part", false},
      {".", false},
      {"..", false},
      {"", false},
  };
  for (const auto& [name, ok] : names) {
    // Version, digest and size are valid in every round, so the outcome depends on the name alone.
    const auto r = updater::interpret_manifest("version=0.16\n" + kPlatform + "=" + name + "|" +
                                               kDigest + "|1\n");
    EXPECT_EQ(r.kind, ok ? Kind::Offer : Kind::NoNewer) << name;
  }
  // The other platform's key offers nothing here.
  const std::string other = kPlatform == "linux" ? "windows" : "linux";
  // Everything but the key would make a valid offer, so NoNewer can only come from the platform
  // word.
  EXPECT_EQ(updater::interpret_manifest("version=0.16\n" + other + "=vantorquel-update.zip|" +
                                        kDigest + "|1\n")
                .kind,
            Kind::NoNewer);
}

TEST(UpdateAddresses, HttpsOrThisMachineOnly) {
  const std::pair<const char*, bool> cases[] = {
      {"https://vantorquel.de", true},
      {"HTTPS://vantorquel.de/pfad", true},
      {"https://127.0.0.1:8443", true},
      {"http://127.0.0.1:8080", true},
      {"http://localhost", true},
      {"http://LOCALHOST:1/x", true},
      {"http://[::1]:8080/", true},
      {"http://vantorquel.de", false},
      {"http://127.0.0.1.example.org", false},
      {"http://127.0.0.1@example.org", false},
      {"http://example.org?127.0.0.1", false},
      {"http://127.0.0.2", false},
      {"ftp://127.0.0.1", false},
      {"vantorquel.de", false},
      {"", false},
      {"https://", false},
  };
  for (const auto& [url, ok] : cases) {
    const auto refusal = updater::update_address_refusal(url);
    EXPECT_EQ(!refusal.has_value(), ok) << url;
    if (refusal) {
      // The message quotes the address unchanged, even an empty one, which leaves two spaces after
      // "Adresse".
      EXPECT_EQ(*refusal, "unsichere Adresse " + std::string(url) + " – Updates nur über https");
    }
  }
}

// Gives each test a fresh server, temporary folder and progress counter. The environment variables
// belong to the whole process, so tests built on this fixture can't run side by side in one
// process.
class UpdateServer : public ::testing::Test {
 protected:
  // The two extra slashes make server_base_url() prove that it trims them. APPDATA leads the spawn
  // functions, which take no folder, to the same place as dir_.
  void SetUp() override {
    ::setenv("VANTORQUEL_SERVER", (server_.base_url() + "//").c_str(), 1);
    ::setenv("APPDATA", temp_.path().c_str(), 1);
  }
  // The variables outlive the fixture; left set, they would point later tests at a server and a
  // folder that are gone.
  void TearDown() override {
    ::unsetenv("VANTORQUEL_SERVER");
    ::unsetenv("APPDATA");
  }

  // Registers a reply and returns the offer that fits it, with digest and size computed from the
  // body. Tests that want a failure change one field of the offer or register another reply for
  // the same path afterwards; the later registration is the one that answers.
  UpdateOffer serve(const std::string& file, const std::string& body, bool chunked = false) {
    server_.on("GET", "/updates/" + file,
               vq_test::FakeReply{200, body, "application/zip", {}, {}, chunked});
    return UpdateOffer{"0.15.0", "", file, engine::platform::sha256_hex(body), body.size()};
  }

  // Runs the download on the calling thread, so files and progress_ can be inspected as soon as it
  // returns. progress_ is shared by all downloads of one test.
  online::DownloadResult download(const UpdateOffer& offer,
                                  const updater::DownloadLimits& limits = {}) {
    return updater::download_update(server_.base_url(), offer, dir_, progress_, limits);
  }

  // Compares the exact path; each match adds 1, since the bool converts to a number.
  std::size_t asked(const std::string& path) const {
    std::size_t n = 0;
    for (const auto& r : server_.requests()) n += r.path == path;
    return n;
  }

  vq_test::FakeWebServer server_;
  vq_test::TempDir temp_;
  // Must stay below temp_: members are initialised in declaration order, and this one reads temp_.
  const fs::path dir_ = temp_.path() / "Vantorquel" / "updates";
  // Counts in thousandths, so 1000 means complete.
  online::DownloadProgress progress_{0};
};

TEST_F(UpdateServer, CheckReadsTheManifestAndNamesFailures) {
  server_.on("GET", "/updates/latest.txt",
             vq_test::FakeReply{200,
                                "version=0.15.0\n" + kPlatform + "=vantorquel-update-0.15.0.zip|" +
                                    upper(kDigest) + "|100\nhinweise=Neue Karten\n",
                                "text/plain",
                                {},
                                {}});
  const auto offer = updater::check_for_update(server_.base_url());
  ASSERT_EQ(offer.kind, Kind::Offer) << offer.error;
  EXPECT_EQ(offer.offer,
            (UpdateOffer{"0.15.0", "Neue Karten", "vantorquel-update-0.15.0.zip", kDigest, 100}));
  // The request carries the installed version.
  EXPECT_EQ(server_.requests().back().header("User-Agent"), "Vantorquel/0.14.2");

  // A 404 names the address and the status, not the body.
  vq_test::FakeWebServer empty;
  // No reply is registered on this server, so it answers 404.
  const auto missing = updater::check_for_update(empty.base_url());
  ASSERT_EQ(missing.kind, Kind::Failed);
  EXPECT_EQ(missing.error, empty.base_url() + "/updates/latest.txt: status code 404");

  vq_test::FakeWebServer moved;
  // A relative Location is resolved against the server and followed. The target isn't registered
  // either, so the error names the address that failed and then the one the check started from.
  moved.on("GET", "/updates/latest.txt",
           vq_test::FakeReply{302, "", "text/plain", {{"Location", "/neu/latest.txt"}}, {}});
  const auto redirected = updater::check_for_update(moved.base_url());
  ASSERT_EQ(redirected.kind, Kind::Failed);
  EXPECT_EQ(redirected.error, moved.base_url() +
                                  "/neu/latest.txt: status code 404 (redirected from " +
                                  moved.base_url() + "/updates/latest.txt)");

  // Sent on to an address that is neither https nor this machine: refused before it is asked.
  const std::string elsewhere = "http://127.0.0.2:" + std::to_string(moved.port()) + "/latest.txt";
  moved.on("GET", "/updates/latest.txt",
           vq_test::FakeReply{302, "", "text/plain", {{"Location", elsewhere}}, {}});
  const auto refused = updater::check_for_update(moved.base_url());
  ASSERT_EQ(refused.kind, Kind::Failed);
  EXPECT_EQ(refused.error, "Weiterleitung nach " + elsewhere + " abgelehnt");

  // 0xFF can't occur in UTF-8. Such a body makes the check fail instead of counting as a manifest
  // without a newer version.
  moved.on("GET", "/updates/latest.txt",
           vq_test::FakeReply{200, "version=\xff", "text/plain", {}, {}});
  EXPECT_EQ(updater::check_for_update(moved.base_url()).kind, Kind::Failed);

  const std::string insecure = "http://127.0.0.2:" + std::to_string(server_.port());
  // Here the starting address itself is refused, with the wording of update_address_refusal rather
  // than that of a refused redirect.
  const auto unsafe = updater::check_for_update(insecure);
  ASSERT_EQ(unsafe.kind, Kind::Failed);
  EXPECT_EQ(unsafe.error, "unsichere Adresse " + insecure + " – Updates nur über https");
}

TEST_F(UpdateServer, ChecksRunOneAtATime) {
  EXPECT_EQ(online::server_base_url(), server_.base_url());
  // The delay keeps the first check waiting for its answer while the second call comes in.
  server_.on("GET", "/updates/latest.txt",
             vq_test::FakeReply{200, "version=0.14.2\n", "text/plain", {}, 300ms});
  online::OnlineState state;
  updater::spawn_update_check(state);
  updater::spawn_update_check(state);
  // The status is set by the spawn call itself, before any answer has arrived.
  EXPECT_EQ(state.update_status, "Suche online nach Updates …");
  ASSERT_TRUE(state.update_check);
  // Blocks until the worker has delivered, so the request is in the server's log before it is
  // counted below.
  const auto result = state.update_check->recv();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->kind, Kind::NoNewer);
  EXPECT_EQ(asked("/updates/latest.txt"), 1u);
}

TEST_F(UpdateServer, DownloadVerifiesAndMovesIntoPlace) {
  std::string body;
  // 7 and 256 share no factor, so each run of 256 bytes holds every byte value once (i = 37 gives
  // 259, stored as 3). Zero bytes and line ends must therefore survive the transfer and the file
  // write.
  for (int i = 0; i < 300000; ++i) body += static_cast<char>(i * 7);
  const UpdateOffer served = serve("vantorquel-update-0.15.0.zip", body);
  // The manifest may write the digest in capitals.
  const auto checked = updater::interpret_manifest(
      "version=0.15.0\n" + kPlatform + "=" + served.file + "|" + upper(served.sha256) + "|0\n");
  ASSERT_EQ(checked.kind, Kind::Offer);
  const UpdateOffer& offer = checked.offer;
  // The final name is already taken, so the move into place has to replace an existing file.
  vq_test::write_text(dir_ / offer.file, "ein älterer Download");
  const auto r = download(offer);
  ASSERT_TRUE(r.path) << r.error;
  EXPECT_EQ(*r.path, dir_ / offer.file);
  EXPECT_EQ(vq_test::read_text(*r.path), body);
  EXPECT_FALSE(fs::exists(dir_ / (offer.file + ".part")));
  EXPECT_EQ(progress_.load(), 1000u);
}

TEST_F(UpdateServer, MismatchDiscardsThePartFile) {
  UpdateOffer offer = serve("vantorquel-update-0.15.0.zip", "echter Inhalt");
  // Changes one digit but keeps 64 valid hex digits, so the offer is refused for its content and
  // not for its form.
  offer.sha256[0] = offer.sha256[0] == 'a' ? 'b' : 'a';
  vq_test::write_text(dir_ / offer.file, "bleibt");
  const auto r = download(offer);
  EXPECT_FALSE(r.path);
  EXPECT_EQ(r.error, "Prüfsumme stimmt nicht – Download verworfen");
  EXPECT_FALSE(fs::exists(dir_ / (offer.file + ".part")));
  // The verified file is moved only after the digest matches, so an earlier download under the
  // same name survives a bad one.
  EXPECT_EQ(vq_test::read_text(dir_ / offer.file), "bleibt");
}

TEST_F(UpdateServer, WithoutContentLengthProgressCountsAgainstTheManifestSize) {
  const std::string body(200000, 'z');
  // Sent chunked, the reply has no Content-Length, which leaves the offer's size as the total.
  // 200000 bytes against a total of 1 would be far beyond 1000 thousandths, so the value has to be
  // capped.
  UpdateOffer offer = serve("vantorquel-update-0.15.0.zip", body, true);
  offer.size = 0;  // counts as 1: full after the first piece
  const auto r = download(offer);
  ASSERT_TRUE(r.path) << r.error;
  EXPECT_EQ(progress_.load(), 1000u);
  EXPECT_EQ(vq_test::read_text(*r.path), body);
}

TEST_F(UpdateServer, TheBodyCapCutsTheDigest) {
  const std::string body(100000, 'c');
  const UpdateOffer offer = serve("vantorquel-update-0.15.0.zip", body);
  // A cap equal to the body length lets all 100000 bytes through. One less, as in the second call,
  // hashes only 99999 of them, so an oversized body surfaces as a digest mismatch and not as an
  // error of its own.
  const auto exact = download(offer, {body.size(), 30000});
  ASSERT_TRUE(exact.path) << exact.error;
  const auto over = download(offer, {body.size() - 1, 30000});
  EXPECT_EQ(over.error, "Prüfsumme stimmt nicht – Download verworfen");
  EXPECT_FALSE(fs::exists(dir_ / (offer.file + ".part")));
}

TEST_F(UpdateServer, FailedRequestsLeaveNoFiles) {
  const UpdateOffer missing{"0.15.0", "", "vantorquel-update-fehlt.zip", kDigest, 1};
  const auto r = download(missing);
  EXPECT_EQ(r.error, server_.base_url() + "/updates/vantorquel-update-fehlt.zip: status code 404");
  EXPECT_FALSE(fs::exists(dir_ / "vantorquel-update-fehlt.zip.part"));

  const std::string elsewhere = "http://127.0.0.2:" + std::to_string(server_.port()) + "/x.zip";
  server_.on("GET", "/updates/vantorquel-update-weg.zip",
             vq_test::FakeReply{302, "", "text/plain", {{"Location", elsewhere}}, {}});
  const auto moved = download({"0.15.0", "", "vantorquel-update-weg.zip", kDigest, 1});
  EXPECT_EQ(moved.error, "Weiterleitung nach " + elsewhere + " abgelehnt");
  EXPECT_FALSE(fs::exists(dir_ / "vantorquel-update-weg.zip.part"));

  // Only names the check admits reach a path.
  const auto escape = download({"0.15.0", "", "../vantorquel-update.zip", kDigest, 1});
  EXPECT_FALSE(escape.path);
  // From dir_, the "../" would lead into its parent, so that is where a stray part file would turn
  // up.
  EXPECT_FALSE(fs::exists(dir_.parent_path() / "vantorquel-update.zip.part"));
}

TEST_F(UpdateServer, ALostConnectionLeavesThePartFileForTheNextAttempt) {
  const std::string body(300000, 'v');
  const UpdateOffer offer = serve("vantorquel-update-0.15.0.zip", body);
  vq_test::FakeReply cut{200, body, "application/zip", {}, {}};
  // The connection ends after 100000 of 300000 bytes, so progress stays near a third and can't
  // reach 1000.
  cut.cut_after = 100000;
  server_.on("GET", "/updates/" + offer.file, cut);
  const auto lost = download(offer);
  EXPECT_FALSE(lost.path);
  EXPECT_FALSE(lost.error.empty());
  // A broken transfer must be reported as such: the digest message would mean the file was
  // complete but wrong.
  EXPECT_NE(lost.error, "Prüfsumme stimmt nicht – Download verworfen");
  EXPECT_TRUE(fs::exists(dir_ / (offer.file + ".part")));
  EXPECT_FALSE(fs::exists(dir_ / offer.file));
  EXPECT_LT(progress_.load(), 1000u);

  serve(offer.file, body);
  const auto again = download(offer);
  ASSERT_TRUE(again.path) << again.error;
  // The 100000 bytes left from the first attempt must not end up in the result twice; only the
  // exact body passes.
  EXPECT_EQ(vq_test::read_text(*again.path), body);
  EXPECT_FALSE(fs::exists(dir_ / (offer.file + ".part")));
}

TEST_F(UpdateServer, DownloadsRunOneAtATimeAndNeedAnOffer) {
  online::OnlineState state;
  // Without an offer in the state the call does nothing and leaves update_download empty.
  updater::spawn_update_download(state);
  EXPECT_FALSE(state.update_download);

  const std::string body(50000, 'd');
  state.update_offer = serve("vantorquel-update-0.15.0.zip", body);
  // Same body, so the offer's digest still fits; only the delay is new, to keep the first download
  // running during the second call.
  server_.on("GET", "/updates/" + state.update_offer->file,
             vq_test::FakeReply{200, body, "application/zip", {}, 300ms});
  updater::spawn_update_download(state);
  ASSERT_TRUE(state.update_download);
  // Keeps its own handle on the counter. If the second call started a new download, the state
  // would hold a different one and the comparison would fail.
  auto progress = state.update_download->progress;
  updater::spawn_update_download(state);
  EXPECT_EQ(state.update_download->progress, progress);
  const auto result = state.update_download->result.recv();
  ASSERT_TRUE(result);
  ASSERT_TRUE(result->path) << result->error;
  EXPECT_EQ(*result->path, dir_ / "vantorquel-update-0.15.0.zip");
  EXPECT_EQ(asked("/updates/vantorquel-update-0.15.0.zip"), 1u);
  EXPECT_EQ(progress->load(), 1000u);
  EXPECT_EQ(state.update_status, "");  // the owner of the results writes it
}

}  // namespace
