// Decides the new name of a file or folder: full-width ASCII forms and the
// ideographic space become their half-width forms, except a fixed table of
// characters that stay full-width.
#pragma once

namespace hankaku {

// Zero-terminated table of the code units that are never converted.
extern const char16_t ProtectedChars[];

// Converts `name` (zero-terminated UTF-16) in place. Every code unit is
// replaced by at most one unit, so the length never changes. Returns true
// when at least one unit was replaced.
bool ConvertName(char16_t* name);

}  // namespace hankaku
