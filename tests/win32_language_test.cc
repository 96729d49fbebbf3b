// hankaku-cli.exe in the user's UI language: its failures in Japanese when
// Windows' is Japanese and in English otherwise, as po/ja.po has them, to a
// file as UTF-8 and to a console as its characters. Under Wine the language
// follows LC_ALL when Wine starts; ctest runs these tests once with a
// Japanese and once with an English one, and names the language it gave in
// HANKAKU_EXPECTED_LANGUAGE.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/po_catalog.h"
#include "tests/win32_cli_process.h"
#include "tests/win32_temp_tree.h"

namespace hankaku {
namespace {

bool UiIsJapanese() { return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE; }

// The catalog, read from the source tree through Wine's drive of the Linux
// root.
const std::map<std::string, std::string>& JapaneseCatalog() {
  static const std::map<std::string, std::string> catalog = [] {
    std::string path = "Z:" HANKAKU_SOURCE_DIR "/po/ja.po";
    for (char& c : path) c = c == '/' ? '\\' : c;
    std::ifstream in(Wide(path).c_str(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return ReadPoCatalog(text.str()).value_or(std::map<std::string, std::string>{});
  }();
  return catalog;
}

// What the program should print for `english` in the UI language.
std::string InUiLanguage(const std::string& english) {
  if (!UiIsJapanese()) return english;
  const auto found = JapaneseCatalog().find(english);
  EXPECT_NE(found, JapaneseCatalog().end()) << "po/ja.po has no translation of " << english;
  return found != JapaneseCatalog().end() ? found->second : english;
}

constexpr char kUnknownOption[] = "unknown option '{1}'";
constexpr char kUsage[] =
    "Usage: hankaku-cli [OPTION]... FOLDER\n"
    "       hankaku-cli --undo [--dry-run] [--quiet | -0 | --json] [-j N] [--wait] FOLDER\n";
constexpr char kTryHelp[] = "Try 'hankaku-cli --help' for more.\n";
constexpr char kCannotRead[] = "cannot read folder '{1}': {2}";
// The exit statuses of a stopped run in --help, which Windows alone shows.
constexpr char kStoppedStatus[] =
    "130 when Ctrl+C stopped the run,\n"
    "149 when Ctrl+Break did";

TEST(UiLanguageTest, TheTestsRunInTheLanguageCtestAskedFor) {
  char expected[16];
  const DWORD length =
      GetEnvironmentVariableA("HANKAKU_EXPECTED_LANGUAGE", expected, sizeof expected);
  if (length == 0 || length >= sizeof expected) GTEST_SKIP() << "run outside ctest";
  EXPECT_EQ(UiIsJapanese() ? "ja" : "en", std::string(expected, length))
      << "UI language " << GetUserDefaultUILanguage();
}

// The catalog this test reads holds the messages it compares, each
// translated: a catalog without them would let English pass for Japanese.
TEST(UiLanguageTest, TheCatalogTranslatesTheMessagesCompared) {
  ASSERT_FALSE(JapaneseCatalog().empty()) << "po/ja.po not read";
  for (const char* english : {kUnknownOption, kUsage, kTryHelp, kCannotRead, kStoppedStatus}) {
    const auto found = JapaneseCatalog().find(english);
    ASSERT_NE(found, JapaneseCatalog().end()) << english;
    EXPECT_NE(found->second, english);
  }
}

// Standard error of hankaku-cli.exe with `arguments` sent through a pipe,
// which holds all of so short a text until it is read.
std::string ErrThroughPipe(const std::vector<std::string>& arguments, DWORD& status) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end;
  HANDLE write_end;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return "(no pipe)";
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  std::wstring command = L"\"" + CliPath() + L"\"";
  for (const std::string& argument : arguments) command += L" " + Quoted(Wide(argument));
  status = RunCommandLine(command, GENERIC_WRITE, {}, nullptr, write_end).status;
  CloseHandle(write_end);
  std::string err;
  char buffer[4096];
  for (DWORD got; ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0;) {
    err.append(buffer, got);
  }
  CloseHandle(read_end);
  return err;
}

// The messages are UTF-8 both to a file and to a pipe.
TEST(UiLanguageTest, FailuresAreReportedInTheUiLanguage) {
  Win32TempTree tree;
  const std::string expected =
      "hankaku-cli: " + Filled(InUiLanguage(kUnknownOption), {"--frobnicate"}) + "\n" +
      InUiLanguage(kUsage) + InUiLanguage(kTryHelp);
  const Result option = RunCli({"--frobnicate", tree.root()});
  EXPECT_EQ(option.status, 2u);
  EXPECT_EQ(option.err, expected);
  EXPECT_EQ(option.out, "");
  DWORD status = 0;
  EXPECT_EQ(ErrThroughPipe({"--frobnicate", tree.root()}, status), expected);
  EXPECT_EQ(status, 2u);

  // The reason is the system's own words, in whatever language it has.
  const std::string missing = tree.Path("ない");
  const Result folder = RunCli({missing});
  EXPECT_EQ(folder.status, 2u);
  const std::string message = "hankaku-cli: " + Filled(InUiLanguage(kCannotRead), {missing});
  const size_t reason = message.find("{2}");
  ASSERT_NE(reason, std::string::npos);
  EXPECT_TRUE(folder.err.starts_with(message.substr(0, reason))) << folder.err;
  EXPECT_TRUE(folder.err.ends_with(message.substr(reason + 3) + "\n")) << folder.err;
  EXPECT_GT(folder.err.size(), message.size() - 3 + 1) << "no reason given: " << folder.err;
}

// --help in the UI language, with the text that only Windows shows.
TEST(UiLanguageTest, HelpIsInTheUiLanguage) {
  const Result help = RunCli({"--help"});
  EXPECT_EQ(help.status, 0u);
  EXPECT_TRUE(help.out.starts_with(InUiLanguage(kUsage))) << help.out;
  EXPECT_NE(help.out.find(InUiLanguage(kStoppedStatus)), std::string::npos) << help.out;
  EXPECT_EQ(help.err, "");
}

// The rows of `console`'s screen buffer as text, the spaces after each row's
// text dropped, up to the last row written.
std::string ScreenText(HANDLE console) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(console, &info)) return "(no screen buffer)";
  std::u16string text;
  for (SHORT row = 0; row < info.dwCursorPosition.Y; ++row) {
    std::vector<wchar_t> cells(info.dwSize.X);
    DWORD read = 0;
    ReadConsoleOutputCharacterW(console, cells.data(), info.dwSize.X, COORD{0, row}, &read);
    std::u16string line(cells.begin(), cells.begin() + read);
    while (!line.empty() && line.back() == u' ') line.pop_back();
    text += line + u'\n';
  }
  std::string utf8(text.size() * 3, '\0');
  utf8.resize(WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<const wchar_t*>(text.data()),
                                  static_cast<int>(text.size()), utf8.data(),
                                  static_cast<int>(utf8.size()), nullptr, nullptr));
  return utf8;
}

