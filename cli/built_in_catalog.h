// A catalog compiled into the program, for a platform whose programs carry
// their translations: the entries that cmake/catalog_table.cmake makes of a
// .po file, sorted by their English when the program is compiled, and
// looked up by binary search.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace hankaku {

struct CatalogEntry {
  std::string_view english;
  // A literal, so its text ends with a NUL.
  std::string_view translated;
};

template <size_t N>
consteval std::array<CatalogEntry, N> SortedCatalog(std::array<CatalogEntry, N> entries) {
  std::sort(entries.begin(), entries.end(),
            [](const CatalogEntry& a, const CatalogEntry& b) { return a.english < b.english; });
  return entries;
}

// The translation of `english` in a sorted catalog, or null.
inline const char* Lookup(std::span<const CatalogEntry> catalog, std::string_view english) {
  const auto found = std::lower_bound(
      catalog.begin(), catalog.end(), english,
      [](const CatalogEntry& entry, std::string_view text) { return entry.english < text; });
  return found != catalog.end() && found->english == english ? found->translated.data() : nullptr;
}

}  // namespace hankaku
