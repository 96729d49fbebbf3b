// hankaku-cli on Linux and other POSIX systems.
#include <csignal>
#include <string>
#include <vector>

#include "cli/posix_console.h"
#include "cli/run_cli.h"
#include "engine/utf8_names.h"
#include "platform/posix_file_system.h"
#include "platform/usable_cpus.h"

int main(int argc, char** argv) {
  // A reader that stops early (`| head`) must not end the run halfway
  // through the renames: writes to it fail instead, and are dropped.
  signal(SIGPIPE, SIG_IGN);
  // Arguments are bytes, like names on disk, and decode the same lossless way.
  std::vector<std::u16string> arguments(argc > 1 ? argc - 1 : 0);
  for (int i = 1; i < argc; ++i) hankaku::DecodeName(argv[i], arguments[i - 1]);
  hankaku::PosixFileSystem fs;
  hankaku::PosixConsole console;
  return hankaku::RunCli(arguments, fs, console, hankaku::UsableCpus());
}
