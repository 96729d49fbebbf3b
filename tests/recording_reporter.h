// A Reporter that keeps every event as a line of UTF-8 text, in order, so
// tests can compare a run's whole report at once.
#pragma once

#include <string>
#include <vector>

#include "engine/reporter.h"
#include "tests/test_text.h"

namespace hankaku {

class RecordingReporter final : public Reporter {
 public:
  void Converted(const char16_t* new_path) override {
    lines.push_back(new_path != nullptr ? Utf8(new_path) : "renamed");
  }
  bool ShowsNewPaths() const override { return shows_new_paths; }
  void RenameFailed(const char16_t* old_path, const char16_t* new_path, FsError why) override {
    lines.push_back("failed " + Utf8(old_path) + " -> " + Utf8(new_path) + ": " +
                    std::string(Describe(why)));
  }
  void Skipped(std::u16string_view folder, std::u16string_view name) override {
    lines.push_back("skipped " + Utf8(folder) + " / " + Utf8(name));
  }
  void FolderUnreadable(const char16_t* path, FsError why) override {
    lines.push_back("unreadable " + Utf8(path) + ": " + std::string(Describe(why)));
  }

  // Writes `shown` for every occurrence of `path` in the lines, so that a
  // test can compare them without the name of its temporary folder.
  void Abbreviate(const std::string& path, const std::string& shown) {
    for (std::string& line : lines) ReplaceAll(line, path, shown);
  }

  std::vector<std::string> lines;
  bool shows_new_paths = true;
};

}  // namespace hankaku
