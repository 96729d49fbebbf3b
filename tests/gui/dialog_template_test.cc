// The resources of the built hankaku.exe, read from the file: the dialog
// template DLG1 field by field, and the application manifest.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/gui/dialog_session.h"
#include "tests/gui/expected_dialog.h"
#include "tests/test_text.h"

namespace hankaku::gui {
namespace {

class ProgramResources : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryExW(ProgramPath().c_str(), nullptr,
                             LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module_, nullptr) << "cannot read hankaku.exe";
  }
  void TearDown() override { FreeLibrary(module_); }

  // The bytes of one resource.
  std::string_view Resource(const wchar_t* name, const wchar_t* type) const {
    const HRSRC found = FindResourceW(module_, name, type);
    if (found == nullptr) return {};
    const HGLOBAL loaded = LoadResource(module_, found);
    return {static_cast<const char*>(LockResource(loaded)), SizeofResource(module_, found)};
  }

  HMODULE module_ = nullptr;
};

// Reads a classic dialog template: words, zero-terminated texts, and the
// names that are either a text or 0xFFFF and an ordinal.
class TemplateReader {
 public:
  explicit TemplateReader(std::string_view bytes) : bytes_(bytes) {}

  WORD Word() {
    WORD word = 0;
    if (at_ + 2 <= bytes_.size()) memcpy(&word, bytes_.data() + at_, 2);
    at_ += 2;
    return word;
  }
  DWORD Dword() {
    const WORD low = Word();
    return low | static_cast<DWORD>(Word()) << 16;
  }
  short Short() { return static_cast<short>(Word()); }
  std::string Text() {
    std::u16string text;
    while (const WORD unit = Word()) text.push_back(unit);
    return Utf8(text);
  }
  // An ordinal as "#N", otherwise the text.
  std::string Name() {
    if (Peek() != 0xFFFF) return Text();
    Word();
    return "#" + std::to_string(Word());
  }
  void AlignToDword() { at_ = (at_ + 3) & ~size_t{3}; }
  bool overrun() const { return at_ > bytes_.size(); }

 private:
  WORD Peek() {
    const size_t at = at_;
    const WORD word = Word();
    at_ = at;
    return word;
  }

  std::string_view bytes_;
  size_t at_ = 0;
};

// A predefined window class as its name in lower case, whether the
// template gives it by name or by ordinal.
std::string ClassName(std::string name) {
  for (const auto& [ordinal, predefined] :
       {std::pair{"#128", "button"}, {"#129", "edit"}, {"#130", "static"}, {"#131", "listbox"}}) {
    if (name == ordinal) return predefined;
  }
  for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return name;
}

TEST_F(ProgramResources, TheDialogTemplateIsExactlyTheTable) {
  const std::string_view bytes = Resource(L"DLG1", MAKEINTRESOURCEW(5));  // RT_DIALOG
  ASSERT_FALSE(bytes.empty()) << "no dialog DLG1";
  TemplateReader reader(bytes);
  EXPECT_EQ(reader.Dword(), kDialogStyle);  // also: not an extended template
  EXPECT_EQ(reader.Dword(), 0u) << "extended style";
  const WORD controls = reader.Word();
  EXPECT_EQ(reader.Short(), 0) << "x";
  EXPECT_EQ(reader.Short(), 0) << "y";
  EXPECT_EQ(reader.Short(), kDialogSize[0]);
  EXPECT_EQ(reader.Short(), kDialogSize[1]);
  EXPECT_EQ(reader.Name(), "") << "menu";
  EXPECT_EQ(reader.Name(), "") << "class";
  EXPECT_EQ(reader.Text(), kCaption);
  EXPECT_EQ(reader.Word(), kFontPoints);
  EXPECT_EQ(reader.Text(), kFont);

  ASSERT_EQ(controls, std::size(kControls));
  for (const ExpectedControl& expected : kControls) {
    SCOPED_TRACE(expected.text);
    reader.AlignToDword();
    EXPECT_EQ(reader.Dword(), expected.style);
    EXPECT_EQ(reader.Dword(), 0u) << "extended style";
    EXPECT_EQ(reader.Short(), expected.x);
    EXPECT_EQ(reader.Short(), expected.y);
    EXPECT_EQ(reader.Short(), expected.cx);
    EXPECT_EQ(reader.Short(), expected.cy);
    EXPECT_EQ(reader.Word(), expected.id);
    EXPECT_EQ(ClassName(reader.Name()), ClassName(expected.class_name));
    EXPECT_EQ(reader.Name(), expected.text);
    EXPECT_EQ(reader.Word(), 0) << "creation data";
  }
  EXPECT_FALSE(reader.overrun());
}

// The element names of an XML text, in order.
std::vector<std::string> Elements(std::string_view xml) {
  std::vector<std::string> names;
  for (size_t at = 0; (at = xml.find('<', at)) != std::string_view::npos; ++at) {
    if (xml[at + 1] == '?' || xml[at + 1] == '/' || xml[at + 1] == '!') continue;
    names.emplace_back(xml.substr(at + 1, xml.find_first_of(" />", at) - at - 1));
  }
  return names;
}

// Adds a resource's ID to a vector<ULONG_PTR>; 0 for a resource with a name.
BOOL CALLBACK CollectId(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR ids) {
  reinterpret_cast<std::vector<ULONG_PTR>*>(ids)->push_back(
      IS_INTRESOURCE(name) ? reinterpret_cast<ULONG_PTR>(name) : 0);
  return TRUE;
}

TEST_F(ProgramResources, TheManifestAsksToRunAsTheInvokerAndNothingElse) {
  // One manifest, ID 1 (the one for a process).
  std::vector<ULONG_PTR> ids;
  EnumResourceNamesW(module_, MAKEINTRESOURCEW(24), CollectId, reinterpret_cast<LONG_PTR>(&ids));
  EXPECT_EQ(ids, std::vector<ULONG_PTR>{1});

  const std::string_view manifest = Resource(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  EXPECT_EQ(Elements(manifest),
            (std::vector<std::string>{"assembly", "trustInfo", "security", "requestedPrivileges",
                                      "requestedExecutionLevel"}));
  EXPECT_NE(manifest.find(R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)"),
            std::string_view::npos)
      << manifest;
}

}  // namespace
}  // namespace hankaku::gui
