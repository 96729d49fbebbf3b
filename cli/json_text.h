// JSON text for --json: strings as RFC 8259 gives them, and names that are
// not text as ripgrep gives them, {"bytes":"<base64>"}.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/shown_text.h"

namespace hankaku {

// Appends `path` as a JSON value: a string, with the quote, the backslash
// and every character IsShownEscaped names written as escapes (so that the
// line shows on a terminal as it is); or, when `surrogates` says that lone
// surrogates are bytes and the path holds one, {"bytes":"..."} with the
// base64 of the path's exact bytes. Lone surrogates that are units of the
// name (Windows) are written as \uHHHH escapes of those units.
void AppendJsonPath(std::u16string_view path, LoneSurrogates surrogates, std::u16string& out);

// Appends `text`, which holds no lone surrogate, as a JSON string.
void AppendJsonString(std::u16string_view text, std::u16string& out);

// Appends `"key":` after a comma unless `out` ends with the object's "{".
void AppendJsonKey(std::u16string_view key, std::u16string& out);

// Appends `"key":value` for a number and a true or false.
void AppendJsonNumber(std::u16string_view key, uint64_t value, std::u16string& out);
void AppendJsonBool(std::u16string_view key, bool value, std::u16string& out);

}  // namespace hankaku
