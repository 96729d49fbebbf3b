// Running the built hankaku-cli from a test: to its end with its output
// captured, or in the background with its standard output in a pipe, to be
// killed at a chosen point of its work.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/temp_tree.h"

namespace hankaku {

struct CliResult {
  int status;  // the exit status, or -1 when a signal ended the process
  std::string out;
  std::string err;
};

// Whom hankaku-cli runs as. Root may read and rename anything, so when the
// tests run as root (as they do in CI) an unprivileged run is made as the
// user nobody; otherwise the caller has no privilege to drop and it runs as
// the caller.
enum class RunAs { kCaller, kUnprivileged };

struct Identity {
  uid_t uid;
  gid_t gid;
};
// The user and group of an unprivileged run, to give a tree to.
Identity UnprivilegedIdentity();

// Variables to set (or, without a value, to unset) for one run.
using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The state folder that runs keep their journals in unless the environment
// given says otherwise: a temporary folder of this test process, one for
// each identity, so that no test writes into the home of the user running it.
const std::string& StateHome(RunAs as = RunAs::kCaller);
// Where the journals of the runs in StateHome() are.
std::string JournalFolder(RunAs as = RunAs::kCaller);

// The end of a run's summary line when its journal was kept, for a run on a
// tree shown as "R".
inline constexpr char kUndoHint[] = "; undo: hankaku-cli --undo 'R'";

// What a test changes in the process before hankaku-cli starts in it.
struct ChildSetup {
  // Resource limits (RLIMIT_NOFILE, RLIMIT_FSIZE, ...), soft and hard alike.
  std::vector<std::pair<int, rlim_t>> limits;
  // Standard output is set non-blocking, as an event loop may hand it out.
  bool nonblocking_out = false;
  // Descriptors left open for hankaku-cli, as a careless parent leaves them.
  // With these or an RLIMIT_NOFILE, they are all it has beside its standard
  // streams.
  int inherited_descriptors = 0;
  // A file to open as standard output (/dev/full, say) instead of one whose
  // content the result holds.
  std::string out_path;
  // Standard streams closed, as `>&-` closes them.
  std::vector<int> closed;
  // Applied after XDG_STATE_HOME is set to StateHome(), LANG to C (other
  // variables of the language unset) and HANKAKU_LOCALEDIR to the build's
  // catalogs.
  Environment environment;
  // The folder it starts in, when not the test's own.
  std::string current_folder;
  // Whom an unprivileged run runs as, when not the user nobody.
  std::optional<Identity> identity;
  // Signals it starts with ignored, as nohup or trap '' leaves them.
  std::vector<int> ignored_signals;
};

CliResult RunCli(const std::vector<std::string>& arguments, RunAs as = RunAs::kCaller,
                 const ChildSetup& setup = {});

// Runs hankaku-cli on a terminal of its own, as a person does: `out` holds
// all it wrote there, standard output and error alike. Of `setup`, only the
// environment applies.
CliResult RunOnTerminal(const std::vector<std::string>& arguments, const ChildSetup& setup = {});

// Runs `command` as a person who pasted it into bash would, in the folder
// "/", with the built hankaku-cli found by its name.
CliResult RunPasted(const std::string& command, const ChildSetup& setup = {});

// Runs hankaku-cli with `options` on the tree's root, which the output shows
// as "R".
CliResult RunCliOn(const TempTree& tree, std::vector<std::string> options = {},
                   RunAs as = RunAs::kCaller, const ChildSetup& setup = {});

// The lines of `text`, without their line ends.
std::vector<std::string> SplitLines(const std::string& text);

// A hankaku-cli running in the background, its standard output in a pipe
// and its standard error in a file.
class CliProcess {
 public:
  explicit CliProcess(const std::vector<std::string>& arguments, const ChildSetup& setup = {});
  ~CliProcess();
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  // Reads and drops `bytes` of its standard output, fewer when the output
  // ends first; returns how many were read. While nothing reads, the process
  // stops at its next write once the pipe is full.
  size_t Skip(size_t bytes) { return Read(bytes).size(); }
  // The same, keeping what was read.
  std::string Read(size_t bytes);
  // Reads until the process closes its standard output.
  std::string ReadToEnd() { return Read(SIZE_MAX); }
  // Waits until the process has its handler for `signal_number` installed.
  void AwaitHandlerOf(int signal_number) const;
  void Signal(int signal_number) const;
  // Waits for the process to end by itself and returns its wait status.
  int Wait();
  // What it wrote to standard error so far.
  std::string Err() const;
  // Ends the process with SIGKILL and returns its wait status.
  int Kill();
  // Closes the reading end of its standard output, as a reader that has seen
  // enough does, and returns its wait status once it ends by itself.
  int CloseOutputAndWait();

 private:
  TempTree capture_;
  pid_t pid_;
  int out_;
};

}  // namespace hankaku
