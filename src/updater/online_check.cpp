/*
 * Asks the update server for its manifest and fetches the offered package, each on a detached
 * thread whose single result comes back through a channel kept in the online state. A manifest
 * becomes an offer once its file name, digest length and version pass; the download then streams
 * through the part file, which hashes and writes the same bytes, and a matching digest earns the
 * final name. The address rule is applied before the first request and, for a local http base, to
 * redirects as well.
 */
#include "updater/online_check.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <vector>

#include "engine/platform/sha256.hpp"
#include "online/web.hpp"
#include "settings/settings.hpp"
#include "updater/packages.hpp"
#include "updater/text.hpp"
#include "util/parse.hpp"
#include "util/unicode.hpp"
#include "util/version.hpp"

namespace updater {

namespace fs = std::filesystem;
namespace pf = engine::platform;
using online::DownloadResult;
using online::UpdateCheckResult;
using online::UpdateOffer;

namespace {

// The host of an absolute address, without user information, port or brackets; nothing when
// the address has no "scheme://".
std::optional<std::string> url_host(std::string_view url, std::string& scheme) {
  const std::size_t sep = url.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  // Set before the host is examined, because update_http_config reads the scheme and ignores the
  // result.
  scheme = ascii_lower(url.substr(0, sep));
  std::string_view rest = url.substr(sep + 3);
  // The path must go before the search for '@', or an '@' inside the path would be taken for the
  // end of user information.
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) {
    rest.remove_prefix(at + 1);
  }
  // An IPv6 host contains colons itself, so it is taken from its brackets before the port is cut
  // at the first colon: "[::1]:8080" gives "::1".
  if (rest.starts_with('[')) {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return std::string(rest.substr(1, close - 1));
  }
  return ascii_lower(rest.substr(0, rest.find(':')));
}

// The name rule looks only at the beginning and the end, so "vantorquel-update/../x.zip" would
// pass it; the character list is what keeps separators out of a path built from the name.
bool is_package_file(std::string_view file) {
  if (file.empty()) return false;
  const bool charset = std::all_of(file.begin(), file.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
  });
  return charset && is_package_file_name(file);
}

// One leading '+' is accepted; a minus, a second sign or unreadable text gives 0. That is harmless
// to the download, which uses the size for its progress only and raises it to at least 1.
std::uint64_t parse_size(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.starts_with('+') || text.starts_with('-')) return 0;
  return util::parse_int<std::uint64_t>(text).value_or(0);
}

// Pieces count from 0: in "a.zip | AB | 12" index 1 gives "AB". A missing piece comes back empty,
// which interpret_manifest then refuses as a name or digest and reads as size 0.
std::string trimmed_piece(std::string_view value, int index) {
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) {
    const std::size_t bar = value.find('|', start);
    if (bar == std::string_view::npos) return {};
    start = bar + 1;
  }
  std::size_t end = value.find('|', start);
  if (end == std::string_view::npos) end = value.size();
  return std::string(util::trim_white_space(value.substr(start, end - start)));
}

}  // namespace

// An empty host is refused even with https. The local hosts are compared whole, so
// "localhost.example.org" does not pass over http.
std::optional<std::string> update_address_refusal(std::string_view url) {
  std::string scheme;
  const auto host = url_host(url, scheme);
  if (host && !host->empty()) {
    if (scheme == "https") return std::nullopt;
    if (scheme == "http" && (*host == "127.0.0.1" || *host == "::1" || *host == "localhost")) {
      return std::nullopt;
    }
  }
  return "unsichere Adresse " + std::string(url) + " – Updates nur über https";
}

pf::HttpConfig update_http_config(std::string_view base) {
  pf::HttpConfig config = online::online_http_config();
  std::string scheme;
  url_host(base, scheme);
  if (scheme == "https") {
    // Restricting the protocol here also covers what a redirect leads to, so this branch needs no
    // check of its own.
    config.protocols = pf::HttpProtocols::HttpsOnly;
  } else {
    // A local server may send its client on to another local address or to https.
    config.allow_redirect = [](const std::string& target) {
      return !update_address_refusal(target).has_value();
    };
  }
  return config;
}

// Judges only after the last line, so the keys may come in any order; a repeated key overwrites
// the earlier one and lines for other platforms are skipped.
UpdateCheckResult interpret_manifest(std::string_view body) {
  std::string version;
  std::string notes;
  UpdateOffer offer;
  online::ReplyLines lines{body};
  const std::string platform(util::kPlatformWord);
  while (const auto pair = online::next_key_value(lines)) {
    const auto& [key, value] = *pair;
    if (key == "version") {
      version = value;
    } else if (key == "hinweise") {
      notes = value;
    } else if (key == platform) {
      offer.file = trimmed_piece(value, 0);
      // Lower case, because download_update compares it as text with the digest it computes. Only
      // the length is checked below; 64 characters that are not hexadecimal would simply never
      // match.
      offer.sha256 = ascii_lower(trimmed_piece(value, 1));
      offer.size = parse_size(trimmed_piece(value, 2));
    }
  }
  // A name that the scan would not list could be fetched and verified but never installed.
  if (!is_package_file(offer.file) || offer.sha256.size() != 64 ||
      !is_newer_than_installed(version)) {
    // A manifest without a usable line for this platform gives the same answer as one that is up
    // to date, with no error text.
    return {UpdateCheckResult::Kind::NoNewer, {}, {}};
  }
  offer.version = std::move(version);
  offer.notes = std::move(notes);
  return {UpdateCheckResult::Kind::Offer, std::move(offer), {}};
}

