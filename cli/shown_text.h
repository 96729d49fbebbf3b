// Names as a person is shown them on a terminal: the characters a terminal
// would act on instead of printing them are written as escapes.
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

// Appends `text` to `out` with every control character escaped: "\n", "\t"
// and "\r" for those three, "\xHH" for the other C0 controls and DEL, and
// "\u00HH" for the C1 controls. Lone surrogates are escaped as "\xHH" for
// the byte they stand for when they are bytes, as "\uHHHH" otherwise.
// Everything else, backslashes among it, is appended as it is. Writes at
// most 6 units per unit of `text`.
void AppendShown(std::u16string_view text, LoneSurrogates surrogates, std::u16string& out);

// The most units AppendShown writes for `units` units.
constexpr size_t ShownSize(size_t units) { return 6 * units; }

}  // namespace hankaku
