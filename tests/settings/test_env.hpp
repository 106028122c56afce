#pragma once
// Environment for the settings tests: variables set for one test and restored after it, and a
// fresh APPDATA folder so that nothing touches the real data folder.
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

namespace settings_test {

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    set(value);
  }
  ~ScopedEnv() { set(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> old_;
};

// A new empty folder as APPDATA for the life of the object; removed afterwards.
class TempAppData {
 public:
  TempAppData() : dir_(make_dir()), env_("APPDATA", dir_.string()) {}
  ~TempAppData() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path data_dir() const { return dir_ / "Vantorquel"; }
  std::filesystem::path file() const { return data_dir() / "einstellungen.txt"; }

 private:
  static std::filesystem::path make_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vq_settings_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }
  std::filesystem::path dir_;
  ScopedEnv env_;
};

}  // namespace settings_test
