#include "engine/convert_name.h"

#include <cstdint>

namespace hankaku {
namespace {

constexpr char16_t kFirstFullWidth = u'\uFF01';
constexpr char16_t kLastFullWidth = u'\uFF5D';
constexpr char16_t kFullWidthOffset = 0xFEE0;
constexpr char16_t kIdeographicSpace = u'\u3000';

// One bit for each unit of the full-width range, set where the unit is not
// protected: a single test per unit instead of a search of the table. Units
// of the table outside the range never convert anyway.
struct ConvertibleSet {
  uint64_t bits[2] = {};

  constexpr ConvertibleSet() {
    for (char16_t unit = kFirstFullWidth; unit <= kLastFullWidth; ++unit) {
      bool is_protected = false;
      for (const char16_t* p = ProtectedChars; *p != 0; ++p) is_protected |= *p == unit;
      if (!is_protected)
        bits[(unit - kFirstFullWidth) / 64] |= uint64_t{1} << (unit - kFirstFullWidth) % 64;
    }
  }

  constexpr bool Contains(char16_t unit) const {
    const unsigned offset = static_cast<unsigned>(unit - kFirstFullWidth);
    return offset <= kLastFullWidth - kFirstFullWidth && (bits[offset / 64] >> offset % 64 & 1);
  }
};

constexpr ConvertibleSet kConvertible;

bool Converts(char16_t unit) { return kConvertible.Contains(unit) || unit == kIdeographicSpace; }

// The half-width form of a unit for which Converts holds.
char16_t Narrowed(char16_t unit) {
  return unit == kIdeographicSpace ? u' ' : static_cast<char16_t>(unit - kFullWidthOffset);
}

// Where the first unit to replace is in `name`; its size when there is none.
size_t FirstConverted(std::u16string_view name) {
  size_t first = 0;
  while (first < name.size() && !Converts(name[first])) ++first;
  return first;
}

}  // namespace

bool ConvertName(char16_t* name) {
  bool changed = false;
  for (char16_t* c = name; *c != 0; ++c) {
    if (Converts(*c)) {
      *c = Narrowed(*c);
      changed = true;
    }
  }
  return changed;
}

bool ConvertNameChanges(std::u16string_view name) { return FirstConverted(name) < name.size(); }

bool ConvertName(std::u16string_view name, std::u16string& out) {
  const size_t first = FirstConverted(name);
  if (first == name.size()) return false;
  out.resize(name.size());
  char16_t* to = out.data();
  std::char_traits<char16_t>::copy(to, name.data(), first);
  for (size_t i = first; i < name.size(); ++i) {
    to[i] = Converts(name[i]) ? Narrowed(name[i]) : name[i];
  }
  return true;
}

}  // namespace hankaku
