// Wine, which runs the Windows programs on Linux, differs from Windows in
// three ways that can damage data: its rename of a link moves the link's
// target, a Linux name that is not UTF-8 reaches a program with U+FFFD in
// place of its bytes, which a rename would lose, and a new name longer than
// the 255 bytes a Linux name holds in UTF-8 is silently cut to fit. Under
// Wine, such renames are refused; on Windows nothing changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/fs_error.h"

namespace hankaku {

// Whether this process runs under Wine: its ntdll exports wine_get_version.
bool RunningUnderWine();

// The refusal a rename of the item at `path` (a Win32 path), whose name is
// `name`, to `new_name` meets under Wine; kNone on Windows.
FsError WineRenameRefusal(const wchar_t* path, std::u16string_view name,
                          std::u16string_view new_name);

struct LinuxItem {
  bool found;
  bool is_link;
  uint64_t inode;
};
// Under Wine, the Linux item at the Win32 `path`, its last name not
// followed where it is a link; empty where Linux cannot be asked.
std::optional<LinuxItem> LinuxItemAt(const wchar_t* path);

// Under Wine, whether Linux shows the item whose file ID is `id` at its
// Win32 `path`, and no link there: Wine follows a Linux link to what it
// points to, shows a link to a file as the file itself, and finds an open
// folder's items again by its path. True where Linux cannot be asked.
bool LinuxShowsItem(const wchar_t* path, uint64_t id);

// Under Wine, the Linux file behind an open Win32 file (`file`, a HANDLE),
// which knows where a sparse file's data lies: Wine itself does not tell
// (it has no FSCTL_QUERY_ALLOCATED_RANGES). On Windows, and where Linux
// cannot be asked, it tells nothing.
class LinuxFileData {
 public:
  explicit LinuxFileData(void* file);
  ~LinuxFileData();
  LinuxFileData(const LinuxFileData&) = delete;
  LinuxFileData& operator=(const LinuxFileData&) = delete;

  // Where the first data at or after `at` begins: `at` itself within
  // data, `end` where only a hole is left; empty where Linux cannot tell.
  std::optional<uint64_t> NextData(uint64_t at, uint64_t end) const;

 private:
  int fd_ = -1;
};

// Whether Linux could store `name` whole: at most 255 bytes of UTF-8.
bool FitsLinuxName(std::u16string_view name);

}  // namespace hankaku
