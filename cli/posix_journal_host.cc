#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "cli/platform_journal_host.h"
#include "engine/utf8_names.h"
#include "platform/folder_journal_store.h"
#include "platform/posix_errors.h"

namespace hankaku {
namespace {

// An entry of the password database longer than this is no entry to trust.
constexpr size_t kMostPasswordEntry = 1 << 20;

// Makes `folder` and the folders above it that are missing, each readable
// by its owner alone.
FsError MakeFolders(const std::string& folder) {
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string path = folder.substr(0, slash);
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return FsErrorFromErrno(errno);
    if (slash == std::string::npos) break;
  }
  struct stat status;
  if (stat(folder.c_str(), &status) != 0) return FsErrorFromErrno(errno);
  return S_ISDIR(status.st_mode) ? FsError::kNone : FsError::kNotAFolder;
}

// The user's home as the password database has it, where HOME is unset (a
// service, `env -i`): what the shells and the XDG rules fall back to. Empty
// when the user has no entry or no absolute home there.
std::string PasswordDatabaseHome() {
  const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
  passwd entry;
  passwd* found = nullptr;
  int error;
  while ((error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < kMostPasswordEntry) {
    buffer.resize(2 * buffer.size());
  }
  if (error != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
    return {};
  }
  return found->pw_dir;
}

}  // namespace

std::u16string_view PlatformJournalHost::NoStateFolder() const {
  return u"set XDG_STATE_HOME or HOME: neither is an absolute path, and the password database "
         u"gives no home for this user";
}

std::unique_ptr<JournalStore> PlatformJournalHost::OpenStateFolder(std::u16string& where,
                                                                   FsError& error) {
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  std::string folder;
  if (state != nullptr && state[0] == '/') {
    folder = state;
  } else if (home != nullptr && home[0] == '/') {
    folder = std::string(home) + "/.local/state";
  } else if (const std::string user_home = PasswordDatabaseHome(); !user_home.empty()) {
    folder = user_home + "/.local/state";
  } else {
    where.clear();
    error = FsError::kNotFound;
    return nullptr;
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  folder += "/hankaku";
  where.clear();
  DecodeName(folder, where);
  error = MakeFolders(folder);
  if (error != FsError::kNone) return nullptr;
  return std::make_unique<FolderJournalStore>(where);
}

FsError PlatformJournalHost::Resolve(const std::u16string& folder, std::u16string& absolute) {
  std::string bytes;
  EncodeName(folder, bytes);
  char* resolved = realpath(bytes.c_str(), nullptr);
  if (resolved == nullptr) return FsErrorFromErrno(errno);
  absolute.clear();
  DecodeName(resolved, absolute);
  std::free(resolved);
  return FsError::kNone;
}

}  // namespace hankaku
