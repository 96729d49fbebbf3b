// The text form of a journal. A journal is a series of records, each a few
// lines ending in a line "sum<TAB>" + 16 hex digits: RecordSum of the
// record's bytes before that line. A record is whole when its sum line is
// complete and agrees; a journal cut short ends in a record that is not.
//
//   hankaku journal 3
//   folder<TAB>/home/taro/docs          the chosen folder, absolute
//   device<TAB>803                      its file system (hex), where known
//   sum<TAB>...
//   batch<TAB>0<TAB>0<TAB>sub/dir<TAB>2 a folder's batch, its folder whole
//   r<TAB>ｆｏｏ<TAB>foo                each planned rename, old then new
//   r<TAB>ｂａｒ<TAB>bar
//   sum<TAB>...
//   batch<TAB>1<TAB>3<TAB>/dir2<TAB>1   from batch 1's folder: "sub/dir2"
//   r<TAB>ｂａｚ<TAB>baz
//   sum<TAB>...
//   failed<TAB>sub/dir<TAB>ｆｏｏ<TAB>foo<TAB>already exists
//   sum<TAB>...
//
// A batch's folder is relative to the chosen one. The batches are numbered
// from 1 in the order they stand, and each names its folder as the first so
// many UTF-16 units of an earlier batch's folder (none, from batch 0)
// followed by the rest: the writer takes the one of the batches written
// last that shares the most folders with it, whichever thread wrote it, so
// that a journal is about as long on one thread as on many. The second
// form, "hankaku journal 2", took from the folder of the batch before on
// the same lane, the batches of one thread ("batch<TAB>LANE<TAB>3<TAB>...");
// the first, "hankaku journal 1", wrote the whole folder in each batch
// ("batch<TAB>sub/dir<TAB>2"); both are still read. A failure names its
// whole folder in all three.
//
// Fields are UTF-8 text. Printable characters stand for themselves; a
// backslash, tab, newline and every other unit that is not printable is
// escaped, so each field reads back to exactly the UTF-16 units it came
// from: \\ \t \n, \xHH for a control character (HH < 80) or for the
// undecodable byte HH of a name (U+DC80..U+DCFF, HH >= 80), \u{H..} for any
// other unit or character that is not printable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hankaku {

inline constexpr std::string_view kJournalMagic = "hankaku journal 3";
inline constexpr std::string_view kSecondJournalMagic = "hankaku journal 2";
inline constexpr std::string_view kFirstJournalMagic = "hankaku journal 1";
inline constexpr std::string_view kSumTag = "sum\t";
// No line the writer makes is longer: a folder of 32,767 units at eight
// bytes a unit, escaped, with its fields.
inline constexpr size_t kLongestJournalLine = 1 << 20;

// Appends the escaped form of `text` to `out`, which it first grows by the
// three bytes that a unit of most names takes, and further at each unit
// that is escaped: a name is not written twice, nor its room zeroed at the
// worst case's eight bytes a unit.
void AppendEscaped(std::u16string_view text, std::string& out);

// Replaces `out` with the units of the escaped `field`; false when the field
// holds anything AppendEscaped never writes: a raw control character, a
// malformed escape, bytes that are not UTF-8.
bool Unescape(std::string_view field, std::u16string& out);

uint64_t RecordSum(std::string_view bytes);

// Ends the record that begins at `start` in `out` with its sum line.
void EndRecord(std::string& out, size_t start);

}  // namespace hankaku
