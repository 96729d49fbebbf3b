/*
 * Packs a journal's batches into arena text and reads them back. Adding a batch stores the part of
 * its folder that it doesn't share with an earlier batch and returns the room after it, which the
 * caller must fill with exactly the renames it measured beforehand. Reading follows the links
 * between batches to rebuild a folder, and walks the length-prefixed names to list the renames.
 */
#include "engine/journal_contents.h"

#include <algorithm>

namespace hankaku {
namespace {

// A name's length takes one unit below 0x8000 and two above, the first
// with its top bit set: no line of a journal holds a name of 2^30 units.
constexpr char16_t kLongLength = 0x8000;

size_t LengthUnits(size_t length) { return length < kLongLength ? 1 : 2; }

// A length of 40000 is written as 0x8001 then 0x1C40: the top bit marks the long form, and each
// unit carries 15 bits of the length.
char16_t* PutName(std::u16string_view name, char16_t* at) {
  if (name.size() < kLongLength) {
    *at++ = static_cast<char16_t>(name.size());
  } else {
    *at++ = static_cast<char16_t>(kLongLength | (name.size() >> 15));
    *at++ = static_cast<char16_t>(name.size() & (kLongLength - 1));
  }
  return std::copy(name.begin(), name.end(), at);
}

// Moves `at` past the name; the view returned points into the batch's text, so nothing is copied.
std::u16string_view TakeName(const char16_t*& at) {
  size_t length = *at++;
  if (length >= kLongLength) length = (length & (kLongLength - 1)) << 15 | *at++;
  const std::u16string_view name(at, length);
  at += length;
  return name;
}

}  // namespace

size_t PackedJournal::RenameUnits(std::u16string_view old_name, std::u16string_view new_name) {
  return LengthUnits(old_name.size()) + old_name.size() + LengthUnits(new_name.size()) +
         new_name.size();
}

char16_t* PackedJournal::PutRename(std::u16string_view old_name, std::u16string_view new_name,
                                   char16_t* at) {
  return PutName(new_name, PutName(old_name, at));
}

char16_t* PackedJournal::AddBatch(std::u16string_view folder, size_t from, size_t shared,
                                  size_t units, size_t count) {
  // A folder reached through many batches is kept whole, so that one is
  // read back across a few batches at most, whatever order they stand in.
  constexpr uint32_t kMostLinks = 8;
  uint32_t links = 0;
  // A batch at eight links gives the next one that shares with it a ninth, so that one starts
  // again at 0 links with its folder whole.
  if (shared > 0 && (links = batches_[from - 1].links + 1) > kMostLinks) links = 0;
  // Must come before the tail is cut: with `shared` 0 the tail is the whole folder.
  if (links == 0) from = shared = 0;
  const std::u16string_view tail = folder.substr(shared);
  auto* text = static_cast<char16_t*>(
      arena_->Allocate((tail.size() + units) * sizeof(char16_t), alignof(char16_t)));
  char16_t* renames = std::copy(tail.begin(), tail.end(), text);
  batches_.push_back({text, units, static_cast<uint32_t>(count),
                      static_cast<uint32_t>(folder.size()), static_cast<uint32_t>(tail.size()),
                      static_cast<uint32_t>(from), links});
  return renames;
}

void PackedJournal::FolderStart(size_t batch, size_t length, std::u16string& folder) const {
  // `length` must not exceed the batch's folder length, or the units past it would stay zero.
  folder.resize(length);
  // From the end: each batch gives the units beyond those it shares.
  for (size_t at = batch; length > 0; at = batches_[at].from - 1) {
    const Batch& packed = batches_[at];
    const size_t shared = packed.length - packed.tail_length;
    // A batch whose own units all lie past `length` adds nothing and is only passed through.
    if (length > shared) {
      std::copy(packed.text, packed.text + (length - shared), folder.data() + shared);
      length = shared;
    }
  }
}

void PackedJournal::Renames(size_t batch, std::vector<RenameView>& renames) const {
  const Batch& packed = batches_[batch];
  renames.clear();
  renames.reserve(packed.count);
  for (const char16_t *at = packed.text + packed.tail_length, *end = at + packed.units; at < end;) {
    // Taken in its own statement, as both calls move `at` and the old name stands first.
    const std::u16string_view old_name = TakeName(at);
    renames.push_back({old_name, TakeName(at)});
  }
}

PackedJournal PackedJournal::From(const Journal& journal) {
  PackedJournal packed;
  packed.root = journal.root;
  packed.device = journal.device;
  packed.failures = journal.failures;
  std::u16string_view before;
  for (const JournalBatch& batch : journal.batches) {
    size_t units = 0;
    for (const auto& [old_name, new_name] : batch.renames) units += RenameUnits(old_name, new_name);
    // Each folder from the one before, as far as they agree.
    const size_t shared =
        std::mismatch(before.begin(), before.end(), batch.folder.begin(), batch.folder.end())
            .first -
        before.begin();
    // `packed.batches()` is the number, from 1, of the batch before; for the first it is 0, and
    // `shared` is 0 too as `before` is empty.
    char16_t* at =
        packed.AddBatch(batch.folder, packed.batches(), shared, units, batch.renames.size());
    for (const auto& [old_name, new_name] : batch.renames) at = PutRename(old_name, new_name, at);
    before = batch.folder;
  }
  return packed;
}

Journal PackedJournal::Unpacked() const {
  Journal journal{root, device, {}, failures};
  std::vector<RenameView> renames;
  for (size_t batch = 0; batch < batches(); ++batch) {
    JournalBatch& unpacked = journal.batches.emplace_back();
    Folder(batch, unpacked.folder);
    Renames(batch, renames);
    for (const RenameView& rename : renames) {
      unpacked.renames.emplace_back(rename.old_name, rename.new_name);
    }
  }
  return journal;
}

}  // namespace hankaku
