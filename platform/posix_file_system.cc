#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "engine/utf8_names.h"
#include "platform/posix_case_folding.h"
#include "platform/posix_errors.h"
#include "platform/posix_listing.h"
#include "platform/windows_name_rules.h"

namespace hankaku {

PosixFileSystem::PosixFileSystem(size_t folder_budget, size_t kept_budget,
                                 size_t thread_chains_budget)
    : root_(&own_root_),
      own_kept_(std::make_unique<PosixKeptFolders>(kept_budget)),
      kept_(own_kept_.get()),
      kept_worker_(*kept_),
      chain_(folder_budget, *root_, *kept_),
      thread_chains_budget_(std::max(thread_chains_budget, chain_.budget())) {}

PosixFileSystem::PosixFileSystem(size_t folder_budget, PosixFolderChain::Root& root,
                                 PosixKeptFolders& kept)
    : root_(&root), kept_(&kept), kept_worker_(kept), chain_(folder_budget, root, kept) {}

std::unique_ptr<FileSystem> PosixFileSystem::ForWorker(unsigned workers) {
  // Threads that would go beyond the budget between them would take the
  // descriptors it leaves to the rest of the process.
  const size_t share = std::min(kMaxOpenFolders, thread_chains_budget_ / std::max(workers, 1u));
  if (share < kMinOpenFolders) return nullptr;
  auto copy = std::unique_ptr<PosixFileSystem>(new PosixFileSystem(share, *root_, *kept_));
  copy->one_file_system_ = one_file_system_;
  copy->first_device_ = first_device_;
  return copy;
}

PosixFileSystem::~PosixFileSystem() {
  chain_.CloseAll();
  if (own_root_.fd >= 0) close(own_root_.fd);
}

FsError PosixFileSystem::Confine(const char16_t* root) { return chain_.Confine(root); }

PathSyntax PosixFileSystem::syntax() const {
  return PathSyntax{u'/', 4096, /*separator_after_separator=*/false, NAME_MAX,
                    /*name_limit_in_utf8=*/true};
}

PosixFileSystem::EnteredFolder::EnteredFolder(PosixKeptFolders::Worker& worker, FolderRef in)
    : worker_(worker), in_(in), fd_(in.kept == kNotKept ? -1 : worker.Enter(in.kept)) {}

PosixFileSystem::EnteredFolder::~EnteredFolder() {
  if (in_.kept != kNotKept) worker_.Leave();
}

int PosixFileSystem::KeptDescriptor(const EnteredFolder& in, std::u16string_view folder) {
  if (in.fd() < 0 || !SameText(folder, in.ref().path)) return -1;
  return in.fd();
}

std::u16string_view PosixFileSystem::NameIn(FolderRef in, std::u16string_view path) {
  if (in.kept == kNotKept || path.size() <= in.path.size() || !IsWithin(path, in.path)) return {};
  const std::u16string_view name = path.substr(StartBeneath(in.path));
  return name.find(u'/') == std::u16string_view::npos ? name : std::u16string_view();
}

ListedFolder PosixFileSystem::ListFolder(const char16_t* path, FolderRef in,
                                         FolderVisitor& visitor) {
  const EnteredFolder entered(kept_worker_, in);
  const std::u16string_view folder(path);
  bool reused = false;
  int fd;
  // The listing's own descriptor, which is kept as it is or closed.
  int own_fd = -1;
  // A folder of the kept folder `in` is opened by its name from there: the
  // chain is neither walked nor changed, and no copy is made to keep it.
  const std::u16string_view name = NameIn(in, folder);
  if (const int in_fd = name.empty() ? -1 : entered.fd(); in_fd >= 0) {
    bytes_.clear();
    EncodeName(name, bytes_);
    fd = chain_.OpenFolder(in_fd, bytes_.c_str(), PosixFolderChain::OpenAs::kName);
    if (fd < 0) return {FsErrorFromErrno(errno)};
    own_fd = fd;
  } else {
    FsError error;
    fd = chain_.Descriptor(folder, reused, error);
    if (fd < 0) return {error};
  }
  const auto fail = [own_fd](int error) {
    if (own_fd >= 0) close(own_fd);
    return ListedFolder{FsErrorFromErrno(error)};
  };
  if (reused && lseek(fd, 0, SEEK_SET) != 0) return fail(errno);
  if (one_file_system_ && !first_device_->known) {
    struct stat status;
    if (fstat(fd, &status) != 0) return fail(errno);
    first_device_->device = status.st_dev;
    first_device_->known = true;
  }
  const int read_error =
      ReadItems(fd, listing_, [&](const char* name, bool is_folder, bool is_link) {
        // A folder the run may not enter is listed as a link, which is
        // renamed and never entered.
        if (one_file_system_ && is_folder && !is_link) is_link = OnOtherFileSystem(fd, name);
        name_.clear();
        DecodeName(name, name_);
        visitor.Visit(FolderItem{name_, is_folder, is_link});
      });
  if (read_error != 0) return fail(read_error);
  if (!visitor.KeepFolder()) {
    if (own_fd >= 0) close(own_fd);
    return {FsError::kNone};
  }
  // The chain's descriptor stays the chain's: the kept folder is a copy.
  return {FsError::kNone, own_fd >= 0 ? kept_->Adopt(own_fd) : kept_->Keep(fd)};
}

void PosixFileSystem::ReleaseFolder(KeptFolder kept) { kept_->Release(kept); }

FsError PosixFileSystem::Rename(FolderRef in, const char16_t* from, const char16_t* to,
                                size_t name_pos) {
  // Only the names are read: the folder part can be long, and a run renames
  // every changed item.
  const std::u16string_view old_name(from + name_pos);
  const std::u16string_view new_name(to + name_pos);
  const size_t slash = name_pos - 1;
  const EnteredFolder entered(kept_worker_, in);
  FsError error;
  const int dir_fd = ParentDescriptor(entered, std::u16string_view(from, name_pos), slash, error);
  if (dir_fd < 0) return error;
  // The parent is the kept folder `in` or the last folder of the chain, so
  // no folder of the chain lies at or beneath the renamed item: every path
  // it holds stays true.
  FolderDevice& device = DeviceOf(entered, dir_fd);
  const MountKind& kind = KindOf(dir_fd, device);
  if (kind.windows_reads) {
    if (const FsError refusal = WindowsNameRefusal(new_name); refusal != FsError::kNone) {
      return refusal;
    }
  }

  bytes_.clear();
  EncodeName(old_name, bytes_);
  new_bytes_.clear();
  EncodeName(new_name, new_bytes_);
  const int result = RenameNoReplace(dir_fd, bytes_.c_str(), new_bytes_.c_str(), device);
  // Within one folder, only an overlay's lower folder is on "another device".
  if (result == EXDEV && kind.overlay_without_redirects) return FsError::kLowerLayerFolder;
  return FsErrorFromErrno(result);
}

FolderDevice& PosixFileSystem::DeviceOf(const EnteredFolder& in, int dir_fd) {
  if (in.fd() < 0 || dir_fd != in.fd()) return chain_.LastDevice();
  if (in.ref().kept != kept_device_of_) {
    kept_device_ = {};
    kept_device_of_ = in.ref().kept;
  }
  return kept_device_;
}

const MountKind& PosixFileSystem::KindOf(int dir_fd, FolderDevice& device) {
#if defined(__linux__)
  // The device is what a rename looks up anyway, where the file system
  // refuses RENAME_NOREPLACE: one look for both.
  if (device.kind == nullptr && KnowDevice(dir_fd, device)) {
    device.kind = &MountKindOf(dir_fd, device.device, device.mount);
  }
#endif
  static const MountKind unknown;
  return device.kind != nullptr ? *device.kind : unknown;
}

void PosixFileSystem::FoldCase(std::u16string& path) const {
  const size_t slash = path.rfind(u'/');
  UpperCase(path, slash == std::u16string::npos ? 0 : slash + 1);
}

bool PosixFileSystem::FoldsCaseIn(FolderRef in, const char16_t* item, size_t name_pos) {
  if (name_pos == 0) return false;
  const std::u16string_view folder(item, name_pos);
  if (!case_folder_.empty() && folder == case_folder_) return case_folds_;
  const EnteredFolder entered(kept_worker_, in);
  FsError error;
  const int dir_fd = ParentDescriptor(entered, folder, name_pos - 1, error);
  if (dir_fd < 0) return false;
  const std::optional<bool> folds =
      FolderFoldsCase(dir_fd, KindOf(dir_fd, DeviceOf(entered, dir_fd)), item + name_pos);
  // Not told: asked again of the folder's next item.
  if (!folds.has_value()) return false;
  case_folder_.assign(folder);
  case_folds_ = *folds;
  return *folds;
}

bool PosixFileSystem::OnOtherFileSystem(int dir_fd, const char* name) {
  struct stat status;
  // A folder that cannot be looked at is entered, and its listing fails
  // with the reason.
  return fstatat(dir_fd, name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
         status.st_dev != first_device_->device;
}

FsError PosixFileSystem::CheckRename(FolderRef in, const char16_t* from, const char16_t* to,
                                     size_t name_pos) {
  const std::u16string_view folder(from, name_pos);
  const EnteredFolder entered(kept_worker_, in);
  FsError error;
  const int dir_fd = ParentDescriptor(entered, folder, name_pos - 1, error);
  if (dir_fd < 0) return error;
  // Where Windows reads the disk, its rules come first, as on Windows.
  const MountKind& kind = KindOf(dir_fd, DeviceOf(entered, dir_fd));
  if (kind.windows_reads) {
    if (const FsError refusal = WindowsNameRefusal(to + name_pos); refusal != FsError::kNone) {
      return refusal;
    }
  }
  const FsError refusal = refusals_.Predict(folder, dir_fd, from + name_pos, to + name_pos);
  if (refusal != FsError::kNone || !kind.overlay_without_redirects) return refusal;
  // The overlay refuses a lower folder last, once the kernel has found the
  // new name free.
  bytes_.clear();
  EncodeName(from + name_pos, bytes_);
  if (!FromLowerLayer(kind, dir_fd, bytes_.c_str())) return FsError::kNone;
  bytes_.clear();
  EncodeName(to + name_pos, bytes_);
  struct stat status;
  return fstatat(dir_fd, bytes_.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0
             ? FsErrorFromErrno(EEXIST)
             : FsError::kLowerLayerFolder;
}

FsError PosixFileSystem::Exists(FolderRef in, const char16_t* path) {
  const std::u16string_view item(path);
  const size_t slash = item.rfind(u'/');
  const EnteredFolder entered(kept_worker_, in);
  FsError error;
  const int dir_fd =
      slash == std::u16string_view::npos ? AT_FDCWD : ParentDescriptor(entered, item, slash, error);
  if (dir_fd == -1) return error;
  bytes_.clear();
  EncodeName(item.substr(slash + 1), bytes_);
  struct stat status;
  if (fstatat(dir_fd, bytes_.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) return FsError::kNone;
  return FsErrorFromErrno(errno);
}

int PosixFileSystem::ParentDescriptor(const EnteredFolder& in, std::u16string_view path,
                                      size_t slash, FsError& error) {
  bool reused;
  return FolderDescriptor(in, path.substr(0, slash == 0 ? 1 : slash), reused, error);
}

int PosixFileSystem::FolderDescriptor(const EnteredFolder& in, std::u16string_view folder,
                                      bool& reused, FsError& error) {
  if (const int fd = KeptDescriptor(in, folder); fd >= 0) {
    reused = true;
    return fd;
  }
  return chain_.Descriptor(folder, reused, error);
}

}  // namespace hankaku
