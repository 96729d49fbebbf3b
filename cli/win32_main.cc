// hankaku-cli on Windows, for scripts and the command prompt.
#include <string>
#include <vector>

#include "cli/run_cli.h"
#include "cli/win32_console.h"
#include "cli/win32_folder_resolver.h"
#include "platform/win32_file_system.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::u16string> arguments;
  for (int i = 1; i < argc; ++i) {
    const std::u16string argument(reinterpret_cast<const char16_t*>(argv[i]));
    // "/?" asks for help at the command prompt, and names no folder.
    arguments.push_back(argument == u"/?" ? u"--help" : argument);
  }
  hankaku::Win32FileSystem fs;
  hankaku::Win32FolderResolver resolver(fs);
  hankaku::Win32Console console;
  return hankaku::RunCli(arguments, fs, console, &resolver);
}
