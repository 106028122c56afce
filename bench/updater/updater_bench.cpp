// The updater's heavy paths: the package scan that runs on the frame when the dialog opens,
// installing a large package, a download hashed on its way to disk, and the start's settling
// of the largest journals: folders below one folder, each in a folder of its own, deep below
// two, file lines deep below it, and a huge file in place of a recorded one.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/platform/http.hpp"
#include "engine/platform/sha256.hpp"
#include "support/fake_web_server.hpp"
#include "support/zip_writer.hpp"
#include "updater/install.hpp"
#include "updater/online_check.hpp"
#include "updater/packages.hpp"
#include "util/version.hpp"

namespace {

namespace fs = std::filesystem;

fs::path bench_dir(const std::string& name) {
  const fs::path dir =
      fs::temp_directory_path() / ("vq-bench-updater-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string payload(std::size_t bytes) {
  std::string data(bytes, '\0');
  std::uint32_t x = 2463534242u;
  for (char& c : data) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return data;
}

std::string description(const std::string& version) {
  return "version=" + version + "\nplatform=" + std::string(util::kPlatformWord) + "\n";
}

// Ten candidate archives of 50 MB each: the scan opens each one but reads only its directory
// and its "update.txt".
void BM_ScanTenLargePackages(benchmark::State& state) {
  const fs::path dir = bench_dir("scan");
  const std::string big = payload(50u << 20);
  for (int i = 0; i < 10; ++i) {
    vq_test::write_zip(dir / ("vantorquel-update-0.15." + std::to_string(i) + ".zip"),
                       {{"update.txt", description("0.15." + std::to_string(i))},
                        {"vantorquel", big},
                        {"assets/daten.bin", "x"}});
  }
  for (auto _ : state) {
    auto found = updater::scan_update_packages_in({dir});
    if (found.size() != 10) state.SkipWithError("not every package was found");
    benchmark::DoNotOptimize(found);
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_ScanTenLargePackages)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A package of 100 MB (the program and 49 files of 2 MB), staged and moved into place.
void BM_Install100MB(benchmark::State& state) {
  const fs::path dir = bench_dir("install");
  std::vector<vq_test::ZipEntrySpec> entries = {
      {"update.txt", description("0.15.0")},
      {"vantorquel", payload(2u << 20), false, false, 0100755}};
  const std::string part = payload(2u << 20);
  for (int i = 0; i < 49; ++i)
    entries.push_back({"daten/teil-" + std::to_string(i) + ".bin", part});
  const fs::path zip = dir / "vantorquel-update-0.15.0.zip";
  vq_test::write_zip(zip, entries);
  const fs::path target = dir / "spiel";
  fs::create_directories(target);
  vq_test::write_zip(target / "vantorquel", {});  // any file stands for the running program
  std::int64_t bytes = 0;
  for (auto _ : state) {
    auto r = updater::install_update_package(zip, {target, target / "vantorquel"});
    if (!r) state.SkipWithError(r.error().c_str());
    bytes += 100 << 20;
  }
  state.SetBytesProcessed(bytes);
  fs::remove_all(dir);
}
BENCHMARK(BM_Install100MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// 64 MB from the fake web server on loopback, hashed and written, then verified and renamed.
void BM_Download64MB(benchmark::State& state) {
  const fs::path dir = bench_dir("download");
  vq_test::FakeWebServer server;
  const std::string body = payload(64u << 20);
  const std::string file = "vantorquel-update-0.15.0.zip";
  server.on("GET", "/updates/" + file, vq_test::FakeReply{200, body, "application/zip", {}, {}});
  const online::UpdateOffer offer{"0.15.0", "", file, engine::platform::sha256_hex(body),
                                  body.size()};
  std::int64_t bytes = 0;
  for (auto _ : state) {
    online::DownloadProgress progress{0};
    auto r = updater::download_update(server.base_url(), offer, dir, progress);
    if (!r.path) state.SkipWithError(r.error.c_str());
    bytes += static_cast<std::int64_t>(body.size());
  }
  state.SetBytesProcessed(bytes);
  fs::remove_all(dir);
}
BENCHMARK(BM_Download64MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
// The same 64 MB streamed into nothing: what the fake server and loopback allow at all, the
// measure the download above is read against.
namespace {

void BM_PlainStream64MB(benchmark::State& state) {
  vq_test::FakeWebServer server;
  const std::string body = payload(64u << 20);
  server.on("GET", "/x", vq_test::FakeReply{200, body, "application/zip", {}, {}});
  engine::platform::HttpAgent agent({5000, 0, "x"});
  for (auto _ : state) {
    auto r = agent.get_stream(
        server.base_url() + "/x", [](const engine::platform::HttpResponse&) {},
        [](std::span<const std::uint8_t>) { return true; });
    if (!r) state.SkipWithError("x");
  }
  state.SetBytesProcessed(state.iterations() * (64 << 20));
}
BENCHMARK(BM_PlainStream64MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// A journal of folder lines as large as the reader accepts, from a line made for each number.
template <typename Line>
std::string folder_journal(const std::string& staging, Line line, std::int64_t& lines) {
  std::string journal = "vantorquel-installation 2\nstaging " + staging + "\n";
  const std::size_t limit = std::size_t{64} << 20;
  journal.reserve(limit);
  for (unsigned n = 0;; ++n, ++lines) {
    const std::string next = "ordner " + line(n) + "\n";
    if (journal.size() + next.size() > limit) break;
    journal += next;
  }
  return journal;
}

// One start over `journal` in a fresh install folder that `prepare` fills first.
template <typename Prepare>
void settle_journal(benchmark::State& state, const std::string& name, const std::string& journal,
                    Prepare prepare, updater::Settled expected) {
  const fs::path dir = bench_dir(name) / "spiel";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(dir);
    fs::create_directories(dir);
    vq_test::write_zip(dir / "vantorquel", {});
    prepare(dir);
    std::FILE* out = std::fopen((dir / updater::kJournalName).c_str(), "wb");
    std::fwrite(journal.data(), 1, journal.size(), out);
    std::fclose(out);
    state.ResumeTiming();
    if (updater::settle_installation({dir, dir / "vantorquel"}) != expected) {
      state.SkipWithError("the journal was not settled as expected");
    }
  }
  fs::remove_all(dir.parent_path());
}

const std::string kStaging = std::string(updater::kStagingPrefix) + "7-0";

// The start with the largest journal the reader accepts: 64 MiB of folder lines below one
// folder, each checked against the install folder and removed when it is there and empty.
void BM_SettleLargestJournal(benchmark::State& state) {
  std::int64_t lines = 0;
  const std::string journal = folder_journal(
      kStaging, [](unsigned n) { return "d/" + std::to_string(10'000'000 + n); }, lines);
  settle_journal(
      state, "journal", journal,
      [](const fs::path& dir) {
        fs::create_directories(dir / kStaging);
        fs::create_directories(dir / "d");
      },
      updater::Settled::RolledBack);
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_SettleLargestJournal)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The same size of journal, each line in a folder of its own that is not there.
void BM_SettleDistinctFolders(benchmark::State& state) {
  std::int64_t lines = 0;
  const std::string journal = folder_journal(
      kStaging,
      [](unsigned n) {
        char name[32];
        std::snprintf(name, sizeof name, "d%07u/x", n);
        return std::string(name);
      },
      lines);
  settle_journal(
      state, "distinct", journal,
      [](const fs::path& dir) { fs::create_directories(dir / kStaging); },
      updater::Settled::RolledBack);
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_SettleDistinctFolders)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Two chains of 500 folders that are there, the journal's lines naming the deepest of each in
// turn.
void BM_SettleDeepFolders(benchmark::State& state) {
  std::string chains[2];
  for (int depth = 0; depth < 500; ++depth) {
    chains[0].append(depth == 0 ? "a" : "/a");
    chains[1].append(depth == 0 ? "b" : "/b");
  }
  std::int64_t lines = 0;
  const std::string journal = folder_journal(
      kStaging, [&](unsigned n) { return chains[n % 2] + "/x"; }, lines);
  settle_journal(
      state, "deep", journal,
      [&](const fs::path& dir) {
        fs::create_directories(dir / kStaging);
        for (const std::string& chain : chains) {
          fs::create_directories(dir / chain);
          vq_test::write_zip(dir / chain / "eigen", {});  // not empty: it stays
        }
      },
      updater::Settled::RolledBack);
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_SettleDeepFolders)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// As many file lines as a package has entries, each naming a file as deep below the install
// folder as a name may go, which the missing staging folder cannot take back.
void BM_SettleDeepFiles(benchmark::State& state) {
  std::string deep;
  while (deep.size() + 2 + std::string_view("vantorquel").size() <= 1024) deep += "a/";
  std::string journal = "vantorquel-installation 1\nstaging " + kStaging + "\n";
  for (std::size_t n = 0; n < updater::kMaxPackageEntries; ++n) {
    journal.append("datei neu ").append(deep) += "vantorquel\n";
  }
  settle_journal(
      state, "deepfiles", journal,
      [&](const fs::path& dir) {
        fs::create_directories(dir / deep);
        vq_test::write_zip(dir / deep / "vantorquel", {});
      },
      updater::Settled::Kept);
  state.counters["lines"] = static_cast<double>(updater::kMaxPackageEntries);
}
BENCHMARK(BM_SettleDeepFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// A journal whose saved original is a sparse file of 64 GiB where a small one was recorded.
void BM_SettleSparseOriginal(benchmark::State& state) {
  const std::string id = "5:" + engine::platform::sha256_hex("ALT A");
  const std::string journal = "vantorquel-installation 3\nstaging " + kStaging +
                              "\ndatei ersetzt " + id + " " + id + " a.txt\n";
  settle_journal(
      state, "sparse", journal,
      [](const fs::path& dir) {
        fs::create_directories(dir / kStaging);
        vq_test::write_zip(dir / "a.txt", {});
        vq_test::write_zip(dir / kStaging / "original-0", {});
        fs::resize_file(dir / kStaging / "original-0", std::uintmax_t{64} << 30);
      },
      updater::Settled::Kept);
}
BENCHMARK(BM_SettleSparseOriginal)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
