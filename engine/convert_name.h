// Decides the new name of a file or folder: full-width ASCII forms and the
// ideographic space become their half-width forms, except a fixed table of
// characters that stay full-width.
#pragma once

#include <string>
#include <string_view>

namespace hankaku {

// Zero-terminated table of the code units that are never converted: those
// that would become path syntax, wildcards or shell metacharacters in
// half-width form, and a few that Japanese names use as ordinary text (yen
// sign, quotation mark, wave dash).
inline constexpr char16_t ProtectedChars[] = {
    u'\uFFE5', u'\uFF0F', u'\uFF1A', u'\uFF0A', u'\uFF1F', u'\uFF1C',
    u'\uFF1E', u'\uFF5C', u'\uFF5B', u'\uFF5D', u'\uFF05', u'\uFF08',
    u'\uFF09', u'\uFF06', u'\u201D', u'\uFF5E', u'\uFF3C', 0,
};

// Converts `name` (zero-terminated UTF-16) in place. Every code unit is
// replaced by at most one unit, so the length never changes. Returns true
// when at least one unit was replaced.
bool ConvertName(char16_t* name);

// The same as a copy: when `name` holds a unit to replace, writes its new
// form to `out` and returns true; otherwise returns false and leaves `out`
// alone. A name that stays, as most do, is read once and copied nowhere.
bool ConvertName(std::u16string_view name, std::u16string& out);

// Whether ConvertName would change `name`, found without a copy: the scan
// asks it of every file, and keeps only those it holds for.
bool ConvertNameChanges(std::u16string_view name);

}  // namespace hankaku
