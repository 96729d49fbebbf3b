// The deepest trees the Windows programs can meet, walked on a thread with
// the 1 MiB stack that Windows gives a main thread by default: a chain of
// folders ｄ, each level two units more, down to the path limit. Wine cannot
// make such a tree on disk (its Linux paths end at 4,096 bytes), so the chain
// is a file system of its own that answers from the path's length.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "engine/run_conversion.h"

namespace hankaku {
namespace {

constexpr std::u16string_view kRoot = u"C:\\r";

class ChainFileSystem final : public FileSystem {
 public:
  explicit ChainFileSystem(PathSyntax syntax) : syntax_(syntax) {}

  // Levels below the root whose paths fit, terminator included.
  size_t levels() const { return (syntax_.capacity - 1 - kRoot.size()) / 2; }
  size_t renamed() const { return renamed_; }
  bool in_order() const { return in_order_; }

  PathSyntax syntax() const override { return syntax_; }
  ListedFolder ListFolder(const char16_t* path, FolderRef, FolderVisitor& visitor) override {
    if (Depth(path) < levels()) visitor.Visit(FolderItem{u"ｄ", true, false});
    return {FsError::kNone};
  }
  // Deepest first, each while its ancestors still have their old names.
  FsError Rename(FolderRef, const char16_t* from, const char16_t* to, size_t name_pos) override {
    const std::u16string_view old_name(from + name_pos), new_name(to + name_pos);
    in_order_ = in_order_ && Depth(from) == levels() - renamed_ && old_name == u"ｄ" &&
                new_name == u"d" && (Depth(from) == 1 || from[name_pos - 2] == u'ｄ');
    ++renamed_;
    return FsError::kNone;
  }
  bool Exists(FolderRef, const char16_t*) override { return true; }

 private:
  static size_t Depth(const char16_t* path) {
    return (std::char_traits<char16_t>::length(path) - kRoot.size()) / 2;
  }

  PathSyntax syntax_;
  size_t renamed_ = 0;
  bool in_order_ = true;
};

class CountingReporter final : public Reporter {
 public:
  void Converted(const char16_t*) override { ++converted; }
  void RenameFailed(const char16_t*, const char16_t*, FsError) override { ++failed; }
  void Skipped(std::u16string_view, std::u16string_view) override { ++failed; }
  void FolderUnreadable(const char16_t*, FsError) override { ++failed; }
  size_t converted = 0;
  size_t failed = 0;
};

struct Walk {
  ChainFileSystem& fs;
  CountingReporter& reporter;
  RunSummary summary;
};

DWORD WINAPI RunWalk(void* argument) {
  Walk& walk = *static_cast<Walk*>(argument);
  walk.summary = RunConversion(kRoot.data(), walk.fs, walk.reporter);
  return 0;
}

void ExpectTheDeepestTreeConverts(PathSyntax syntax) {
  ChainFileSystem fs(syntax);
  CountingReporter reporter;
  Walk walk{fs, reporter, {}};
  const HANDLE thread =
      CreateThread(nullptr, 1 << 20, RunWalk, &walk, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  ASSERT_NE(thread, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_EQ(walk.summary.status, RunStatus::kCompleted);
  EXPECT_EQ(fs.renamed(), fs.levels());
  EXPECT_TRUE(fs.in_order());
  EXPECT_EQ(reporter.converted, fs.levels());
  EXPECT_EQ(reporter.failed, 0u);
}

// 127 levels within MAX_PATH.
TEST(Win32DeepTreeTest, TheDialogsDeepestTreeConvertsOnAOneMebibyteStack) {
  ExpectTheDeepestTreeConverts(PathSyntax{u'\\', MAX_PATH, true});
}

// 16,381 levels within 32,767 units: a walk that recursed once per level
// would overflow 1 MiB here (under Wine the thread dies of it).
TEST(Win32DeepTreeTest, TheCommandLinesDeepestTreeConvertsOnAOneMebibyteStack) {
  ExpectTheDeepestTreeConverts(PathSyntax{u'\\', 32767, false, 255, false, true});
}

}  // namespace
}  // namespace hankaku