UpdateCheckResult check_for_update(const std::string& base) {
  const auto failed = [](std::string text) {
    return UpdateCheckResult{UpdateCheckResult::Kind::Failed, {}, std::move(text)};
  };
  // Must come before the agent is set up: update_http_config looks at the scheme alone and leaves
  // judging the base address to its callers.
  if (auto refusal = update_address_refusal(base)) return failed(std::move(*refusal));
  const std::string url = base + "/updates/latest.txt";
  pf::HttpAgent agent(update_http_config(base));
  auto response = agent.get(url);
  if (!response) return failed(online::client_failure_text(url, response.error()));
  if (response->status < 200 || response->status >= 300) {
    return failed(online::client_status_text(url, *response));
  }
  const auto text = pf::body_text(response->body, pf::HttpAgent::kDefaultMaxBody);
  if (!text) return failed("Antwort ist kein gültiger UTF-8-Text");
  return interpret_manifest(*text);
}

void check_updates_thread(pf::Sender<UpdateCheckResult> sender) {
  sender.send(check_for_update(online::server_base_url()));
}

void spawn_update_check(online::OnlineState& state) {
  // The stored receiver doubles as the mark of a running check, so a second one cannot start while
  // it is there.
  if (state.update_check) return;
  auto [sender, receiver] = pf::channel<UpdateCheckResult>();
  // The thread owns its sender and touches nothing of the state, which is why it can be detached.
  std::thread(check_updates_thread, std::move(sender)).detach();
  state.update_check = std::move(receiver);
  state.update_status = "Suche online nach Updates …";
}

std::string io_error_text(const std::error_code& error) {
  return error.message();
}

