#pragma once
// Starting a program of the build as a child process of a test: no shell, an environment of
// the test's own, and the standard streams in files that the test reads afterwards.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace vq_test {

// The test's own project folder as the child's asset root: CTest gives every test
// VANTORQUEL_MANIFEST_DIR, and a build folder outside the repository holds no fonts for the
// search from the executable to find. Nothing is added when `env` names an asset root of its
// own or the test was given none.
inline void pass_asset_root(std::vector<std::string>& env) {
  for (const std::string& e : env) {
    if (e.starts_with("VANTORQUEL_ASSET_ROOT=") || e.starts_with("VANTORQUEL_MANIFEST_DIR=")) {
      return;
    }
  }
  if (const char* dir = std::getenv("VANTORQUEL_MANIFEST_DIR")) {
    env.push_back(std::string("VANTORQUEL_MANIFEST_DIR=") + dir);
  }
}

// Runs `args[0]` with `args` and exactly `env` (with the test's asset root passed on, see
// above), reading nothing, writing its standard output to `out` and its error output to `err`,
// in `working_dir` when one is given. The child's process id, or -1 when no child could be
// made; a child that cannot set itself up ends with 126, one whose program does not start with
// 127.
inline pid_t start_child(std::vector<std::string> args, std::vector<std::string> env,
                         const std::filesystem::path& out, const std::filesystem::path& err,
                         const std::filesystem::path& working_dir = {}) {
  pass_asset_root(env);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // Made before the fork: the child only calls what is safe between fork and exec.
  const std::string out_path = out.string();
  const std::string err_path = err.string();
  const std::string cwd = working_dir.string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int o = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = ::open("/dev/null", O_RDONLY);
    if (o < 0 || e < 0 || in < 0 || (!cwd.empty() && ::chdir(cwd.c_str()) != 0)) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

}  // namespace vq_test
