// Journals as files of one folder of the platform's file system, each
// appended to with the system's own write. On POSIX each file is made
// readable by its owner alone; on Windows the folder lies in the user's own
// profile, which other users may not read, so the files need no ACL of
// their own.
#pragma once

#include <string>

#include "engine/journal_store.h"

namespace hankaku {

class FolderJournalStore final : public JournalStore {
 public:
  // `folder` is the absolute path of an existing folder.
  explicit FolderJournalStore(std::u16string folder) : folder_(std::move(folder)) {}

  FsError List(std::vector<std::string>& names) override;
  FsError Create(const std::string& name, std::unique_ptr<JournalFile>& file) override;
  FsError Read(const std::string& name, const std::function<bool(std::string_view)>& take) override;
  FsError Rename(const std::string& from, const std::string& to) override;
  FsError Remove(const std::string& name) override;

 private:
  const std::u16string folder_;
};

}  // namespace hankaku
