// hankaku-cli.exe end to end: the console build run on real folders, its
// output captured in files, as a script on Windows would run it.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/test_text.h"
#include "tests/win32_temp_tree.h"

namespace hankaku {
namespace {

struct Result {
  DWORD status;
  std::string out;
  std::string err;
};

// hankaku-cli.exe of the same build tree, found beside this test's folder.
std::wstring CliPath() {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, length);
  path.resize(path.rfind(L'\\'));
  path.resize(path.rfind(L'\\'));
  return path + L"\\cli\\hankaku-cli.exe";
}

std::wstring Wide(const std::string& utf8) {
  const std::u16string text = Utf16(utf8);
  return std::wstring(text.begin(), text.end());
}

std::string ReadFile(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

HANDLE Inheritable(const std::wstring& path, DWORD access = GENERIC_WRITE) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ, &inherit, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// `argument` in quotes as the C runtime splits a command line: backslashes
// before a quote, such as a folder's trailing one, are doubled.
std::wstring Quoted(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'"') quoted.append(backslashes + 1, L'\\');
    backslashes = c == L'\\' ? backslashes + 1 : 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes, L'\\');
  return quoted + L"\"";
}

// Runs hankaku-cli.exe with `arguments` (UTF-8), its standard output opened
// with `out_access` (GENERIC_READ alone: every write to it fails).
Result RunCli(const std::vector<std::string>& arguments, DWORD out_access = GENERIC_WRITE) {
  Win32TempTree capture;
  const std::wstring out_path = Wide(capture.Path("out"));
  const std::wstring err_path = Wide(capture.Path("err"));
  HANDLE out = Inheritable(out_path, out_access);
  HANDLE err = Inheritable(err_path);
  std::wstring command = L"\"" + CliPath() + L"\"";
  for (const std::string& argument : arguments) command += L" " + Quoted(Wide(argument));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  Result result{~DWORD{0}, {}, {}};
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                     &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &result.status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(out);
  CloseHandle(err);
  result.out = ReadFile(out_path);
  result.err = ReadFile(err_path);
  return result;
}

// `text` with `root` shown as "R". Built by appending: with
// std::string::replace (ReplaceAll) inlined here, GCC 12 warns of an
// overlapping copy that cannot happen.
std::string Shown(const std::string& text, const std::string& root) {
  std::string shown;
  for (size_t at = 0;;) {
    const size_t found = text.find(root, at);
    shown.append(text, at, found - at);
    if (found == std::string::npos) return shown;
    shown += 'R';
    at = found + root.size();
  }
}

TEST(Win32CliTest, ConvertsAndReportsLikeTheLinuxBuild) {
  Win32TempTree tree;
  tree.Folder("ＡＢＣ");
  tree.File("ＡＢＣ\\ｘ．ｔｘｔ");
  tree.File("ｍｅｍｏ（１）．ｔｘｔ");
  tree.File("ａ", "full-width");
  tree.File("A", "ascii");
  const auto contents = tree.Contents();

  const Result dry = RunCli({"--dry-run", tree.root() + "\\"});
  EXPECT_EQ(dry.status, 1u);
  EXPECT_EQ(tree.Contents(), contents);
  EXPECT_EQ(Shown(dry.err, tree.root()),
            "hankaku-cli: would fail to rename 'R\\ａ' to 'R\\a': already exists\n"
            "hankaku-cli: 3 to rename, 1 would fail, 0 skipped\n");

  const Result real = RunCli({tree.root() + "\\"});
  EXPECT_EQ(real.status, 1u);
  EXPECT_EQ(real.out, dry.out);
  EXPECT_EQ(Shown(real.out, tree.root()), "R\\ＡＢＣ\\x.txt\nR\\ABC\nR\\memo（1）.txt\n");
  EXPECT_EQ(tree.Items(),
            (std::vector<std::string>{"A", "ABC\\", "ABC\\x.txt", "memo（1）.txt", "ａ"}));
  EXPECT_EQ(tree.Contents(), contents);
}

// The three kinds of names at once, as on Linux.
TEST(Win32CliTest, KanaAndNfcConvertLikeTheLinuxBuild) {
  Win32TempTree tree;
  tree.Folder("ＲＥＰＯＲＴ");
  tree.File("ＲＥＰＯＲＴ\\ﾃﾞｰﾀ.csv");
  tree.File("ＲＥＰＯＲＴ\\か\u3099いと\u3099.txt");
  tree.File("ﾌｧｲﾙ ﾘｽﾄ.xlsx");
  tree.File("Cafe\u0301.txt");
  tree.File("\uFA19\u0301");  // a compatibility ideograph and a mark stay
  const auto contents = tree.Contents();

  const Result real = RunCli({"--kana", "--nfc", tree.root()});
  EXPECT_EQ(real.status, 0u) << real.err;
  // Wine lists a folder in no fixed order, so the lines are compared sorted.
  std::vector<std::string> lines;
  std::istringstream out(Shown(real.out, tree.root()));
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"R\\Café.txt", "R\\REPORT", "R\\ファイル リスト.xlsx",
                                             "R\\ＲＥＰＯＲＴ\\がいど.txt",
                                             "R\\ＲＥＰＯＲＴ\\データ.csv"}));
  std::vector<std::string> expected = {"Café.txt",           "REPORT\\",
                                       "REPORT\\がいど.txt", "REPORT\\データ.csv",
                                       "\uFA19\u0301",       "ファイル リスト.xlsx"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(tree.Items(), expected);
  EXPECT_EQ(tree.Contents(), contents);
  // Converted names hold nothing left to convert.
  EXPECT_EQ(RunCli({"--kana", "--nfc", tree.root()}).out, "");
}

