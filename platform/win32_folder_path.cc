#include "platform/win32_folder_path.h"

#include <windows.h>

#include "platform/wide_text.h"
#include "platform/win32_errors.h"

namespace hankaku {
namespace {

constexpr std::u16string_view kExtended = u"\\\\?\\";
constexpr std::u16string_view kDevice = u"\\\\.\\";
constexpr std::u16string_view kExtendedUnc = u"\\\\?\\UNC\\";

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// Whether `path` begins with "X:".
bool HasDrive(std::u16string_view path) {
  return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == u':';
}

// Drops trailing separators, except the one of a root: "\", "C:\", and
// "\\?\C:\". A root's separator is shown as '\', so that a name follows it
// after one separator, as Windows writes it.
std::u16string WithoutTrailingSeparators(std::u16string_view text) {
  std::u16string out(text);
  const size_t prefix = out.starts_with(kExtended) ? kExtended.size() : 0;
  const std::u16string_view rest = std::u16string_view(out).substr(prefix);
  // A share's two leading separators are never trailing ones.
  const bool unc = prefix == 0 && out.size() >= 2 && IsSeparator(out[0]) && IsSeparator(out[1]);
  const size_t root = HasDrive(rest) ? prefix + 3 : unc ? 2 : prefix == 0 ? 1 : 0;
  while (out.size() > root && IsSeparator(out.back())) out.pop_back();
  if (out.size() == root && IsSeparator(out.back())) out.back() = u'\\';
  return out;
}

// Characters no folder of a path holds; ':' is checked apart, since a drive
// has one.
bool HoldsForbidden(std::u16string_view path) {
  for (const char16_t c : path) {
    if (c < 0x20 || std::u16string_view(u"<>\"|?*").find(c) != std::u16string_view::npos) {
      return true;
    }
  }
  return false;
}

// The extended form of an absolute Win32 path ("C:\a", "\\server\share\a",
// "\\.\C:\a"), or empty when it is none of those.
std::u16string Extended(std::u16string_view full) {
  std::u16string extended;
  if (full.starts_with(kDevice)) {
    full.remove_prefix(kDevice.size());
    if (!HasDrive(full)) return {};
  }
  if (HasDrive(full)) {
    if (full.size() < 3 || full[2] != u'\\') return {};
    extended.assign(kExtended);
  } else if (full.starts_with(u"\\\\")) {
    full.remove_prefix(2);
    // A share needs a server and a share name.
    const size_t server_end = full.find(u'\\');
    if (server_end == 0 || server_end == std::u16string_view::npos ||
        server_end + 1 == full.size() || full[server_end + 1] == u'\\') {
      return {};
    }
    extended.assign(kExtendedUnc);
  } else {
    return {};
  }
  const std::u16string_view rest = full.substr(HasDrive(full) ? 2 : 0);
  if (HoldsForbidden(rest) || rest.find(u':') != std::u16string_view::npos) return {};
  extended.append(full);
  // The drive's root keeps its separator: "\\?\C:" is not a folder.
  while (extended.back() == u'\\' && !extended.ends_with(u":\\")) extended.pop_back();
  return extended;
}

}  // namespace

bool ResolveWin32Folder(std::u16string_view typed, Win32Folder& folder) {
  // cmd hands `"C:\my folder\"` over as `C:\my folder"`: the backslash
  // escaped the closing quote. No Windows path holds '"'.
  if (typed.ends_with(u'"')) typed.remove_suffix(1);
  if (typed.empty()) return false;
  folder.shown = WithoutTrailingSeparators(typed);
  if (folder.shown.starts_with(kExtended)) {
    // Taken as it is, as Win32 takes such a path: no '/' for '\', no "..".
    folder.extended = folder.shown.starts_with(kExtendedUnc)
                          ? Extended(u"\\\\" + folder.shown.substr(kExtendedUnc.size()))
                          : Extended(std::u16string_view(folder.shown).substr(kExtended.size()));
    return !folder.extended.empty();
  }
  if (HoldsForbidden(folder.shown)) return false;
  std::u16string full;
  if (!FullWin32Path(folder.shown, full)) return false;
  folder.extended = Extended(full);
  return !folder.extended.empty();
}

bool FullWin32Path(const std::u16string& path, std::u16string& full) {
  // GetFullPathNameW works on the text alone, at any length.
  const DWORD size = GetFullPathNameW(AsWide(path.c_str()), 0, nullptr, nullptr);
  if (size == 0) return false;
  full.assign(size, u'\0');
  const DWORD length = GetFullPathNameW(AsWide(path.c_str()), size,
                                        reinterpret_cast<wchar_t*>(full.data()), nullptr);
  if (length == 0 || length >= size) return false;
  full.resize(length);
  return true;
}

FsError CheckWin32Folder(const Win32Folder& folder) {
  const DWORD attributes = GetFileAttributesW(AsWide(folder.extended.c_str()));
  if (attributes == INVALID_FILE_ATTRIBUTES) return FsErrorFromWin32(GetLastError());
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FsError::kNone : FsError::kNotAFolder;
}

}  // namespace hankaku
