/*
 * Picks the state folder from the environment, makes it and opens the store on it, and resolves
 * folders to absolute paths, converting between the bytes that system calls take and UTF-16 text.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "cli/platform_journal_host.h"
#include "engine/utf8_names.h"
#include "platform/folder_journal_store.h"
#include "platform/posix_errors.h"

namespace hankaku {
namespace {

// Makes `folder` and the folders above it that are missing, each readable
// by its owner alone.
FsError MakeFolders(const std::string& folder) {
  // For "/a/b" this makes "/a", then "/a/b"; starting at 1 skips the root's slash, which would
  // give an empty path.
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string path = folder.substr(0, slash);
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return FsErrorFromErrno(errno);
    if (slash == std::string::npos) break;
  }
  // mkdir also reports EEXIST for a plain file, so the last path must still prove to be a folder,
  // or a link to one.
  struct stat status;
  if (stat(folder.c_str(), &status) != 0) return FsErrorFromErrno(errno);
  return S_ISDIR(status.st_mode) ? FsError::kNone : FsError::kNotAFolder;
}

}  // namespace

std::unique_ptr<JournalStore> PlatformJournalHost::OpenStateFolder(std::u16string& where,
                                                                   FsError& error) {
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  std::string folder;
  if (state != nullptr && state[0] == '/') {
    folder = state;
  } else if (home != nullptr && home[0] == '/') {
    folder = std::string(home) + "/.local/state";
  } else {
    where = u"$HOME/.local/state/hankaku";
    error = FsError::kNotFound;
    return nullptr;
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  folder += "/hankaku";
  where.clear();
  // Set before the folders are made, so that a caller can name the folder when that fails.
  DecodeName(folder, where);
  error = MakeFolders(folder);
  if (error != FsError::kNone) return nullptr;
  return std::make_unique<FolderJournalStore>(where);
}

FsError PlatformJournalHost::Resolve(const std::u16string& folder, std::u16string& absolute) {
  std::string bytes;
  EncodeName(folder, bytes);
  // Given a null buffer, realpath allocates the result, which is freed below; on failure
  // `absolute` keeps its old value.
  char* resolved = realpath(bytes.c_str(), nullptr);
  if (resolved == nullptr) return FsErrorFromErrno(errno);
  absolute.clear();
  DecodeName(resolved, absolute);
  std::free(resolved);
  return FsError::kNone;
}

}  // namespace hankaku
