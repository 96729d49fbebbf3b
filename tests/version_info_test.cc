// The version resources of the built hankaku.exe and hankaku-cli.exe, read
// back as Explorer's Properties read them, with GetFileVersionInfoW.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/test_text.h"

namespace hankaku {
namespace {

// A file of this build tree, from this test's folder one level beneath it.
std::wstring BuildTreeFile(const wchar_t* relative) {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, length);
  // Each cut drops the last component: C:\b\tests\t.exe becomes C:\b\tests, then C:\b.
  path.resize(path.rfind(L'\\'));
  path.resize(path.rfind(L'\\'));
  return path + L"\\" + relative;
}

BOOL CALLBACK AddLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR languages) {
  reinterpret_cast<std::vector<LANGID>*>(languages)->push_back(language);
  return TRUE;
}

// The languages the version resource of `program` is stored under, as the
// resource directory gives them.
// (16 is RT_VERSION, which is a narrow string here.)
std::vector<LANGID> VersionResourceLanguages(const std::wstring& program) {
  std::vector<LANGID> languages;
  HMODULE image = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (image == nullptr) return languages;
  EnumResourceLanguagesW(image, MAKEINTRESOURCEW(16), MAKEINTRESOURCEW(VS_VERSION_INFO),
                         AddLanguage, reinterpret_cast<LONG_PTR>(&languages));
  FreeLibrary(image);
  return languages;
}

// Holds one program's version resource in data_, read once by the constructor. Fixed and Query
// return pointers into that buffer, so they are valid only while the object lives. Check found()
// before querying: an empty buffer holds no resource to search.
class VersionInfo {
 public:
  explicit VersionInfo(const std::wstring& program) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
    if (size == 0) return;
    data_.resize(size);
    // The buffer already has its full size here, so a failed read must empty it or found() would
    // report a resource.
    if (!GetFileVersionInfoW(program.c_str(), 0, size, data_.data())) data_.clear();
  }
  bool found() const { return !data_.empty(); }

  const VS_FIXEDFILEINFO* Fixed() const {
    return static_cast<const VS_FIXEDFILEINFO*>(Query(L"\\"));
  }
  std::vector<WORD> Translation() const {
    UINT size = 0;
    const void* value = Query(L"\\VarFileInfo\\Translation", &size);
    const WORD* words = static_cast<const WORD*>(value);
    // For this value the size is in bytes, hence the division by the two bytes of a WORD: one
    // language and code page pair is 4 bytes and gives two elements.
    return value == nullptr ? std::vector<WORD>{} : std::vector<WORD>(words, words + size / 2);
  }
  // A string of the Japanese, UTF-16 table, in UTF-8; "(none)" when absent.
  std::string String(const wchar_t* name) const {
    // The table's name is its language and code page in hexadecimal: 0411, then 04B0, which is
    // 1200.
    const std::wstring path = std::wstring(L"\\StringFileInfo\\041104B0\\") + name;
    const auto* text = static_cast<const wchar_t*>(Query(path.c_str()));
    return text == nullptr ? "(none)" : Utf8(std::u16string(text, text + wcslen(text)));
  }

 private:
  // Returns null when the resource has no value at `path`; `size` is then left as the caller set
  // it.
  const void* Query(const wchar_t* path, UINT* size = nullptr) const {
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data_.data(), path, &value, &length)) return nullptr;
    if (size != nullptr) *size = length;
    return value;
  }

  std::vector<BYTE> data_;
};

TEST(VersionInfoTest, BothProgramsCarryTheProjectVersionAndTheirJapaneseDescription) {
  unsigned major = 0, minor = 0, patch = 0;
  ASSERT_EQ(sscanf(HANKAKU_PROJECT_VERSION, "%u.%u.%u", &major, &minor, &patch), 3);
  struct Program {
    const wchar_t* path;
    const char* file_name;
    const char* description;
  };
  for (const Program& program : {
           Program{L"ui\\hankaku.exe", "hankaku.exe", "フォルダー・ファイル名変換（全角→半角）"},
           Program{L"cli\\hankaku-cli.exe", "hankaku-cli.exe",
                   "フォルダー・ファイル名変換（全角→半角）コマンドライン版"},
       }) {
    SCOPED_TRACE(program.file_name);
    const VersionInfo info(BuildTreeFile(program.path));
    ASSERT_TRUE(info.found()) << "no version resource";

    const VS_FIXEDFILEINFO* fixed = info.Fixed();
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, major << 16 | minor);
    EXPECT_EQ(fixed->dwFileVersionLS, patch << 16);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    // Japanese (0x0411) in UTF-16 (code page 1200), the table read below;
    // the resource itself is stored as Japanese too, not as the resource
    // compiler's default US English.
    EXPECT_EQ(info.Translation(), (std::vector<WORD>{0x0411, 1200}));
    EXPECT_EQ(VersionResourceLanguages(BuildTreeFile(program.path)), (std::vector<LANGID>{0x0411}));
    EXPECT_EQ(info.String(L"ProductName"), "hankaku");
    EXPECT_EQ(info.String(L"FileVersion"), HANKAKU_PROJECT_VERSION);
    EXPECT_EQ(info.String(L"ProductVersion"), HANKAKU_PROJECT_VERSION);
    EXPECT_EQ(info.String(L"FileDescription"), program.description);
    EXPECT_EQ(info.String(L"OriginalFilename"), program.file_name);
    EXPECT_EQ(info.String(L"LegalCopyright"),
              "Copyright (c) 2026 The hankaku developers. MIT License.");
  }
}

}  // namespace
}  // namespace hankaku
