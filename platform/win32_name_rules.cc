#include "platform/win32_name_rules.h"

namespace hankaku {
namespace {

char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c; }

bool IsForbidden(char16_t c) {
  return c < 0x20 || std::u16string_view(u"<>:\"/\\|?*").find(c) != std::u16string_view::npos;
}

// The digit of COM1 and LPT1: 1 to 9, or one of the superscripts that
// Windows also reads as digits there.
bool IsDeviceDigit(char16_t c) {
  return (c >= u'1' && c <= u'9') || c == u'\u00B9' || c == u'\u00B2' || c == u'\u00B3';
}

bool IsDeviceStem(std::u16string_view stem) {
  if (stem.size() != 3 && stem.size() != 4) return false;
  char16_t upper[3];
  for (size_t i = 0; i < 3; ++i) upper[i] = AsciiUpper(stem[i]);
  const std::u16string_view letters(upper, 3);
  if (stem.size() == 3) {
    return letters == u"CON" || letters == u"PRN" || letters == u"AUX" || letters == u"NUL";
  }
  return (letters == u"COM" || letters == u"LPT") && IsDeviceDigit(stem[3]);
}

}  // namespace

bool IsReservedDeviceName(std::u16string_view name) {
  // The device is what comes before the first dot, spaces before the dot
  // not counted.
  std::u16string_view stem = name.substr(0, name.find(u'.'));
  while (!stem.empty() && stem.back() == u' ') stem.remove_suffix(1);
  return IsDeviceStem(stem);
}

FsError Win32NameRefusal(std::u16string_view name) {
  // Win32 drops dots and spaces at the end of a name, so such a name would
  // be stored as another one than the one reported.
  if (name.empty() || name.back() == u'.' || name.back() == u' ') return FsError::kInvalidName;
  for (const char16_t c : name) {
    if (IsForbidden(c)) return FsError::kInvalidName;
  }
  return IsReservedDeviceName(name) ? FsError::kInvalidName : FsError::kNone;
}

}  // namespace hankaku
