#include "platform/windows_name_rules.h"

namespace hankaku {
namespace {

char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c; }

bool IsForbidden(char16_t c) {
  return c < 0x20 || std::u16string_view(u"<>:\"/\\|?*").find(c) != std::u16string_view::npos;
}

// The names Windows keeps for devices: through a plain path each opens the
// device, CONIN$ and CONOUT$ the console's input and output.
constexpr std::u16string_view kDeviceNames[] = {u"CON", u"PRN",    u"AUX",
                                                u"NUL", u"CONIN$", u"CONOUT$"};
// And COM1 and LPT1 to COM9 and LPT9.
constexpr std::u16string_view kNumberedDevices[] = {u"COM", u"LPT"};

// The digit of COM1 and LPT1: 1 to 9, or one of the superscripts that
// Windows also reads as digits there.
bool IsDeviceDigit(char16_t c) {
  return (c >= u'1' && c <= u'9') || c == u'\u00B9' || c == u'\u00B2' || c == u'\u00B3';
}

// Whether `text` is `upper` but for the case of ASCII letters.
bool IsAsciiCaseless(std::u16string_view text, std::u16string_view upper) {
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (AsciiUpper(text[i]) != upper[i]) return false;
  }
  return true;
}

bool IsDeviceStem(std::u16string_view stem) {
  for (const std::u16string_view device : kDeviceNames) {
    if (IsAsciiCaseless(stem, device)) return true;
  }
  if (stem.size() != 4 || !IsDeviceDigit(stem[3])) return false;
  for (const std::u16string_view device : kNumberedDevices) {
    if (IsAsciiCaseless(stem.substr(0, 3), device)) return true;
  }
  return false;
}

// CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1..COM9 and LPT1..LPT9 (also with
// the superscript digits ¹ ² ³), in any case, alone or before an extension
// ("CON.txt", "nul.tar.gz", "COM1 .log", "conout$.log"): through a plain path
// such a name opens the device, and through "\\?\" it makes a file most
// programs cannot open. The dialog and the command line refuse the same
// names, since both ask this through Win32FileSystem.
bool IsReservedDeviceName(std::u16string_view name) {
  // The device is what comes before the first dot, spaces before the dot
  // not counted.
  std::u16string_view stem = name.substr(0, name.find(u'.'));
  while (!stem.empty() && stem.back() == u' ') stem.remove_suffix(1);
  return IsDeviceStem(stem);
}

}  // namespace

FsError WindowsNameRefusal(std::u16string_view name) {
  // Win32 drops dots and spaces at the end of a name, so such a name would
  // be stored as another one than the one reported.
  if (name.empty() || name.back() == u'.' || name.back() == u' ') return FsError::kInvalidName;
  for (const char16_t c : name) {
    if (IsForbidden(c)) return FsError::kInvalidName;
  }
  return IsReservedDeviceName(name) ? FsError::kInvalidName : FsError::kNone;
}

}  // namespace hankaku
