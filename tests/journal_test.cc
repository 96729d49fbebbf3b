// The journal: its text form, its writer and reader, the run's calls into
// it, and taking a run back from it, on the in-memory file system.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "engine/journal_catalog.h"
#include "engine/journal_format.h"
#include "engine/journal_reader.h"
#include "engine/journal_writer.h"
#include "engine/run_conversion.h"
#include "engine/undo.h"
#include "tests/fake_file_system.h"
#include "tests/memory_journal.h"
#include "tests/random_tree.h"
#include "tests/recording_reporter.h"

namespace hankaku {
namespace {

using namespace std::string_literals;

using Lines = std::vector<std::string>;
using Paths = std::vector<std::u16string>;

constexpr PathSyntax kPosix{u'/', 4096, false};
constexpr PathSyntax kWindows{u'\\', 260, true};

// Names a run may meet, each unit kind the escapes deal with.
const std::u16string kAwkwardNames[] = {
    u"plain.txt",
    u"ｍｅｍｏ（１）．ｔｘｔ　ｘ",
    u"back\\slash\ttab\nnewline",
    u"nul\0bell\a esc\x1B del\x7F"s,       // the NUL inside the name too
    u"\xDC83\x65\xDC83\x58 \xDCFF\xDC80",  // bytes that are not UTF-8 (Shift_JIS)
    u"\xD800 lone high, lone low \xDFFF, not a byte \xDC7F",
    u"\xD83D\xDE00 pair",
    u"c1 \x85 \x9F ls \x2028 bom \xFEFF rlo \x202E",
    u"\\x41 \\u{41} looks escaped",
};

bool IsPrintableUtf8Line(const std::string& text) {
  std::u16string decoded;
  DecodeName(text, decoded);
  return std::none_of(decoded.begin(), decoded.end(), [](char16_t unit) {
    return unit < 0x20 || unit == 0x7F || (unit >= 0xDC80 && unit <= 0xDCFF) ||
           (unit >= 0x80 && unit <= 0x9F) || unit == 0x2028 || unit == 0x202E;
  });
}

TEST(JournalFormatTest, EveryNameReadsBackUnitForUnitFromPrintableText) {
  // Beside them, the longest names of the units escaped at the most bytes,
  // alone and between units of three, appended after text already there.
  std::vector<std::u16string> names(std::begin(kAwkwardNames), std::end(kAwkwardNames));
  names.push_back(std::u16string(255, u'\xDFFF'));
  names.emplace_back();
  for (int i = 0; i < 127; ++i) names.back() += u"東\x01";
  for (const std::u16string& name : names) {
    std::string escaped = "batch\t";
    AppendEscaped(name, escaped);
    ASSERT_TRUE(escaped.starts_with("batch\t"));
    escaped.erase(0, 6);
    EXPECT_TRUE(IsPrintableUtf8Line(escaped)) << escaped;
    EXPECT_EQ(escaped.find('\t'), std::string::npos) << escaped;
    std::u16string back;
    ASSERT_TRUE(Unescape(escaped, back)) << escaped;
    EXPECT_EQ(back, name) << escaped;
  }
  std::string escaped;
  AppendEscaped(u"a\\b\t\n\x01\xDCFF\xD800\x2028Ａ", escaped);
  EXPECT_EQ(escaped, "a\\\\b\\t\\n\\x01\\xff\\u{d800}\\u{2028}Ａ");
}

TEST(JournalFormatTest, WhatTheWriterNeverWritesIsRefused) {
  for (const std::string field :
       {"\\", "\\q", "\\x4", "\\xg0", "\\x4A", "\\u{}", "\\u{12345}", "\\u{41", "\\u41", "raw\x01",
        "raw\x7F", "\xFF", "\xE3\x81", "\xC0\xAF"}) {
    std::u16string out;
    EXPECT_FALSE(Unescape(field, out)) << field;
  }
}

// A journal written by the writer, with one record of each kind.
struct SmallJournal {
  std::string bytes;
  std::vector<size_t> record_ends;  // offset just past each record
};

SmallJournal WriteSmallJournal() {
  SmallJournal small;
  MemoryJournalFile file(small.bytes);
  JournalWriter writer(file, u"/R", kPosix);
  const auto mark = [&](FsError error) {
    EXPECT_EQ(error, FsError::kNone);
    small.record_ends.push_back(small.bytes.size());
  };
  mark(writer.Begin(u"/abs/R"));
  JournalLane lane;
  const PlannedRename top[] = {{u"ＤＩＲ", u"DIR"}, {u"ｆ\n", u"f\n"}};
  mark(writer.Planned(lane, u"/R", top));
  const PlannedRename deep[] = {{u"\xDC83\x41",
                                 u"\xDC83"
                                 u"A"}};
  mark(writer.Planned(lane, u"/R/ＤＩＲ", deep));
  writer.Failed(u"/R", top[1], FsError::kAlreadyExists);
  mark(FsError::kNone);
  return small;
}

TEST(JournalReaderTest, ReadsBackWhatTheWriterWrote) {
  const SmallJournal small = WriteSmallJournal();
  const JournalReading reading = ReadJournal(small.bytes);
  ASSERT_EQ(reading.defect, JournalDefect::kNone);
  EXPECT_FALSE(reading.cut_short);
  const Journal& journal = reading.journal;
  EXPECT_EQ(journal.root, u"/abs/R");
  ASSERT_EQ(journal.batches.size(), 2u);
  EXPECT_EQ(journal.batches[0].folder, u"");
  EXPECT_EQ(journal.batches[0].renames, (std::vector<std::pair<std::u16string, std::u16string>>{
                                            {u"ＤＩＲ", u"DIR"}, {u"ｆ\n", u"f\n"}}));
  EXPECT_EQ(journal.batches[1].folder, u"ＤＩＲ");
  EXPECT_EQ(journal.batches[1].renames[0].second,
            u"\xDC83"
            u"A");
  ASSERT_EQ(journal.failures.size(), 1u);
  EXPECT_EQ(journal.failures[0].folder, u"");
  EXPECT_EQ(journal.failures[0].new_name, u"f\n");
}

// A journal's bytes are its format: journals of earlier runs must still
// read, so the writer must write what it always wrote, sums and escapes
// alike. These are the small journal's bytes as the writer first wrote them
// in this form.
TEST(JournalWriterTest, WritesTheBytesItAlwaysWrote) {
  EXPECT_EQ(WriteSmallJournal().bytes,
            "hankaku journal 3\nfolder\t/abs/R\nsum\t646305852f29ae1f\n"
            "batch\t0\t0\t\t2\nr\tＤＩＲ\tDIR\nr\tｆ\\n\tf\\n\nsum\t87e3a693ccca4094\n"
            "batch\t0\t0\tＤＩＲ\t1\nr\t\\x83A\t\\x83A\nsum\tda676f6ed3f93a79\n"
            "failed\t\tｆ\\n\tf\\n\talready exists\nsum\td3eae7769664217a\n");
}

// A reading of the small journal in another form: the same folder, batches
// and failures.
void ExpectTheSmallJournal(const JournalReading& reading) {
  ASSERT_EQ(reading.defect, JournalDefect::kNone);
  EXPECT_FALSE(reading.cut_short);
  const Journal expected = ReadJournal(WriteSmallJournal().bytes).journal;
  EXPECT_EQ(reading.journal.root, expected.root);
  ASSERT_EQ(reading.journal.batches.size(), expected.batches.size());
  for (size_t i = 0; i < expected.batches.size(); ++i) {
    EXPECT_EQ(reading.journal.batches[i].folder, expected.batches[i].folder);
    EXPECT_EQ(reading.journal.batches[i].renames, expected.batches[i].renames);
  }
  ASSERT_EQ(reading.journal.failures.size(), 1u);
  EXPECT_EQ(reading.journal.failures[0].old_name, u"ｆ\n");
}

// The small journal as the second form wrote it, each batch naming its
// folder from its lane's batch before: it reads as the same journal.
TEST(JournalReaderTest, TheSecondFormStillReads) {
  const JournalReading reading = ReadJournal(
      "hankaku journal 2\nfolder\t/abs/R\nsum\t583323eb28f743a7\n"
      "batch\t1\t0\t\t2\nr\tＤＩＲ\tDIR\nr\tｆ\\n\tf\\n\nsum\t8d04bea024a2fdf0\n"
      "batch\t1\t0\tＤＩＲ\t1\nr\t\\x83A\t\\x83A\nsum\taa585669329dd28d\n"
      "failed\t\tｆ\\n\tf\\n\talready exists\nsum\td3eae7769664217a\n");
  ExpectTheSmallJournal(reading);
}

// The small journal as the first form of the journal wrote it, with whole
// folders in its batches: it reads as the same journal.
TEST(JournalReaderTest, TheFirstFormStillReads) {
  const JournalReading reading = ReadJournal(
      "hankaku journal 1\nfolder\t/abs/R\nsum\t661124106aae73b4\n"
      "batch\t\t2\nr\tＤＩＲ\tDIR\nr\tｆ\\n\tf\\n\nsum\t2fa9d8e5d3d137f5\n"
      "batch\tＤＩＲ\t1\nr\t\\x83A\t\\x83A\nsum\t13aa96c0006d59ac\n"
      "failed\t\tｆ\\n\tf\\n\talready exists\nsum\td3eae7769664217a\n");
  ExpectTheSmallJournal(reading);
}

// Whatever the number of records it holds, a reading is exactly the
// journal of that many whole records.
void ExpectWholeRecords(const JournalReading& reading, const SmallJournal& small, size_t records,
                        const std::string& what) {
  const size_t batches = std::min<size_t>(records > 0 ? records - 1 : 0, 2);
  const size_t failures = records > 3 ? 1 : 0;
  ASSERT_EQ(reading.defect, records == 0 ? JournalDefect::kNoHeader : JournalDefect::kNone) << what;
  if (records == 0) return;
  EXPECT_EQ(reading.journal.root, u"/abs/R") << what;
  const Journal full = ReadJournal(small.bytes).journal;
  ASSERT_EQ(reading.journal.batches.size(), batches) << what;
  for (size_t i = 0; i < batches; ++i) {
    EXPECT_EQ(reading.journal.batches[i].folder, full.batches[i].folder) << what;
    EXPECT_EQ(reading.journal.batches[i].renames, full.batches[i].renames) << what;
  }
  EXPECT_EQ(reading.journal.failures.size(), failures) << what;
}

TEST(JournalReaderTest, ACutJournalIsReadToItsLastWholeRecord) {
  const SmallJournal small = WriteSmallJournal();
  for (size_t length = 0; length <= small.bytes.size(); ++length) {
    const std::string_view cut = std::string_view(small.bytes).substr(0, length);
    const JournalReading reading = ReadJournal(cut);
    EXPECT_EQ(ReadJournalRoot(cut), reading.journal.root) << "cut at " << length;
    const size_t records = std::count_if(small.record_ends.begin(), small.record_ends.end(),
                                         [&](size_t end) { return end <= length; });
    const bool at_boundary =
        length == 0 || std::find(small.record_ends.begin(), small.record_ends.end(), length) !=
                           small.record_ends.end();
    ExpectWholeRecords(reading, small, records, "cut at " + std::to_string(length));
    EXPECT_EQ(reading.cut_short, !at_boundary) << "cut at " << length;
  }
}

// A run killed while its journal is copied into a mapping of the file
// leaves zero bytes where nothing was written yet: after its last whole
// record, and within the record being copied (in whatever order the copy
// stored its bytes), whose last newline goes in last. Zero bytes after
// whole records are no cut; a record begun, with holes, is the cut-short end.
TEST(JournalReaderTest, ZeroBytesOfAKilledRunAreRoomNeverWritten) {
  const SmallJournal small = WriteSmallJournal();
  const std::string zeros(100, '\0');
  for (size_t records = 0; records < small.record_ends.size(); ++records) {
    const size_t start = records == 0 ? 0 : small.record_ends[records - 1];
    const size_t end = small.record_ends[records];
    const std::string whole = small.bytes.substr(0, start);
    const std::string what = std::to_string(records) + " whole records";
    {
      const JournalReading reading = ReadJournal(whole + zeros);
      ExpectWholeRecords(reading, small, records, what + ", zero tail");
      EXPECT_FALSE(reading.cut_short) << what;
    }
    // The record being copied: every stretch of it left as zeros, its last
    // newline not yet there.
    for (size_t hole = start; hole + 1 < end; ++hole) {
      for (const size_t length : {size_t{1}, size_t{7}, end - 1 - hole}) {
        std::string copying = small.bytes.substr(0, end - 1) + zeros;
        std::fill_n(copying.begin() + hole, std::min(length, end - 1 - hole), '\0');
        const JournalReading reading = ReadJournal(copying);
        const std::string where = what + ", hole at " + std::to_string(hole);
        ExpectWholeRecords(reading, small, records, where);
        // A copy that has stored nothing yet has cut nothing.
        const bool nothing_stored = hole == start && hole + length == end - 1;
        EXPECT_EQ(reading.cut_short, !nothing_stored) << where;
      }
    }
  }
}

// A header whose sum is right but whose folder does not parse (a byte the
// writer escapes, written raw; an unknown or unfinished escape) is damage,
// and names no folder at all: not the part of its folder read before the
// fault.
TEST(JournalReaderTest, AHeaderThatDoesNotParseNamesNoFolder) {
  for (const std::string folder : {"/abs/R\xA1", "/abs/R\\q", "/abs/R\\"}) {
    std::string bytes = std::string(kJournalMagic) + "\nfolder\t" + folder + "\n";
    EndRecord(bytes, 0);
    const JournalReading reading = ReadJournal(bytes);
    EXPECT_EQ(reading.defect, JournalDefect::kDamaged) << folder;
    EXPECT_EQ(reading.journal.root, u"") << folder;
    EXPECT_EQ(ReadJournalRoot(bytes), u"") << folder;
  }
}

TEST(JournalReaderTest, AChangedByteIsRefusedOrEndsTheJournalNeverMisread) {
  const SmallJournal small = WriteSmallJournal();
  for (size_t at = 0; at < small.bytes.size(); ++at) {
    for (const char replacement : {'\n', '\t', 'x', '0', '\\', '\x80'}) {
      if (small.bytes[at] == replacement) continue;
      std::string damaged = small.bytes;
      damaged[at] = replacement;
      const JournalReading reading = ReadJournal(damaged);
      const std::string what = "byte " + std::to_string(at) + " made " + replacement;
      // The catalog reads only the header: it must see the same folder.
      EXPECT_EQ(ReadJournalRoot(damaged), reading.journal.root) << what;
      if (reading.defect == JournalDefect::kDamaged) {
        EXPECT_LE(reading.damaged_at, at) << what;
        continue;
      }
      // Only a record's last newline can go without the damage being seen:
      // the record then is the journal's cut-short end.
      ASSERT_TRUE(reading.cut_short) << what;
      const size_t records = std::count_if(small.record_ends.begin(), small.record_ends.end(),
                                           [&](size_t end) { return end <= at; });
      ExpectWholeRecords(reading, small, records, what);
    }
  }
}

TEST(JournalWriterTest, FoldersAreKeptRelativeToTheRunsFolder) {
  struct Case {
    PathSyntax syntax;
    std::u16string run_folder, folder, relative;
  };
  const Case cases[] = {
      {kPosix, u"/", u"/", u""},
      {kPosix, u"/", u"/a/b", u"a/b"},
      {kPosix, u"rel", u"rel/a", u"a"},
      {kWindows, u"C:\\", u"C:\\\\a", u"a"},
      {kWindows, u"C:\\R", u"C:\\R\\a\\b", u"a\\b"},
  };
  for (const Case& c : cases) {
    std::string bytes;
    MemoryJournalFile file(bytes);
    JournalWriter writer(file, c.run_folder, c.syntax);
    ASSERT_EQ(writer.Begin(u"/abs"), FsError::kNone);
    const PlannedRename rename[] = {{u"ａ", u"a"}};
    JournalLane lane;
    ASSERT_EQ(writer.Planned(lane, c.folder, rename), FsError::kNone);
    const Journal journal = ReadJournal(bytes).journal;
    ASSERT_EQ(journal.batches.size(), 1u);
    EXPECT_EQ(journal.batches[0].folder, c.relative) << Utf8(c.folder);
  }
}

// Each batch names its folder from the batch, among those written last by
// any thread, that shares the most folders with it, whole (the newest of
// those that share as much), then the rest; none that shares a folder: the
// whole folder.
TEST(JournalWriterTest, ABatchNamesItsFolderFromTheWrittenOneItSharesMostWith) {
  struct Step {
    int lane;
    std::u16string folder;
    std::string batch_line;  // the record's first line, without its count
  };
  const Step posix[] = {
      {0, u"/R", "batch\t0\t0\t"},
      {0, u"/R/ａ/b/c", "batch\t0\t0\tａ/b/c"},
      {1, u"/R/ａ/b/c/d", "batch\t2\t5\t/d"},  // another thread's folder
      {0, u"/R/ａ/b/d", "batch\t3\t3\t/d"},    // a sibling's child
      {0, u"/R/ａ/b", "batch\t4\t3\t"},        // the parent, after its contents
      {0, u"/R/ａ/bc", "batch\t5\t1\t/bc"},    // shares a name's start only
      {1, u"/R/ａ/b/c", "batch\t3\t5\t"},
      {0, u"/R/x\ty", "batch\t0\t0\tx\\ty"},
  };
  const Step windows[] = {
      {0, u"C:\\R\\a\\b", "batch\t0\t0\ta\\\\b"},
      {0, u"C:\\R\\a\\c", "batch\t1\t1\t\\\\c"},
  };
  struct Run {
    PathSyntax syntax;
    std::u16string_view run_folder;
    std::span<const Step> steps;
  };
  for (const auto& [syntax, run_folder, steps] :
       {Run{kPosix, u"/R", posix}, Run{kWindows, u"C:\\R", windows}}) {
    std::string bytes;
    MemoryJournalFile file(bytes);
    JournalWriter writer(file, run_folder, syntax);
    ASSERT_EQ(writer.Begin(u"/abs/R"), FsError::kNone);
    JournalLane lanes[2];
    const PlannedRename rename[] = {{u"ａ", u"a"}};
    for (const Step& step : steps) {
      const size_t start = bytes.size();
      ASSERT_EQ(writer.Planned(lanes[step.lane], step.folder, rename), FsError::kNone);
      EXPECT_EQ(bytes.substr(start, step.batch_line.size() + 3), step.batch_line + "\t1\n")
          << Utf8(step.folder);
    }
    const JournalReading reading = ReadJournal(bytes);
    ASSERT_EQ(reading.defect, JournalDefect::kNone);
    ASSERT_EQ(reading.journal.batches.size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
      std::u16string relative = steps[i].folder.substr(run_folder.size());
      if (!relative.empty()) relative.erase(0, 1);
      EXPECT_EQ(reading.journal.batches[i].folder, relative);
    }
  }
}

// Of the batches before, only the sixteen written last are looked at: a
// folder whose neighbour was written before them is named whole.
TEST(JournalWriterTest, OnlyTheBatchesWrittenLastAreLookedAt) {
  std::string bytes;
  MemoryJournalFile file(bytes);
  JournalWriter writer(file, u"/R", kPosix);
  ASSERT_EQ(writer.Begin(u"/abs/R"), FsError::kNone);
  JournalLane lane;
  const PlannedRename rename[] = {{u"ａ", u"a"}};
  ASSERT_EQ(writer.Planned(lane, u"/R/old/x", rename), FsError::kNone);
  for (int i = 0; i < 16; ++i) {
    ASSERT_EQ(writer.Planned(lane, u"/R/other" + Utf16(std::to_string(i)), rename), FsError::kNone);
  }
  const size_t start = bytes.size();
  ASSERT_EQ(writer.Planned(lane, u"/R/old/y", rename), FsError::kNone);
  EXPECT_EQ(bytes.substr(start, 18), "batch\t0\t0\told/y\t1\n");
  EXPECT_EQ(ReadJournal(bytes).journal.batches.back().folder, u"old/y");
}

// A journal of the form `magic` holding two batch lines, each with one
// rename and its sum, as read.
JournalReading ReadTwoBatches(std::string_view magic, std::string_view first,
                              std::string_view second) {
  std::string bytes = std::string(magic) + "\nfolder\t/abs/R\n";
  EndRecord(bytes, 0);
  for (const std::string_view batch : {first, second}) {
    const size_t start = bytes.size();
    bytes += batch;
    bytes += "r\tａ\ta\n";
    EndRecord(bytes, start);
  }
  return ReadJournal(bytes);
}

// A lane names nothing it was not told in this journal: a batch that takes
// more of a lane's folder than there is, or from a lane not yet seen, is
// refused as damage.
TEST(JournalReaderTest, ABatchTakingMoreThanItsLaneHasIsDamage) {
  const auto journal_with = [](std::string_view second_batch) {
    return ReadTwoBatches(kSecondJournalMagic, "batch\t1\t0\tab\t1\n", second_batch);
  };
  EXPECT_EQ(journal_with("batch\t1\t2\t/c\t1\n").journal.batches.at(1).folder, u"ab/c");
  for (const std::string_view bad :
       {"batch\t1\t3\t/c\t1\n", "batch\t2\t1\t/c\t1\n", "batch\tab/c\t1\n",
        "batch\t1\t0\tc\t1\tx\n", "batch\t-1\t0\tc\t1\n"}) {
    EXPECT_EQ(journal_with(bad).defect, JournalDefect::kDamaged) << bad;
  }
}

// The same in the third form: a batch takes only from a batch before it,
// and no more of its folder than there is.
TEST(JournalReaderTest, ABatchTakingFromNoBatchBeforeItIsDamage) {
  const auto journal_with = [](std::string_view second_batch) {
    return ReadTwoBatches(kJournalMagic, "batch\t0\t0\tab\t1\n", second_batch);
  };
  EXPECT_EQ(journal_with("batch\t1\t2\t/c\t1\n").journal.batches.at(1).folder, u"ab/c");
  EXPECT_EQ(journal_with("batch\t0\t0\tc\t1\n").journal.batches.at(1).folder, u"c");
  for (const std::string_view bad : {"batch\t1\t3\t/c\t1\n", "batch\t2\t1\t/c\t1\n",
                                     "batch\t0\t1\t/c\t1\n", "batch\tab/c\t1\n"}) {
    EXPECT_EQ(journal_with(bad).defect, JournalDefect::kDamaged) << bad;
  }
}

// Threads that plan batches at once: each batch reaches the file whole, in
// one append, never mixed with another.
TEST(JournalWriterTest, BatchesPlannedFromSeveralThreadsAreEachWritten) {
  constexpr int kThreads = 8;
  constexpr int kBatches = 200;
  std::string bytes;
  MemoryJournalFile file(bytes);
  JournalWriter writer(file, u"/R", kPosix);
  ASSERT_EQ(writer.Begin(u"/R"), FsError::kNone);
  std::vector<std::thread> threads;
  for (int thread = 0; thread < kThreads; ++thread) {
    threads.emplace_back([&writer, thread] {
      JournalLane lane;
      for (int batch = 0; batch < kBatches; ++batch) {
        const std::u16string folder = u"/R/" + Utf16(std::to_string(thread)) + u"/" +
                                      Utf16(std::to_string(thread * kBatches + batch));
        const PlannedRename renames[] = {{u"ａ", u"a"}, {u"ｂ", u"b"}};
        EXPECT_EQ(writer.Planned(lane, folder, renames), FsError::kNone);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(file.appends(), 1 + kThreads * kBatches);
  const JournalReading reading = ReadJournal(bytes);
  ASSERT_EQ(reading.defect, JournalDefect::kNone);
  std::set<std::u16string> folders, expected;
  for (const JournalBatch& batch : reading.journal.batches) folders.insert(batch.folder);
  for (int thread = 0; thread < kThreads; ++thread) {
    for (int batch = 0; batch < kBatches; ++batch) {
      expected.insert(Utf16(std::to_string(thread)) + u"/" +
                      Utf16(std::to_string(thread * kBatches + batch)));
    }
  }
  EXPECT_EQ(folders, expected);
}

// A journal that keeps what a run tells it, checking that each batch comes
// before any of its renames, and that can refuse its write number
// `fail_at`, of a batch or a failure.
class CheckingJournal final : public RenameJournal {
 public:
  explicit CheckingJournal(FakeFileSystem& fs) : fs_(fs) {}
  FsError Planned(JournalLane&, std::u16string_view folder,
                  std::span<const PlannedRename> renames) override {
    std::string line = Utf8(folder) + ":";
    for (const PlannedRename& rename : renames) {
      line += " " + Utf8(rename.old_name) + ">" + Utf8(rename.new_name);
      std::u16string path = std::u16string(folder) + u"/" + std::u16string(rename.old_name);
      EXPECT_TRUE(fs_.Has(path)) << "planned after its rename: " << Utf8(path);
    }
    lines.push_back(line);
    ++batches;
    return Written();
  }
  FsError Failed(std::u16string_view folder, const PlannedRename& rename, FsError why) override {
    lines.push_back("failed " + Utf8(folder) + ": " + Utf8(rename.old_name) + ">" +
                    Utf8(rename.new_name) + " " + std::string(Describe(why)));
    return Written();
  }

  Lines lines;
  int batches = 0;
  int fail_at = -1;

 private:
  FsError Written() { return ++writes_ == fail_at ? FsError::kNoSpace : FsError::kNone; }

  int writes_ = 0;
  FakeFileSystem& fs_;
};

void AddSmallTree(FakeFileSystem& fs) {
  fs.AddFolder(u"/R");
  fs.AddFolder(u"/R/Ｄ");
  fs.AddFile(u"/R/Ｄ/ｘ", "x");
  fs.AddFile(u"/R/Ｄ/y", "y");
  fs.AddFolder(u"/R/Ｄ/Ｅ");
  fs.AddFile(u"/R/Ｄ/Ｅ/ｚ", "z");
  fs.AddFile(u"/R/ａ", "fullwidth a");
  fs.AddFile(u"/R/a", "ascii a");
  fs.AddFile(u"/R/．", "dot");
}

TEST(RunJournalTest, EachFolderIsPlannedBeforeItsRenamesAndFailuresAreTold) {
  FakeFileSystem fs;
  AddSmallTree(fs);
  CheckingJournal journal(fs);
  RecordingReporter reporter;
  const RunSummary summary = RunConversion(u"/R", fs, reporter, RunOptions{.journal = &journal});
  EXPECT_EQ(summary.status, RunStatus::kCompleted);
  EXPECT_EQ(journal.lines,
            (Lines{"/R/Ｄ/Ｅ: ｚ>z", "/R/Ｄ: Ｅ>E ｘ>x", "/R: Ｄ>D ａ>a ．>.",
                   "failed /R: ａ>a already exists", "failed /R: ．>. name not allowed"}));
}

TEST(RunJournalTest, ARefusedBatchStopsTheRunBeforeAnyRenameItDoesNotRecord) {
  // A folder's batch is planned when its renames begin, after everything
  // beneath its first folder: Ｅ, Ｄ, the root (whose Ｄ is renamed before
  // Ｆ's subtree), then Ｆ. What was renamed before the refusal is what the
  // batches before it recorded and had reached. The fifth write is the
  // failure of ａ, after six renames: refused, it stops the run as a
  // refused batch does, and ．, whose failure would go unrecorded too, is
  // not tried.
  const struct {
    int fail_at;
    int batches;
    int renamed;
    int attempted;
  } cases[] = {{1, 1, 0, 0}, {2, 2, 1, 1}, {3, 3, 3, 3}, {4, 4, 4, 4}, {5, 4, 6, 7}};
  for (const auto& c : cases) {
    FakeFileSystem fs;
    AddSmallTree(fs);
    fs.AddFolder(u"/R/Ｆ");
    fs.AddFile(u"/R/Ｆ/ｇ");
    CheckingJournal journal(fs);
    journal.fail_at = c.fail_at;
    RecordingReporter reporter;
    const RunSummary summary = RunConversion(u"/R", fs, reporter, RunOptions{.journal = &journal});
    EXPECT_EQ(summary.status, RunStatus::kJournalFailed) << c.fail_at;
    EXPECT_EQ(summary.folder_error, FsError::kNoSpace);
    EXPECT_EQ(journal.batches, c.batches) << "no batch is planned after the refusal";
    EXPECT_EQ(summary.tally.renamed, static_cast<uint64_t>(c.renamed)) << c.fail_at;
    EXPECT_EQ(fs.renames_attempted(), c.attempted) << c.fail_at;
  }
}

class RecordingUndoReporter final : public UndoReporter {
 public:
  void Restored(const char16_t* /*new_path*/, const char16_t* old_path) override {
    lines.push_back(Utf8(old_path));
  }
  void NotRestored(const char16_t* new_path, const char16_t* old_path, FsError why) override {
    lines.push_back("not " + Utf8(new_path) + " -> " + Utf8(old_path) + ": " +
                    std::string(Describe(why)));
  }
  Lines lines;
};

// Runs on /R of `fs` with a journal, on one thread, and reads the journal
// back.
Journal RunJournaled(FakeFileSystem& fs) {
  std::string bytes;
  MemoryJournalFile file(bytes);
  JournalWriter writer(file, u"/R", fs.syntax());
  EXPECT_EQ(writer.Begin(u"/R"), FsError::kNone);
  RecordingReporter reporter;
  RunConversion(u"/R", fs, reporter, RunOptions{.journal = &writer});
  const JournalReading reading = ReadJournal(bytes);
  EXPECT_EQ(reading.defect, JournalDefect::kNone);
  return reading.journal;
}

class UndoTest : public ::testing::Test {
 protected:
  Journal RunJournaled() { return hankaku::RunJournaled(fs_); }
  UndoTally Undo(const Journal& journal, bool dry_run = false) {
    reporter_.lines.clear();
    return UndoRun(journal, u"/R", fs_, reporter_, dry_run);
  }

  FakeFileSystem fs_;
  RecordingUndoReporter reporter_;
};

TEST_F(UndoTest, GivesBackTheTreeOfBeforeFoldersBeforeTheirContents) {
  AddSmallTree(fs_);
  const Paths before = fs_.Tree(u"/R");
  const Census census = fs_.TakeCensus(u"/R");
  const Journal journal = RunJournaled();
  ASSERT_NE(fs_.Tree(u"/R"), before);

  const UndoTally tally = Undo(journal);
  EXPECT_EQ(fs_.Tree(u"/R"), before);
  EXPECT_EQ(fs_.TakeCensus(u"/R"), census);
  EXPECT_EQ(tally.restored, 4u);
  EXPECT_EQ(tally.not_restored, 0u) << "the failed renames are nothing to take back";
  EXPECT_EQ(reporter_.lines, (Lines{"/R/Ｄ", "/R/Ｄ/ｘ", "/R/Ｄ/Ｅ", "/R/Ｄ/Ｅ/ｚ"}));
}

TEST_F(UndoTest, TheOrderOfBatchesInTheJournalDoesNotMatter) {
  AddSmallTree(fs_);
  fs_.AddFolder(u"/R/Ｆ");
  fs_.AddFolder(u"/R/Ｆ/Ｇ");
  fs_.AddFile(u"/R/Ｆ/Ｇ/ｈ");
  const Paths before = fs_.Tree(u"/R");
  Journal journal = RunJournaled();
  std::reverse(journal.batches.begin(), journal.batches.end());
  Undo(journal);
  EXPECT_EQ(fs_.Tree(u"/R"), before);
}

TEST_F(UndoTest, DryRunChangesNothingAndTellsWhatTheUndoWillDo) {
  AddSmallTree(fs_);
  const Journal journal = RunJournaled();
  fs_.AddFile(u"/R/D/ｘ", "taken again");  // one restore that must fail
  const Paths after_run = fs_.Tree(u"/R");
  const UndoTally dry = Undo(journal, /*dry_run=*/true);
  const Lines told = reporter_.lines;
  EXPECT_EQ(fs_.Tree(u"/R"), after_run);
  const UndoTally real = Undo(journal);
  EXPECT_EQ(told, reporter_.lines);
  EXPECT_EQ(dry.restored, real.restored);
  EXPECT_EQ(dry.not_restored, 1u);
}

// Where the file system cannot tell whether the old name is free, a dry
// undo says why, and never that the item would be restored.
TEST_F(UndoTest, ADryRunNeverTakesANameThatCannotBeLookedUpForFree) {
  AddSmallTree(fs_);
  const Journal journal = RunJournaled();
  fs_.FailLookupsOf(u"/R/D/ｘ", FsError::kIoError);  // where the dry run finds it
  const UndoTally dry = Undo(journal, /*dry_run=*/true);
  EXPECT_EQ(dry.not_restored, 1u);
  EXPECT_EQ(std::count(reporter_.lines.begin(), reporter_.lines.end(),
                       "not /R/Ｄ/x -> /R/Ｄ/ｘ: input/output error"),
            1);
}

TEST_F(UndoTest, WhatChangedSinceTheRunIsReportedAndNothingIsReplaced) {
  struct Case {
    std::function<void(FakeFileSystem&)> change;
    std::string report;
  };
  const Case cases[] = {
      {[](FakeFileSystem& fs) { fs.Remove(u"/R/D/x"); }, "not /R/Ｄ/x -> /R/Ｄ/ｘ: no such"},
      {[](FakeFileSystem& fs) {
         fs.Remove(u"/R/D/x");
         fs.AddFile(u"/R/D/x2", "x");
       },
       "not /R/Ｄ/x -> /R/Ｄ/ｘ: no such"},
      {[](FakeFileSystem& fs) { fs.AddFile(u"/R/D/ｘ", "new"); },
       "not /R/Ｄ/x -> /R/Ｄ/ｘ: already"},
      {[](FakeFileSystem& fs) { fs.AddFolder(u"/R/Ｄ"); }, "not /R/D -> /R/Ｄ: already"},
  };
  for (const Case& c : cases) {
    fs_.Remove(u"/R");  // a fresh tree for each case
    AddSmallTree(fs_);
    const Journal journal = RunJournaled();
    c.change(fs_);
    const std::vector<std::string> contents = fs_.Contents();
    const UndoTally tally = Undo(journal);
    EXPECT_EQ(tally.not_restored, 1u) << c.report;
    EXPECT_EQ(tally.restored, 3u) << c.report;
    EXPECT_EQ(fs_.Contents(), contents) << c.report;
    EXPECT_EQ(std::count_if(reporter_.lines.begin(), reporter_.lines.end(),
                            [&](const std::string& line) { return line.starts_with(c.report); }),
              1)
        << c.report;
  }
}

TEST_F(UndoTest, ARenameNeverMadeIsNothingToDo) {
  AddSmallTree(fs_);
  const Paths before = fs_.Tree(u"/R");
  const Journal journal = RunJournaled();
  Undo(journal);
  // Taking the same run back again meets only old names.
  const UndoTally again = Undo(journal);
  EXPECT_EQ(again.restored, 0u);
  EXPECT_EQ(again.not_restored, 0u);
  EXPECT_EQ(fs_.Tree(u"/R"), before);
}

// An undo cut off halfway (here: after the root's batch, the first it
// takes back) is finished by running it again; what it restored already is
// nothing to do.
TEST_F(UndoTest, AnUndoRunAgainFinishesWhatIsLeft) {
  AddSmallTree(fs_);
  const Paths before = fs_.Tree(u"/R");
  const Journal journal = RunJournaled();
  Journal first_batch = journal;
  // The root's batch, wherever the run wrote it.
  std::erase_if(first_batch.batches,
                [](const JournalBatch& batch) { return !batch.folder.empty(); });
  ASSERT_EQ(first_batch.batches.size(), 1u);
  EXPECT_EQ(Undo(first_batch).restored, 1u);
  const UndoTally again = Undo(journal);
  EXPECT_EQ(reporter_.lines, (Lines{"/R/Ｄ/ｘ", "/R/Ｄ/Ｅ", "/R/Ｄ/Ｅ/ｚ"}));
  EXPECT_EQ(again.not_restored, 0u);
  EXPECT_EQ(fs_.Tree(u"/R"), before);
}

TEST_F(UndoTest, NamesNoRunCouldHaveMadeAreRefused) {
  fs_.AddFolder(u"/R");
  fs_.AddFolder(u"/R/x");
  fs_.AddFile(u"/R/x/y");
  fs_.AddFolder(u"/elsewhere");
  const Paths before = fs_.Tree(u"/");
  Journal journal;
  journal.root = u"/R";
  // A new name no run gives (".." here) is a rename the run refused, so
  // nothing to take back, not a name to refuse.
  journal.batches = {{u"", {{u"..", u"x"}}},
                     {u"", {{u"z", u".."}, {u"w", u"."}}},
                     {u"", {{u"a/b", u"x"}}},
                     {u"..", {{u"elsewhere2", u"elsewhere"}}},
                     {u"x/../x", {{u"y2", u"y"}}}};
  const UndoTally tally = Undo(journal);
  EXPECT_EQ(tally.restored, 0u);
  EXPECT_EQ(tally.not_restored, 4u);
  EXPECT_EQ(fs_.Tree(u"/"), before);
  for (const std::string& line : reporter_.lines) EXPECT_TRUE(line.ends_with("name not allowed"));
}

// Undos on several threads against the same undo on one, on seeded random
// trees run with a journal and then, in some cases, changed.
class UndoThreadsTest : public ::testing::Test {
 protected:
  struct Outcome {
    Lines lines;
    uint64_t restored, not_restored;
    Paths tree;
  };

  // Runs on a random tree, changes it when `changed`, then takes the run
  // back on `jobs` threads. The run is serial so that each call gets the same
  // journal: the batches of a threaded run are written in any order.
  static Outcome RunThenUndo(unsigned seed, bool changed, bool dry_run, unsigned jobs) {
    FakeFileSystem fs;
    MakeRandomTree(fs, seed);
    const Journal journal = RunJournaled(fs);
    if (changed) ChangeSinceTheRun(journal, fs, seed);
    RecordingUndoReporter reporter;
    const UndoTally tally = UndoRun(journal, u"/R", fs, reporter, dry_run, jobs);
    return {reporter.lines, tally.restored, tally.not_restored, fs.Tree(u"/R")};
  }

  // Items the run renamed are now and then removed (a removed folder takes
  // its contents along), renamed on, or have their old name taken.
  static void ChangeSinceTheRun(const Journal& journal, FakeFileSystem& fs, unsigned seed) {
    std::set<std::u16string> failed;
    for (const JournalFailure& failure : journal.failures) {
      failed.insert(failure.folder + u'/' + failure.old_name);
    }
    // Each renamed item's relative old path: its new name.
    std::map<std::u16string, std::u16string> renamed;
    for (const JournalBatch& batch : journal.batches) {
      for (const auto& [old_name, new_name] : batch.renames) {
        const std::u16string key = batch.folder + u'/' + old_name;
        if (!failed.contains(key)) renamed[key] = new_name;
      }
    }
    // Where the folder of a batch is now.
    const auto now = [&](std::u16string_view folder) {
      std::u16string path = u"/R", relative;
      for (size_t start = 0; !folder.empty();) {
        const size_t end = std::min(folder.find(u'/', start), folder.size());
        const std::u16string name(folder.substr(start, end - start));
        const auto found = renamed.find(relative + u'/' + name);
        path += u'/' + (found != renamed.end() ? found->second : name);
        relative += (relative.empty() ? u"" : u"/") + name;
        if (end == folder.size()) break;
        start = end + 1;
      }
      return path;
    };
    std::mt19937 random(seed);
    for (const JournalBatch& batch : journal.batches) {
      const std::u16string folder = now(batch.folder);
      for (const auto& [old_name, new_name] : batch.renames) {
        const std::u16string new_path = folder + u'/' + new_name;
        const std::u16string old_path = folder + u'/' + old_name;
        if (!fs.Has(new_path)) continue;
        switch (random() % 16) {
          case 0:
            fs.Remove(new_path);
            break;
          case 1:
            fs.Rename({}, new_path.c_str(), (new_path + u"ｚ").c_str(), folder.size() + 1);
            break;
          case 2:
            if (!fs.Has(old_path)) fs.AddFile(old_path, "taken since");
            break;
        }
      }
    }
  }

  static void ExpectSame(const Outcome& serial, const Outcome& threaded, const std::string& what) {
    EXPECT_EQ(threaded.lines, serial.lines) << what;
    EXPECT_EQ(threaded.restored, serial.restored) << what;
    EXPECT_EQ(threaded.not_restored, serial.not_restored) << what;
    EXPECT_TRUE(threaded.tree == serial.tree) << what << ": final trees differ";
  }
};

TEST_F(UndoThreadsTest, EveryThreadCountGivesTheSerialUndosReportTalliesAndTree) {
  for (unsigned seed = 1; seed <= 10; ++seed) {
    FakeFileSystem original;
    MakeRandomTree(original, seed);
    for (const bool changed : {false, true}) {
      for (const bool dry_run : {false, true}) {
        const Outcome serial = RunThenUndo(seed, changed, dry_run, 1);
        const std::string what = "seed " + std::to_string(seed) + (changed ? " changed" : "") +
                                 (dry_run ? " dry run" : "");
        ASSERT_GT(serial.restored, 0u) << what;
        if (!changed && !dry_run) {
          EXPECT_EQ(serial.not_restored, 0u) << what;
          EXPECT_TRUE(serial.tree == original.Tree(u"/R")) << what << ": not the tree of before";
        }
        for (const unsigned jobs : {2u, 8u}) {
          ExpectSame(serial, RunThenUndo(seed, changed, dry_run, jobs),
                     what + " jobs " + std::to_string(jobs));
        }
      }
    }
  }
}

// The changed trees hold what the comparison is meant to cover: items gone,
// old names taken, and items beneath a folder left with its new name.
TEST_F(UndoThreadsTest, TheChangedTreesHoldEveryCaseCompared) {
  bool gone = false, taken = false, beneath_kept = false;
  for (unsigned seed = 1; seed <= 16; ++seed) {
    std::set<std::string> kept_folders;
    for (const std::string& line : RunThenUndo(seed, true, false, 1).lines) {
      gone |= line.ends_with("no such file or folder");
      taken |= line.ends_with("already exists");
      if (line.starts_with("not ")) {
        kept_folders.insert(line.substr(4, line.find(" -> ") - 4) + "/");
      } else {
        for (const std::string& folder : kept_folders) beneath_kept |= line.starts_with(folder);
      }
    }
  }
  EXPECT_TRUE(gone);
  EXPECT_TRUE(taken);
  EXPECT_TRUE(beneath_kept);
}

// A journal written by hand may hold two batches of one folder: they are
// restored one after the other, never side by side.
TEST(UndoThreadsSameFolderTest, TwoBatchesOfOneFolderAreRestoredInJournalOrder) {
  for (const unsigned jobs : {1u, 4u}) {
    FakeFileSystem fs;
    fs.AddFolder(u"/R");
    fs.AddFile(u"/R/b", "was a");
    fs.AddFile(u"/R/c", "was b");
    Journal journal;
    journal.root = u"/R";
    // The first batch frees "b" for the second's item; the other way round
    // "b" would still be taken.
    journal.batches = {{u"", {{u"a", u"b"}}}, {u"", {{u"b", u"c"}}}};
    RecordingUndoReporter reporter;
    const UndoTally tally = UndoRun(journal, u"/R", fs, reporter, false, jobs);
    EXPECT_EQ(reporter.lines, (Lines{"/R/a", "/R/b"})) << "jobs " << jobs;
    EXPECT_EQ(tally.not_restored, 0u) << "jobs " << jobs;
    EXPECT_EQ(fs.Contents(), (std::vector<std::string>{"was a", "was b"})) << "jobs " << jobs;
  }
}

TEST(JournalCatalogTest, TheNewestRunOfAFolderComesFirstAndOnlyTwentyAreKept) {
  MemoryJournalStore store;
  std::vector<std::string> names;
  for (int run = 0; run < 25; ++run) {
    std::string name;
    std::unique_ptr<JournalFile> file;
    ASSERT_EQ(CreateJournal(store, name, file), FsError::kNone);
    JournalWriter writer(*file, u"/x", kPosix);
    ASSERT_EQ(writer.Begin(run % 2 == 0 ? u"/even" : u"/odd"), FsError::kNone);
    names.push_back(name);
  }
  store.files["unrelated.txt"] = "kept";
  store.files["run-00000000000000000099.journal"] = "no header: no folder's";
  // A header longer than a page, of a folder deep down, is read whole.
  const std::u16string deep = u"/" + std::u16string(3000, u'ｄ');
  std::string deep_name;
  std::unique_ptr<JournalFile> deep_file;
  ASSERT_EQ(CreateJournal(store, deep_name, deep_file), FsError::kNone);
  ASSERT_EQ(JournalWriter(*deep_file, deep, kPosix).Begin(deep), FsError::kNone);
  ASSERT_GT(store.files[deep_name].size(), 9000u);
  std::string found;
  ASSERT_EQ(FindNewest(store, deep, found), FsError::kNone);
  EXPECT_EQ(found, deep_name);
  store.Remove(deep_name);
  std::string newest;
  ASSERT_EQ(FindNewest(store, u"/even", newest), FsError::kNone);
  EXPECT_EQ(newest, names[24]);
  ASSERT_EQ(FindNewest(store, u"/odd", newest), FsError::kNone);
  EXPECT_EQ(newest, names[23]);

  const auto prune = [&store](std::u16string_view folder) {
    for (const std::string& name : JournalsBeyondKept(store, folder).now) store.Remove(name);
  };
  prune(u"/even");  // 13 runs: all kept
  EXPECT_EQ(store.files.size(), 27u);
  for (int run = 0; run < 16; ++run) {
    std::string name;
    std::unique_ptr<JournalFile> file;
    ASSERT_EQ(CreateJournal(store, name, file), FsError::kNone);
    EXPECT_GT(name, names.back()) << "numbered after every journal";
    JournalWriter(*file, u"/x", kPosix).Begin(u"/even");
    names.push_back(name);
  }
  prune(u"/even");  // 29 runs: the oldest 9 go
  EXPECT_FALSE(store.files.contains(names[16]));
  EXPECT_TRUE(store.files.contains(names[18]));
  EXPECT_TRUE(store.files.contains(names[1])) << "another folder's runs stay";
  EXPECT_TRUE(store.files.contains("unrelated.txt"));
  // The twenty kept: the next run's journal pushes out the oldest, should
  // the run keep one.
  const OldJournals twenty = JournalsBeyondKept(store, u"/even");
  EXPECT_TRUE(twenty.now.empty());
  EXPECT_EQ(twenty.once_journaled, (std::vector<std::string>{names[18]}));

  // A platform that spells one folder in several ways says which journals
  // are the folder's: here any case of "/even" is.
  const SameFolderTest any_case = [](std::u16string_view stored, std::u16string_view folder) {
    return stored.size() == folder.size() &&
           std::equal(stored.begin(), stored.end(), folder.begin(),
                      [](char16_t a, char16_t b) { return (a | 0x20) == (b | 0x20); });
  };
  ASSERT_EQ(FindNewest(store, u"/EVEN", newest), FsError::kNone);
  EXPECT_EQ(newest, "");
  ASSERT_EQ(FindNewest(store, u"/EVEN", newest, any_case), FsError::kNone);
  EXPECT_EQ(newest, names.back());
  {
    std::string name;
    std::unique_ptr<JournalFile> file;
    ASSERT_EQ(CreateJournal(store, name, file), FsError::kNone);
    JournalWriter(*file, u"/x", kPosix).Begin(u"/even");
    names.push_back(name);
  }
  EXPECT_TRUE(JournalsBeyondKept(store, u"/EVEN").now.empty());
  EXPECT_EQ(JournalsBeyondKept(store, u"/EVEN", any_case).now, std::vector<std::string>{names[18]});

  // A journal whose folder is gone for good goes, whatever the counts; one
  // that does not say its file system is never taken for gone.
  {
    std::string name;
    std::unique_ptr<JournalFile> file;
    ASSERT_EQ(CreateJournal(store, name, file), FsError::kNone);
    JournalWriter(*file, u"/x", kPosix).Begin(u"/gone", 7);
    const GoneTest gone = [](const JournalHeader& header) {
      return header.device == 7u && header.root == u"/gone";
    };
    EXPECT_EQ(JournalsBeyondKept(store, u"/even", SameText, gone).now,
              (std::vector<std::string>{name, names[18]}));
    store.Remove(name);
    ASSERT_EQ(CreateJournal(store, name, file), FsError::kNone);
    JournalWriter(*file, u"/x", kPosix).Begin(u"/gone");
    EXPECT_EQ(JournalsBeyondKept(store, u"/even", SameText, gone).now,
              std::vector<std::string>{names[18]});
    store.Remove(name);
  }

  // Claimed by an undo, a journal is still the folder's newest until the
  // undo ends; taken back, the run before is next; kept as undone when some
  // items are gone for good; given back when some may be restored later.
  std::string claimed = names.back();
  ASSERT_EQ(ClaimForUndo(store, claimed), FsError::kNone);
  EXPECT_TRUE(claimed.ends_with(".undoing"));
  ASSERT_EQ(FindNewest(store, u"/even", newest), FsError::kNone);
  EXPECT_EQ(newest, claimed);
  ASSERT_EQ(EndUndo(store, claimed, UndoEnd::kKeepUndone), FsError::kNone);
  claimed = names[names.size() - 2];
  ASSERT_EQ(ClaimForUndo(store, claimed), FsError::kNone);
  ASSERT_EQ(EndUndo(store, claimed, UndoEnd::kRemove), FsError::kNone);
  claimed = names[names.size() - 3];
  ASSERT_EQ(ClaimForUndo(store, claimed), FsError::kNone);
  ASSERT_EQ(EndUndo(store, claimed, UndoEnd::kGiveBack), FsError::kNone);
  ASSERT_EQ(FindNewest(store, u"/even", newest), FsError::kNone);
  EXPECT_EQ(newest, names[names.size() - 3]);
  EXPECT_FALSE(store.files.contains(names[names.size() - 2]));
  EXPECT_EQ(std::count_if(store.files.begin(), store.files.end(),
                          [](const auto& file) { return file.first.ends_with(".undone"); }),
            1);

  // A damaged journal set aside is no run's to take back; a number past
  // 10^18 names no journal, so numbering never wraps.
  std::string aside;
  ASSERT_EQ(SetAside(store, newest, aside), FsError::kNone);
  EXPECT_TRUE(aside.ends_with(".damaged"));
  ASSERT_EQ(FindNewest(store, u"/even", newest), FsError::kNone);
  EXPECT_EQ(newest, names[names.size() - 4]);
  store.files["run-18446744073709551615.journal"] = store.files[newest];
  std::string next;
  std::unique_ptr<JournalFile> file;
  ASSERT_EQ(CreateJournal(store, next, file), FsError::kNone);
  EXPECT_GT(next, names.back());
  EXPECT_LT(next, "run-0001");
}

}  // namespace
}  // namespace hankaku
