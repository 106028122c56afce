#include "main/entry.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "maps/builtin.hpp"
#include "maps/map_files.hpp"
#include "maps/map_text.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

TEST(ConsoleMode, OnlyWholeExactArgumentsCount) {
  using shell::ConsoleMode;
  const std::pair<std::vector<std::string_view>, ConsoleMode> cases[] = {
      {{}, ConsoleMode::None},
      {{"--karten-exportieren"}, ConsoleMode::ExportMaps},
      {{"x", "--karten-exportieren", "y"}, ConsoleMode::ExportMaps},
      {{"--Karten-exportieren"}, ConsoleMode::None},
      {{"--karten-exportieren=1"}, ConsoleMode::None},
      {{"karten-exportieren"}, ConsoleMode::None},
      {{" --karten-exportieren"}, ConsoleMode::None},
  };
  for (const auto& [args, mode] : cases) EXPECT_EQ(shell::console_mode(args), mode);
}

TEST(LeftoverExe, ExtensionBecomesOld) {
  EXPECT_EQ(shell::leftover_exe_path("/opt/vq/vantorquel"), fs::path("/opt/vq/vantorquel.old"));
  EXPECT_EQ(shell::leftover_exe_path("/opt/vq/vantorquel.exe"), fs::path("/opt/vq/vantorquel.old"));
}

struct ProcessRun {
  int code = -1;
  std::string out;
  std::string err;
};

class GameProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    vq_test::write_text(root_ / "assets" / "fonts" / "DejaVuSans.ttf", "font");
    fs::create_directories(root_ / "bin");
    exe_ = root_ / "bin" / "vantorquel";
    fs::copy_file(VQ_GAME_EXE, exe_);
  }

  // Starts the copied program with the temporary asset root and waits for it.
  ProcessRun run(const std::vector<std::string>& args, std::vector<std::string> env = {}) {
    const fs::path out = root_ / "stdout.txt";
    const fs::path err = root_ / "stderr.txt";
    env.push_back("VANTORQUEL_ASSET_ROOT=" + root_.string());
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    std::vector<char*> argv{const_cast<char*>(exe_.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(o, 1);
      ::dup2(e, 2);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ProcessRun result;
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = vq_test::read_text(out);
    result.err = vq_test::read_text(err);
    return result;
  }

  std::string expected_paths() const {
    std::string lines;
    for (const maps::MapDef& m : maps::builtin_maps()) {
      lines += (root_ / "maps" / (maps::map_file_stem(m.name) + ".vqmap")).string() + "\n";
    }
    return lines;
  }

  vq_test::TempDir temp_;
  const fs::path root_ = temp_.path();
  fs::path exe_;
};

TEST_F(GameProcess, ExportWritesEveryBuiltinMap) {
  vq_test::write_text(root_ / "bin" / "vantorquel.old", "replaced by an update");
  const ProcessRun first = run({"--karten-exportieren"});
  EXPECT_EQ(first.code, 0);
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(first.out, expected_paths());
  EXPECT_FALSE(fs::exists(root_ / "bin" / "vantorquel.old"));
  for (const maps::MapDef& m : maps::builtin_maps()) {
    const fs::path file = root_ / "maps" / (maps::map_file_stem(m.name) + ".vqmap");
    EXPECT_EQ(vq_test::read_text(file), maps::write_map_file(m)) << file;
  }
  // Each exported file takes its built-in map's place and writes the same text again.
  const auto builtin = maps::builtin_maps();
  const auto list = maps::load_map_list(root_ / "maps");
  ASSERT_EQ(list.size(), builtin.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(maps::write_map_file(list[i]), maps::write_map_file(builtin[i])) << builtin[i].name;
  }

  const ProcessRun again = run({"egal", "--karten-exportieren"});
  EXPECT_EQ(again.code, 0);
  EXPECT_EQ(again.out, first.out);
}

TEST_F(GameProcess, FailedMapIsReportedAndTheOthersAreWritten) {
  // A folder where Kreuzweg's file belongs makes that one save fail.
  fs::create_directories(root_ / "maps" / "kreuzweg.vqmap");
  const ProcessRun r = run({"--karten-exportieren"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err.rfind("Kreuzweg: Speichern fehlgeschlagen: ", 0), 0u) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
  std::string expected = expected_paths();
  const std::string kreuzweg = (root_ / "maps" / "kreuzweg.vqmap").string() + "\n";
  expected.erase(expected.find(kreuzweg), kreuzweg.size());
  EXPECT_EQ(r.out, expected);
}

TEST_F(GameProcess, WithoutConsoleOptionTheGameStarts) {
  // A video driver that does not exist keeps the window from opening: the game reports that
  // and ends with 1 instead of pretending success, and the console modes did not run.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"--Karten-exportieren"}, {"--karten-exportieren=1"}, {"karten-exportieren"}}) {
    const ProcessRun r =
        run(args, {"SDL_VIDEODRIVER=kein-treiber", "APPDATA=" + (root_ / "daten").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("Fenster konnte nicht geöffnet werden: ", 0), 0u) << r.err;
  }
  EXPECT_FALSE(fs::exists(root_ / "maps"));
  EXPECT_FALSE(fs::exists(root_ / "daten"));
}

TEST_F(GameProcess, TheRunningProgramNeverDeletesItself) {
  // An executable whose own extension is "old" is its own leftover name.
  const fs::path self = root_ / "bin" / "vantorquel.old";
  fs::rename(exe_, self);
  exe_ = self;
  const ProcessRun r = run({"--karten-exportieren"});
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(fs::exists(self));
}

}  // namespace
