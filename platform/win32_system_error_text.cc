/*
 * Asks Windows for the English text of an error code and trims it in the caller's buffer into a
 * phrase with a small first letter.
 */
#include <windows.h>

#include "platform/system_error_text.h"

namespace hankaku {

std::string_view SystemErrorText(int code, std::span<char> buffer) {
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                static_cast<DWORD>(code), MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT),
                                buffer.data(), static_cast<DWORD>(buffer.size()), nullptr);
  // The text ends in a full stop and a line end.
  while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r' ||
                        buffer[length - 1] == '.' || buffer[length - 1] == ' ')) {
    --length;
  }
  // Zero when FormatMessageA fails, too small a buffer included; buffer[0] is read only past this.
  if (length == 0) return "failed";
  if (buffer[0] >= 'A' && buffer[0] <= 'Z') buffer[0] += 'a' - 'A';
  return std::string_view(buffer.data(), length);
}

}  // namespace hankaku
