// The translations of a .po file as a test reads them, to compare what a
// program prints with its catalog, and the entries of a .po or .pot file, to
// judge the catalog itself: written apart from the build's own reader
// (cmake/catalog_table.cmake), so that a fault of one shows against the
// other.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hankaku {

struct PoEntry {
  std::string msgid;
  std::string msgstr;                 // the first form, for a plural message
  std::vector<std::string> comments;  // the "#." lines: the notes for translators
  bool fuzzy = false;                 // "#, fuzzy": msgmerge's guess
  bool has_context = false;           // msgctxt
  bool obsolete = false;              // "#~": kept by msgmerge, gone from the sources
};

// Every entry in its order, the header (msgid "") among them. nullopt for a
// file this reader does not understand.
std::optional<std::vector<PoEntry>> ReadPoEntries(std::string_view po);

// Each translated message without a context: its English, its translation.
// What msgfmt leaves out (the header, fuzzy and untranslated entries) is
// left out. nullopt for a file this reader does not understand.
std::optional<std::map<std::string, std::string>> ReadPoCatalog(std::string_view po);

// `text` with {1} replaced by values[0], {2} by values[1], and so on.
std::string Filled(std::string text, std::initializer_list<std::string_view> values);

}  // namespace hankaku
