/*
 * Starts programs for the Windows tests and hands back their exit status and what they wrote. A
 * one-shot run goes from quoted arguments through one shared start routine, with output and error
 * sent to files in a temporary folder that are read once the process has ended. RunningCli instead
 * keeps the process alive, with its output on a pipe the test drains as it likes and its error in
 * a file. The remaining helpers turn paths and output into forms that are easy to compare, and run
 * a Linux shell script under Wine.
 */
#include "tests/win32_cli_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/test_text.h"

namespace hankaku {
namespace {

// Binary mode keeps "\r\n" as written. A file that does not exist reads as an empty string.
std::string ReadFile(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The TRUE makes the handle inheritable, without which the child could not use it as a standard
// stream.
HANDLE Inheritable(const std::wstring& path, DWORD access = GENERIC_WRITE) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ, &inherit, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Starts `command` with standard output `out` and error `err`, in `folder`
// unless it is empty; the process's handle, or null.
HANDLE Start(std::wstring command, HANDLE out, HANDLE err, const std::wstring& folder) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // With this flag all three standard handles are taken from `startup`, so input has to be passed
  // on as well.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, hence the by-value `command` and its own
  // buffer.
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
    return nullptr;
  }
  CloseHandle(process.hThread);
  return process.hProcess;
}

// The command line that runs hankaku-cli.exe with `arguments` (UTF-8).
std::wstring CliCommand(const std::vector<std::string>& arguments) {
  std::wstring command = L"\"" + CliPath() + L"\"";
  for (const std::string& argument : arguments) command += L" " + Quoted(Wide(argument));
  return command;
}

}  // namespace

std::wstring CliPath() {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, length);
  // Cuts the file name, then its folder: C:\b\tests\t.exe becomes C:\b\tests, then C:\b.
  path.resize(path.rfind(L'\\'));
  path.resize(path.rfind(L'\\'));
  return path + L"\\cli\\hankaku-cli.exe";
}

std::wstring Wide(const std::string& utf8) {
  const std::u16string text = Utf16(utf8);
  return std::wstring(text.begin(), text.end());
}

std::wstring Quoted(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    // Backslashes count as escapes only before a quote, so a run of them is doubled there and one
    // more escapes the quote itself: a\"b becomes a\\\"b.
    if (c == L'"') quoted.append(backslashes + 1, L'\\');
    backslashes = c == L'\\' ? backslashes + 1 : 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes, L'\\');
  return quoted + L"\"";
}

Result RunCommandLine(std::wstring command, DWORD out_access, const std::string& current_folder,
                      HANDLE out_pipe, HANDLE err_handle) {
  Win32TempTree capture;
  const std::wstring out_path = Wide(capture.Path("out"));
  const std::wstring err_path = Wide(capture.Path("err"));
  HANDLE out = out_pipe != nullptr ? out_pipe : Inheritable(out_path, out_access);
  HANDLE err = err_handle != nullptr ? err_handle : Inheritable(err_path);
  // The status stays at all ones when the process cannot be started.
  Result result{~DWORD{0}, {}, {}};
  if (const HANDLE process = Start(std::move(command), out, err, Wide(current_folder))) {
    // Nothing here reads `out_pipe`: a child that fills it waits for a reader elsewhere, and so
    // does this call.
    WaitForSingleObject(process, INFINITE);
    GetExitCodeProcess(process, &result.status);
    CloseHandle(process);
  }
  // Handles passed in remain the caller's to close. For those streams no file was made, so the
  // result's text is empty.
  if (out_pipe == nullptr) CloseHandle(out);
  if (err_handle == nullptr) CloseHandle(err);
  result.out = ReadFile(out_path);
  result.err = ReadFile(err_path);
  return result;
}

Result RunCli(const std::vector<std::string>& arguments, DWORD out_access,
              const std::string& current_folder) {
  return RunCommandLine(CliCommand(arguments), out_access, current_folder);
}

Result RunInCmd(const std::string& command) {
  wchar_t path[32768];
  const DWORD length = GetEnvironmentVariableW(L"PATH", path, std::size(path));
  const std::wstring old_path(path, length);
  std::wstring cli_folder = CliPath();
  cli_folder.resize(cli_folder.rfind(L'\\'));
  // The child inherits this process's environment, so PATH is changed for the whole process and
  // put back after the run.
  SetEnvironmentVariableW(L"PATH", (cli_folder + L";" + old_path).c_str());
  Result result = RunCommandLine(L"cmd.exe /c " + Wide(command), GENERIC_WRITE, "C:\\");
  SetEnvironmentVariableW(L"PATH", old_path.c_str());
  return result;
}

