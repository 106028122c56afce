/*
 * Checks the path of the running program, its argument list and the detached start of another
 * program. A detached child is not waited for, so the spawn test learns of its work by polling for
 * the file it writes.
 */
#include "engine/platform/process.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/platform/files.hpp"

namespace pf = engine::platform;
namespace fs = std::filesystem;

namespace {

TEST(Process, CurrentExeIsThisTestProgram) {
  auto exe = pf::current_exe();
  ASSERT_TRUE(exe.ok());
  EXPECT_EQ(exe->filename(), "vq_tests_platform");
}

TEST(Process, ArgumentsAreThoseThisProgramWasStartedWith) {
  // GoogleTest keeps the original command line, whatever options it took from it.
  std::vector<std::string> original = ::testing::internal::GetArgvs();
  ASSERT_FALSE(original.empty());
  // process_args leaves out the program's own name, so the first entry is dropped before
  // comparing.
  original.erase(original.begin());
  EXPECT_EQ(pf::process_args(), original);
}

TEST(Process, SpawnRunsWithArgumentsAndFolderWithoutAShell) {
  const fs::path dir = fs::temp_directory_path() / ("vq_spawn_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The argument holds shell syntax that must reach the program untouched.
  const std::string arg = "a b; echo böse > hacked";
  // After the script, "sh" becomes $0 and arg becomes $1. The relative out.txt also proves the
  // working folder.
  ASSERT_TRUE(
      pf::spawn_detached("/bin/sh", {"-c", "printf '%s' \"$1\" > out.txt", "sh", arg}, dir).ok());
  std::optional<std::string> out;
  for (int i = 0; i < 200 && !out; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (fs::exists(dir / "out.txt")) {
      auto read = pf::read_file(dir / "out.txt");
      // The shell creates out.txt empty before printf fills it, so only the full length counts as
      // finished.
      if (read.bytes && read.bytes->size() == arg.size()) out = read.bytes;
    }
  }
  EXPECT_EQ(out, arg);
  EXPECT_FALSE(fs::exists(dir / "hacked"));

  const pf::Status missing = pf::spawn_detached(dir / "gibt-es-nicht", {}, dir);
  ASSERT_FALSE(missing.ok());
  EXPECT_FALSE(missing.error().text.empty());
  // The program exists and only the folder is missing; that too must reach the caller as an error.
  EXPECT_FALSE(pf::spawn_detached("/bin/true", {}, dir / "fehlt").ok());
  fs::remove_all(dir);
}

}  // namespace
