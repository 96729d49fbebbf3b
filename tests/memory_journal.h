// Journals in memory for engine tests: a file that keeps its bytes and can
// be told to fail, and a store of such files.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/journal_store.h"

namespace hankaku {

// Appends to a string owned elsewhere, so the bytes outlive the file object and a test can inspect
// them. That string must stay alive as long as the file is used.
class MemoryJournalFile final : public JournalFile {
 public:
  explicit MemoryJournalFile(std::string& bytes) : bytes_(bytes) {}
  // Appends from the `appends`th on fail with `error`.
  void FailFrom(int appends, FsError error) {
    fail_from_ = appends;
    error_ = error;
  }
  int appends() const { return appends_; }

  FsError Append(std::string_view bytes) override {
    // The count is of successes, so with 2 the first two appends pass and the third fails. A
    // failure changes neither count nor bytes, so later appends fail too.
    if (fail_from_ >= 0 && appends_ >= fail_from_) return error_;
    ++appends_;
    bytes_ += bytes;
    return FsError::kNone;
  }

 private:
  std::string& bytes_;
  int appends_ = 0;
  // Negative means no append fails.
  int fail_from_ = -1;
  FsError error_ = FsError::kNone;
};

class MemoryJournalStore final : public JournalStore {
 public:
  FsError List(std::vector<std::string>& names) override {
    for (const auto& [name, bytes] : files) names.push_back(name);
    return FsError::kNone;
  }
  FsError Create(const std::string& name, std::unique_ptr<JournalFile>& file) override {
    if (files.contains(name)) return FsError::kAlreadyExists;
    file = std::make_unique<MemoryJournalFile>(files[name]);
    return FsError::kNone;
  }
  FsError Read(const std::string& name,
               const std::function<bool(std::string_view)>& take) override {
    const auto found = files.find(name);
    if (found == files.end()) return FsError::kNotFound;
    // In small pieces, as no file is read whole.
    const std::string_view bytes = found->second;
    for (size_t at = 0; at < bytes.size() && take(bytes.substr(at, kPiece)); at += kPiece) {
    }
    return FsError::kNone;
  }
  FsError Rename(const std::string& from, const std::string& to) override {
    if (!files.contains(from)) return FsError::kNotFound;
    files[to] = files[from];
    files.erase(from);
    return FsError::kNone;
  }
  FsError Remove(const std::string& name) override {
    return files.erase(name) == 1 ? FsError::kNone : FsError::kNotFound;
  }

  std::map<std::string, std::string> files;

 private:
  static constexpr size_t kPiece = 1000;
};

}  // namespace hankaku
