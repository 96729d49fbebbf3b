#include "platform/posix_mount_kind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string_view>
#include <utility>

namespace hankaku {
namespace {

// statfs's f_type of the file systems that matter here (linux/magic.h and
// the drivers' own headers).
constexpr unsigned long kMsdosMagic = 0x4d44;
constexpr unsigned long kExfatMagic = 0x2011BAB0;
constexpr unsigned long kNtfsMagic = 0x5346544e;  // ntfs and ntfs3 alike
constexpr unsigned long kCifsMagic = 0xFF534D42;
constexpr unsigned long kSmb2Magic = 0xFE534D42;
constexpr unsigned long kSmbMagic = 0x517B;
constexpr unsigned long kFuseMagic = 0x65735546;
constexpr unsigned long kOverlayMagic = 0x794c7630;

// The table writes a space, tab, newline or backslash as \ and three octal
// digits.
std::string Unescaped(std::string_view text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    const std::string_view digits = text.substr(i + 1, 3);
    if (text[i] == '\\' && digits.size() == 3 &&
        digits.find_first_not_of("01234567") == std::string_view::npos) {
      plain +=
          static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
      i += 3;
      continue;
    }
    plain += text[i];
  }
  return plain;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream words(line);
  for (std::string word; words >> word;) fields.push_back(word);
  return fields;
}

// The value of the option `name` in a comma-separated list, if it is there,
// as the table writes it.
bool OptionValue(const std::string& options, std::string_view name, std::string& value) {
  size_t start = 0;
  while (start <= options.size()) {
    size_t end = options.find(',', start);
    if (end == std::string::npos) end = options.size();
    const std::string_view option = std::string_view(options).substr(start, end - start);
    if (option.size() > name.size() && option.starts_with(name) && option[name.size()] == '=') {
      value = option.substr(name.size() + 1);
      return true;
    }
    start = end + 1;
  }
  return false;
}

// The layers of lowerdir=, split at its colons (a colon of a layer's own
// the table writes as \072); the empty entries before data-only layers
// ("::") dropped.
std::vector<std::string> Layers(const std::string& lowerdir) {
  std::vector<std::string> layers;
  size_t start = 0;
  while (start <= lowerdir.size()) {
    size_t end = lowerdir.find(':', start);
    if (end == std::string::npos) end = lowerdir.size();
    if (end > start)
      layers.push_back(Unescaped(std::string_view(lowerdir).substr(start, end - start)));
    start = end + 1;
  }
  return layers;
}

// The FUSE drivers of Windows' file systems, by the sub-type they mount
// with ("fuse.exfat"), and whether every folder of theirs ignores case.
struct FuseDriver {
  std::string_view subtype;
  bool folds_case;
};
constexpr FuseDriver kWindowsDrivers[] = {
    {"exfat", true},    {"exfat-fuse", true}, {"fusefat", true},     {"vfat", true},
    {"ntfs-3g", false}, {"ntfs", false},      {"lowntfs-3g", false}, {"smbnetfs", false},
};

// The line of /proc/self/mountinfo for the file system `device`: the first,
// where it is mounted more than once, which tells the same.
std::string MountinfoLine(dev_t device) {
  std::ifstream table("/proc/self/mountinfo");
  const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
  for (std::string line; std::getline(table, line);) {
    const std::vector<std::string> fields = Fields(line);
    if (fields.size() > 2 && fields[2] == wanted) return line;
  }
  return "";
}

std::string RedirectDirDefault() {
  std::ifstream parameter("/sys/module/overlay/parameters/redirect_dir");
  std::string value;
  parameter >> value;
  return value;
}

}  // namespace

