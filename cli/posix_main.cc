// hankaku-cli on Linux and other POSIX systems.
#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <string>
#include <vector>

#include "cli/platform_journal_host.h"
#include "cli/posix_console.h"
#include "cli/run_cli.h"
#include "cli/stop_request.h"
#include "engine/utf8_names.h"
#include "platform/posix_descriptor_budget.h"
#include "platform/posix_file_system.h"
#include "platform/system_normalizer.h"
#include "platform/usable_cpus.h"

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

hankaku::StopRequest g_stop;

// The first signal asks the run to stop after the rename in hand; a second
// one ends the process at once, as the signal does by default. Nothing is
// lost either way: each rename is a single atomic call.
extern "C" void OnStopSignal(int signal_number) {
  if (g_stop.requested.load()) {
    struct sigaction default_action = {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(signal_number, &default_action, nullptr);
    raise(signal_number);  // delivered as soon as this handler returns
    return;
  }
  g_stop.exit_status.store(128 + signal_number);
  g_stop.requested.store(true);
}

void HandleSignals() {
  struct sigaction stop = {};
  stop.sa_handler = OnStopSignal;
  // Writes and waits go on after the handler: the run itself decides when
  // to stop. The stop signals do not interrupt each other's handler.
  stop.sa_flags = SA_RESTART;
  sigemptyset(&stop.sa_mask);
  for (const int signal_number : kStopSignals) sigaddset(&stop.sa_mask, signal_number);
  for (const int signal_number : kStopSignals) {
    // One the caller ignored stays ignored (nohup, trap '' HUP, SIGINT in
    // a background job), as the shells' conventions expect.
    struct sigaction inherited = {};
    if (sigaction(signal_number, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) {
      continue;
    }
    sigaction(signal_number, &stop, nullptr);
  }

  // A reader that stops early (`| head`) must not end the run halfway
  // through the renames, nor must a full file or a file size limit: writes
  // fail instead, and are reported.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

// Descriptors 0, 1 and 2 are the standard streams, whatever the caller left
// closed (`>&-`): a file opened later, a journal, would otherwise take one
// of their numbers and have the output written into it. A closed stream is
// opened on /dev/null the wrong way round, so that writing to it fails and
// is reported, as it did; false when that cannot be done.
bool OpenStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number: the descriptors before it are open.
    if (open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) != fd) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!OpenStandardStreams()) return hankaku::kExitUsage;
  HandleSignals();
  // The language of the messages, by gettext's rules (LANGUAGE, LC_ALL,
  // LC_MESSAGES, LANG). Only that: the other categories would change nothing
  // the tool prints but could change how it reads names.
  setlocale(LC_MESSAGES, "");
  // Arguments are bytes, like names on disk, and decode the same lossless way.
  std::vector<std::u16string> arguments(argc > 1 ? argc - 1 : 0);
  for (int i = 1; i < argc; ++i) hankaku::DecodeName(argv[i], arguments[i - 1]);
  hankaku::RaiseDescriptorLimit();
  hankaku::PosixFileSystem fs;
  hankaku::PosixConsole console;
  hankaku::PlatformJournalHost journal_host;
  return hankaku::RunCli(arguments, fs, console, journal_host, &g_stop, hankaku::SystemNormalizer(),
                         hankaku::UsableCpus());
}
