#include "platform/posix_listing.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace hankaku {

void LookUpType(int fd, const char* name, bool& is_folder, bool& is_link) {
  struct stat status;
  // An item that vanished is taken as a file; renaming it fails and is
  // reported later.
  const bool known = fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) == 0;
  is_folder = known && S_ISDIR(status.st_mode);
  is_link = known && S_ISLNK(status.st_mode);
}

}  // namespace hankaku
