#include <locale.h>

#include <algorithm>
#include <cstring>

#include "platform/system_error_text.h"

namespace hankaku {

std::string_view SystemErrorText(int code, std::span<char> buffer) {
  // In the C locale's words whatever the language of the messages, which
  // the program's main sets: strerror would give them in that language but
  // in the C locale's ASCII, as question marks. A constant text or one in
  // this thread's own storage, so it is copied at once.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  if (c_locale == locale_t{}) return "failed";
  const std::string_view found = strerror_l(code, c_locale);
  const size_t size = std::min(found.size(), buffer.size());
  std::copy_n(found.begin(), size, buffer.begin());
  // "No space left on device" reads "no space left on device" after a colon.
  if (size > 0 && buffer[0] >= 'A' && buffer[0] <= 'Z') buffer[0] += 'a' - 'A';
  return std::string_view(buffer.data(), size);
}

}  // namespace hankaku
