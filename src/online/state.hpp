#pragma once
// The resource of the web-server features, and the messages of the update workers that it
// holds. Workers share nothing with the game but their channel (and the download's progress
// counter); only the system that owns this resource takes their results, without blocking.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/platform/channel.hpp"
#include "online/lobby.hpp"

namespace online {

// A newer version offered by the web server's manifest.
struct UpdateOffer {
  std::string version;
  std::string notes;
  std::string file;    // a package name: ASCII letters, digits, "-", "." and "_"
  std::string sha256;  // 64 characters, lower case
  std::uint64_t size = 0;

  bool operator==(const UpdateOffer&) const = default;
};

struct UpdateCheckResult {
  enum class Kind { Offer, NoNewer, Failed };
  Kind kind = Kind::NoNewer;
  UpdateOffer offer;  // for Offer
  std::string error;  // for Failed: why the manifest could not be read
};

struct DownloadResult {
  std::optional<std::filesystem::path> path;  // the verified package under its final name
  std::string error;                          // otherwise, for the user
};

// Per mille of the expected length; only the worker writes it, and never downwards.
using DownloadProgress = std::atomic<std::uint32_t>;

struct UpdateDownload {
  std::shared_ptr<DownloadProgress> progress;
  engine::platform::Receiver<DownloadResult> result;
};

// The running listing worker of this host's game.
struct ListingHandle {
  std::shared_ptr<ListingInfo> info;
  StopFlag stop;
  engine::platform::Receiver<std::string> status;
};

struct OnlineState {
  // Present exactly while a lobby list request runs.
  std::optional<engine::platform::Receiver<LobbyListResult>> lobby_list;
  // Present exactly while an update check runs.
  std::optional<engine::platform::Receiver<UpdateCheckResult>> update_check;
  // The update dialog's online line; empty until the first check or download starts.
  std::string update_status;
  std::optional<UpdateOffer> update_offer;
  // The version the main menu's UPDATES button names: set by an offer, cleared only when the
  // server says there is nothing newer (a finished download keeps it).
  std::optional<std::string> update_hint;
  // Present exactly while this host's game is announced in the internet lobby.
  std::optional<ListingHandle> listing;
  // Present exactly while a download runs.
  std::optional<UpdateDownload> update_download;
  float lobby_poll_timer = 0.0f;  // seconds until the next lobby list request may start
  // The "updates" developer scene waits this long before it starts a download again.
  float download_retry_timer = 0.0f;
  bool startup_check_done = false;
};

}  // namespace online
