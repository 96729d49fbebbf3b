// hankaku-cli.exe of the same build tree run as a test's child: to its end,
// its output captured in files, or left running with its output in a pipe
// the test reads when it chooses.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/win32_temp_tree.h"

namespace hankaku {

struct Result {
  DWORD status;
  std::string out;
  std::string err;
};

// hankaku-cli.exe of the same build tree, found beside this test's folder.
std::wstring CliPath();

std::wstring Wide(const std::string& utf8);

// `argument` in quotes as the C runtime splits a command line: backslashes
// before a quote, such as a folder's trailing one, are doubled.
std::wstring Quoted(const std::wstring& argument);

// Runs the command line `command`, its standard output opened with
// `out_access` (GENERIC_READ alone: every write to it fails), in
// `current_folder` when one is given; or, when `out_pipe` is given, its
// standard output that inheritable pipe or console, left open, and so its
// standard error when `err_handle` is given.
Result RunCommandLine(std::wstring command, DWORD out_access, const std::string& current_folder,
                      HANDLE out_pipe = nullptr, HANDLE err_handle = nullptr);

// Runs hankaku-cli.exe with `arguments` (UTF-8), as RunCommandLine does.
Result RunCli(const std::vector<std::string>& arguments, DWORD out_access = GENERIC_WRITE,
              const std::string& current_folder = {});

// Runs `command` (UTF-8) as typed at the command prompt: through cmd /c, in
// C:\, with hankaku-cli.exe found by its name.
Result RunInCmd(const std::string& command);

// hankaku-cli.exe with `arguments`, left running: its standard output is a
// pipe that only this object reads, so that a run printing more than the
// pipe holds waits mid-way until it is read; its standard error goes to a
// file. Ended by TerminateProcess if still running when destroyed.
class RunningCli {
 public:
  explicit RunningCli(const std::vector<std::string>& arguments);
  ~RunningCli();
  RunningCli(const RunningCli&) = delete;
  RunningCli& operator=(const RunningCli&) = delete;

  bool started() const { return process_ != nullptr; }
  // Reads `bytes` of its output, fewer only where it ends first; how many.
  size_t Skip(size_t bytes);
  // Whether it has not ended yet.
  bool Running() const;
  // Ends it as a crash or a kill would, at once.
  void Kill();
  // Reads its output to the end and waits for it: its exit status.
  DWORD Wait();
  // Its standard error, once it has ended.
  std::string Err() const;

 private:
  Win32TempTree capture_;
  HANDLE process_ = nullptr;
  HANDLE out_ = nullptr;
};

// `text` with `root` shown as "R".
std::string Shown(const std::string& text, const std::string& root);

// `path` in capitals: the same folder to Windows, spelled another way.
std::string InCapitals(std::string path);

std::vector<std::string> Lines(const std::string& text);
std::vector<std::string> SortedLines(const std::string& text);

// Runs `script` with the Linux shell in the folder that is `folder` on the
// Windows side, as only a Linux program can make links, FIFOs, sparse files
// and names that are not UTF-8. Wine starts Linux programs like its own.
void RunLinuxShell(const std::string& folder, const std::string& script);

// Journals go to %LOCALAPPDATA%\hankaku; each test gives its runs a
// LOCALAPPDATA of its own, which the tool inherits, and gives the tests
// after it the one it found.
class Win32UndoTest : public ::testing::Test {
 protected:
  Win32UndoTest() : found_(FoundLocalAppData()) { UseLocalAppData(state_.Path("local")); }
  ~Win32UndoTest() override {
    SetEnvironmentVariableW(L"LOCALAPPDATA", found_.empty() ? nullptr : found_.c_str());
  }

  static void UseLocalAppData(const std::string& folder) {
    SetEnvironmentVariableW(L"LOCALAPPDATA", Wide(folder).c_str());
  }
  Result Run(std::vector<std::string> options) {
    options.push_back(tree_.root());
    Result result = RunCli(options);
    return Result{result.status, Shown(result.out, tree_.root()), Shown(result.err, tree_.root())};
  }

  Win32TempTree state_;
  Win32TempTree tree_;

 private:
  static std::wstring FoundLocalAppData() {
    wchar_t found[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", found, MAX_PATH);
    return length < MAX_PATH ? std::wstring(found, length) : std::wstring();
  }
  const std::wstring found_;
};

}  // namespace hankaku
