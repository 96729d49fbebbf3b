#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/utf8_names.h"
#include "platform/folder_journal_store.h"
#include "platform/posix_errors.h"
#include "platform/posix_pages_ahead.h"

namespace hankaku {
namespace {

// The journal is copied into a shared mapping of its file: a page of a
// MAP_SHARED mapping is the page cache's the moment it is stored to, so a
// record is in the kernel, and survives the process being killed, without
// a system call per record. The file grows in steps whose blocks are
// reserved beforehand (a store into a hole the disk cannot fill would end
// the process with SIGBUS), and is cut to its length when closed. A killed
// run leaves the rest of the last step as zero bytes, which the reader
// takes for room never written. The pages a little ahead of the records
// are faulted in beforehand, off the lock the records are copied under,
// and those behind them leave the mapping as the records go on.
class MappedJournalFile final : public JournalFile {
 public:
  explicit MappedJournalFile(int fd) : fd_(fd) {}
  ~MappedJournalFile() override {
    pages_.Stop();
    if (map_ != nullptr) munmap(map_, capacity_);
    // Should the cut fail, the file keeps its zero tail, which reads the same.
    [[maybe_unused]] const int cut = ftruncate(fd_, static_cast<off_t>(length_));
    close(fd_);
  }
  MappedJournalFile(const MappedJournalFile&) = delete;
  MappedJournalFile& operator=(const MappedJournalFile&) = delete;

  // Makes room for at least `needed` bytes in all.
  FsError Reserve(size_t needed) {
    if (needed <= capacity_) return FsError::kNone;
    size_t capacity = std::max(capacity_ * 2, kFirstStep);
    while (capacity < needed) capacity *= 2;
    int error = posix_fallocate(fd_, 0, static_cast<off_t>(capacity));
    // A file system short of room is asked for no more than is needed.
    if (error == ENOSPC && capacity > needed) {
      capacity = (needed + kPage - 1) / kPage * kPage;
      error = posix_fallocate(fd_, 0, static_cast<off_t>(capacity));
    }
    if (error != 0) return FsErrorFromErrno(error);
    void* map = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (map == MAP_FAILED) return FsErrorFromErrno(errno);
    pages_.Moved(static_cast<char*>(map), length_ / kPage * kPage);
    if (map_ != nullptr) munmap(map_, capacity_);
    map_ = static_cast<char*>(map);
    capacity_ = capacity;
    return FsError::kNone;
  }

  FsError Append(std::string_view bytes) override {
    if (bytes.empty()) return FsError::kNone;
    // The file grows a stretch ahead of the records, for the pages ahead:
    // as long as what is written so far, up to kAhead, so that a small
    // journal fits a small file system.
    const size_t ahead = std::clamp(length_ / kPage * kPage, kPage, kAhead);
    if (const FsError error = Reserve(length_ + bytes.size() + ahead); error != FsError::kNone)
      return error;
    // The record's last byte, the newline that completes its sum line, is
    // stored after all the others: a copy cut off by a kill, whatever order
    // memcpy stores in, leaves a record without it, which reads as cut
    // short.
    char* at = map_ + length_;
    memcpy(at, bytes.data(), bytes.size() - 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    at[bytes.size() - 1] = bytes.back();
    length_ += bytes.size();
    if (length_ + kAhead > asked_) {
      const size_t until = std::min(capacity_, (length_ + 2 * kAhead) / kPage * kPage);
      if (until > asked_) pages_.Want(asked_ = until, length_ / kPage * kPage);
    }
    return FsError::kNone;
  }

 private:
  static constexpr size_t kFirstStep = 64 << 10;
  // How far ahead of the records pages are faulted in: some ten
  // milliseconds of records at the fastest a run writes them, which the
  // thread faults in in well under one. A multiple of every page size.
  static constexpr size_t kAhead = 512 << 10;
  static inline const size_t kPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));

