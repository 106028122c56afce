#pragma once
// Lowers the process's file-size limit, and ignores the signal that a write past it raises,
// for as long as the object lives, so that a test can make a write fail part way for any user.
// The old limit and handler come back however the test ends; other tests of the process never
// see the lowered limit.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>

namespace vq_test {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    if (::getrlimit(RLIMIT_FSIZE, &old_limit_) != 0) return;
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_limit_;
    small.rlim_cur = std::min(bytes, old_limit_.rlim_cur);
    active_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    if (!active_) std::signal(SIGXFSZ, old_handler_);
  }
  ~FileSizeLimit() {
    if (!active_) return;
    ::setrlimit(RLIMIT_FSIZE, &old_limit_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  // Whether the limit is in force; tests that rely on it assert this.
  bool active() const { return active_; }

 private:
  rlimit old_limit_{};
  void (*old_handler_)(int) = SIG_DFL;
  bool active_ = false;
};

}  // namespace vq_test
