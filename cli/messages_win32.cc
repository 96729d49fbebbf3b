// Translate on Windows, whose programs take no DLL beyond Windows' own: the
// Japanese catalog is built in, made from po/ja.po when the program is
// built, and speaks when the user's UI language is Japanese, as Windows'
// own tools do.
#include <windows.h>

#include <string_view>

#include "cli/built_in_catalog.h"
#include "cli/messages.h"

namespace hankaku {
namespace {

using std::string_view_literals::operator""sv;

constexpr auto kJapanese = SortedCatalog(std::to_array<CatalogEntry>({
#include "ja_catalog.inc"
}));

}  // namespace

const char* Translate(const char* english) {
  static const bool japanese = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
  if (!japanese) return english;
  const char* translated = Lookup(kJapanese, english);
  return translated != nullptr ? translated : english;
}

}  // namespace hankaku