  const int fd_;
  char* map_ = nullptr;
  size_t capacity_ = 0;
  size_t length_ = 0;
  // The pages below here are asked for. Kept here as well as by the thread,
  // so that an append asks, and takes the thread's lock, only once in a
  // stretch of kAhead.
  size_t asked_ = 0;
  PagesAhead pages_;
};

// Where the file system cannot map a file shared (FUSE file systems that
// do direct I/O, for one), each record goes to the kernel with write():
// one call per folder's batch, still ahead of the renames it records.
class WrittenJournalFile final : public JournalFile {
 public:
  explicit WrittenJournalFile(int fd) : fd_(fd) {}
  ~WrittenJournalFile() override { close(fd_); }
  WrittenJournalFile(const WrittenJournalFile&) = delete;
  WrittenJournalFile& operator=(const WrittenJournalFile&) = delete;

  FsError Append(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t written = write(fd_, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) return FsErrorFromErrno(errno);
      bytes.remove_prefix(static_cast<size_t>(written));
    }
    return FsError::kNone;
  }

 private:
  const int fd_;
};

// Whether `fd`'s file system lets it be mapped shared and written. A
// mapping past the end of the file is made, though never touched.
bool MapsShared(int fd) {
  void* probe = mmap(nullptr, 1, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (probe == MAP_FAILED) return false;
  munmap(probe, 1);
  return true;
}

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

FsError FolderJournalStore::List(std::vector<std::string>& names) {
  DIR* dir = opendir(Bytes(folder_).c_str());
  if (dir == nullptr) return FsErrorFromErrno(errno);
  for (;;) {
    errno = 0;
    const dirent* item = readdir(dir);
    if (item == nullptr) break;
    names.emplace_back(item->d_name);
  }
  const int error = errno;
  closedir(dir);
  return FsErrorFromErrno(error);
}

FsError FolderJournalStore::Create(const std::string& name, std::unique_ptr<JournalFile>& file) {
  const std::string path = PathOf(folder_, name);
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return FsErrorFromErrno(errno);
  if (!MapsShared(fd)) {
    file = std::make_unique<WrittenJournalFile>(fd);
    return FsError::kNone;
  }
  auto mapped = std::make_unique<MappedJournalFile>(fd);
  if (const FsError error = mapped->Reserve(1); error != FsError::kNone) {
    mapped.reset();
    unlink(path.c_str());
    return error;
  }
  file = std::move(mapped);
  return FsError::kNone;
}

FsError FolderJournalStore::Read(const std::string& name,
                                 const std::function<bool(std::string_view)>& take) {
  // A FIFO would block the open, a link lead anywhere.
  const int fd =
      open(PathOf(folder_, name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return FsErrorFromErrno(errno == ELOOP ? EPERM : errno);
  struct stat status;
  FsError error = FsError::kNone;
  if (fstat(fd, &status) != 0) {
    error = FsErrorFromErrno(errno);
  } else if (!S_ISREG(status.st_mode)) {
    error = FsError::kNotRegularFile;
  } else if (status.st_uid != geteuid() || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    error = FsError::kNotUsersOwn;
  }
  char buffer[64 * 1024];
  for (off_t at = 0; error == FsError::kNone;) {
    // A sparse file's holes read as zero bytes without reading them: the
    // reader needs only one to know that room was never written.
    const off_t data = lseek(fd, at, SEEK_DATA);
    if (data < 0 && errno == ENXIO) {
      if (at < status.st_size) take(std::string_view("", 1));
      break;
    }
    // The file's place is at `data` now, where there is one.
    if (data > at) {
      if (!take(std::string_view("", 1))) break;
      at = data;
    }
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = FsErrorFromErrno(errno);
    if (got <= 0 || !take(std::string_view(buffer, static_cast<size_t>(got)))) break;
    at += got;
  }
  close(fd);
  return error;
}

FsError FolderJournalStore::Rename(const std::string& from, const std::string& to) {
  return Result(rename(PathOf(folder_, from).c_str(), PathOf(folder_, to).c_str()));
}

FsError FolderJournalStore::Remove(const std::string& name) {
  return Result(unlink(PathOf(folder_, name).c_str()));
}

}  // namespace hankaku
