#include "platform/posix_case_folding.h"

#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>
#if defined(__linux__)
#include <linux/fs.h>
#endif

#include <cerrno>
#include <string>

#include "engine/utf8_names.h"

namespace hankaku {
namespace {

// The case mappings of Unicode, whatever locale the user chose: C.UTF-8
// has them all. Where the system has no such locale, only the letters of
// ASCII and their full-width forms change case, which are those of the
// names this tool makes.
locale_t UnicodeCase() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  return locale;
}

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The upper case of `c`, or its lower case, where a single unit holds it.
char16_t InCase(char16_t c, bool upper) {
  if (IsSurrogate(c)) return c;
  if (const locale_t locale = UnicodeCase(); locale != locale_t{}) {
    const wint_t mapped = upper ? towupper_l(c, locale) : towlower_l(c, locale);
    return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : c;
  }
  const char16_t from = upper ? u'a' : u'A';
  const char16_t wide_from = upper ? u'ａ' : u'Ａ';
  const bool mapped = (c >= from && c < from + 26) || (c >= wide_from && c < wide_from + 26);
  return mapped ? static_cast<char16_t>(upper ? c - 0x20 : c + 0x20) : c;
}

char16_t Upper(char16_t c) { return InCase(c, true); }

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// `name` with the case of its letters changed: those of ASCII where it has
// any, since a FAT driver may fold those alone, and they are what the new
// names hold; else all of them.
std::u16string CaseChanged(std::u16string_view name) {
  bool ascii = false;
  for (const char16_t c : name) ascii = ascii || IsAsciiLetter(c);
  std::u16string changed(name);
  for (char16_t& c : changed) {
    if (ascii && !IsAsciiLetter(c)) continue;
    const char16_t upper = Upper(c);
    c = upper != c ? upper : InCase(c, false);
  }
  return changed;
}

// Whether the folder `dir_fd` lists an item named `name`, byte for byte.
// Read through a descriptor of its own: `dir_fd` may be a kept folder's,
// which others read from.
bool Lists(int dir_fd, const std::string& name) {
  const int fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* folder = fdopendir(fd);
  if (folder == nullptr) {
    close(fd);
    return false;
  }
  bool listed = false;
  while (const dirent* item = readdir(folder)) {
    if (name == item->d_name) {
      listed = true;
      break;
    }
  }
  closedir(folder);
  return listed;
}

bool HasCaseFoldFlag(int dir_fd) {
#if defined(__linux__) && defined(FS_CASEFOLD_FL)
  int flags = 0;
  return ioctl(dir_fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL) != 0;
#else
  (void)dir_fd;
  return false;
#endif
}

}  // namespace

void UpperCase(std::u16string& text, size_t start) {
  for (size_t i = start; i < text.size(); ++i) text[i] = Upper(text[i]);
}

std::optional<bool> FolderFoldsCase(int dir_fd, const MountKind& kind, std::u16string_view name) {
  if (kind.folds_case || HasCaseFoldFlag(dir_fd)) return true;
  const std::u16string changed = CaseChanged(name);
  if (changed == name) return std::nullopt;
  std::string bytes;
  EncodeName(name, bytes);
  struct stat item;
  if (fstatat(dir_fd, bytes.c_str(), &item, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  bytes.clear();
  EncodeName(changed, bytes);
  struct stat found;
  if (fstatat(dir_fd, bytes.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return false;
    return std::nullopt;
  }
  // Found: the same item, or another that has the other name, which only a
  // folder that heeds case can hold. A FUSE driver may give each look-up an
  // inode number of its own (exfat-fuse does), so where the numbers differ
  // the listing tells.
  if (item.st_dev == found.st_dev && item.st_ino == found.st_ino) return true;
  return !Lists(dir_fd, bytes);
}

}  // namespace hankaku
