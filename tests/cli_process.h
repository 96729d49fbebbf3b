// Running the built hankaku-cli from a test: to its end with its output
// captured, or in the background with its standard output in a pipe, to be
// killed at a chosen point of its work.
#pragma once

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

CliResult RunCli(const std::vector<std::string>& arguments, RunAs as = RunAs::kCaller,
                 const Environment& environment = {});

// Runs hankaku-cli with `options` on the tree's root, which the output shows
// as "R".
CliResult RunCliOn(const TempTree& tree, std::vector<std::string> options = {},
                   RunAs as = RunAs::kCaller, const Environment& environment = {});

// The lines of `text`, without their line ends.
std::vector<std::string> SplitLines(const std::string& text);

// A hankaku-cli running in the background; its standard error is discarded.
class CliProcess {
 public:
  explicit CliProcess(const std::vector<std::string>& arguments);
  ~CliProcess();
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  // Reads and drops `bytes` of its standard output, fewer when the output
  // ends first; returns how many were read. While nothing reads, the process
  // stops at its next write once the pipe is full.
  size_t Skip(size_t bytes);
  // Ends the process with SIGKILL and returns its wait status.
  int Kill();
  // Closes the reading end of its standard output, as a reader that has seen
  // enough does, and returns its wait status once it ends by itself.
  int CloseOutputAndWait();

 private:
  pid_t pid_;
  int out_;
};

}  // namespace hankaku
