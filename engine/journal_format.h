// The text form of a journal. A journal is a series of records, each a few
// lines ending in a line "sum<TAB>" + 16 hex digits: RecordSum of the
// record's bytes before that line. A record is whole when its sum line is
// complete and agrees; a journal cut short ends in a record that is not.
//
//   hankaku journal 2
//   folder<TAB>/home/taro/docs          the chosen folder, absolute
//   sum<TAB>...
//   batch<TAB>1<TAB>0<TAB>sub/dir<TAB>2 a folder's batch, on lane 1
//   r<TAB>ｆｏｏ<TAB>foo                each planned rename, old then new
//   r<TAB>ｂａｒ<TAB>bar
//   sum<TAB>...
//   batch<TAB>1<TAB>3<TAB>/dir2<TAB>1   lane 1 again: in "sub/dir2"
//   r<TAB>ｂａｚ<TAB>baz
//   sum<TAB>...
//   failed<TAB>sub/dir<TAB>ｆｏｏ<TAB>foo<TAB>already exists
//   sum<TAB>...
//
// A batch's folder is relative to the chosen one. Each batch belongs to a
// lane, the batches of one thread, and names its folder as the first so
// many UTF-16 units of the folder of the lane's batch before it (none, at
// the lane's first) followed by the rest: neighbours share most of a path.
// The first form of the journal, "hankaku journal 1", wrote the whole
// folder in each batch instead ("batch<TAB>sub/dir<TAB>2"); it is still
// read. A failure names its whole folder in both.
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

inline constexpr std::string_view kJournalMagic = "hankaku journal 2";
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