// Standard output that refuses every write: said once, the renames all made,
// exit status 1.
TEST(Win32CliTest, AFailedWriteIsReportedOnceAndEveryRenameIsMade) {
  Win32TempTree tree;
  tree.File("ａ");
  tree.File("ｂ");
  const Result result = RunCli({tree.root()}, GENERIC_READ);
  EXPECT_EQ(result.status, 1u);
  std::vector<std::string> lines;
  std::istringstream err(result.err);
  for (std::string line; std::getline(err, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u) << result.err;
  EXPECT_TRUE(lines[0].starts_with("hankaku-cli: write error: ")) << lines[0];
  EXPECT_EQ(lines[1], "hankaku-cli: 2 renamed, 0 failed, 0 skipped; undo: hankaku-cli --undo \"" +
                          tree.root() + "\"");
  EXPECT_EQ(tree.Items(), (std::vector<std::string>{"a", "b"}));
}

TEST(Win32CliTest, UsageErrorsAndMissingFoldersExitWithTwo) {
  Win32TempTree tree;
  EXPECT_EQ(RunCli({}).status, 2u);
  EXPECT_EQ(RunCli({"--frobnicate", tree.root()}).status, 2u);
  const Result missing = RunCli({tree.Path("missing")});
  EXPECT_EQ(missing.status, 2u);
  EXPECT_NE(missing.err.find("cannot read folder '" + tree.Path("missing") + "'"),
            std::string::npos)
      << missing.err;
  // The version of project() in CMakeLists.txt.
  EXPECT_EQ(RunCli({"--version"}).out, "hankaku-cli " HANKAKU_PROJECT_VERSION "\n");
}

// Journals go to %LOCALAPPDATA%\hankaku; each test gives its runs a
// LOCALAPPDATA of its own, which the tool inherits.
class Win32UndoTest : public ::testing::Test {
 protected:
  Win32UndoTest() { UseLocalAppData(state_.Path("local")); }
  ~Win32UndoTest() override { SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr); }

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
};

TEST_F(Win32UndoTest, RunThenUndoGivesBackTheTreeAndEachUndoTheRunBefore) {
  tree_.Folder("ＡＢＣ");
  tree_.File("ＡＢＣ\\ｘ．ｔｘｔ");
  tree_.File("ｍｅｍｏ（１）．ｔｘｔ");
  tree_.File("ａ", "full-width");
  tree_.File("A", "ascii");                     // the rename of ａ fails: nothing to take back
  tree_.File("ｂ\xE2\x80\xA8 line separator");  // escaped in the journal
  const auto items = tree_.Items();
  const auto contents = tree_.Contents();

  const Result run = Run({"--quiet"});
  EXPECT_EQ(run.status, 1u);
  EXPECT_TRUE(run.err.ends_with("4 renamed, 1 failed, 0 skipped; undo: hankaku-cli --undo \"R\"\n"))
      << run.err;
  tree_.Folder("ＮＥＷ");
  ASSERT_EQ(Run({}).status, 1u);  // ａ fails again

  const Result second = Run({"--undo"});
  EXPECT_EQ(second.status, 0u) << second.err;
  EXPECT_EQ(second.out, "R\\ＮＥＷ\n");
  const Result first = Run({"--undo"});
  EXPECT_EQ(first.status, 0u) << first.err;
  EXPECT_EQ(first.err, "hankaku-cli: 4 restored, 0 not restored\n");
  std::vector<std::string> expected = items;
  expected.push_back("ＮＥＷ\\");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(tree_.Items(), expected);
  EXPECT_EQ(tree_.Contents(), contents);

  const Result none = Run({"--undo"});
  EXPECT_EQ(none.status, 2u);
  EXPECT_EQ(none.err, "hankaku-cli: no run on 'R' is left to take back\n");
}

TEST_F(Win32UndoTest, ATakenOldNameIsReportedAndTheRestRestored) {
  tree_.File("ｆ", "first");
  tree_.File("ｇ", "second");
  ASSERT_EQ(Run({}).status, 0u);
  tree_.File("ｆ", "taken");
  const Result dry = Run({"--undo", "--dry-run"});
  EXPECT_EQ(dry.status, 1u);
  EXPECT_EQ(dry.err,
            "hankaku-cli: would not restore 'R\\f' to 'R\\ｆ': already exists\n"
            "hankaku-cli: 1 to restore, 1 would not be restored\n");
  const Result undo = Run({"--undo"});
  EXPECT_EQ(undo.status, 1u);
  EXPECT_EQ(undo.out, "R\\ｇ\n");
  EXPECT_EQ(tree_.Items(), (std::vector<std::string>{"f", "ｆ", "ｇ"}));
  EXPECT_EQ(tree_.Contents(),
            (std::map<std::string, int>{{"first", 1}, {"second", 1}, {"taken", 1}}));
}

TEST_F(Win32UndoTest, AStateFolderThatCannotBeMadeStopsTheRunUnlessNoJournal) {
  state_.File("file");
  UseLocalAppData(state_.Path("file"));
  tree_.File("ａ");
  const Result refused = Run({});
  EXPECT_EQ(refused.status, 2u);
  EXPECT_NE(refused.err.find("cannot keep a journal in '" + state_.Path("file") + "\\hankaku'"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(tree_.Items(), std::vector<std::string>{"ａ"});
  EXPECT_EQ(Run({"--no-journal"}).status, 0u);
  EXPECT_EQ(tree_.Items(), std::vector<std::string>{"a"});
}

}  // namespace
}  // namespace hankaku
