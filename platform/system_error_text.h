// The platform's own words for one of its error codes, for messages about
// errors the engine has no word for.
#pragma once

#include <span>
#include <string_view>

namespace hankaku {

// The text of `code` (errno on POSIX, GetLastError on Windows), in English
// whatever the user's language, in lower case at its start, without a final full stop or line end;
// written into `buffer` where the platform needs room for it, so nothing is allocated.
std::string_view SystemErrorText(int code, std::span<char> buffer);

}  // namespace hankaku
