#include "tests/cli_process.h"

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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
    // The folder needs the mode as well as the file: without search permission on it, another user
    // cannot reach the copy.
    if (chmod(folder.root().c_str(), 0755) != 0 || chmod(path.c_str(), 0755) != 0) {
      throw std::runtime_error("cannot make the copy of hankaku-cli executable");
    }
    return path;
  }();
  return copy;
}

// The environment of a child: the state folder, messages in English whatever
// the language of the user running the tests, and the catalogs of this build
// for a test that asks for another language; then what the test sets.
void SetEnvironment(const std::string& state_home, const Environment& environment) {
  setenv("XDG_STATE_HOME", state_home.c_str(), 1);
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) unsetenv(name);
  setenv("LANG", "C", 1);
  setenv("HANKAKU_LOCALEDIR", HANKAKU_BUILD_LOCALEDIR, 1);
  for (const auto& [name, value] : environment) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
}

// Starts `program` (hankaku-cli unless given) with `arguments`, its standard
// output and error on the descriptors given (which the child then owns
// copies of).
pid_t Start(const std::vector<std::string>& arguments, int out_fd, int err_fd, RunAs as,
            const ChildSetup& setup, std::string program = {}) {
  const std::string& state_home = StateHome(as);
  if (program.empty()) program = DropsPrivileges(as) ? UnprivilegedCli() : HANKAKU_CLI;
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    SetEnvironment(state_home, setup.environment);
    if (!setup.current_folder.empty() && chdir(setup.current_folder.c_str()) != 0) _exit(125);
    // The stop signals as a shell's foreground job gets them, whatever the
    // test's own runner ignores; then those the test ignores.
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) signal(signal_number, SIG_DFL);
    for (const int signal_number : setup.ignored_signals) signal(signal_number, SIG_IGN);
    if (setup.nonblocking_out &&
        fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK) != 0) {
      _exit(125);
    }
    // A limit on descriptors means something only against a known set of
    // open ones: the standard streams and those asked for, nothing that the
    // test's own parent left open.
    const bool counts_descriptors =
        setup.inherited_descriptors > 0 ||
        std::any_of(setup.limits.begin(), setup.limits.end(),
                    [](const auto& limit) { return limit.first == RLIMIT_NOFILE; });
    if (counts_descriptors) close_range(3, ~0u, 0);
    for (int i = 0; i < setup.inherited_descriptors; ++i) {
      if (dup(STDERR_FILENO) < 0) _exit(125);
    }
    for (const auto& [resource, value] : setup.limits) {
      const rlimit limit{value, value};
      if (setrlimit(resource, &limit) != 0) _exit(125);
    }
    const Identity identity = setup.identity.value_or(kNobody);
    if (DropsPrivileges(as) &&
        (setgroups(0, nullptr) != 0 || setgid(identity.gid) != 0 || setuid(identity.uid) != 0)) {
      _exit(126);
    }
    for (const int fd : setup.closed) close(fd);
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
  // Runs once, at the first run that drops privileges, so that nobody can write its journals
  // there.
  static const bool given = [] {
    unprivileged_home.GiveTo(kNobody.uid, kNobody.gid);
    return true;
  }();
  (void)given;
  return unprivileged_home.root();
}

std::string JournalFolder(RunAs as) { return StateHome(as) + "/hankaku"; }

Identity UnprivilegedIdentity() {
  // Tests the same condition as DropsPrivileges(), so a tree given to this identity belongs to the
  // user the run really has.
  return geteuid() == 0 ? kNobody : Identity{geteuid(), getegid()};
}

namespace {

// Runs `program` to its end, its output captured.
CliResult Run(const std::vector<std::string>& arguments, RunAs as, const ChildSetup& setup,
              const std::string& program = {}) {
  TempTree capture;
  const std::string out = setup.out_path.empty() ? capture.Path("out") : setup.out_path;
  const std::string err = capture.Path("err");
  const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const pid_t child = Start(arguments, out_fd, err_fd, as, setup, program);
  close(out_fd);
  close(err_fd);
  const int status = Wait(child);
  return CliResult{WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                   setup.out_path.empty() ? ReadFile(out) : std::string(), ReadFile(err)};
}

}  // namespace

CliResult RunCli(const std::vector<std::string>& arguments, RunAs as, const ChildSetup& setup) {
  return Run(arguments, as, setup);
}

