// Names as a person is shown them on a terminal: the characters a terminal
// would act on instead of printing them, and those that change how the text
// around them is shown without being seen themselves, are written as
// escapes.
#pragma once

#include <string>
#include <string_view>

namespace hankaku {

enum class LoneSurrogates {
  // U+DC80..U+DCFF stand for bytes that are not UTF-8 (POSIX names).
  kAreBytes,
  // They are units of the name itself (Windows names).
  kAreUnits,
};

// Whether the character `unit` (not a surrogate) is shown as an escape: the
// control characters, and the invisible ones that reorder or hide the text
// around them (bidirectional controls such as U+202E, which shows
// "a<U+202E>txt.exe" as "aexe.txt", zero-width characters, line and
// paragraph separators, the byte order mark).
bool IsShownEscaped(char16_t unit);

// Appends `text` to `out` with every character IsShownEscaped names
// escaped: "\n", "\t" and "\r" for those three, "\xHH" for the other C0
// controls and DEL, and "\uHHHH" for the rest. Lone surrogates are escaped as "\xHH" for
// the byte they stand for when they are bytes, as "\uHHHH" otherwise.
// Everything else, backslashes among it, is appended as it is. Writes at
// most 6 units per unit of `text`.
void AppendShown(std::u16string_view text, LoneSurrogates surrogates, std::u16string& out);

// The most units AppendShown writes for `units` units.
constexpr size_t ShownSize(size_t units) { return 6 * units; }

}  // namespace hankaku
