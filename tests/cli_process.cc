#include "tests/cli_process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/test_text.h"

namespace hankaku {
namespace {

constexpr Identity kNobody{65534, 65534};

bool DropsPrivileges(RunAs as) { return as == RunAs::kUnprivileged && geteuid() == 0; }

// The user nobody may not reach the build tree (a checkout beneath /root,
// say), so an unprivileged run executes a copy that anyone may run.
const std::string& UnprivilegedCli() {
  static const TempTree folder;
  static const std::string copy = [] {
    const std::string path = folder.Path("hankaku-cli");
    std::filesystem::copy_file(HANKAKU_CLI, path);
    if (chmod(folder.root().c_str(), 0755) != 0 || chmod(path.c_str(), 0755) != 0) {
      throw std::runtime_error("cannot make the copy of hankaku-cli executable");
    }
    return path;
  }();
  return copy;
}

// Starts hankaku-cli with `arguments`, its standard output and error on the
// descriptors given (which the child then owns copies of).
pid_t Start(const std::vector<std::string>& arguments, int out_fd, int err_fd, RunAs as,
            const Environment& environment = {}) {
  const std::string& state_home = StateHome(as);
  const std::string program = DropsPrivileges(as) ? UnprivilegedCli() : HANKAKU_CLI;
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    setenv("XDG_STATE_HOME", state_home.c_str(), 1);
    for (const auto& [name, value] : environment) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    if (DropsPrivileges(as) &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody.gid) != 0 || setuid(kNobody.uid) != 0)) {
      _exit(126);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

int Wait(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  return status;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace

const std::string& StateHome(RunAs as) {
  static const TempTree caller_home;
  static const TempTree unprivileged_home;
  if (!DropsPrivileges(as)) return caller_home.root();
  static const bool given = [] {
    unprivileged_home.GiveTo(kNobody.uid, kNobody.gid);
    return true;
  }();
  (void)given;
  return unprivileged_home.root();
}

std::string JournalFolder(RunAs as) { return StateHome(as) + "/hankaku"; }

Identity UnprivilegedIdentity() {
  return geteuid() == 0 ? kNobody : Identity{geteuid(), getegid()};
}

CliResult RunCli(const std::vector<std::string>& arguments, RunAs as,
                 const Environment& environment) {
  TempTree capture;
  const std::string out = capture.Path("out");
  const std::string err = capture.Path("err");
  const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const pid_t child = Start(arguments, out_fd, err_fd, as, environment);
  close(out_fd);
  close(err_fd);
  const int status = Wait(child);
  return CliResult{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
}

CliResult RunCliOn(const TempTree& tree, std::vector<std::string> options, RunAs as,
                   const Environment& environment) {
  options.push_back(tree.root());
  CliResult result = RunCli(options, as, environment);
  ReplaceAll(result.out, tree.root(), "R");
  ReplaceAll(result.err, tree.root(), "R");
  return result;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

CliProcess::CliProcess(const std::vector<std::string>& arguments) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_ = Start(arguments, pipe_fds[1], null_fd, RunAs::kCaller);
  close(pipe_fds[1]);
  close(null_fd);
  out_ = pipe_fds[0];
}

CliProcess::~CliProcess() {
  if (pid_ > 0) Kill();
  if (out_ >= 0) close(out_);
}

size_t CliProcess::Skip(size_t bytes) {
  char buffer[4096];
  size_t read_so_far = 0;
  while (read_so_far < bytes) {
    const ssize_t n = read(out_, buffer, std::min(sizeof buffer, bytes - read_so_far));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    read_so_far += static_cast<size_t>(n);
  }
  return read_so_far;
}

int CliProcess::Kill() {
  kill(pid_, SIGKILL);
  const int status = Wait(pid_);
  pid_ = -1;
  close(out_);
  out_ = -1;
  return status;
}

int CliProcess::CloseOutputAndWait() {
  close(out_);
  out_ = -1;
  const int status = Wait(pid_);
  pid_ = -1;
  return status;
}

}  // namespace hankaku
