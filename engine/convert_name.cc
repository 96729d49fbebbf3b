#include "engine/convert_name.h"

namespace hankaku {

// The characters that would become path syntax, wildcards or shell
// metacharacters in half-width form stay full-width, and so do a few that
// Japanese names use as ordinary text (yen sign, quotation mark, wave dash).
const char16_t ProtectedChars[] = {
    u'\uFFE5', u'\uFF0F', u'\uFF1A', u'\uFF0A', u'\uFF1F', u'\uFF1C',
    u'\uFF1E', u'\uFF5C', u'\uFF5B', u'\uFF5D', u'\uFF05', u'\uFF08',
    u'\uFF09', u'\uFF06', u'\u201D', u'\uFF5E', u'\uFF3C', 0,
};

namespace {

constexpr char16_t kFirstFullWidth = u'\uFF01';
constexpr char16_t kLastFullWidth = u'\uFF5D';
constexpr char16_t kFullWidthOffset = 0xFEE0;
constexpr char16_t kIdeographicSpace = u'\u3000';

bool IsProtected(char16_t unit) {
  for (const char16_t* p = ProtectedChars; *p != 0; ++p) {
    if (*p == unit) return true;
  }
  return false;
}

}  // namespace

bool ConvertName(char16_t* name) {
  bool changed = false;
  for (char16_t* c = name; *c != 0; ++c) {
    // Almost every unit of a real name is outside both ranges; test that
    // before searching the table.
    const bool full_width = *c >= kFirstFullWidth && *c <= kLastFullWidth;
    if (!full_width && *c != kIdeographicSpace) continue;
    if (IsProtected(*c)) continue;
    *c = full_width ? static_cast<char16_t>(*c - kFullWidthOffset) : u' ';
    changed = true;
  }
  return changed;
}

}  // namespace hankaku