// Built by appending: with
// std::string::replace (ReplaceAll) inlined here, GCC 12 warns of an
// overlapping copy that cannot happen.
std::string Shown(const std::string& text, const std::string& root) {
  std::string shown;
  for (size_t at = 0;;) {
    // `root` must not be empty, or `at` would never advance. After the last match `found` is npos,
    // and append stops at the text's end.
    const size_t found = text.find(root, at);
    shown.append(text, at, found - at);
    if (found == std::string::npos) return shown;
    shown += 'R';
    at = found + root.size();
  }
}

RunningCli::RunningCli(const std::vector<std::string>& arguments) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE write_end;
  if (!CreatePipe(&out_, &write_end, &inherit, 0)) return;
  // The child must not inherit the read end, or the pipe would stay open for reading after this
  // side closes it.
  SetHandleInformation(out_, HANDLE_FLAG_INHERIT, 0);
  const HANDLE err = Inheritable(Wide(capture_.Path("err")));
  process_ = Start(CliCommand(arguments), write_end, err, {});
  // Only the child holds the pipe's write end now: it ends with the child.
  CloseHandle(write_end);
  CloseHandle(err);
}

RunningCli::~RunningCli() {
  if (process_ != nullptr) {
    Kill();
    CloseHandle(process_);
  }
  if (out_ != nullptr) CloseHandle(out_);
}

// Blocks until `bytes` are read or the pipe ends; a smaller result means that the output ended
// first.
size_t RunningCli::Skip(size_t bytes) {
  char buffer[4096];
  size_t skipped = 0;
  for (DWORD got = 0; skipped < bytes; skipped += got) {
    const DWORD want = static_cast<DWORD>(std::min(bytes - skipped, sizeof buffer));
    // The `::` picks the Windows function over the file-reading helper above.
    if (!::ReadFile(out_, buffer, want, &got, nullptr) || got == 0) break;
  }
  return skipped;
}

bool RunningCli::Running() const {
  return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

void RunningCli::Kill() {
  if (!Running()) return;
  TerminateProcess(process_, 9);
  // TerminateProcess returns before the process is gone, so its end is awaited.
  WaitForSingleObject(process_, INFINITE);
}

DWORD RunningCli::Wait() {
  if (process_ == nullptr) return ~DWORD{0};
  // Drained first, since a child blocked on a full pipe would never exit. The output is discarded.
  Skip(SIZE_MAX);
  WaitForSingleObject(process_, INFINITE);
  DWORD status = ~DWORD{0};
  GetExitCodeProcess(process_, &status);
  return status;
}

// Read afresh at each call, so before the process ends it may be incomplete.
std::string RunningCli::Err() const { return ReadFile(Wide(capture_.Path("err"))); }

// Only ASCII letters change; the bytes of other UTF-8 characters pass through.
std::string InCapitals(std::string path) {
  std::transform(path.begin(), path.end(), path.begin(), [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  });
  return path;
}

// A final newline adds no empty line, and a '\r' stays: "a\r\nb\r\n" gives "a\r" and "b\r".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines = Lines(text);
  std::sort(lines.begin(), lines.end());
  return lines;
}

void RunLinuxShell(const std::string& folder, const std::string& script) {
  using UnixName = char* (*)(const wchar_t*);
  const auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  // Only Wine exports this function, so elsewhere the test fails here.
  ASSERT_NE(unix_name, nullptr);
  char* unix_folder = unix_name(Wide(folder).c_str());
  ASSERT_NE(unix_folder, nullptr);
  // Only ASCII crosses the command line: printf writes the other bytes.
  std::string command = "cd '" + std::string(unix_folder) + "' && " + script;
  HeapFree(GetProcessHeap(), 0, unix_folder);
  // Wine does not wait for a Linux program: the script leaves a mark when
  // it is done.
  const std::string mark = folder + "\\.done";
  // After ';' the mark is made even if the script fails: it tells that the script ended, not that
  // it succeeded.
  std::wstring line = L"/bin/sh -c " + Quoted(Wide(command + "; touch .done"));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &process));
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  for (int wait = 0; GetFileAttributesW(Wide(mark).c_str()) == INVALID_FILE_ATTRIBUTES; ++wait) {
    // 600 waits of 50 ms allow about 30 seconds.
    ASSERT_LT(wait, 600) << "the Linux shell did not finish";
    Sleep(50);
  }
  // A mark left behind would make the next call in this folder return too early.
  ASSERT_TRUE(DeleteFileW(Wide(mark).c_str()));
}

}  // namespace hankaku
