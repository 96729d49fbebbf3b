// What a journal holds once read: the folder of its run, and its batches
// and failures, as a Journal of strings to build and look at, or packed, as
// an undo keeps them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/arena.h"

namespace hankaku {

struct JournalBatch {
  std::u16string folder;  // relative to the journal's root; empty for the root
  std::vector<std::pair<std::u16string, std::u16string>> renames;  // old, new
};

struct JournalFailure {
  std::u16string folder, old_name, new_name;
};

struct Journal {
  std::u16string root;
  // The file system the root was on, where the journal says (see
  // JournalHeader).
  std::optional<uint64_t> device;
  std::vector<JournalBatch> batches;
  std::vector<JournalFailure> failures;
};

struct RenameView {
  std::u16string_view old_name, new_name;
};

// A journal in memory that grows with its renames and little else: each
// batch's folder and names lie in the blocks of an arena, UTF-16 as the
// undo uses them, with no string or vector of a batch's own, and a folder
// that begins as an earlier batch's does keeps only the rest, as the
// journal writes it. A journal of a million renames would otherwise be two
// million strings, and each batch's folder a path of its own.
class PackedJournal {
 public:
  PackedJournal() : arena_(std::make_unique<Arena>()) {}

  // The packed form of `journal`, and the journal again from it.
  static PackedJournal From(const Journal& journal);
  Journal Unpacked() const;

  // Adds a batch of `count` renames in `folder`, whose first `shared`
  // units are those of the folder of the batch before `from`, batches
  // counted from 1 (none when both are 0). Returns the room for the
  // renames, `units` of them, which the caller fills with PutRename.
  char16_t* AddBatch(std::u16string_view folder, size_t from, size_t shared, size_t units,
                     size_t count);
  // The units a rename of `old_name` to `new_name` takes in a batch.
  static size_t RenameUnits(std::u16string_view old_name, std::u16string_view new_name);
  // Writes it at `at`; returns where the next one goes.
  static char16_t* PutRename(std::u16string_view old_name, std::u16string_view new_name,
                             char16_t* at);

  size_t batches() const { return batches_.size(); }
  size_t folder_length(size_t batch) const { return batches_[batch].length; }
  // The first `length` units of the folder of `batch`, or all of it, into
  // `folder`.
  void FolderStart(size_t batch, size_t length, std::u16string& folder) const;
  void Folder(size_t batch, std::u16string& folder) const {
    FolderStart(batch, folder_length(batch), folder);
  }
  size_t rename_count(size_t batch) const { return batches_[batch].count; }
  // The renames of `batch`, in their order, into `renames`.
  void Renames(size_t batch, std::vector<RenameView>& renames) const;

  std::u16string root;
  std::optional<uint64_t> device;
  std::vector<JournalFailure> failures;

 private:
  struct Batch {
    // The folder's units after those it shares, then the renames, each
    // name its length (see PutRename) and its units.
    const char16_t* text;
    size_t units;  // of the renames
    uint32_t count;
    uint32_t length;       // of the whole folder
    uint32_t tail_length;  // of what it does not share
    uint32_t from;         // the batch it shares with, from 1; 0 for none
    uint32_t links;        // from batch to batch, to a folder kept whole
  };

  std::unique_ptr<Arena> arena_;
  std::vector<Batch> batches_;
};

}  // namespace hankaku
