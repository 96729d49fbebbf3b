// hankaku-cli on Windows, for scripts and the command prompt.
#include <string>
#include <vector>

#include "cli/run_cli.h"
#include "cli/win32_console.h"
#include "platform/usable_cpus.h"
#include "platform/win32_file_system.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::u16string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
  hankaku::Win32FileSystem fs;
  hankaku::Win32Console console;
  return hankaku::RunCli(arguments, fs, console, hankaku::UsableCpus());
}
