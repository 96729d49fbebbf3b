// hankaku-cli on Windows, for scripts and the command prompt.
#include <windows.h>

#include <string>
#include <vector>

#include "cli/platform_journal_host.h"
#include "cli/run_cli.h"
#include "cli/stop_request.h"
#include "cli/win32_console.h"
#include "cli/win32_folder_resolver.h"
#include "platform/system_normalizer.h"
#include "platform/usable_cpus.h"
#include "platform/win32_file_system.h"

namespace {

hankaku::StopRequest g_stop;

// Ctrl+C and Ctrl+Break stop the run after the rename in hand, with the
// exit status of the matching signal (SIGINT 2, SIGBREAK 21); a second one
// is left to the default handler, which ends the process at once.
BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (g_stop.requested.load()) return FALSE;
  g_stop.exit_status.store(128 + (event == CTRL_C_EVENT ? 2 : 21));
  g_stop.requested.store(true);
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  SetConsoleCtrlHandler(OnControl, TRUE);
  std::vector<std::u16string> arguments;
  for (int i = 1; i < argc; ++i) {
    const std::u16string argument(reinterpret_cast<const char16_t*>(argv[i]));
    // "/?" asks for help at the command prompt, and names no folder.
    arguments.push_back(argument == u"/?" ? u"--help" : argument);
  }
  hankaku::Win32FileSystem fs;
  hankaku::Win32FolderResolver resolver(fs);
  hankaku::Win32Console console;
  hankaku::PlatformJournalHost journal_host;
  return hankaku::RunCli(arguments, fs, console, journal_host, &g_stop, hankaku::SystemNormalizer(),
                         hankaku::UsableCpus(), &resolver);
}
