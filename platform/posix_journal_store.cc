/*
 * Keeps journals as plain files in one folder, named by UTF-16 and turned into bytes for each
 * system call. Create hands the caller a file object that owns its descriptor and appends through
 * it until destroyed; the other operations go by path and keep nothing open between calls.
 * Failures come back as an FsError made from errno.
 */
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "engine/utf8_names.h"
#include "platform/folder_journal_store.h"
#include "platform/posix_errors.h"

namespace hankaku {
namespace {

class PosixJournalFile final : public JournalFile {
 public:
  explicit PosixJournalFile(int fd) : fd_(fd) {}
  ~PosixJournalFile() override { close(fd_); }
  PosixJournalFile(const PosixJournalFile&) = delete;
  PosixJournalFile& operator=(const PosixJournalFile&) = delete;

  FsError Append(std::string_view bytes) override {
    // write may take only part: of 10 bytes it may accept 4, and the next turn offers the
    // remaining 6. A failure midway leaves the earlier part in the file.
    while (!bytes.empty()) {
      const ssize_t written = write(fd_, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) return FsErrorFromErrno(errno);
      // Without this, a write that takes nothing would loop forever.
      if (written == 0) return FsError::kNoSpace;
      bytes.remove_prefix(static_cast<size_t>(written));
    }
    return FsError::kNone;
  }

 private:
  const int fd_;
};

FsError Result(int status) { return status == 0 ? FsError::kNone : FsErrorFromErrno(errno); }

std::string Bytes(std::u16string_view folder) {
  std::string bytes;
  EncodeName(folder, bytes);
  return bytes;
}

std::string PathOf(std::u16string_view folder, const std::string& name) {
  return Bytes(folder) + "/" + name;
}

}  // namespace

// Adds to what `names` already holds, "." and ".." included.
FsError FolderJournalStore::List(std::vector<std::string>& names) {
  DIR* dir = opendir(Bytes(folder_).c_str());
  if (dir == nullptr) return FsErrorFromErrno(errno);
  for (;;) {
    // readdir returns null both at the end and on failure; only errno, cleared first, tells them
    // apart.
    errno = 0;
    const dirent* item = readdir(dir);
    if (item == nullptr) break;
    names.emplace_back(item->d_name);
  }
  // Saved first, as closedir may change errno.
  const int error = errno;
  closedir(dir);
  return FsErrorFromErrno(error);
}

FsError FolderJournalStore::Create(const std::string& name, std::unique_ptr<JournalFile>& file) {
  // O_EXCL makes an existing name an error, so no journal is opened twice through here or
  // overwritten.
  const int fd =
      open(PathOf(folder_, name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return FsErrorFromErrno(errno);
  file = std::make_unique<PosixJournalFile>(fd);
  return FsError::kNone;
}

FsError FolderJournalStore::Read(const std::string& name, size_t limit, std::string& bytes) {
  bytes.clear();
  const int fd = open(PathOf(folder_, name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FsErrorFromErrno(errno);
  char buffer[64 * 1024];
  int error = 0;
  // With a limit of 100,000, the first read asks for 65,536 bytes and, if filled, the next for
  // 34,464. A longer file is cut at the limit without an error.
  while (bytes.size() < limit) {
    const ssize_t got = read(fd, buffer, std::min(sizeof buffer, limit - bytes.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      error = got < 0 ? errno : 0;
      break;
    }
    bytes.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return FsErrorFromErrno(error);
}

// An existing file named `to` is replaced.
FsError FolderJournalStore::Rename(const std::string& from, const std::string& to) {
  return Result(rename(PathOf(folder_, from).c_str(), PathOf(folder_, to).c_str()));
}

FsError FolderJournalStore::Remove(const std::string& name) {
  return Result(unlink(PathOf(folder_, name).c_str()));
}

}  // namespace hankaku