// A console shows the message as its characters, written as UTF-16, where a
// file gets UTF-8 (the tests above): its screen buffer holds the text.
TEST(UiLanguageTest, AConsoleShowsTheMessageInItsCharacters) {
  // A console of this test's own, which the tool inherits; Wine's console
  // of a Linux program has no screen buffers to read.
  FreeConsole();
  ASSERT_TRUE(AllocConsole());
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE screen =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &inherit, CONSOLE_TEXTMODE_BUFFER, nullptr);
  ASSERT_NE(screen, INVALID_HANDLE_VALUE);
  // Rows wider than any line, so that each line is a row.
  constexpr SHORT kWidth = 200;
  ASSERT_TRUE(SetConsoleScreenBufferSize(screen, COORD{kWidth, 100}));

  const std::string argument = "--ｆｒｏｂ";  // full-width, to show they pass too
  const Result option = RunCommandLine(L"\"" + CliPath() + L"\" " + Quoted(Wide(argument)),
                                       GENERIC_WRITE, {}, screen, screen);
  EXPECT_EQ(option.out, "");
  EXPECT_EQ(option.err, "");
  EXPECT_EQ(option.status, 2u);
  const std::string expected = "hankaku-cli: " + Filled(InUiLanguage(kUnknownOption), {argument}) +
                               "\n" + InUiLanguage(kUsage) + InUiLanguage(kTryHelp);
  for (const std::string& line : Lines(expected)) ASSERT_LT(line.size(), size_t{kWidth}) << line;
  EXPECT_EQ(ScreenText(screen), expected);
  CloseHandle(screen);
}

}  // namespace
}  // namespace hankaku