CliResult RunOnTerminal(const std::vector<std::string>& arguments, const ChildSetup& setup) {
  std::vector<char*> argv{const_cast<char*>(HANKAKU_CLI)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int terminal;
  const std::string& state_home = StateHome();
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child < 0) throw std::runtime_error("forkpty failed");
  if (child == 0) {
    SetEnvironment(state_home, setup.environment);
    execv(argv[0], argv.data());
    _exit(127);
  }
  std::string seen;
  char buffer[4096];
  for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) seen.append(buffer, n);
  const int status = Wait(child);
  close(terminal);
  return CliResult{WIFEXITED(status) ? WEXITSTATUS(status) : -1, seen, ""};
}

CliResult RunPasted(const std::string& command, const ChildSetup& setup) {
  // The folder of the built hankaku-cli first in PATH, and a current folder
  // far from the tree, where a relative FOLDER would name something else.
  const std::string cli = HANKAKU_CLI;
  const char* path = std::getenv("PATH");
  const std::string search = cli.substr(0, cli.rfind('/')) + ":" + (path != nullptr ? path : "");
  return Run({"-c", "cd / && PATH=\"$0\" && " + command, search}, RunAs::kCaller, setup,
             "/bin/bash");
}

CliResult RunCliOn(const TempTree& tree, std::vector<std::string> options, RunAs as,
                   const ChildSetup& setup) {
  options.push_back(tree.root());
  CliResult result = RunCli(options, as, setup);
  ReplaceAll(result.out, tree.root(), "R");
  ReplaceAll(result.err, tree.root(), "R");
  return result;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // "a\n\nb" gives three lines and an empty text none; a last line cut off before its line end
  // still counts.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

CliProcess::CliProcess(const std::vector<std::string>& arguments, const ChildSetup& setup) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const int err_fd =
      open(capture_.Path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  pid_ = Start(arguments, pipe_fds[1], err_fd, RunAs::kCaller, setup);
  // While the parent held a writing end, Read() would never see the end of the output.
  close(pipe_fds[1]);
  close(err_fd);
  out_ = pipe_fds[0];
}

CliProcess::~CliProcess() {
  // Kill() also closes out_, so the next line matters only after Wait(), which leaves the pipe
  // open.
  if (pid_ > 0) Kill();
  if (out_ >= 0) close(out_);
}

std::string CliProcess::Read(size_t bytes) {
  char buffer[4096];
  std::string read_so_far;
  while (read_so_far.size() < bytes) {
    // Asks for no more than is still wanted, so the rest stays in the pipe and holds the child
    // back: for 5000 bytes, at most 4096 and then, if all came, 904.
    const ssize_t n = read(out_, buffer, std::min(sizeof buffer, bytes - read_so_far.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    read_so_far.append(buffer, static_cast<size_t>(n));
  }
  return read_so_far;
}

void CliProcess::AwaitHandlerOf(int signal_number) const {
  // /proc tells which signals a process catches, as a hexadecimal mask.
  const std::string status_path = "/proc/" + std::to_string(pid_) + "/status";
  for (;;) {
    std::ifstream status(status_path);
    for (std::string line; std::getline(status, line);) {
      // A process that has ended but was not waited for keeps its entry in /proc as a zombie;
      // without this check the loop would go on forever.
      if (line.starts_with("State:") && line.find('Z') != std::string::npos) {
        throw std::runtime_error("the process ended before it caught the signal");
      }
      // Signal n is bit n - 1 of the mask: SIGINT, 2, is caught when the mask has 0x2 set.
      if (line.starts_with("SigCgt:") &&
          ((std::stoull(line.substr(7), nullptr, 16) >> (signal_number - 1)) & 1) != 0) {
        return;
      }
    }
    if (!status.is_open() && errno == ENOENT) throw std::runtime_error("the process ended");
    usleep(1000);
  }
}

// Must come before the process is waited for: afterwards pid_ is -1, which kill() takes as every
// process the caller may signal.
void CliProcess::Signal(int signal_number) const { kill(pid_, signal_number); }

int CliProcess::Wait() {
  const int status = hankaku::Wait(pid_);
  pid_ = -1;
  return status;
}

std::string CliProcess::Err() const { return ReadFile(capture_.Path("err")); }

int CliProcess::Kill() {
  kill(pid_, SIGKILL);
  // A process that had already ended keeps its own exit status here, as SIGKILL no longer changes
  // it.
  const int status = hankaku::Wait(pid_);
  pid_ = -1;
  close(out_);
  out_ = -1;
  return status;
}

int CliProcess::CloseOutputAndWait() {
  // Closing comes before waiting: a child blocked on a full pipe would otherwise not end, whereas
  // now its write fails with SIGPIPE or EPIPE.
  close(out_);
  out_ = -1;
  const int status = hankaku::Wait(pid_);
  pid_ = -1;
  return status;
}

}  // namespace hankaku