MountKind MountKindFrom(unsigned long magic, const std::string& mountinfo_line,
                        const std::string& redirect_dir_default) {
  MountKind kind;
  switch (magic) {
    case kMsdosMagic:
    case kExfatMagic:
      kind.windows_reads = kind.folds_case = true;
      return kind;
    case kNtfsMagic:
    case kCifsMagic:
    case kSmb2Magic:
    case kSmbMagic:
      kind.windows_reads = true;
      return kind;
    case kFuseMagic:
    case kOverlayMagic:
      break;
    default:
      return kind;
  }
  const std::vector<std::string> fields = Fields(mountinfo_line);
  size_t dash = 6;
  while (dash < fields.size() && fields[dash] != "-") ++dash;
  if (dash + 3 >= fields.size()) return kind;
  const std::string& type = fields[dash + 1];
  const std::string& options = fields[dash + 3];
  if (magic == kFuseMagic) {
    const size_t dot = type.find('.');
    // exfat-fuse and ntfs-3g mount a block device as plain "fuseblk".
    if (dot == std::string::npos) {
      kind.windows_reads = type == "fuseblk";
      return kind;
    }
    const std::string_view subtype = std::string_view(type).substr(dot + 1);
    for (const FuseDriver& driver : kWindowsDrivers) {
      if (subtype == driver.subtype) {
        kind.windows_reads = true;
        kind.folds_case = driver.folds_case;
      }
    }
    return kind;
  }
  std::string redirect_dir;
  if (!OptionValue(options, "redirect_dir", redirect_dir)) {
    redirect_dir = redirect_dir_default == "Y" ? "on" : "off";
  }
  // "follow" and "nofollow" read redirects but make none: a rename of a
  // lower folder still fails.
  kind.overlay_without_redirects = redirect_dir != "on";
  kind.mounted_root = Unescaped(fields[3]);
  kind.mount_point = Unescaped(fields[4]);
  if (std::string lower; OptionValue(options, "lowerdir", lower)) kind.lower_layers = Layers(lower);
  if (std::string upper; OptionValue(options, "upperdir", upper))
    kind.upper_layer = Unescaped(upper);
  return kind;
}

#if defined(__linux__)
const MountKind& MountKindOf(int dir_fd, dev_t device, uint64_t mount) {
  static const MountKind unknown;
  struct statfs volume;
  static std::mutex mutex;
  // By mount as well as device: a device number is given again to a new
  // mount once the old one is gone.
  static std::map<std::pair<dev_t, uint64_t>, std::unique_ptr<MountKind>> kinds;
  std::lock_guard lock(mutex);
  std::unique_ptr<MountKind>& kind = kinds[{device, mount}];
  if (kind != nullptr) return *kind;
  if (fstatfs(dir_fd, &volume) != 0) return unknown;
  const auto magic = static_cast<unsigned long>(volume.f_type);
  const bool in_table = magic == kFuseMagic || magic == kOverlayMagic;
  kind = std::make_unique<MountKind>(
      MountKindFrom(magic, in_table ? MountinfoLine(device) : "",
                    magic == kOverlayMagic ? RedirectDirDefault() : ""));
  // ntfs-3g on an image file mounts as plain "fuse"; its attributes of
  // NTFS's own tell it.
  if (magic == kFuseMagic && !kind->windows_reads) {
    char attributes[4];
    kind->windows_reads =
        fgetxattr(dir_fd, "system.ntfs_attrib_be", attributes, sizeof attributes) >= 0;
  }
  return *kind;
}

bool FromLowerLayer(const MountKind& kind, int dir_fd, const char* name) {
  if (!kind.overlay_without_redirects || kind.lower_layers.empty()) return false;
  // Only a folder: a file is copied up whole and renamed.
  struct stat item;
  if (fstatat(dir_fd, name, &item, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(item.st_mode)) {
    return false;
  }
  // Where the folder lies within the overlay: its path, less the mount
  // point, beneath the folder of the overlay mounted there.
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", dir_fd);
  std::string folder(4096, '\0');
  const ssize_t length = readlink(link, folder.data(), folder.size());
  if (length <= 0 || static_cast<size_t>(length) == folder.size()) return false;
  folder.resize(static_cast<size_t>(length));
  const std::string& point = kind.mount_point;
  if (!folder.starts_with(point) ||
      (folder.size() > point.size() && point != "/" && folder[point.size()] != '/')) {
    return false;
  }
  std::string within = kind.mounted_root == "/" ? "" : kind.mounted_root;
  within += folder.substr(point == "/" ? 0 : point.size());
  within += "/";
  within += name;
  // A folder made anew in the upper layer where a lower one was removed is
  // opaque: it hides the lower one and is the upper layer's alone.
  if (!kind.upper_layer.empty()) {
    const std::string upper = kind.upper_layer + within;
    char opaque = 0;
    for (const char* attribute : {"trusted.overlay.opaque", "user.overlay.opaque"}) {
      if (lgetxattr(upper.c_str(), attribute, &opaque, 1) == 1 && opaque == 'y') return false;
    }
  }
  for (const std::string& layer : kind.lower_layers) {
    // A layer named by a relative path is not known from here.
    if (!layer.starts_with('/')) continue;
    struct stat status;
    if (lstat((layer + within).c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return true;
  }
  return false;
}

#else
bool FromLowerLayer(const MountKind&, int, const char*) { return false; }
#endif

}  // namespace hankaku
