#include "engine/platform/process.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace engine::platform {

Result<std::filesystem::path> current_exe() {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return Error{ec.message()};
  return path;
}

const Result<std::filesystem::path>& startup_exe() {
  static const Result<std::filesystem::path> path = current_exe();
  return path;
}

std::vector<std::string> process_args() {
  // The kernel keeps the original argument vector, each argument ended by a NUL.
  std::vector<std::string> args;
  const int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return args;
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  std::size_t start = 0;
  bool first = true;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\0', start);
    if (end == std::string::npos) end = bytes.size();
    if (!first) args.emplace_back(bytes, start, end - start);
    first = false;
    start = end + 1;
  }
  return args;
}

Status spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::filesystem::path& working_dir) {
  // Everything the children touch is prepared before fork: after fork only async-signal-safe
  // calls are allowed in a threaded program.
  const std::string program_text = program.string();
  const std::string dir_text = working_dir.string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program_text.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const bool search_path = program_text.find('/') == std::string::npos;

  // The grandchild reports a failed chdir or exec through this pipe; a successful exec closes
  // it (close-on-exec), which the parent reads as success.
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return Error{os_error_text(errno)};

  const pid_t child = ::fork();
  if (child < 0) {
    const int err = errno;
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    return Error{os_error_text(err)};
  }
  if (child == 0) {
    // The middle process exits at once, so the program is adopted by init and never becomes
    // a zombie of ours.
    ::close(pipe_fds[0]);
    if (::fork() != 0) ::_exit(0);
    int err = 0;
    if (!dir_text.empty() && ::chdir(dir_text.c_str()) != 0) {
      err = errno;
    } else {
      if (search_path) {
        ::execvp(argv[0], argv.data());
      } else {
        ::execv(argv[0], argv.data());
      }
      err = errno;
    }
    [[maybe_unused]] const ssize_t ignored = ::write(pipe_fds[1], &err, sizeof err);
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t n;
  do {
    n = ::read(pipe_fds[0], &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  ::close(pipe_fds[0]);
  if (n == static_cast<ssize_t>(sizeof err)) return Error{os_error_text(err)};
  return Ok{};
}

Status open_folder(const std::filesystem::path& folder) {
#ifdef _WIN32
  return spawn_detached("explorer", {folder.string()}, {});
#else
  return spawn_detached("xdg-open", {folder.string()}, {});
#endif
}

}  // namespace engine::platform
