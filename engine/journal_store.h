// Where journals are kept: one folder of files, reached through the
// platform. File names are short ASCII names the journal code chooses.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fs_error.h"

namespace hankaku {

// A journal file open for appending.
class JournalFile {
 public:
  virtual ~JournalFile() = default;
  // Appends `bytes` with as few writes as the system allows (one, mostly).
  // No flush to the disk: a record reaches the system before the renames it
  // records, which is what survives the process being killed.
  virtual FsError Append(std::string_view bytes) = 0;
};

class JournalStore {
 public:
  virtual ~JournalStore() = default;
  // The names of the files in the store, in any order.
  virtual FsError List(std::vector<std::string>& names) = 0;
  // Makes a new file `name`, readable by its owner alone; kAlreadyExists if
  // the name is taken.
  virtual FsError Create(const std::string& name, std::unique_ptr<JournalFile>& file) = 0;
  // Hands the bytes of `name`, from its start, to `take` a piece at a time
  // until they end or `take` returns false. Only a regular file that the
  // user owns and nobody else may write is read (kNotRegularFile,
  // kNotUsersOwn otherwise), and opening it never waits, whatever it is.
  virtual FsError Read(const std::string& name,
                       const std::function<bool(std::string_view)>& take) = 0;
  virtual FsError Rename(const std::string& from, const std::string& to) = 0;
  // Takes no descriptor or handle that a run counts on, so it may go on
  // beside a run.
  virtual FsError Remove(const std::string& name) = 0;
};

// Up to `limit` bytes from the start of `name`.
FsError ReadStart(JournalStore& store, const std::string& name, size_t limit, std::string& bytes);

}  // namespace hankaku
