// The groff of today breaks lines at spaces only, and Japanese has none:
// a paragraph of the Japanese manual page would run past the terminal's
// edge as one word, with a warning. Before the page is installed, a break
// point (\:) is put between each two Japanese characters where Japanese
// typesetting allows a break, and a line end between them (which groff
// would show as a space) is joined with \c.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hankaku {

// `page` (UTF-8 roff) with the break points and joins added; nullopt when it
// is not UTF-8. The heading lines (.TH, .SH, .SS) and comments stay as they
// are.
std::optional<std::string> WithJapaneseLineBreaks(std::string_view page);

}  // namespace hankaku
