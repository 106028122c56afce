#pragma once
// The online update check and download: workers that ask the web server's manifest for a newer
// version and fetch the offered package with a SHA-256 check, and their starters. Updates travel
// only over https (plain http only to this machine, for tests and a local server), and a
// downloaded file becomes a package under its final name only once its digest matched.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/platform/channel.hpp"
#include "engine/platform/http.hpp"
#include "online/state.hpp"

namespace updater {

// Nothing when updates may be fetched from `url`: an https address, or an http one whose host
// is 127.0.0.1, ::1 or localhost. Otherwise the reason, for the status line.
std::optional<std::string> update_address_refusal(std::string_view url);

// The online agent's settings for update requests to `base`: only https, and redirects only
// to addresses that update_address_refusal accepts.
engine::platform::HttpConfig update_http_config(std::string_view base);

// What the manifest "latest.txt" offers: an offer for this platform newer than the running
// program, whose file name is a package name, or NoNewer.
online::UpdateCheckResult interpret_manifest(std::string_view body);

// Fetches and interprets "{base}/updates/latest.txt".
online::UpdateCheckResult check_for_update(const std::string& base);

// The worker's body: checks against server_base_url and sends the one result.
void check_updates_thread(engine::platform::Sender<online::UpdateCheckResult> sender);

// Starts a check unless one runs; the status line says so.
void spawn_update_check(online::OnlineState& state);

struct DownloadLimits {
  std::uint64_t max_body = 419430400;  // bytes read at most; a longer body fails its digest
  long stall_timeout_ms = 30000;       // no byte for this long ends the download
};

// Fetches "{base}/updates/{offer.file}" into "{updates_dir}/{file}.part" while hashing it, and
// moves it to "{updates_dir}/{file}" when its digest is the offer's.
online::DownloadResult download_update(const std::string& base, const online::UpdateOffer& offer,
                                       const std::filesystem::path& updates_dir,
                                       online::DownloadProgress& progress,
                                       const DownloadLimits& limits = {});

// The worker's body: downloads into the data folder's "updates" folder and sends the result.
void download_update_thread(engine::platform::Sender<online::DownloadResult> sender,
                            online::UpdateOffer offer,
                            std::shared_ptr<online::DownloadProgress> progress);

// Starts the download of the current offer, unless there is none or one runs.
void spawn_update_download(online::OnlineState& state);

// The error's own description.
std::string io_error_text(const std::error_code& error);

}  // namespace updater
