// The translations of a .po file as a test reads them, to compare what a
// program prints with its catalog: written apart from the build's own
// reader (cmake/catalog_table.cmake), so that a fault of one shows against
// the other.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace hankaku {

// Each translated message without a context: its English, its translation.
// What msgfmt leaves out (the header, fuzzy and untranslated entries) is
// left out. nullopt for a file this reader does not understand.
std::optional<std::map<std::string, std::string>> ReadPoCatalog(std::string_view po);

// `text` with {1} replaced by values[0], {2} by values[1], and so on.
std::string Filled(std::string text, std::initializer_list<std::string_view> values);

}  // namespace hankaku
