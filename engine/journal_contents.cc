#include "engine/journal_contents.h"

#include <algorithm>

namespace hankaku {
namespace {

// A name's length takes one unit below 0x8000 and two above, the first
// with its top bit set: no line of a journal holds a name of 2^30 units.
constexpr char16_t kLongLength = 0x8000;

void PutLength(size_t length, std::u16string& packed) {
  if (length < kLongLength) {
    packed += static_cast<char16_t>(length);
  } else {
    packed += static_cast<char16_t>(kLongLength | (length >> 15));
    packed += static_cast<char16_t>(length & (kLongLength - 1));
  }
}

std::u16string_view TakeName(const char16_t*& at) {
  size_t length = *at++;
  if (length >= kLongLength) length = (length & (kLongLength - 1)) << 15 | *at++;
  const std::u16string_view name(at, length);
  at += length;
  return name;
}

}  // namespace

void PackedJournal::PackRename(std::u16string_view old_name, std::u16string_view new_name,
                               std::u16string& packed) {
  PutLength(old_name.size(), packed);
  packed += old_name;
  PutLength(new_name.size(), packed);
  packed += new_name;
}

void PackedJournal::AddBatch(std::u16string_view folder, std::u16string_view packed, size_t count) {
  Batch& batch = batches_.emplace_back();
  batch.folder = arena_->CopyText(folder);
  batch.folder_length = folder.size();
  auto* renames =
      static_cast<char16_t*>(arena_->Allocate(packed.size() * sizeof(char16_t), alignof(char16_t)));
  std::copy(packed.begin(), packed.end(), renames);
  batch.renames = renames;
  batch.units = packed.size();
  batch.count = count;
}

void PackedJournal::Renames(size_t batch, std::vector<RenameView>& renames) const {
  const Batch& packed = batches_[batch];
  renames.clear();
  renames.reserve(packed.count);
  for (const char16_t *at = packed.renames, *end = at + packed.units; at < end;) {
    const std::u16string_view old_name = TakeName(at);
    renames.push_back({old_name, TakeName(at)});
  }
}

PackedJournal PackedJournal::From(const Journal& journal) {
  PackedJournal packed;
  packed.root = journal.root;
  packed.device = journal.device;
  packed.failures = journal.failures;
  std::u16string renames;
  for (const JournalBatch& batch : journal.batches) {
    renames.clear();
    for (const auto& [old_name, new_name] : batch.renames) PackRename(old_name, new_name, renames);
    packed.AddBatch(batch.folder, renames, batch.renames.size());
  }
  return packed;
}

Journal PackedJournal::Unpacked() const {
  Journal journal{root, device, {}, failures};
  std::vector<RenameView> renames;
  for (size_t batch = 0; batch < batches(); ++batch) {
    JournalBatch& unpacked = journal.batches.emplace_back();
    unpacked.folder = folder(batch);
    Renames(batch, renames);
    for (const RenameView& rename : renames) {
      unpacked.renames.emplace_back(rename.old_name, rename.new_name);
    }
  }
  return journal;
}

}  // namespace hankaku
