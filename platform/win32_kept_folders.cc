/*
 * Open folders sit in a fixed array of atomic pointers, adopted, looked up and released without a
 * lock; a place once used stays used.
 */
#include "platform/win32_kept_folders.h"

#include <algorithm>

namespace hankaku {

Win32KeptFolders::Win32KeptFolders(size_t capacity)
    : capacity_(capacity), folders_(std::make_unique<std::atomic<Win32KeptFolder*>[]>(capacity)) {
  for (size_t i = 0; i < capacity; ++i) folders_[i].store(nullptr, std::memory_order_relaxed);
}

Win32KeptFolders::~Win32KeptFolders() {
  const size_t used = std::min(used_.load(std::memory_order_relaxed), capacity_);
  for (size_t i = 0; i < used; ++i) Release(static_cast<KeptFolder>(i));
}

KeptFolder Win32KeptFolders::Adopt(Win32KeptFolder folder) {
  // With 3 of 4 places used, two threads may both pass the check and leave used_ at 5; the second
  // gets place 4 and is refused.
  const size_t place = used_.load(std::memory_order_relaxed) >= capacity_
                           ? capacity_
                           : used_.fetch_add(1, std::memory_order_relaxed);
  if (place >= capacity_) {
    CloseHandle(folder.handle);
    return kNotKept;
  }
  folders_[place].store(new Win32KeptFolder(std::move(folder)), std::memory_order_release);
  return static_cast<KeptFolder>(place);
}

void Win32KeptFolders::Release(KeptFolder kept) {
  // The exchange gives the pointer to one caller, so the handle is closed once.
  Win32KeptFolder* folder = folders_[kept].exchange(nullptr, std::memory_order_acq_rel);
  if (folder == nullptr) return;
  CloseHandle(folder->handle);
  delete folder;
}

}  // namespace hankaku
