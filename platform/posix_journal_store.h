// Journals in a folder of a POSIX file system: each file made readable and
// writable by its owner alone, appended to with write(2).
#pragma once

#include <string>

#include "engine/journal_store.h"

namespace hankaku {

class PosixJournalStore final : public JournalStore {
 public:
  // `folder` is the path of an existing folder, as bytes.
  explicit PosixJournalStore(std::string folder) : folder_(std::move(folder)) {}

  FsError List(std::vector<std::string>& names) override;
  FsError Create(const std::string& name, std::unique_ptr<JournalFile>& file) override;
  FsError Read(const std::string& name, size_t limit, std::string& bytes) override;
  FsError Rename(const std::string& from, const std::string& to) override;
  FsError Remove(const std::string& name) override;

 private:
  std::string PathOf(const std::string& name) const { return folder_ + "/" + name; }

  std::string folder_;
};

}  // namespace hankaku
