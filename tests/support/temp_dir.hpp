#pragma once
// A fresh folder for one test, named after the test and the process, removed afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace vq_test {

class TempDir {
 public:
  TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            ("vq-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
             std::to_string(::getpid()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The whole file as bytes; empty when it cannot be read. Read into room for the file's size:
// a string stream doubles and copies its buffer as it grows, which for a program of the
// sanitizer build (over 100 MB) costs seconds of copying and page faults per read.
inline std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes;
  std::error_code unknown;
  if (const auto size = std::filesystem::file_size(file, unknown); !unknown) bytes.reserve(size);
  std::array<char, 65536> buffer;
  while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) {
    bytes.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
  }
  return bytes;
}

// Writes `bytes` to `file`, creating its folder.
inline void write_text(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// Everything below `root`, by path relative to it: each file with its bytes, each folder with
// "<ordner>". Two equal listings are two equal folder trees.
inline std::map<std::string, std::string> folder_listing(const std::filesystem::path& root) {
  std::map<std::string, std::string> listing;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = e.path().lexically_relative(root).string();
    listing[name] = e.is_directory() ? "<ordner>" : read_text(e.path());
  }
  return listing;
}

}  // namespace vq_test