namespace {

// The part file: written in 64 KiB pieces through the digest.
class PartFile {
 public:
  // Covers the early returns of download_update; after finish the descriptor is already -1 and
  // nothing is closed twice.
  ~PartFile() { close(); }
  bool open(const fs::path& path) {
    // O_TRUNC discards what an earlier, broken-off download left under the same name.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) error_ = pf::os_error_text(errno);
    return fd_ >= 0;
  }
  bool is_open() const { return fd_ >= 0; }
  // Takes bytes until the buffer is full, then hashes and writes it.
  bool add(const std::uint8_t* data, std::size_t n) {
    while (n > 0) {
      // With 60000 bytes waiting and 10000 arriving, 5536 fill the buffer and are flushed, and the
      // other 4464 start the next piece. A successful flush empties the buffer, so each round has
      // room and the loop ends.
      const std::size_t take = std::min(n, buffer_.size() - used_);
      std::copy_n(data, take, buffer_.begin() + static_cast<std::ptrdiff_t>(used_));
      used_ += take;
      data += take;
      n -= take;
      if (used_ == buffer_.size() && !flush()) return false;
    }
    return true;
  }
  bool flush() {
    // Hashed before writing, and used_ is reset only on success: after a failure another flush
    // would hash the same bytes twice, so the caller has to give up then.
    digest_.update(std::span<const std::uint8_t>(buffer_.data(), used_));
    std::size_t done = 0;
    while (done < used_) {
      const ssize_t w = ::write(fd_, buffer_.data() + done, used_ - done);
      if (w < 0) {
        if (errno == EINTR) continue;
        error_ = pf::os_error_text(errno);
        return false;
      }
      // write may take fewer bytes than asked for; the loop goes on from where it stopped.
      done += static_cast<std::size_t>(w);
    }
    used_ = 0;
    return true;
  }
  // Flushes the rest, syncs and closes; false with error() on failure.
  bool finish() {
    bool ok = flush();
    if (ok && ::fsync(fd_) != 0) {
      error_ = pf::os_error_text(errno);
      ok = false;
    }
    // Closes even after a failure, but keeps the first error's text.
    if (::close(fd_) != 0 && ok) {
      error_ = pf::os_error_text(errno);
      ok = false;
    }
    fd_ = -1;
    return ok;
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Covers flushed bytes only, so finish has to run first: a partly filled buffer is not in the
  // digest yet.
  std::string digest_hex() { return digest_.finish_hex(); }
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(65536);
  std::size_t used_ = 0;
  pf::Sha256 digest_;
  std::string error_;
};

DownloadResult download_failed(std::string text) {
  return DownloadResult{std::nullopt, std::move(text)};
}

}  // namespace

DownloadResult download_update(const std::string& base, const UpdateOffer& offer,
                               const fs::path& updates_dir, online::DownloadProgress& progress,
                               const DownloadLimits& limits) {
  std::error_code ec;
  fs::create_directories(updates_dir, ec);
  if (ec) return download_failed(io_error_text(ec));
  // The check admits only such names; a name with a separator must never reach a path.
  if (!is_package_file(offer.file)) return download_failed("ungültiger Dateiname " + offer.file);
  if (auto refusal = update_address_refusal(base)) return download_failed(std::move(*refusal));
  const fs::path final_path = updates_dir / offer.file;
  const fs::path part_path = updates_dir / (offer.file + ".part");
  const std::string url = base + "/updates/" + offer.file;

  pf::HttpConfig config = update_http_config(base);
  // A large package on a slow line must not fail for its length, only for silence.
  config.overall_timeout_ms = 0;
  config.stall_timeout_ms = limits.stall_timeout_ms;
  pf::HttpAgent agent(std::move(config));

  PartFile part;
  // The sink divides by this, so it is 1 at the start and on_headers keeps it at 1 or more.
  std::uint64_t expected = 1;
  std::uint64_t received = 0;
  bool capped = false;
  bool write_failed = false;
  const auto on_headers = [&](const pf::HttpResponse& response) {
    expected = offer.size;
    if (const auto length = response.header("content-length")) {
      std::string_view digits = *length;
      if (digits.starts_with('+')) digits.remove_prefix(1);
      // The announced length takes precedence over the manifest's size, which stays when the
      // header is missing or unreadable.
      if (const auto n = util::parse_int<std::uint64_t>(digits)) expected = *n;
    }
    expected = std::max<std::uint64_t>(expected, 1);
    part.open(part_path);
  };
  const auto sink = [&](std::span<const std::uint8_t> bytes) {
    if (!part.is_open()) return false;
    // Cannot wrap below zero, since no more than the room is ever taken. With 400 bytes of room
    // and 1000 arriving, 400 are kept and the cap is reached.
    const std::uint64_t room = limits.max_body - received;
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(room, bytes.size()));
    if (!part.add(bytes.data(), take)) {
      write_failed = true;
      return false;
    }
    received += take;
    // In thousandths: 250 of 1000 bytes store 250. A body longer than expected stays at 1000.
    // Relaxed order is enough because the result itself travels through the channel.
    progress.store(
        static_cast<std::uint32_t>(std::min<std::uint64_t>(received * 1000 / expected, 1000)),
        std::memory_order_relaxed);
    if (received == limits.max_body) {
      capped = true;  // the rest is not read; the digest decides
      return false;
    }
    return true;
  };
  auto response = agent.get_stream(url, on_headers, sink);
  // Local failures are reported first: they make the sink stop the transfer, and the agent's error
  // would hide the real cause.
  if (!part.is_open() && !part.error().empty()) return download_failed(part.error());
  if (write_failed) return download_failed(part.error());
  // Reaching the cap also stops the transfer, but is no failure yet: a body of exactly max_body
  // bytes can still match its digest.
  if (!response && !capped)
    return download_failed(online::client_failure_text(url, response.error()));
  if (response && (response->status < 200 || response->status >= 300)) {
    return download_failed(online::client_status_text(url, *response));
  }
  // Reached without an open file only when on_headers did not run; an empty file is then made and
  // judged by its digest like any other.
  if (!part.is_open() && !part.open(part_path)) return download_failed(part.error());
  if (!part.finish()) return download_failed(part.error());

  if (part.digest_hex() != offer.sha256) {
    fs::remove(part_path, ec);
    return download_failed("Prüfsumme stimmt nicht – Download verworfen");
  }
  // The outcome of the removal does not matter, as usually there is no such file; rename sets ec
  // anew. Until then the name ends in ".part", which the package scan does not list.
  fs::remove(final_path, ec);
  fs::rename(part_path, final_path, ec);
  if (ec) return download_failed(io_error_text(ec));
  return DownloadResult{final_path, {}};
}

void download_update_thread(pf::Sender<DownloadResult> sender, UpdateOffer offer,
                            std::shared_ptr<online::DownloadProgress> progress) {
  // The same folder is among those of package_folders, so the finished package is found by the
  // next scan.
  const fs::path updates_dir = settings::settings_file_path().parent_path() / "updates";
  sender.send(download_update(online::server_base_url(), offer, updates_dir, *progress));
}

void spawn_update_download(online::OnlineState& state) {
  if (!state.update_offer || state.update_download) return;
  auto progress = std::make_shared<online::DownloadProgress>(0);
  auto [sender, receiver] = pf::channel<DownloadResult>();
  // The thread gets its own copy of the offer and a share of the progress counter, so both outlive
  // a state that is dropped or changed meanwhile.
  std::thread(download_update_thread, std::move(sender), *state.update_offer, progress).detach();
  state.update_download = online::UpdateDownload{std::move(progress), std::move(receiver)};
}

}  // namespace updater
