#include <algorithm>
#include <cstring>

#include "platform/system_error_text.h"

namespace hankaku {

std::string_view SystemErrorText(int code, std::span<char> buffer) {
  // The GNU strerror_r returns its text, which need not be in the buffer
  // (it may be a constant string), so the text is copied there.
  char text[256];
  const std::string_view found = strerror_r(code, text, sizeof text);
  const size_t size = std::min(found.size(), buffer.size());
  std::copy_n(found.begin(), size, buffer.begin());
  // "No space left on device" reads "no space left on device" after a colon.
  if (size > 0 && buffer[0] >= 'A' && buffer[0] <= 'Z') buffer[0] += 'a' - 'A';
  return std::string_view(buffer.data(), size);
}

}  // namespace hankaku
